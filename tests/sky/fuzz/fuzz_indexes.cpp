// libFuzzer target: the catalogue index readers (numbered, sorted, text list, zone and region buckets).
#include "tests/sky/fuzz/catalogfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  catalogfuzz::indexreaders(data, size);
  return 0;
}
