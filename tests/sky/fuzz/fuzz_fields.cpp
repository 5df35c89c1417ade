// libFuzzer target: lists of field-of-view frames.
#include "tests/sky/fuzz/markfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  markfuzz::fields(data, size);
  return 0;
}
