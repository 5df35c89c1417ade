// The fuzz bodies of the chart's data files over their committed seeds, whole, cut and changed.
#include <gtest/gtest.h>

#include <string>

#include "tests/chart/fuzz/chartfilesfuzz.h"
#include "tests/fuzzreplay.h"

namespace {

// Each test pairs one seed folder with one fuzz body of the same file format and reports what the
// shared replay returns.
class ChartFilesFuzzReplay : public ::testing::Test {
 protected:
  // GoogleTest runs this after a failed test too, so reported failures never skip the release.
  void TearDown() override { fuzzfolder::release(); }
  // `seeds` is a folder name under tests/chart/fuzz of the source tree, which must therefore be
  // present at run time.
  static void replay(const char* seeds, void (*body)(const std::uint8_t*, std::size_t), int changes) {
    // ADD_FAILURE does not end the test, so every returned failure is listed, and an empty result
    // passes.
    for (const std::string& failure :
         fuzzreplay::replayseeds(std::string(QUILMAR_SOURCE_DIR) + "/tests/chart/fuzz/" + seeds, body, changes))
      ADD_FAILURE() << failure;
  }
};

// The compiler cannot catch a folder paired with the wrong body.
TEST_F(ChartFilesFuzzReplay, Constellations) { replay("seeds_constellations", chartfilesfuzz::constellations, 64); }
TEST_F(ChartFilesFuzzReplay, SurfaceFeatures) { replay("seeds_surface", chartfilesfuzz::surface, 48); }
TEST_F(ChartFilesFuzzReplay, SkyPalettes) { replay("seeds_skypalettes", chartfilesfuzz::skypalettes, 24); }
TEST_F(ChartFilesFuzzReplay, BackgroundIndex) { replay("seeds_backgroundindex", chartfilesfuzz::backgroundindex, 48); }

}  // namespace
