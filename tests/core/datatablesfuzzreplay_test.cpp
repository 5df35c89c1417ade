// The data-table fuzz body over its committed seeds (whole, cut and changed), and the faults it was written
// for, each as a fixed input.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/fuzz/datatablesfuzz.h"
#include "tests/fuzzreplay.h"

namespace {

std::string replay(const std::string& input) {
  return fuzzreplay::run("fixed input", [&] {
    datatablesfuzz::datatables(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  });
}

class DataTablesFuzzReplay : public ::testing::Test {
 protected:
  void TearDown() override {
    fuzzfolder::release();
  }
};

TEST_F(DataTablesFuzzReplay, SeedsWholeCutAndChanged) {
  for (const std::string& failure :
       fuzzreplay::replayseeds(std::string(QUILMAR_SOURCE_DIR) + "/tests/core/fuzz/seeds_datatables",
                               datatablesfuzz::datatables))
    ADD_FAILURE() << failure;
}

// Rows that would make nonsense of the time scales, elements that give no position, a format file of the other
// kind: each is refused or mended by its reader, and what the reader kept is usable.
TEST_F(DataTablesFuzzReplay, BadRowsOfEachFile) {
  const std::string inputs[] = {
      std::string(1, '\0') + "1972 1 1 1e300 41317 0\n",          // utc.dat: a TAI-UTC of 1e300
      std::string(1, '\0') + "1972 1 1 10 41317 -86400\n",        // utc.dat: a drift of a day per day
      std::string(1, '\1') + "2000 3e38\n2001 64\n",              // deltat.dat: Delta T 3e38
      std::string(1, '\1') + "1900 -3\n1800 14\n",                // deltat.dat: years out of order
      std::string(1, '\3') + "\n\n1 25544U\n",                    // satellit.txt: a cut set
      std::string(1, '\6') + "CMTFORMAT" + std::string(124, '\xFF'),  // a comet format of wild columns
      std::string(1, '\6') + "ASTFORM",                           // a format file cut inside its tag
  };
  for (const std::string& input : inputs) EXPECT_EQ(replay(input), "") << input.substr(1);
}

}  // namespace
