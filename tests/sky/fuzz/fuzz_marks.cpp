// libFuzzer target: lists of object marks.
#include "tests/sky/fuzz/markfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  markfuzz::marks(data, size);
  return 0;
}
