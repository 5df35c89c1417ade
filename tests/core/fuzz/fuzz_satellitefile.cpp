// libFuzzer target: the element file opened by path and by data name (satfuzz::satellitefile).
#include "tests/core/fuzz/satfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  satfuzz::satellitefile(data, size);
  return 0;
}
