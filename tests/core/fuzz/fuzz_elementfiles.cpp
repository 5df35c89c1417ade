// libFuzzer target: the table import and the text imports over arbitrary files.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "tests/core/fuzz/minorbodyfuzz.h"

namespace {
std::string scratch;  // the input file and the per-user folder of the imports' saved tables
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A private folder of this process, removed when the run ends.
  std::string folder = (std::filesystem::temp_directory_path() / "quilmar-fuzz-elementfiles-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) std::abort();
  scratch = folder;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  });
  setenv("XDG_DATA_HOME", scratch.c_str(), 1);
  cdsearch = 0;
  platform::setquestionhandler([](const std::string&, const std::string&) { return true; });
  platform::setmessagehandler([](const std::string&, const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  minorbodyfuzz::importfile(data, size, scratch + "/input");
  return 0;
}
