// libFuzzer target: see opticsfuzz::optics (tests/telescope/fuzz/opticsfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/telescope/fuzz/opticsfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  opticsfuzz::optics(data, size);
  return 0;
}
