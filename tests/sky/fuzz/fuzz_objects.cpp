// libFuzzer target: the stream form of object references.
#include "tests/sky/fuzz/skyfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skyfuzz::readobjects(data, size);
  return 0;
}
