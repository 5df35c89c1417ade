// Body of the fuzz target of the palette file and the blend-table cache, shared by the libFuzzer executable and
// the replay test of the ordinary suite. Byte 0 chooses: even, the rest is "dati\palette.col" read as a raw
// palette and as the palette of a ".cel" image; odd, the rest fills the cache folder's "dati\blend.key" (byte 2
// bit 0: the key of the palette in use, so that the tables are read; else the input's bytes) and the eight
// table files (the input repeated to each table's size, one of them cut when byte 2 bit 1 is set), then the
// tables are loaded for a palette of 1 + byte 1 % 32 entries. Invariants are checked with FUZZCHECK.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raster/framebuffer.h"
#include "raster/palette.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"

namespace palettesfuzz {

inline void palettefile(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::write(fuzzfolder::userdata("palette.col"), data, size);
  for (int kind : {paletteraw, palettecel}) {
    std::uint8_t palette[1024];
    std::memset(palette, 0xEE, sizeof palette);
    const int result = loadpalette(palette, "dati\\palette.col", kind);
    FUZZCHECK(result == 0 || result == -1);
    const std::size_t start = kind == paletteraw ? 0 : 32;
    FUZZCHECK((result == 0) == (size >= start + 768));
    for (int i = 0; i < 256; ++i) {
      FUZZCHECK(palette[4 * i + 3] == 0xEE);  // the fourth byte is never written
      for (int c = 0; c < 3; ++c) FUZZCHECK(result == 0 ? palette[4 * i + c] <= 63 : palette[4 * i + c] == 0xEE);
    }
  }
}

inline void blendcache(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  initrasterlib();
  const int n = 1 + data[1] % 32;
  std::uint8_t* palette = rasterstate.mainpalette;
  for (int i = 0; i < 1024; ++i) palette[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>((i * 37 + data[0]) % 64);
  const std::uint8_t* body = data + 3;
  const std::size_t bodysize = size - 3;
  std::vector<std::uint8_t> key;
  if (data[2] & 1) {
    key.assign(4 + 1024, 0);
    key[0] = static_cast<std::uint8_t>(n);
    std::memcpy(key.data() + 4, palette, 1024);
  } else {
    key.assign(body, body + std::min<std::size_t>(bodysize, 1028));
  }
  fuzzfolder::write(fuzzfolder::cache("blend.key"), key.data(), key.size());
  for (int t = 0; t < 8; ++t) {
    std::vector<std::uint8_t> table(static_cast<std::size_t>(blendtablesize(t, n)));
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = bodysize ? body[i % bodysize] : 0;
    if ((data[2] & 2) && t == data[2] % 8) table.resize(table.size() / 2);
    const std::string name = std::string(blendtablename(t)).substr(5);  // without "dati\"
    fuzzfolder::write(fuzzfolder::cache(name), table.data(), table.size());
  }
  FUZZCHECK(loadblendtables(n) == 0);
  // The tables of palette indexes hold indexes of the palette only.
  const std::uint8_t* const indexed[] = {blendtables.intrp, blendtables.add, blendtables.light, blendtables.light2,
                                         blendtables.mult, blendtables.near};
  for (int t = 0; t < 6; ++t) {
    FUZZCHECK(indexed[t] != nullptr);
    const int bytes = t == 5 ? 32768 : n * n;
    for (int i = 0; i < bytes; ++i) FUZZCHECK(indexed[t][i] < n);
  }
  freeblendtables();
}

inline void palettes(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  if (size == 0) return;
  if (data[0] & 1)
    blendcache(data + 1, size - 1);
  else
    palettefile(data + 1, size - 1);
}

}  // namespace palettesfuzz
