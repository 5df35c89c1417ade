// libFuzzer target: the palette file and the blend-table cache (see palettesfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/raster/fuzz/palettesfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  palettesfuzz::palettes(data, size);
  return 0;
}
