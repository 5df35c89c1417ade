// Body textures: eviction by priority within the budget, loading past a full budget, the placeholder and the
// high-resolution Moon's fallback, the panorama padding and the palettes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "platform/platform.h"
#include "raster/bodyshapes.h"
#include "raster/bodytextures.h"
#include "raster/sunsurface.h"
#include "tests/raster/raster_test_util.h"

namespace {

using rastertest::FileFolders;

// Gives slot `slot` an 8-bit texture of `bytes` bytes (pitch 1024) as if it had been loaded.
void fakeload(int slot, std::size_t bytes) {
  Ttexture& t = bodytextures.slots[static_cast<std::size_t>(slot)];
  t.log2pitch = 10;
  t.width = 1024;
  t.height = static_cast<std::uint32_t>(bytes / 1024);
  t.texelbytes = 1;
  t.allocatepixels(bytes, true);
  bodytextures.bytesinuse += texturebytes(slot);
}

// A ".cel" file: magic, width, height, 26 reserved bytes, the palette (entry i = (i, 255 - i, 7)), pixels.
std::string celfile(int width, int height, std::uint8_t fill) {
  std::string s(32, '\0');
  s[0] = 0x19;
  s[1] = static_cast<char>(0x91);
  s[2] = static_cast<char>(width & 0xFF);
  s[3] = static_cast<char>(width >> 8);
  s[4] = static_cast<char>(height & 0xFF);
  s[5] = static_cast<char>(height >> 8);
  for (int i = 0; i < 256; ++i) {
    s += static_cast<char>(i);
    s += static_cast<char>(255 - i);
    s += static_cast<char>(7);
  }
  s += std::string(static_cast<std::size_t>(width) * height, static_cast<char>(fill));
  return s;
}

class BodyTextures : public FileFolders {
 protected:
  BodyTextures() : FileFolders("bodytextures") {}
  void SetUp() override {
    FileFolders::SetUp();
    freebodyrenderer();
    bodytextures.reset();
    savedbudget = memorybudgets.textures;
    platform::setmessagehandler([this](const std::string& text, const std::string&) { messages += text + "\n"; });
  }
  void TearDown() override {
    freebodyrenderer();
    bodytextures.reset();
    memorybudgets.textures = savedbudget;
    platform::setmessagehandler({});
    FileFolders::TearDown();
  }
  void writedata(const std::string& name, const std::string& bytes) {
    std::ofstream(root / "prog" / "dati" / name, std::ios::binary) << bytes;
  }
  std::uint32_t savedbudget = 0;
  std::string messages;
};

TEST_F(BodyTextures, EvictionFollowsThePrioritiesOfTheSlotBeingLoaded) {
  // Loading Jupiter (4) with the Milky Way (12), Saturn (5) and Io (26) loaded: Saturn (50) goes first, then
  // the Milky Way (80), and Io (90) last.
  fakeload(12, 1 << 20);
  fakeload(5, 1 << 20);
  fakeload(26, 1 << 20);
  EXPECT_EQ(evicttexture(4), 5);
  EXPECT_EQ(bodytextures.priorities[26], 90);
  EXPECT_EQ(bodytextures.priorities[4], 100);
  EXPECT_EQ(evicttexture(4), 12);
  EXPECT_EQ(evicttexture(4), 26);
  EXPECT_EQ(evicttexture(4), -1);
  EXPECT_EQ(bodytextures.bytesinuse, 0u);
}

TEST_F(BodyTextures, PriorityTable) {
  struct Case {
    int loading, slot, want;
  } cases[] = {
      {2, 2, 100},  {2, 39, 10},  {10, 2, 95},  {10, 40, 10}, {3, 32, 85},  {33, 3, 95},  {27, 4, 95},
      {27, 29, 90}, {14, 30, 95}, {14, 17, 90}, {21, 37, 95}, {21, 24, 90}, {35, 34, 90}, {35, 35, 100},
      {34, 35, 85}, {8, 25, 90},  {38, 39, 90}, {39, 10, 10}, {40, 39, 10}, {0, 12, 80},  {0, 10, 30},
      {0, 39, 20},  {0, 38, 5},   {11, 11, 100}, {11, 7, 50},
  };
  for (const Case& c : cases) {
    evicttexture(c.loading);
    EXPECT_EQ(bodytextures.priorities[static_cast<std::size_t>(c.slot)], c.want) << c.loading << " " << c.slot;
  }
  bodytextures.panoramashown = true;
  evicttexture(0);
  EXPECT_EQ(bodytextures.priorities[38], 97);
}

TEST_F(BodyTextures, LoadsAnywayWhenNothingCanBeEvicted) {
  writedata("jup_map.cel", celfile(8, 4, 3));
  memorybudgets.textures = 1;
  bodytextures.bytesinuse = 1u << 30;  // far over budget with nothing loaded
  EXPECT_EQ(ensuretexture(4), 0);
  const Ttexture& t = bodytextures.slots[4];
  ASSERT_NE(t.pixels, nullptr);
  EXPECT_EQ(t.width, 8u);
  EXPECT_EQ(t.pixels[0], 3);
  EXPECT_EQ(bodytextures.bytesinuse, (1u << 30) + 8u * 4);
  EXPECT_EQ(unloadtexture(4), 32u);
  EXPECT_EQ(unloadtexture(4), 0u);
}

TEST_F(BodyTextures, EvictsBeforeLoadingWhileOverBudget) {
  writedata("jup_map.cel", celfile(8, 4, 3));
  fakeload(5, 1 << 20);
  fakeload(13, 1 << 20);
  memorybudgets.textures = 1u << 20;
  EXPECT_EQ(ensuretexture(4), 0);
  EXPECT_EQ(bodytextures.slots[5].pixels, nullptr);   // Saturn (50) went first
  EXPECT_NE(bodytextures.slots[13].pixels, nullptr);  // then the budget held: Mimas stays
}

TEST_F(BodyTextures, MissingTextureBecomesAPlaceholderWithOneMessage) {
  EXPECT_EQ(ensuretexture(7), -1);
  const Ttexture& t = bodytextures.slots[7];
  ASSERT_NE(t.pixels, nullptr);
  EXPECT_EQ(t.width, 1u);
  EXPECT_EQ(t.pixels[0], 255);
  EXPECT_EQ(messages, "Impossibile caricare l'immagine png\n");
  unloadtexture(7);
  ensuretexture(7);
  EXPECT_EQ(messages, "Impossibile caricare l'immagine png\n") << "shown once";
  // A PNG slot's placeholder is opaque white.
  ensuretexture(38);
  std::uint32_t w;
  std::memcpy(&w, bodytextures.slots[38].pixels, 4);
  EXPECT_EQ(w, 0x00FFFFFFu);
}

TEST_F(BodyTextures, MissingHighResolutionMoonDropsItsLevelOnce) {
  // Eleven bodies, the Moon (10) with three levels.
  freebodyrenderer();
  const int s = addsphereshape(1.0, 2, -1, 0, 0, 0);
  const int shapes[3] = {s, s, s};
  const double thresholds[3] = {1, 2, -1};
  for (int k = 0; k < 11; ++k) addbody({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, k == 10 ? 3 : 1, shapes, thresholds);
  EXPECT_EQ(ensuretexture(39), -1);
  EXPECT_EQ(messages.find("Impossibile caricare l'immagine della Luna ad alta risoluzione."), 0u);
  EXPECT_EQ(bodyscene.bodies[10].levels, 2);
  EXPECT_DOUBLE_EQ(bodyscene.bodies[10].threshold[0], 2.0);
  const std::string once = messages;
  unloadtexture(39);
  ensuretexture(39);
  EXPECT_EQ(messages, once);
  EXPECT_EQ(bodyscene.bodies[10].levels, 2);
}

TEST_F(BodyTextures, PanoramaIsPaddedToTwoToOne) {
  Ttexture& t = bodytextures.slots[38];
  t.width = 4096;
  t.height = 1000;
  t.log2pitch = 12;
  t.texelbytes = 4;
  ASSERT_NE(t.allocatepixels(std::size_t{4096} * 1001 * 4), nullptr);
  std::memset(t.pixels, 0x11, std::size_t{4096} * 1001 * 4);
  // The foot of the picture: half its columns 0x20, half 0x40, opaque.
  for (std::size_t x = 0; x < 4096; ++x) {
    const std::uint32_t w = x < 2048 ? 0x00202020u : 0x00404040u;
    std::memcpy(t.pixels + 4 * (std::size_t{4096} * 999 + x), &w, 4);
  }
  padhorizontexture();
  ASSERT_EQ(t.height, 2048u);
  const auto word = [&](int x, int y) {
    std::uint32_t w;
    std::memcpy(&w, t.pixels + 4 * (std::size_t{4096} * y + x), 4);
    return w;
  };
  EXPECT_EQ(word(0, 0), 0xFF7FFFFFu);
  EXPECT_EQ(word(4095, 523), 0xFF7FFFFFu);
  EXPECT_EQ(word(0, 524), 0x11111111u);
  EXPECT_EQ(word(4095, 1522), 0x11111111u);
  EXPECT_EQ(word(4095, 1523), 0x00404040u);
  // Below the picture the ground goes on down to the nadir, not in black: from the foot's colours (the first of
  // the 524 rows a 524th of the way) into their mean 0x30, opaque.
  EXPECT_EQ(word(0, 1524), 0x00202020u);
  EXPECT_EQ(word(4095, 1524), 0x003F3F3Fu);
  EXPECT_EQ(word(0, 2047), 0x00303030u);
  EXPECT_EQ(word(4095, 2047), 0x00303030u);
  EXPECT_EQ(word(17, 2048), 0x00303030u);
  // High enough already: nothing changes.
  padhorizontexture();
  EXPECT_EQ(t.height, 2048u);
}

TEST_F(BodyTextures, PalettesComeFromTheCelFiles) {
  writedata("jup_map.cel", celfile(2, 2, 0));
  loadtextures();
  const std::uint8_t* jupiter = bodypalette(1);
  ASSERT_NE(jupiter, nullptr);
  EXPECT_EQ(jupiter[4 * 10 + 2], 10);        // red
  EXPECT_EQ(jupiter[4 * 10 + 1], 245);       // green
  EXPECT_EQ(jupiter[4 * 10 + 0], 7);         // blue
  EXPECT_EQ(bodypalette(0)[4 * 10], 10);     // a missing file leaves a grey ramp
  EXPECT_EQ(bodypalette(24), nullptr);
  EXPECT_STREQ(palettelist[23], "dati\\ear_map.cel");
}

// A map of a large page or more starts on a large page, so that the system can back it with large pages (the
// Sun's, made at every start, then comes into memory in one fault instead of 512); smaller ones come from the
// ordinary heap. Zeroed memory is zero to its last byte either way, and the pixels are usable to the end.
TEST(TextureMemory, AMapOfALargePageOrMoreStartsOnALargePage) {
  const struct {
    std::size_t bytes;
    bool zeroed;
    bool largepages;
  } cases[] = {
      {64, true, false},
      {platform::largepagebytes - 1, true, false},
      {platform::largepagebytes, false, true},
      {platform::largepagebytes, true, true},
      {platform::largepagebytes + 4096 * 3 + 5, true, true},
      {3 * platform::largepagebytes, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    Ttexture t;
    // Memory dirtied and given back first, so that a reused block shows whether zeroing is done.
    {
      Ttexture dirty;
      ASSERT_NE(dirty.allocatepixels(c.bytes), nullptr);
      std::memset(dirty.pixels, 0xA5, c.bytes);
    }
    ASSERT_NE(t.allocatepixels(c.bytes, c.zeroed), nullptr);
    const auto address = reinterpret_cast<std::uintptr_t>(t.pixels);
    if (c.largepages) {
      EXPECT_EQ(address % platform::largepagebytes, 0u);
    }
    EXPECT_EQ(address % 16, 0u);
    if (c.zeroed) {
      std::size_t nonzero = 0;
      for (std::size_t i = 0; i < c.bytes; ++i) nonzero += t.pixels[i] != 0;
      EXPECT_EQ(nonzero, 0u);
    }
    t.pixels[c.bytes - 1] = 7;
    EXPECT_EQ(t.pixels[c.bytes - 1], 7);
  }
}

TEST_F(BodyTextures, SunMapIsMadeAgainOnlyForAnotherDate) {
  const double saved = currentjd;
  currentjd = 2460828.0;
  ASSERT_EQ(ensuretexture(sunslot), 0);
  const std::uint8_t* first = bodytextures.slots[sunslot].pixels;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % platform::largepagebytes, 0u);
  EXPECT_EQ(bodytextures.bytesinuse, 2048u * 1024u);
  EXPECT_EQ(bodytextures.sunmapdate, 2460828.0);
  // A recomputation for the same date (a zoom, a new site) keeps the map.
  unloadoldsunmap();
  EXPECT_EQ(bodytextures.slots[sunslot].pixels, first);
  // So does a running clock a minute on: the spots have not moved by a texel.
  currentjd += 60.0 / 86400.0;
  unloadoldsunmap();
  EXPECT_EQ(bodytextures.slots[sunslot].pixels, first);
  currentjd -= 60.0 / 86400.0;
  // Another date drops it; the next use makes it for that date.
  currentjd += 0.5;
  unloadoldsunmap();
  EXPECT_EQ(bodytextures.slots[sunslot].pixels, nullptr);
  EXPECT_EQ(bodytextures.bytesinuse, 0u);
  EXPECT_EQ(bodytextures.slots[sunslot].log2pitch & 0xFFFF, 11u);
  ASSERT_EQ(ensuretexture(sunslot), 0);
  EXPECT_EQ(bodytextures.sunmapdate, 2460828.5);
  // Nothing loaded: nothing to drop.
  unloadtexture(sunslot);
  currentjd += 1;
  unloadoldsunmap();
  EXPECT_EQ(bodytextures.bytesinuse, 0u);
  // The chart's start sets the date of the first map (its own date, as if the map were made then): taken once.
  bodytextures.firstsunmapdate = 2460828.25;
  ASSERT_EQ(ensuretexture(sunslot), 0);
  EXPECT_EQ(bodytextures.sunmapdate, 2460828.25);
  EXPECT_TRUE(std::isnan(bodytextures.firstsunmapdate));
  unloadtexture(sunslot);
  ASSERT_EQ(ensuretexture(sunslot), 0);
  EXPECT_EQ(bodytextures.sunmapdate, currentjd);
  unloadtexture(sunslot);
  EXPECT_TRUE(messages.empty()) << messages;
  currentjd = saved;
  freesunsurface();
}

}  // namespace
