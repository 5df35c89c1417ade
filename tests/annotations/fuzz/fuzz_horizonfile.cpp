// libFuzzer target of the horizon file reader (see horizonfilefuzz.h).
#include <cstdint>

#include "tests/annotations/fuzz/horizonfilefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  horizonfilefuzz::horizonfile(data, size);
  return 0;
}
