// The source-reader fuzz body over its committed seeds (whole, cut and changed).
#include <gtest/gtest.h>

#include <string>

#include "tests/datagen/fuzz/sourcesfuzz.h"
#include "tests/fuzzreplay.h"

namespace {

TEST(SourcesFuzzReplay, SeedsWholeCutAndChanged) {
  for (const std::string& failure :
       fuzzreplay::replayseeds(std::string(QUILMAR_SOURCE_DIR) + "/tests/datagen/fuzz/seeds_sources", sourcesfuzz::sources))
    ADD_FAILURE() << failure;
  fuzzfolder::release();
}

}  // namespace
