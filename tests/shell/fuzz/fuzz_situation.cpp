// libFuzzer target of the situation file reader (see situationfuzz.h).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/shell/fuzz/situationfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!situationfuzz::situation(data, size).empty()) std::abort();
  return 0;
}
