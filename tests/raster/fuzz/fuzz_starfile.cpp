// libFuzzer target: the star-sprite file reader, and stars drawn from what it reads. The input is given its
// checksum, so that the records behind it are what the fuzzer changes.
#include <cstdlib>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/checksum.h"

#include "raster/framebuffer.h"
#include "raster/sprites.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = setbackbuffersize(140, 140) == 0;
  if (!ready) std::abort();
  std::vector<std::uint8_t> sealed(data, data + size);
  appendchecksum(sealed);
  if (readstarbitmaps(sealed.data(), sealed.size(), 0) == 0) {
    show_star_colours = 1;
    for (int row = 0; row < starspriterows; row += 9)
      for (int cls = 0; cls < starspriteclasses; cls += 4) {
        drawstarf(70.3f, 69.6f, 2 * row, cls);
        drawstarftinted(-1.5f, 3.25f, 2 * row, cls, 255, 128, 7);
      }
    freestarbitmaps();
  }
  return 0;
}
