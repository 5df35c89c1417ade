// libFuzzer target: see chartfilesfuzz::skypalettes (tests/chart/fuzz/chartfilesfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/chart/fuzz/chartfilesfuzz.h"

// Passes each input unchanged to the shared check; returning 0 lets libFuzzer keep it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  chartfilesfuzz::skypalettes(data, size);
  return 0;
}
