// libFuzzer target: the USNO-A zone reader (slice index lines and record files).
#include "tests/sky/fuzz/catalogfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  catalogfuzz::usnozone(data, size);
  return 0;
}
