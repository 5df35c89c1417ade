// libFuzzer target: see shapesfuzz::shapes (tests/raster/fuzz/shapesfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/raster/fuzz/shapesfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  shapesfuzz::shapes(data, size);
  return 0;
}
