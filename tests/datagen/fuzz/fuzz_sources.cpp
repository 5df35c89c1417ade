// libFuzzer target: the readers of the generators' sources (see sourcesfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/datagen/fuzz/sourcesfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sourcesfuzz::sources(data, size);
  return 0;
}
