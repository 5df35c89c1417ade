// libFuzzer target: see doorsfuzz::handoverstream (tests/shell/fuzz/doorsfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/shell/fuzz/doorsfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  doorsfuzz::handoverstream(data, size);
  return 0;
}
