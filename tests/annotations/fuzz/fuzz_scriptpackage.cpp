// libFuzzer target of the script package reader (see scriptpackagefuzz.h).
#include <cstdint>

#include "tests/annotations/fuzz/scriptpackagefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scriptpackagefuzz::package(data, size);
  return 0;
}
