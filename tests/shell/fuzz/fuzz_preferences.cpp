// libFuzzer target: see doorsfuzz::preferencesfile (tests/shell/fuzz/doorsfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/shell/fuzz/doorsfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  doorsfuzz::preferencesfile(data, size);
  return 0;
}
