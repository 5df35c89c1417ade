// libFuzzer target: the outline file reader. Whatever the bytes, it reads within them and allocates no more
// than they can hold; what it accepts, the writer writes back byte for byte.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "chart/layers/outlines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Toutline> outlines(1);
  std::string error;
  if (!decodeoutlines(std::span<const std::uint8_t>(data, size), outlines, error)) {
    if (outlines.size() != 1 || error.empty()) std::abort();  // a refused file changes nothing and says why
    return 0;
  }
  const std::vector<std::uint8_t> bytes = encodeoutlines(outlines);
  if (bytes.size() != size || !std::equal(bytes.begin(), bytes.end(), data)) std::abort();
  return 0;
}
