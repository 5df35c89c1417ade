// The index-file fuzz body over its committed seeds (whole, cut and changed), and a galaxy table out of order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fuzzreplay.h"
#include "tests/sky/fuzz/indexfilesfuzz.h"

namespace {

class IndexFilesFuzzReplay : public ::testing::Test {
 protected:
  void TearDown() override {
    fuzzfolder::release();
    resetgalaxyindex();
  }
};

TEST_F(IndexFilesFuzzReplay, SeedsWholeCutAndChanged) {
  for (const std::string& failure :
       fuzzreplay::replayseeds(std::string(QUILMAR_SOURCE_DIR) + "/tests/sky/fuzz/seeds_indexfiles",
                               indexfilesfuzz::indexfiles))
    ADD_FAILURE() << failure;
}

// The galaxy lookup is a binary search: a table whose PGC numbers do not ascend is refused with a notice
// (before, it was taken and the lookups gave other galaxies' data or none).
TEST_F(IndexFilesFuzzReplay, GalaxyTableOutOfOrderIsRefused) {
  std::vector<std::uint8_t> input = {4};  // the galaxy table
  for (std::uint32_t pgc : {2557u, 100u, 5818u}) {
    Tgalaxyinfo info;
    info.pgc = pgc;
    info.classification = {'S', 'b', 0, 0};
    std::uint8_t bytes[galaxyrecordsize];
    encodegalaxyinfo(info, bytes);
    input.insert(input.end(), bytes, bytes + galaxyrecordsize);
  }
  EXPECT_EQ(fuzzreplay::run("galaxy table out of order", [&] { indexfilesfuzz::indexfiles(input.data(), input.size()); }),
            "");
  fuzzfolder::point();
  std::vector<std::string> notices;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
  fuzzfolder::write(fuzzfolder::userdata("galaxy.dat"), input.data() + 1, input.size() - 1);
  resetgalaxyindex();
  EXPECT_FALSE(loadgalaxyindex());
  EXPECT_TRUE(galaxyindex.records.empty());
  platform::setmessagehandler({});
  ASSERT_FALSE(notices.empty());
  EXPECT_NE(notices.back().find("galaxy.dat"), std::string::npos) << notices.back();
}

}  // namespace
