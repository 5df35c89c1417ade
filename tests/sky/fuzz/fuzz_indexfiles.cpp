// libFuzzer target: the catalogue index files, the Flamsteed and Bayer lists, the galaxy table and the deep-sky
// order cache (see indexfilesfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/sky/fuzz/indexfilesfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  indexfilesfuzz::indexfiles(data, size);
  return 0;
}
