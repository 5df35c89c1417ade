// The body-shape fuzz body (shape list, shape file and cache) over its committed seeds, whole, cut and changed.
#include <gtest/gtest.h>

#include <string>

#include "tests/fuzzreplay.h"
#include "tests/raster/fuzz/shapesfuzz.h"

namespace {

class ShapesFuzzReplay : public ::testing::Test {
 protected:
  void TearDown() override {
    freebodyrenderer();
    fuzzfolder::release();
  }
};

TEST_F(ShapesFuzzReplay, SeedsWholeCutAndChanged) {
  for (const std::string& failure : fuzzreplay::replayseeds(
           std::string(QUILMAR_SOURCE_DIR) + "/tests/raster/fuzz/seeds_shapes", shapesfuzz::shapes, 64))
    ADD_FAILURE() << failure;
}

}  // namespace
