// Frames of the chart started the way the program and chartrender start it (the start-up loader on the data
// folder of the build): what the layers draw here is what the user sees, with nothing filled in by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "chart/view/display.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/headless/headless.h"

namespace {

class WiringFrame : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    headless::showstars(true);
  }
};

// Pixels (blue, green, red, spare) that are grey, at least `level` bright: the corona and the comets'
// textures are grey pictures, while stars are small coloured sprites and lines and labels are coloured.
int greypixels(const std::vector<unsigned char>& p, int level) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < p.size(); i += 4) {
    const int lo = std::min({p[i], p[i + 1], p[i + 2]});
    const int hi = std::max({p[i], p[i + 1], p[i + 2]});
    n += lo >= level && hi - lo <= 24;
  }
  return n;
}

// The total solar eclipse of 2026 August 12 seen from Aragon (41.65 N, 0.88 W) at 18:29 UTC, centred on the
// Sun: besides the two limbs the corona lights a wide ring round the Moon's dark disc.
TEST_F(WiringFrame, TheCoronaSurroundsTheEclipsedSun) {
  headless::Tscene s;
  s.width = 640;
  s.height = 360;
  s.year = 2026, s.month = 8, s.day = 12, s.hour = 18, s.minute = 29;
  s.latitude = 41.65, s.longitude = -0.88, s.elevation = 300;
  s.target = 0;
  s.zoomstep = 110;
  headless::set(s);
  headless::frame();
  headless::frame();  // the first frame placed the Sun, the second is centred on it
  const auto p = headless::pixels();
  ASSERT_EQ(p.size(), 640u * 360u * 4u);
  // The corona: thousands of grey pixels round the centre; the Moon's disc in the middle stays dark.
  EXPECT_GT(greypixels(p, 40), 640 * 360 / 20);
  const std::size_t centre = (180u * 640u + 320u) * 4u;
  EXPECT_LT(std::max({p[centre], p[centre + 1], p[centre + 2]}), 40) << "the Moon's disc is dark";
}

// The same eclipse from Rome (41.90 N, 12.50 E) is partial (about 0.7 of the Sun's diameter covered): no corona,
// whether or not the sky is simulated; the sky round the Sun's disc stays dark. The Sun is setting there: the
// ground is left out so that the Sun is seen.
TEST_F(WiringFrame, APartialEclipseHasNoCorona) {
  const Tdisplaywords saved = displaywords;
  for (const int twilight : {0, 1}) {
    headless::Tscene s;
    s.width = 640;
    s.height = 360;
    s.year = 2026, s.month = 8, s.day = 12, s.hour = 18, s.minute = 29;
    s.latitude = 41.90, s.longitude = 12.50, s.elevation = 20;
    s.target = 0;
    s.zoomstep = 110;
    s.twilight = twilight;
    headless::set(s);
    show_horizon = 0;
    headless::frame();
    headless::frame();
    const auto p = headless::pixels();
    ASSERT_EQ(p.size(), 640u * 360u * 4u);
    // Outside 1.5 solar radii (the Sun is about 70 pixels wide in radius at this zoom) nothing grey and bright.
    int grey = 0;
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) {
        if (std::hypot(x - 320, y - 180) < 110) continue;
        const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 4;
        const int lo = std::min({p[i], p[i + 1], p[i + 2]}), hi = std::max({p[i], p[i + 1], p[i + 2]});
        grey += lo >= 40 && hi - lo <= 24;
      }
    EXPECT_LT(grey, 200) << "corona pixels round a partially eclipsed Sun (twilight " << twilight << ")";
  }
  displaywords = saved;
}

}  // namespace
