// The palette fuzz body over its committed seeds (whole, cut and changed), and a cached blend table holding
// indexes beyond its palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fuzzreplay.h"
#include "tests/raster/fuzz/palettesfuzz.h"

namespace {

class PalettesFuzzReplay : public ::testing::Test {
 protected:
  void TearDown() override {
    fuzzfolder::release();
  }
};

TEST_F(PalettesFuzzReplay, SeedsWholeCutAndChanged) {
  for (const std::string& failure :
       fuzzreplay::replayseeds(std::string(QUILMAR_SOURCE_DIR) + "/tests/raster/fuzz/seeds_palettes",
                               palettesfuzz::palettes, 16))
    ADD_FAILURE() << failure;
}

// Tables cached for the palette in use (its key matches) but holding entries 200..255 for a palette of 16
// colours: before, they were taken as they were and indexed beyond the palette; now they are rebuilt.
TEST_F(PalettesFuzzReplay, CachedTablesWithIndexesBeyondThePaletteAreRebuilt) {
  std::vector<std::uint8_t> input = {1, 0, 15, 1};  // blend cache, n = 16, the current key
  for (int v = 200; v < 256; ++v) input.push_back(static_cast<std::uint8_t>(v));
  EXPECT_EQ(fuzzreplay::run("tables with indexes beyond the palette",
                            [&] { palettesfuzz::palettes(input.data(), input.size()); }),
            "");
}

}  // namespace
