// libFuzzer target: the table import and the text imports over arbitrary files.
#include "tests/core/fuzz/minorbodyfuzz.h"
#include "tests/fuzzfolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The input file and the per-user folder of the imports' saved tables live in the process's scratch folder.
  fuzzfolder::point();
  platform::setquestionhandler([](const std::string&, const std::string&) { return true; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  minorbodyfuzz::importfile(data, size, fuzzfolder::path("input"));
  return 0;
}
