// The package reader's fuzz body over the committed seeds, cut and with bytes changed (tests/fuzzreplay.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/annotations/fuzz/scriptpackagefuzz.h"
#include "tests/fuzzreplay.h"

namespace {

TEST(ScriptPackageFuzzReplay, TheSeedsHoldTheReadersInvariants) {
  const std::string saved = scriptstate.folder;
  const auto failures = fuzzreplay::replayseeds(std::string(QUILMAR_SOURCE_DIR) + "/tests/annotations/fuzz/seeds_scriptpackage",
                                                scriptpackagefuzz::package);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  resetscript();
  scriptstate.folder = saved;
  fuzzfolder::release();
}

}  // namespace
