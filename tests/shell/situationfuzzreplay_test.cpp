// The situation reader's fuzz body over fixed inputs: the seed files and a file of the writer, cut everywhere
// and with every byte changed. A refused input must leave the chart as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "settings/configuration.h"
#include "tests/core/testsupport.h"
#include "tests/shell/fuzz/situationfuzz.h"

namespace {

namespace fs = std::filesystem;

void replay(const std::string& name, const std::vector<std::uint8_t>& input, std::size_t changes) {
  for (std::size_t cut = 0; cut <= input.size(); ++cut)
    EXPECT_EQ(situationfuzz::situation(input.data(), cut), "") << name << " cut at " << cut;
  for (std::size_t at = 0; at < std::min(changes, input.size()); ++at) {
    std::vector<std::uint8_t> changed = input;
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0x7F}, std::uint8_t{0xFF},
                               static_cast<std::uint8_t>(~input[at])}) {
      changed[at] = value;
      EXPECT_EQ(situationfuzz::situation(changed.data(), changed.size()), "") << name << " byte " << at;
    }
  }
}

class SituationFuzzReplay : public ::testing::Test {
 protected:
  void TearDown() override {
    displaywords.reset();
    resetconfiguration();
    situationstate.reset();
    viewstate.reset();
  }
};

TEST_F(SituationFuzzReplay, Seeds) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(QUILMAR_SOURCE_DIR) / "tests/shell/fuzz/seeds_situation")) {
    replay(entry.path().filename().string(), coretest::readbytes(entry.path()), 400);
    ++files;
  }
  EXPECT_GE(files, 2);
}

TEST_F(SituationFuzzReplay, WrittenFile) {
  const std::vector<std::uint8_t> file = encodesituation(capturesituation(false, 0));
  replay("written", file, 120);
}

// A refused file changes nothing: the fuzz body applies only what decodes.
TEST_F(SituationFuzzReplay, RefusedInputLeavesTheChart) {
  setzoomstep(77);
  show_stars = 0;
  std::vector<std::uint8_t> file = encodesituation(capturesituation(false, 0));
  file.resize(file.size() / 3);
  EXPECT_EQ(situationfuzz::situation(file.data(), file.size()), "");
  EXPECT_EQ(zoomstep, 77);
  EXPECT_EQ(show_stars, 0);
}

}  // namespace
