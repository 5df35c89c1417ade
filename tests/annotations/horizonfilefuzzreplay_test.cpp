// The horizon file reader's fuzz body over the committed seeds, cut and with bytes changed (tests/fuzzreplay.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/annotations/fuzz/horizonfilefuzz.h"
#include "tests/fuzzreplay.h"

namespace {

TEST(HorizonFileFuzzReplay, TheSeedsHoldTheReadersInvariants) {
  const auto failures = fuzzreplay::replayseeds(std::string(QUILMAR_SOURCE_DIR) + "/tests/annotations/fuzz/seeds_horizonfile",
                                                horizonfilefuzz::horizonfile);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
