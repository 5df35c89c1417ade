// libFuzzer target: see seriesbinaryfuzz::seriesbinary (tests/core/fuzz/seriesbinaryfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/core/fuzz/seriesbinaryfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  seriesbinaryfuzz::seriesbinary(data, size);
  return 0;
}
