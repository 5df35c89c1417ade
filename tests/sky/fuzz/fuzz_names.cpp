// libFuzzer target: loaded name tables and the designations of arbitrary records.
#include "tests/sky/fuzz/skyfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skyfuzz::nametablesanddesignations(data, size);
  return 0;
}
