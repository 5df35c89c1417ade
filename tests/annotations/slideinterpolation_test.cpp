// The view blend of a slide interpolation: the turn and roll found at its start bring the sky update's blended
// view (slideblendview, core/model/skymodel.h) from the start view at 0 to the end view at 1, whatever the two
// views; the snapshots and the locks at the start of an interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/annotations/scripttestsupport.h"

namespace {

using scripttest::ScriptTest;

constexpr double kPi = 3.14159265358979323846;
constexpr double tolerance = 1e-9;

// A rotation (the view axes as columns) from a random axis and angle.
T3x3matrix randomview(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1), angle(-kPi, kPi);
  T3dvector axis(u(rng), u(rng), u(rng));
  normalize(axis);
  T3x3matrix m;
  m.SetRotation(axis, angle(rng));
  return m;
}

double largestdifference(const T3x3matrix& a, const T3x3matrix& b) {
  double d = 0;
  for (int i = 0; i < 9; ++i) d = std::max(d, std::abs(a.m[i] - b.m[i]));
  return d;
}

T3x3matrix blended(const T3x3matrix& start, const T3x3matrix& end, double t) {
  const Tslideturn turn = slideturn(start, end);
  Tslideinterpolation s{};
  s.start.view = start;
  s.axis = turn.axis;
  s.angle = turn.angle;
  s.roll = turn.roll;
  return slideblendview(s, t);
}

TEST(SlideTurn, TheBlendEndsOnTheEndViewForRandomViews) {
  std::mt19937 rng(20240611);
  for (int k = 0; k < 500; ++k) {
    SCOPED_TRACE(k);
    const T3x3matrix start = randomview(rng);
    const T3x3matrix end = randomview(rng);
    EXPECT_LT(largestdifference(blended(start, end, 0), start), tolerance);
    EXPECT_LT(largestdifference(blended(start, end, 1), end), tolerance);
  }
}

TEST(SlideTurn, HalfWayTheViewIsHalfWayBetweenTheTwoDirections) {
  // From looking along z to looking along x, upright about y: a quarter turn.
  const T3x3matrix start(1, 0, 0, 0, 1, 0, 0, 0, 1);
  const T3x3matrix end(0, 0, 1, 0, 1, 0, -1, 0, 0);
  const T3x3matrix half = blended(start, end, 0.5);
  const double s = std::sqrt(0.5);
  EXPECT_NEAR(half.m[2], s, tolerance);
  EXPECT_NEAR(half.m[5], 0, tolerance);
  EXPECT_NEAR(half.m[8], s, tolerance);
  EXPECT_NEAR(slideturn(start, end).roll, 0, tolerance);
}

TEST(SlideTurn, ViewsAlongOneLine) {
  const T3x3matrix start(1, 0, 0, 0, 1, 0, 0, 0, 1);
  // The same direction, rolled by 150 degrees: only the roll moves (beyond a right angle too).
  T3x3matrix rolled;
  rolled.SetRotation(T3dvector(0, 0, 1), 150 * kPi / 180);
  rolled = start * rolled;
  const Tslideturn same = slideturn(start, rolled);
  EXPECT_EQ(same.angle, 0);
  EXPECT_NEAR(std::abs(same.roll), 150 * kPi / 180, tolerance);
  EXPECT_LT(largestdifference(blended(start, rolled, 1), rolled), tolerance);
  // The opposite direction: half a turn about an axis square to the view.
  const T3x3matrix back(-1, 0, 0, 0, 1, 0, 0, 0, -1);
  const Tslideturn opposite = slideturn(start, back);
  EXPECT_NEAR(std::abs(opposite.angle), kPi, tolerance);
  EXPECT_NEAR(opposite.axis.z, 0, tolerance);
  EXPECT_LT(largestdifference(blended(start, back, 1), back), tolerance);
  // Another start view looking straight back along x.
  const T3x3matrix alongx(0, 0, 1, 0, 1, 0, -1, 0, 0);
  const T3x3matrix backx(0, 0, -1, 0, 1, 0, 1, 0, 0);
  EXPECT_LT(largestdifference(blended(alongx, backx, 1), backx), tolerance);
}

class Interpolation : public ScriptTest {};

TEST_F(Interpolation, StartAndEndSnapshotsAreTakenAndTheChartStaysAtTheStart) {
  // The next slide: another date, zoom, site and view.
  currentjd = 2460001.5;
  zoomstep = 120;
  observer_latitude = 0.5;
  skycamera.view = T3x3matrix(0, 0, 1, 0, 1, 0, -1, 0, 0);
  writeslide("SS000001.SIT");
  // The present chart.
  currentjd = 2460000.5;
  zoomstep = 80;
  observer_latitude = 0.25;
  skycamera.view = T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "INTERPOLATE 4 s,DELETECALLOUTS,LINEAR", "NEWDIA \"SS000001.SIT\",Y,802"});
  addcallout("x", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  pointing_mode = 0;
  startslideinterpolation(1);
  EXPECT_TRUE(callouts.empty());
  EXPECT_EQ(interpolationchoice.kind, 0);
  const Tslideclock& c = simulationclock.slide;
  EXPECT_TRUE(c.running && c.moveview);
  EXPECT_FALSE(c.eased);
  EXPECT_EQ(c.endtick - c.starttick, 4000);
  EXPECT_EQ(c.startjd, 2460000.5);
  EXPECT_EQ(c.endjd, 2460001.5);
  EXPECT_EQ(c.startzoom, 80);
  EXPECT_EQ(c.endzoom, 120);
  EXPECT_EQ(slideinterpolation.start.latitude, 0.25);
  EXPECT_EQ(slideinterpolation.end.latitude, 0.5);
  EXPECT_EQ(animating, 1);
  // The chart is back at its start state, kept aside in the scratch file.
  EXPECT_EQ(currentjd, 2460000.5);
  EXPECT_TRUE(std::filesystem::exists(scriptfile("temp.sit")));
}

TEST_F(Interpolation, TwoSlidesLockedOnDifferentObjectsBlendInTheFrameOfStartsOrientation) {
  pointing_mode = 3;
  locked_object = Object::body(5);
  orientation_mode = 1;
  writeslide("SS000001.SIT");
  locked_object = Object::body(4);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "INTERPOLATE 4 s,PRESERVECALLOUTS,LINEAR", "NEWDIA \"SS000001.SIT\",Y,802"});
  startslideinterpolation(1);
  // Horizon up: START's pointing becomes fixed altitude and azimuth, for the blend and for the chart.
  EXPECT_EQ(slideinterpolation.start.framemode, 2);
  EXPECT_EQ(slideinterpolation.end.framemode, 3);
  EXPECT_EQ(pointing_mode, 2);
  EXPECT_FALSE(locked_object.valid());
}

}  // namespace
