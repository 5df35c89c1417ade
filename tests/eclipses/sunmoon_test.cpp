// The Sun-Moon seam: the body-state guard, the window fit of the searches and its quick test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/solarsystem/scene.h"
#include "eclipses/sunmoon.h"
#include "tests/eclipses/eclipsetestsupport.h"

namespace {

using namespace eclipsetest;

class SunMoon : public EclipseTest {};

// The Earth, Moon and barycentre entries as they stand.
struct Tbodysnapshot {
  T3dvector position[3], position1s[3];
  explicit Tbodysnapshot() {
    const int rows[3] = {bodyearth, bodymoon, bodybarycentre};
    for (int j = 0; j < 3; ++j) {
      position[j] = *bodytable[rows[j]].position;
      position1s[j] = *bodytable[rows[j]].position1s;
    }
  }
  bool operator==(const Tbodysnapshot& o) const {
    return std::memcmp(position, o.position, sizeof position) == 0 &&
           std::memcmp(position1s, o.position1s, sizeof position1s) == 0;
  }
};

// The chart's state survives a guarded computation that itself holds a guard while it moves the model: the inner
// guard must not save the moved state over the chart's (the sky model keeps a single snapshot).
TEST_F(SunMoon, NestedGuardsRestoreTheOutermostState) {
  calcframesfor(2455000.3);
  updatebody(2455000.3, bodyearth);
  updatebody(2455000.3, bodymoon);
  const Tbodysnapshot chart;
  T3dvector moon, sun;
  {
    Tbodystateguard outer;
    EXPECT_EQ(Tbodystateguard::depth(), 1);
    sunmoonpositions(2455100.7, moon, sun, 1);
    {
      Tbodystateguard inner;
      EXPECT_EQ(Tbodystateguard::depth(), 2);
      sunmoonpositions(2455200.1, moon, sun, 1);
    }
    EXPECT_EQ(Tbodystateguard::depth(), 1);
    EXPECT_FALSE(Tbodysnapshot() == chart);  // the inner guard left the model where the computation took it
  }
  EXPECT_EQ(Tbodystateguard::depth(), 0);
  EXPECT_TRUE(Tbodysnapshot() == chart);
}

// Over a lunation's two-day window the fit follows the direct computation of the Moon to centimetres and of the
// Sun to a metre: that is the Earth's motion in 40 microseconds, the resolution of a Julian day held in a double,
// so the direct computation itself is no finer. The search's maxima then agree to milliseconds.
TEST_F(SunMoon, WindowFitFollowsTheSkyModel) {
  Tbodystateguard guard;
  std::mt19937 random(7);
  double worstmoon = 0, worstsun = 0;
  for (double centre : {2451550.1, 2457987.27, 2460409.28, 2488070.0, 1507900.3}) {
    Tsunmoonwindow window(skymodelsunmoon(), centre, 1.0);
    window.complete();
    std::uniform_real_distribution<double> offset(-1.0, 1.0);
    for (int i = 0; i < 40; ++i) {
      const double t = centre + offset(random);
      T3dvector m1, s1, m2, s2;
      window.positions(t, m1, s1);
      skymodelsunmoon().positions(t, m2, s2);
      worstmoon = std::fmax(worstmoon, length(m1 - m2));
      worstsun = std::fmax(worstsun, length(s1 - s2));
    }
    // At a node the fit is the computation itself (to the Moon's motion in the node time's last bit).
    T3dvector m, s;
    window.positions(window.time(3), m, s);
    EXPECT_LT(length(m - window.moonat(3)), 0.1);
  }
  std::printf("window fit, largest difference: Moon %.4f m, Sun %.4f m\n", worstmoon, worstsun);
  EXPECT_LT(worstmoon, 0.1);
  EXPECT_LT(worstsun, 2.0);
}

TEST(SunMoonWindow, CoarseNodesFirstThenTheRest) {
  Tlinearsunmoon source;
  source.velocity = {1e3, 2e3, 3e3};
  Tsunmoonwindow window(source, source.t0, 1.0);
  EXPECT_EQ(source.calls, 3);
  EXPECT_EQ(window.time(0), source.t0 + 1);
  EXPECT_EQ(window.time(4), source.t0);
  EXPECT_EQ(window.time(8), source.t0 - 1);
  // Until complete(), and outside the window, positions come from the source.
  T3dvector m, s;
  window.positions(source.t0 + 0.3, m, s);
  EXPECT_EQ(source.calls, 4);
  window.complete();
  window.complete();
  EXPECT_EQ(source.calls, 10);
  window.positions(source.t0 + 0.3, m, s);
  EXPECT_EQ(source.calls, 10);
  EXPECT_LT(length(m - (source.moon0 + source.velocity * 0.3)), 1e-5);
  window.positions(source.t0 + 1.5, m, s);
  EXPECT_EQ(source.calls, 11);
}

// The least length of the quadratic through three vectors: a straight line passing the origin at a known distance,
// a parabola, and a minimum at an end of the interval.
TEST(SunMoonWindow, QuadraticMinimumLength) {
  struct Tcase {
    const char* name;
    T3dvector start, middle, end;
    double want;
  } cases[] = {
      {"line passing at 5 at s = 0.3", {-1.3e3, 5, 0}, {-0.3e3, 5, 0}, {0.7e3, 5, 0}, 5},
      {"line through the origin", {-2, 0, -2}, {0, 0, 0}, {2, 0, 2}, 0},
      {"parabola y = 3 + x^2 at x = 0", {-1, 4, 0}, {0, 3, 0}, {1, 4, 0}, 3},
      {"nearest at the end s = 1", {10, 10, 10}, {6, 6, 6}, {2, 2, 2}, std::sqrt(12.0)},
      {"nearest at the start s = -1", {1, 0, 0}, {5, 0, 0}, {9, 0, 0}, 1},
  };
  for (const Tcase& c : cases) EXPECT_NEAR(quadraticminimumlength(c.start, c.middle, c.end), c.want, 1e-9) << c.name;
}

// The sky model's quick skip: lunations near a node are never skipped; the mean full moon of an eclipse season's
// middle passes, that of the season's opposite point does not.
TEST(SunMoonWindow, SkyModelSkipsLunationsFarFromANode) {
  Tsunmoonsource& sky = skymodelsunmoon();
  EXPECT_TRUE(sky.mayeclipse(2458504.72));   // total lunar eclipse of 2019-01-21
  EXPECT_TRUE(sky.mayeclipse(2457987.27));   // total solar eclipse of 2017-08-21
  EXPECT_FALSE(sky.mayeclipse(2458562.6));   // the full moon of 2019-03-21, a quarter of a year later
  EXPECT_TRUE(sky.mayeclipse(1000000.5));    // before the Moon's series: nothing is skipped
  EXPECT_TRUE(sky.mayeclipse(3000000.5));    // after it
}

}  // namespace
