// Body textures: slots, palettes, the budget and eviction.
#include "raster/bodytextures.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "raster/bodyshapes.h"
#include "raster/palette.h"
#include "raster/sunsurface.h"

Tbodytextures bodytextures;

const char* const texturelist[texturecount] = {
    "dati\\mer_map.cel",  "dati\\ven_map.cel",  "dati\\ear_map.cel",  "dati\\mar_map.cel",  "dati\\jup_map.cel",
    "dati\\sat_map.cel",  "dati\\ura_map.cel",  "dati\\nep_map.cel",  "dati\\plu_map.cel",  "dati\\sun_map.cel",
    "dati\\moo_mapl.png", "dati\\rng_map.cel",  "dati\\mkw_map.cel",  "dati\\mim_map.cel",  "dati\\enc_map.cel",
    "dati\\tet_map.cel",  "dati\\dio_map.cel",  "dati\\rhe_map.cel",  "dati\\tit_map.cel",  "dati\\iap_map.cel",
    "dati\\mir_map.cel",  "dati\\ari_map.cel",  "dati\\umb_map.cel",  "dati\\ttn_map.cel",  "dati\\obe_map.cel",
    "dati\\cha_map.cel",  "dati\\io__map.cel",  "dati\\eur_map.cel",  "dati\\gan_map.cel",  "dati\\cal_map.cel",
    "dati\\rng_map.cel",  "dati\\rng_map2.cel", "dati\\pho_map.cel",  "dati\\dei_map.cel",  "dati\\tri_map.cel",
    "dati\\ner_map.cel",  "dati\\urg_map.cel",  "dati\\urg_map2.cel", "dati\\horizon.png",  "dati\\moo_maph.png",
    "dati\\moo_map.cel",  "dati\\nrg_map.cel",  "dati\\nrg_map2.cel", "dati\\zodiacal.cel",
};

const char* const palettelist[bodypalettecount] = {
    "dati\\mar_map.cel", "dati\\jup_map.cel", "dati\\moo_map.cel", "dati\\mkw_map.cel", "dati\\sat_map.cel",
    "dati\\ura_map.cel", "dati\\nep_map.cel", "dati\\mim_map.cel", "dati\\tit_map.cel", "dati\\sun_map.cel",
    "dati\\io__map.cel", "dati\\eur_map.cel", "dati\\gan_map.cel", "dati\\cal_map.cel", "dati\\ven_map.cel",
    "dati\\pho_map.cel", "dati\\dei_map.cel", "dati\\tri_map.cel", "dati\\ner_map.cel", "dati\\mer_map.cel",
    "dati\\urg_map.cel", "dati\\nrg_map.cel", "dati\\zodiacal.cel", "dati\\ear_map.cel",
};

namespace {

bool validslot(int slot) { return slot >= 0 && slot < texturecount; }

bool pngslot(int slot) {
  const char* name = texturelist[slot];
  const std::size_t n = std::strlen(name);
  if (n < 4) return false;
  char tail[5] = {};
  for (int i = 0; i < 4; ++i) tail[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n - 4 + i])));
  return std::strcmp(tail, ".png") == 0;
}

void greyramp(std::array<std::uint8_t, 1024>& p) {
  for (int i = 0; i < 256; ++i) {
    p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = static_cast<std::uint8_t>(i);
    p[4 * i + 3] = 0;
  }
}

// The priorities of every slot for loading `slot` (see the header).
void buildpriorities(int slot) {
  auto& p = bodytextures.priorities;
  p.fill(50);
  p[milkywayslot] = 80;
  p[moonlowslot] = 30;
  p[moonhighslot] = 20;
  p[horizonslot] = bodytextures.panoramashown ? 97 : 5;
  const auto set = [&](std::initializer_list<int> slots, std::uint8_t value) {
    for (int s : slots) p[static_cast<std::size_t>(s)] = value;
  };
  switch (slot) {
    case 2: case 10: set({2}, 95); set({39, 40}, 10); break;
    case 3: case 32: case 33: set({3}, 95); set({32, 33}, 85); break;
    case 4: case 26: case 27: case 28: case 29: set({4}, 95); set({26, 27, 28, 29}, 90); break;
    case 5: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 30: case 31:
      set({5, 30, 31}, 95); set({13, 14, 15, 16, 17, 18, 19}, 90); break;
    case 6: case 20: case 21: case 22: case 23: case 24: set({6, 36, 37}, 95); set({20, 21, 22, 23, 24}, 90); break;
    case 7: case 34: case 35: set({7}, 95); set({34}, 90); set({35}, 85); break;
    case 8: case 25: set({8, 25}, 90); break;
    case 38: set({39}, 90); break;
    case 39: set({10}, 10); break;
    case 40: set({10, 39}, 10); break;
    default: break;
  }
  if (validslot(slot)) p[static_cast<std::size_t>(slot)] = 100;
}

// The placeholder of a slot that cannot be loaded: one texel, opaque white for PNG slots and palette index 255
// for the others (a 32-bit 0xFF would be see-through).
void placeholder(int slot) {
  Ttexture& t = bodytextures.slots[static_cast<std::size_t>(slot)];
  freetexture(t);
  if (!t.allocatepixels(64)) return;
  std::memset(t.pixels, 0xFF, 64);
  if (pngslot(slot)) {
    for (int k = 0; k < 16; ++k) t.pixels[4 * k + 3] = 0;
    t.texelbytes = 4;
  }
  t.log2pitch = 2;
  t.width = 1;
  t.height = 1;
}

// Drops the Moon's first level of detail (the high-resolution map that failed).
void dropmoonlevel() {
  const std::size_t b = static_cast<std::size_t>(bodytextures.moonbody);
  if (b >= bodyscene.bodies.size()) return;
  Tbody3d& moon = bodyscene.bodies[b];
  if (moon.levels < 2) return;
  for (int k = 0; k + 1 < moon.levels; ++k) {
    moon.shape[k] = moon.shape[k + 1];
    moon.threshold[k] = moon.threshold[k + 1];
  }
  --moon.levels;
}

}  // namespace

std::uint64_t texturebytes(int slot) {
  if (!validslot(slot)) return 0;
  const Ttexture& t = bodytextures.slots[static_cast<std::size_t>(slot)];
  if (!t.pixels) return 0;
  const std::uint64_t pitch = std::uint64_t{1} << (t.log2pitch & 0xFFFF);
  return pitch * t.height * (t.texelbytes == 4 ? 4 : 1);
}

void loadtextures() {
  Tbodytextures& b = bodytextures;
  for (int k = 0; k < bodypalettecount; ++k) {
    auto& p = b.palettes[static_cast<std::size_t>(k)];
    greyramp(p);
    std::FILE* f = opendatafile(palettelist[k], "rb");
    if (!f) continue;
    std::uint8_t rgb[768];
    const bool ok = std::fseek(f, 32, SEEK_SET) == 0 && std::fread(rgb, 1, sizeof rgb, f) == sizeof rgb;
    std::fclose(f);
    if (!ok) continue;
    for (int i = 0; i < 256; ++i) {
      p[4 * i] = rgb[3 * i + 2];
      p[4 * i + 1] = rgb[3 * i + 1];
      p[4 * i + 2] = rgb[3 * i];
      p[4 * i + 3] = 0;
    }
  }
  b.palettesloaded = bodypalettecount;
}

int ensuretexture(int slot) {
  if (!validslot(slot)) return -1;
  Tbodytextures& b = bodytextures;
  Ttexture& t = b.slots[static_cast<std::size_t>(slot)];
  if (t.pixels) return 0;
  for (int k = 0; k < 5 && b.bytesinuse > memorybudgets.textures; ++k)
    if (evicttexture(slot) < 0) break;
  int result = 0;
  if (slot == sunslot) {
    const double date = std::isnan(b.firstsunmapdate) ? currentjd : std::exchange(b.firstsunmapdate, std::nan(""));
    result = makesuntexture(t, date);
    b.sunmapdate = date;
  } else {
    result = loadtexture(t, palettekeep, texturelist[slot], pngslot(slot) ? imagepng : imagecel);
    if (result == 0 && slot == horizonslot) padhorizontexture();
  }
  if (result != 0 || !t.pixels) {
    if (!b.failed[static_cast<std::size_t>(slot)]) showmessage(uistring(slot == moonhighslot ? ui::moonhighresnotloaded : ui::pngnotloaded));
    b.failed[static_cast<std::size_t>(slot)] = true;
    placeholder(slot);
    if (slot == moonhighslot && !b.moonfallback) {
      b.moonfallback = true;
      dropmoonlevel();
    }
    result = -1;
  }
  b.bytesinuse += texturebytes(slot);
  return result;
}

int evicttexture(int slot) {
  buildpriorities(slot);
  Tbodytextures& b = bodytextures;
  int chosen = -1;
  for (int k = 0; k < texturecount; ++k) {
    if (!b.slots[static_cast<std::size_t>(k)].pixels || b.priorities[static_cast<std::size_t>(k)] >= 100) continue;
    if (chosen < 0 || b.priorities[static_cast<std::size_t>(k)] < b.priorities[static_cast<std::size_t>(chosen)])
      chosen = k;
  }
  if (chosen >= 0) unloadtexture(chosen);
  return chosen;
}

std::uint64_t unloadtexture(int slot) {
  if (!validslot(slot)) return 0;
  const std::uint64_t size = texturebytes(slot);
  if (size == 0) return 0;
  Ttexture& t = bodytextures.slots[static_cast<std::size_t>(slot)];
  const std::uint32_t log2pitch = t.log2pitch;
  freetexture(t);
  t.log2pitch = log2pitch;  // the pitch field keeps its value, as the meshes built on it expect
  bodytextures.bytesinuse -= std::min(bodytextures.bytesinuse, size);
  return size;
}

void unloadoldsunmap() {
  const Ttexture& t = bodytextures.slots[sunslot];
  // The spots turn with the Sun by some 13 degrees a day: in a quarter of an hour less than a texel of the map
  // (0.18 degrees), so a running clock does not make a map every frame. A map of a NaN date is always made again.
  constexpr double sunmapinterval = 1.0 / 96.0;  // days
  if (t.pixels && !(std::fabs(currentjd - bodytextures.sunmapdate) < sunmapinterval)) unloadtexture(sunslot);
}

void padhorizontexture() {
  Ttexture& t = bodytextures.slots[horizonslot];
  if (!t.pixels || t.texelbytes != 4 || t.width == 0 || t.height == 0) return;
  if (static_cast<double>(t.height) >= 0.45454545454545453 * t.width) return;
  const std::size_t pitch = std::size_t{1} << (t.log2pitch & 0xFFFF);
  const std::size_t height = t.width / 2;
  const std::size_t top = (height - t.height) / 2;
  Tcbuffer<std::uint8_t[]> padded = ccalloc<std::uint8_t>(pitch * (height + 1) * 4);
  if (!padded) return;
  auto* words = reinterpret_cast<std::uint32_t*>(padded.get());
  for (std::size_t i = 0; i < pitch * top; ++i) words[i] = 0xFF7FFFFFu;
  std::memcpy(padded.get() + pitch * top * 4, t.pixels, pitch * t.height * 4);
  // The ground goes on below the picture's foot down to the nadir (black rows would show as a dark cap under the
  // landscape): the colours of its last row fading into their mean, opaque; the row past the end repeats the
  // last one as every texture's.
  const std::uint8_t* foot = t.pixels + pitch * (t.height - 1) * 4;
  std::uint64_t sum[3] = {0, 0, 0};
  for (std::size_t x = 0; x < t.width; ++x)
    for (int c = 0; c < 3; ++c) sum[c] += foot[4 * x + static_cast<std::size_t>(c)];
  const std::size_t first = top + t.height, rows = height - first;
  for (std::size_t y = first; y <= height; ++y) {
    std::uint8_t* row = padded.get() + pitch * y * 4;
    const std::size_t k = std::min(y - first + 1, rows);  // 1 .. rows: the share of the mean, in rows
    for (std::size_t x = 0; x < pitch; ++x) {
      const std::uint8_t* f = foot + 4 * std::min<std::size_t>(x, t.width - 1);
      for (int c = 0; c < 3; ++c) {
        const std::uint64_t mean = sum[c] / t.width;
        row[4 * x + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>((f[c] * (rows - k) + mean * k) / std::max<std::size_t>(rows, 1));
      }
      row[4 * x + 3] = 0;
    }
  }
  t.adoptpixels(std::move(padded));
  t.height = static_cast<std::uint32_t>(height);
}

const std::uint8_t* bodypalette(int number) {
  if (number < 0 || number >= bodypalettecount) return nullptr;
  return bodytextures.palettes[static_cast<std::size_t>(number)].data();
}

void freepalettes() {
  for (auto& p : bodytextures.palettes) greyramp(p);
  bodytextures.palettesloaded = 0;
}

void freetextures() {
  for (int k = 0; k < texturecount; ++k) freetexture(bodytextures.slots[static_cast<std::size_t>(k)]);
  bodytextures.bytesinuse = 0;
}
