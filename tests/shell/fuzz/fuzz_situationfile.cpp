// libFuzzer target: see doorsfuzz::situationfile (tests/shell/fuzz/doorsfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/shell/fuzz/doorsfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  doorsfuzz::situationfile(data, size);
  return 0;
}
