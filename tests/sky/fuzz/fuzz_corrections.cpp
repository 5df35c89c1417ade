// libFuzzer target: correction overlays and the user-name file.
#include "tests/sky/fuzz/skyfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skyfuzz::readcorrections(data, size);
  return 0;
}
