// libFuzzer target: the configuration block reader.
#include <cstdio>
#include <cstdlib>

#include "tests/settings/fuzz/settingsfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = settingsfuzz::configuration(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "%s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
