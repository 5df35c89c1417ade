// libFuzzer target: the readers of the time-scale tables, the satellites' rotation terms, the element file of
// the artificial satellites, the minor-body tables and the element column formats (see datatablesfuzz.h).
#include <cstddef>
#include <cstdint>

#include "tests/core/fuzz/datatablesfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  datatablesfuzz::datatables(data, size);
  return 0;
}
