// Coordinate grids: the node lattice, the visible-cell walk, the step ladders, the labels of the whole-degree
// and the small-field grids (read from a recording print canvas), the poles and the reference lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chart/layers/grids.h"
#include "chart/view/canvas.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/uistrings.h"
#include "raster/labels.h"
#include "tests/chart/charttestsupport.h"

namespace {

using charttest::ChartTest;
using charttest::degree;

void expectnear(const T3fvector& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-6);
  EXPECT_NEAR(v.y, y, 1e-6);
  EXPECT_NEAR(v.z, z, 1e-6);
}

TEST(GridNodes, NodesByLongitudeAndLatitudeIndex) {
  initaltazgrid();
  T3fvector n;
  const struct {
    int a, k;
    double x, y, z;
  } cases[] = {{0, 90, 1, 0, 0},   {90, 90, 0, 0, 1},    {180, 90, -1, 0, 0}, {270, 90, 0, 0, -1},
               {37, 180, 0, 1, 0}, {300, 0, 0, -1, 0},   {0, 0, 0, -1, 0},    {359, 180, 0, 1, 0}};
  for (const auto& c : cases) {
    gridnode(c.a, c.k, n, false);
    expectnear(n, c.x, c.y, c.z);
  }
  // Every node is the direction of its longitude and latitude.
  for (int a = 0; a < 360; a += 7)
    for (int k = 0; k <= 180; k += 11) {
      gridnode(a, k, n, false);
      const double b = (k - 90) * degree, l = a * degree;
      expectnear(n, std::cos(b) * std::cos(l), std::sin(b), std::cos(b) * std::sin(l));
    }
}

TEST(GridNodes, RefractedNodesAreLoweredToTheTrueAltitudeOfTheirApparentOne) {
  initaltazgrid();
  T3fvector plain, refracted;
  gridnode(40, 90, plain, false);
  gridnode(40, 90, refracted, true);
  EXPECT_NEAR(plain.y, 0.0, 1e-7);
  // unrefract(0): about -0.5706 degree in standard air.
  EXPECT_NEAR(std::asin(refracted.y), unrefract(0.0), 1e-6);
  EXPECT_LT(refracted.y, -0.009);
  // High up refraction hardly matters.
  gridnode(200, 170, plain, false);
  gridnode(200, 170, refracted, true);
  EXPECT_NEAR(plain.y, refracted.y, 2e-5);
}

TEST(GridNodes, OffsetsAlongTheTangents) {
  initaltazgrid();
  T3fvector n;
  // At longitude 359 the eastern neighbour is longitude 0: east is +z there.
  gridnodeoffset(359, 90, n, false, 0.01, 0);
  const double l = 359 * degree;
  EXPECT_NEAR(n.x, std::cos(l) - 0.01 * std::sin(l + 0.5 * degree), 2e-6);
  EXPECT_NEAR(n.z, std::sin(l) + 0.01 * std::cos(l + 0.5 * degree), 2e-6);
  // The second tangent is east x node: towards the frame's pole on the equator.
  gridnodeoffset(0, 90, n, false, 0, 0.01);
  expectnear(n, 1, 0.01, 0);
  // At a pole the eastward tangent points to the node 90 degrees further east.
  gridnodeoffset(0, 180, n, false, 0.01, 0);
  EXPECT_NEAR(n.z, 0.01, 1e-4);
  T3dvector p;
  gridpointoffset(0.3, 0.2, p, 0.01, 0);
  EXPECT_NEAR(p.x, std::cos(0.2) * std::cos(0.3) - 0.01 * std::sin(0.3), 1e-4);
  gridpointoffset(1.0, 3.14159265358979 / 2, p, 0.01, 0);  // at the pole itself
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  // Interpolation halfway between nodes.
  T3fvector m;
  interpolategridnode(10.5, 90, m, false);
  EXPECT_NEAR(m.x, (std::cos(10 * degree) + std::cos(11 * degree)) / 2, 1e-6);
  interpolategridnode(359.5, 180, m, false);  // wraps, and stays on the lattice at the pole
  EXPECT_NEAR(m.y, 1.0, 1e-6);
}

TEST(GridNodes, ACellOutsideTheLatticeIsSkippedAndCounted) {
  cleargridcells();
  gridstate.cellerrors = 0;
  setgridcell(360, 0, 1);
  setgridcell(0, 181, 1);
  setgridcell(-1, 5, 1);
  EXPECT_EQ(gridstate.cellerrors, 3);
  EXPECT_EQ(gridcell(0, 0), 0);
  setgridcell(359, 180, 4);
  EXPECT_EQ(gridcell(359, 180), 4);
  EXPECT_EQ(roundtostep(37, 15), 30);
  EXPECT_EQ(roundtostep(-8, 15), -15);
}

TEST(GridSteps, LaddersOfParallelsAndMeridians) {
  constexpr double pi = 3.14159265358979323846;
  // A 90 degree wide view gets 15 degree parallels, a 1 degree wide one 5', one 10" wide 1".
  EXPECT_EQ(latitudestepunits(latitudetarget(pi / 4)), 15 * 36000);
  EXPECT_EQ(latitudestepunits(latitudetarget(std::tan(0.5 * degree))), 3000);
  EXPECT_EQ(latitudestepunits(latitudetarget(5 * charttest::arcsec)), 10);
  const struct {
    double s;
    int units;
  } ladder[] = {{30, 1080000}, {20, 540000}, {5, 180000}, {2, 72000}, {1, 36000}, {0.8, 18000}, {0.3, 9000},
                {0.1, 3000}, {0.04, 1200}, {0.02, 600}, {0.01, 300}, {0.005, 150}, {0.002, 50},
                {0.0006, 20}, {0.0003, 10}, {0.0002, 5}, {0.00006, 2}, {0.00003, 1}};
  for (const auto& r : ladder) EXPECT_EQ(latitudestepunits(r.s), r.units) << r.s;
  // Hours: whole-degree steps while 4 L > 3, then steps of time.
  const struct {
    double l;
    int units;
  } hours[] = {{30, 1080000}, {1, 36000}, {0.7, 18000}, {0.3, 9000}, {0.15, 4500}, {0.1, 2250},
               {0.02, 750}, {0.01, 300}, {0.005, 150}, {0.002, 75}, {0.001, 30}, {0.0005, 15}, {0.0001, 3}};
  for (const auto& r : hours) EXPECT_EQ(longitudestepunits(r.l, true), r.units) << r.l;
  // Near a frame pole the meridians spread: at latitude 80 degrees with h = 0.1 about five times as far.
  const double ratio = longitudetarget(0.1, 80 * degree, 36000) / longitudetarget(0.1, 0, 36000);
  EXPECT_NEAR(ratio, 5.26, 0.05);
  // Sub-steps of the small-field parallels.
  EXPECT_EQ(finesubstep(3), 3);
  EXPECT_EQ(finesubstep(18000), 9000);
  EXPECT_EQ(finesubstep(2), 1);
  EXPECT_EQ(finesubstep(75), 75);
  EXPECT_EQ(finesubstep(5 * 36000), 36000);
}

TEST(GridSteps, SmallFieldLabels) {
  EXPECT_EQ(finelatitudelabel(0, 600), " 0\xB0" "00'");
  EXPECT_EQ(finelatitudelabel(-18000, 600), " -0\xB0" "30'");
  EXPECT_EQ(finelatitudelabel(36000 * 45 + 600 * 7 + 10 * 33, 10), " 45\xB0" "07'33\"");
  EXPECT_EQ(finelatitudelabel(-(36000 * 2 + 7), 5), " -2\xB0" "00'00\".7");
  EXPECT_EQ(finelatitudelabel(36000 * 60, 36000), " 60\xB0");
  // Longitudes: 23h 59m 55s, hours from a negative value, degrees, signed degrees.
  EXPECT_EQ(finelongitudelabel(-750, 750, true, false), "23h59m55s ");
  EXPECT_EQ(finelongitudelabel(0, 750, true, false), "0h00m00s ");
  EXPECT_EQ(finelongitudelabel(540000 * 3 + 9000 * 7, 9000, true, false), "3h07m ");
  EXPECT_EQ(finelongitudelabel(540000 + 15 * 7, 15, true, false), "1h00m00s.7 ");
  EXPECT_EQ(finelongitudelabel(540000 + 3 * 7, 3, true, false), "1h00m00s.14 ");
  EXPECT_EQ(finelongitudelabel(36000 * 200 + 600 * 30, 600, false, false), "200\xB0" "30' ");
  EXPECT_EQ(finelongitudelabel(36000 * 200, 36000, false, true), "-160\xB0 ");
}

// Grids drawn into a recording print canvas: the texts written and the lines drawn.
class Grids : public ChartTest {
 protected:
  Grids() : ChartTest(800, 600) {}
  void SetUp() override {
    ChartTest::SetUp();
    initaltazgrid();
    printmode = 1;
    chartcolours = printcolours.data();
    painterstate.printcanvas = &canvas;
    printdc = &canvas;
    j2000matrix = identitymatrix;
    equatormatrix = identitymatrix;
    horizonmatrix = identitymatrix;
  }
  void TearDown() override {
    clearlabels();  // the pole names the grids queued for the placement
    printmode = 0;
    painterstate.printcanvas = nullptr;
    observer_absolute = 0;
    ChartTest::TearDown();
  }
  // A view of the given field looking at longitude l, latitude b of the scene frame (y up).
  void look(int projection, double field, double l, double b) {
    projectionkind = projection;
    chartview.field = field;
    setchartgeometry();
    const T3dvector f(std::cos(b) * std::cos(l), std::sin(b), std::cos(b) * std::sin(l));
    T3dvector up(0, 1, 0);
    if (std::fabs(b) > 1.5) up = T3dvector(-std::cos(l), 0, -std::sin(l));
    T3dvector right = up % f;
    normalize(right);
    const T3dvector u = f % right;
    // Rows right, up, forward; with y up and z to longitude 90 the view faces f with longitude growing to
    // the left, as on the sky.
    skycamera.view = T3x3matrix(-right.x, -right.y, -right.z, u.x, u.y, u.z, f.x, f.y, f.z);
    viewdirection = tofloat(f);
    initprojection();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& c : canvas.named("text")) out.push_back(c.text);
    return out;
  }
  bool has(const std::string& t) const {
    const auto v = texts();
    return std::find(v.begin(), v.end(), t) != v.end();
  }
  RecordingCanvas canvas;
};

TEST_F(Grids, EquatorialLabelsInHours) {
  // A wide field: 30 degree steps; the meridian of 30 degrees is "2h " on the seed parallel.
  look(azimuthalequidistant, 1.9, 0.2, 0.1);
  equatorial_lines = 1;
  show_ecliptic = 0;
  show_meridian = 0;
  drawgrids();
  EXPECT_TRUE(has("2h ")) << ::testing::PrintToString(texts());
  EXPECT_TRUE(has(" 30\xB0"));
  // A field of 0.5 gets 5 degree steps: the meridian of 5 degrees is "0h20m ".
  canvas.calls.clear();
  look(azimuthalequidistant, 0.5, 0.05, 0.0);
  drawgrids();
  EXPECT_TRUE(has("0h20m ")) << ::testing::PrintToString(texts());
}

TEST_F(Grids, AViewOnAPoleReachesEveryLongitude) {
  look(gnomonic, 0.3, 0.0, 3.14159265358979 / 2);
  gridmatrix = identitymatrix;
  cleargridcells();
  floodgridcells(0, 180, 15, 5, false);
  int reached = 0;
  for (int a = 0; a < 360; a += 15) reached += gridcell(a, 175) != 0;
  EXPECT_EQ(reached, 24);
  // Cells behind the viewer are never visited.
  EXPECT_EQ(gridcell(0, 0), 0);
  EXPECT_EQ(gridcell(90, 90), 0);
  // The pole cross and its name, which is placed with the names at the end of the frame.
  equatorial_lines = 1;
  show_ecliptic = 0;
  show_meridian = 0;
  drawgrids();
  EXPECT_FALSE(has(uistring(ui::northcelestialpole)));
  placelabels();
  EXPECT_TRUE(has(uistring(ui::northcelestialpole)));
}

TEST_F(Grids, ASmallFieldAroundRightAscensionZero) {
  // 10 arcminutes across at right ascension 0: 5 second steps, meridians on both sides of 0h.
  look(gnomonic, std::tan(5 * charttest::degree / 60), 0.0, 0.0);
  equatorial_lines = 1;
  show_ecliptic = 0;
  show_meridian = 0;
  drawgrids();
  const auto t = texts();
  EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](const std::string& s) { return s.rfind("23h59m", 0) == 0; }))
      << ::testing::PrintToString(t);
  EXPECT_TRUE(has("0h00m00s "));
  EXPECT_TRUE(has("0h00m05s "));
  EXPECT_GT(canvas.named("line").size(), 20u);
}

TEST_F(Grids, ASmallFieldOnThePoleWidensToEveryLongitude) {
  look(gnomonic, std::tan(0.5 * charttest::degree), 0.0, 3.14159265358979 / 2);
  equatorial_lines = 1;
  show_ecliptic = 0;
  show_meridian = 0;
  drawgrids();
  // Meridians all round the pole: lines leaving the pole cross in many directions.
  int meridians = 0;
  for (const auto& l : canvas.named("line")) {
    const double dx = l.values[2] - l.values[0], dy = l.values[3] - l.values[1];
    meridians += std::hypot(dx, dy) > 100;
  }
  EXPECT_GT(meridians, 8);
  placelabels();  // the pole's name is placed with the names
  EXPECT_TRUE(has(uistring(ui::northcelestialpole)));
}

TEST_F(Grids, TheMeridianAloneCarriesCulminationLabels) {
  // The alt-azimuth grid off, the meridian on: ticks labelled "%d°c" on the north half, "90°" at the zenith.
  look(azimuthalequidistant, 1.5, 0.0, 1.2);
  show_altaz_grid = 0;
  show_meridian = 1;
  show_ecliptic = 0;
  equatorial_lines = 0;
  drawgrids();
  EXPECT_TRUE(has("90\xB0")) << ::testing::PrintToString(texts());
  EXPECT_TRUE(has("60\xB0" "c"));
  // An observer without a horizon has neither grid nor meridian.
  canvas.calls.clear();
  observer_absolute = 1;
  drawgrids();
  EXPECT_TRUE(canvas.named("line").empty());
}

TEST_F(Grids, ScreenGrids) {
  look(gnomonic, 0.6, 1.0, 0.3);
  show_ecliptic = 0;
  show_meridian = 0;
  screen_overlays = overlay_polargrid;
  drawgrids();
  // Rings labelled by their distance from the screen centre.
  EXPECT_TRUE(has(" 10\xB0") || has(" 15\xB0") || has(" 20\xB0")) << ::testing::PrintToString(texts());
  canvas.calls.clear();
  screen_overlays = overlay_rectangulargrid;
  drawgrids();
  EXPECT_GT(canvas.named("line").size(), 50u);
  // The polar frame's pole is the view direction; the rectangular one has longitude 0, latitude 0 there.
  const T3dvector right = T3dvector(0, 0, 1) * polarscreenframe();
  EXPECT_NEAR(right.x, skycamera.view.m[0], 1e-12);
  const T3dvector centre = T3dvector(1, 0, 0) * rectangularscreenframe();
  EXPECT_NEAR(centre * T3dvector(viewdirection), 1.0, 1e-6);
  const T3dvector pole = T3dvector(0, 1, 0) * polarscreenframe();
  EXPECT_NEAR(pole * T3dvector(viewdirection), 1.0, 1e-6);
}

TEST(GridFrames, TheTrueEclipticIsTiltedByTheTrueObliquity) {
  equatormatrix = identitymatrix;
  meanobliquity = 0.40909280422232897;
  nutation.obliquity = 4e-5;
  const T3x3matrix e = trueeclipticframe();
  const T3dvector pole = T3dvector(0, 1, 0) * e;
  EXPECT_NEAR(std::acos(pole.y), meanobliquity + 4e-5, 1e-12);
  EXPECT_NEAR(pole.x, 0, 1e-15);
  EXPECT_LT(pole.z, 0);  // towards right ascension 18h
  const T3dvector equinox = T3dvector(1, 0, 0) * e;
  EXPECT_NEAR(equinox.x, 1, 1e-15);
  nutation.obliquity = 0;
}

}  // namespace
