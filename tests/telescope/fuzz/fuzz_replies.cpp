// libFuzzer target: see repliesfuzz::replies (tests/telescope/fuzz/repliesfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/telescope/fuzz/repliesfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  repliesfuzz::replies(data, size);
  return 0;
}
