// libFuzzer target: the PNG reader, with and without the power-of-two pitch.
#include <cstdlib>
#include <cstring>

#include "fuzz_common.h"
#include "raster/imagefiles.h"
#include "raster/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Tinput input(data, size);
  for (bool pow2 : {false, true}) {
    Tcbuffer<std::uint8_t[]> pixels;
    int width = 0, height = 0;
    if (readpng(input.open(), pixels, &width, &height, pow2) == 0) {
      // Touch the whole array: pitch x (height + 1) pixels.
      const std::size_t pitch = pow2 ? std::size_t{1} << log2ceil(static_cast<unsigned>(width)) : static_cast<std::size_t>(width);
      volatile std::uint8_t sink = 0;
      for (std::size_t i = 0; i < 4 * pitch * (static_cast<std::size_t>(height) + 1); i += 61) sink = sink + pixels[i];
    } else if (pixels) {
      std::abort();  // a failure must leave nothing allocated
    }
  }
  return 0;
}
