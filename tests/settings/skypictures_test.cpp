// The pictures of the settings windows: the overview's geometry (both ways, with the clamps at the edges), the
// legend's star scale, the night-vision pictures in red only, and the chart's frame buffer given back after a
// picture.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "chart/layers/deepsky.h"
#include "core/base/projection.h"
#include "raster/framebuffer.h"
#include "settings/skypictures.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180;

T3dvector direction(double ra, double dec) {
  return T3dvector(std::cos(dec) * std::cos(ra), std::sin(dec), std::cos(dec) * std::sin(ra));
}

TEST(Overview, PixelAndRaDecBothWays) {
  const int W = overviewwidth, H = overviewheight;
  struct Tcase {
    double ra, dec;
  };
  for (const Tcase c : {Tcase{1.0, 0.2}, {6 * 15 * deg, 30 * deg}, {350 * deg, -60 * deg}, {0.001, -0.001}}) {
    SCOPED_TRACE(c.ra);
    double x = 0, y = 0;
    overviewpoint(direction(c.ra, c.dec), W, H, x, y);
    // Right ascension grows to the left: x = (2 pi - ra) W / 2 pi.
    EXPECT_NEAR(x, (2 * pi - c.ra) * W / (2 * pi), 1e-9);
    EXPECT_NEAR(y, (pi / 2 - c.dec) * H / pi, 1e-9);
    double ra = 0, dec = 0;
    ASSERT_TRUE(overviewradec(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), W, H, ra, dec));
    EXPECT_NEAR(ra, c.ra, 2 * pi / W);
    EXPECT_NEAR(dec, c.dec, pi / H);
  }
}

TEST(Overview, ClicksBeyondTheEdgesAreHeld) {
  const int W = overviewwidth, H = overviewheight;
  double ra = 0, dec = 0;
  ASSERT_TRUE(overviewradec(-40, -10, W, H, ra, dec));
  EXPECT_DOUBLE_EQ(ra, 2 * pi);
  EXPECT_DOUBLE_EQ(dec, pi / 2);
  ASSERT_TRUE(overviewradec(W + 40, H + 10, W, H, ra, dec));
  EXPECT_DOUBLE_EQ(ra, 0);
  EXPECT_DOUBLE_EQ(dec, -pi / 2);
  ASSERT_TRUE(overviewradec(W / 2, H / 2, W, H, ra, dec));
  EXPECT_NEAR(ra, pi, 2 * pi / W);
  EXPECT_NEAR(dec, 0, pi / H);
  ra = dec = 7;
  EXPECT_FALSE(overviewradec(1, 1, 0, H, ra, dec));
  EXPECT_EQ(ra, 7);
}

TEST(Overview, DirectionAlongThePole) {
  double ra = 0, dec = 0;
  directionradec(T3dvector(0, 2, 0), ra, dec);
  EXPECT_DOUBLE_EQ(ra, pi);
  EXPECT_DOUBLE_EQ(dec, pi / 2);
  directionradec(T3dvector(0, -1, 0), ra, dec);
  EXPECT_DOUBLE_EQ(dec, -pi / 2);
}

TEST(LegendScale, LimitSixAndAHalf) {
  // No sprite table: every step is 16 pixels lower, and the column changes once y reaches 400.
  const std::vector<Tlegendstar> steps = legendstarscale(650, [](int) { return 0; });
  ASSERT_EQ(steps.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(steps[k].magnitude, 6 - k);
  }
  EXPECT_EQ(steps[0].y, 275);
  EXPECT_EQ(steps[7].y, 275 + 7 * 16);
  EXPECT_EQ(steps[7].x, 20);
  EXPECT_EQ(steps[8].x, 75);
  EXPECT_EQ(steps[8].y, 275);
  // Brightness d (d / 2 + 2) 5 + 1 with d = (100 m - limit) x -0.006: m 6 gives d 0.3 -> 4.225; m -3 gives
  // d 5.7 -> 139.225.
  EXPECT_EQ(steps[0].brightness, 4);
  EXPECT_EQ(steps[9].brightness, 139);
  // Big sprites push the next step down by twice their radius.
  const std::vector<Tlegendstar> big = legendstarscale(650, [](int) { return 12; });
  EXPECT_EQ(big[1].y, 275 + 24);
}

TEST(LegendScale, NegativeLimitTruncatesTowardsZero) {
  const std::vector<Tlegendstar> steps = legendstarscale(-150, [](int) { return 0; });
  EXPECT_EQ(steps.front().magnitude, -1);
  EXPECT_EQ(steps.back().magnitude, -10);
}

bool redonly(const Tskypicture& p) {
  for (std::uint32_t px : p.pixels)
    if (px & 0x00FFFFu) return false;
  return true;
}

TEST(Pictures, ProjectionPreviewsDifferAndNightIsRed) {
  std::set<std::vector<std::uint32_t>> seen;
  for (int choice = 0; choice < projectionchoices; ++choice) {
    SCOPED_TRACE(choice);
    const Tskypicture day = projectionpreview(choice, false, 108, 98);
    ASSERT_FALSE(day.empty());
    EXPECT_EQ(day.width, 108);
    seen.insert(day.pixels);
    const Tskypicture night = projectionpreview(choice, true, 108, 98);
    ASSERT_FALSE(night.empty());
    EXPECT_TRUE(redonly(night));
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(projectionchoices));
}

TEST(Pictures, LegendSymbolsAreDrawnAndNightIsRed) {
  const Tskypicture day = legendpicture(false);
  ASSERT_EQ(day.width, legendwidth);
  ASSERT_EQ(day.height, legendheight);
  // Something is drawn around every row's symbol.
  for (const Tlegendrow& row : legendrows()) {
    SCOPED_TRACE(row.text.index);
    int lit = 0;
    for (int y = row.y - 10; y <= row.y + 10; ++y)
      for (int x = 4; x < 30; ++x) lit += day.at(x, y) != 0;
    EXPECT_GT(lit, 4);
  }
  EXPECT_TRUE(redonly(legendpicture(true)));
}

TEST(Pictures, TheChartBufferIsGivenBack) {
  std::vector<std::uint32_t> chart(64 * 32, 0x123456u);
  backbuffer = {64, 4 * 64, 32};
  rasterstate.bits = reinterpret_cast<std::uint8_t*>(chart.data());
  ASSERT_EQ(setupframebuffer(), 0);
  const int kind = projectionkind;
  const Tskypicture p = projectionpreview(1, false, 50, 40);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(rasterstate.bits, reinterpret_cast<std::uint8_t*>(chart.data()));
  EXPECT_EQ(backbuffer.width, 64);
  EXPECT_EQ(projectionkind, kind);
  for (std::uint32_t px : chart) ASSERT_EQ(px, 0x123456u);
  hline(0, 0, 63, 0xABCDEFu);  // the chart's own writers draw into the chart again
  EXPECT_EQ(chart[10] & 0xFFFFFFu, 0xABCDEFu);
  backbuffer = {};
  rasterstate.bits = nullptr;
  setupframebuffer();
}

TEST(Pictures, SizesOutsideTheLimitsGiveNothing) {
  EXPECT_TRUE(drawskypicture(0, 10, 0, [] {}).empty());
  EXPECT_TRUE(drawskypicture(10, 5000, 0, [] {}).empty());
}

}  // namespace
