// Zoom, screen geometry and the turns of the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "chart/view/camera.h"
#include "chart/view/screencoords.h"
#include "tests/chart/charttestsupport.h"

namespace {

using charttest::degree;
using charttest::kPi;

class Camera : public charttest::ChartTest {
 protected:
  Camera() : ChartTest(800, 400) {}
  void SetUp() override {
    ChartTest::SetUp();
    horizonmatrix = identitymatrix;
  }
  static T3dvector row(int i) {
    const T3x3matrix& m = skycamera.view;
    return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]};
  }
  static void setrows(const T3dvector& right, const T3dvector& up, const T3dvector& forward) {
    skycamera.view = T3x3matrix(right.x, right.y, right.z, up.x, up.y, up.z, forward.x, forward.y, forward.z);
  }
  // The camera looking at altitude `alt` (radians) towards +x, upright about +y (the pole of identity frames).
  static void lookat(double alt) {
    const T3dvector forward(std::cos(alt), std::sin(alt), 0), up(-std::sin(alt), std::cos(alt), 0);
    setrows(up % forward, up, forward);
  }
};

// Entry i = 1.907348632813 x 0.96^i, computed in 40-digit decimal arithmetic:
//   python3 -c "from decimal import *; getcontext().prec=40; f=Decimal('1.907348632813');
//               [print(i, f*Decimal('0.96')**i) for i in (0,1,12,120,339,340)]"
TEST(ZoomTable, EntriesAreTheGeometricSeries) {
  struct {
    int step;
    double field;
  } cases[] = {{0, 1.907348632813},
               {1, 1.83105468750048},
               {12, 1.168651117954116786878664883681886208},
               {120, 0.01422256892573621660435160366662686917341},
               {339, 0.000001863708915624568718066140387889463982538},
               {340, 0.000001789160558999585969343494772373885423236}};
  for (const auto& c : cases) EXPECT_NEAR(zoomtable[c.step] / c.field, 1.0, 1e-15) << c.step;
  for (int i = 1; i < zoomstepcount; ++i) ASSERT_LT(zoomtable[i], zoomtable[i - 1]);
}

TEST_F(Camera, ZoomStepsAreClampedAndChangeOnlyWhenDifferent) {
  EXPECT_EQ(zoomstep, 12);
  EXPECT_DOUBLE_EQ(chartview.field, zoomtable[12]);
  zoom_changed = 0;
  view_dirty = 0;
  EXPECT_EQ(setzoomstep(12), 0);
  EXPECT_EQ(zoom_changed, 0);
  EXPECT_EQ(view_dirty, 0);
  EXPECT_EQ(setzoomstep(400), 1);
  EXPECT_EQ(zoomstep, 340);
  EXPECT_EQ(chartview.field, zoomtable[340]);
  EXPECT_EQ(view_field, zoomtable[340]);
  EXPECT_EQ(zoom_changed, 1);
  EXPECT_EQ(view_dirty, 1);
  EXPECT_EQ(setzoomstep(400), 0);  // already at 340
  EXPECT_EQ(setzoomstep(-5), 1);
  EXPECT_EQ(zoomstep, 0);
}

TEST_F(Camera, TheAutomaticProjectionFollowsTheField) {
  projection_auto = 1;
  setzoomstep(49);  // field 0.257
  EXPECT_EQ(projectionkind, azimuthalequidistant);
  setzoomstep(50);  // field 0.247
  EXPECT_EQ(projectionkind, gnomonic);
  projection_auto = 0;
  projectionkind = orthographic;
  setzoomstep(10);
  EXPECT_EQ(projectionkind, orthographic);
}

TEST_F(Camera, FractionalZoomInterpolatesBetweenSteps) {
  EXPECT_EQ(setzoomfraction(339.5), 1);
  EXPECT_EQ(zoomstep, 339);
  EXPECT_DOUBLE_EQ(chartview.field, 0.5 * (zoomtable[339] + zoomtable[340]));
  EXPECT_EQ(setzoomfraction(1000.0), 1);
  EXPECT_EQ(zoomstep, 339);
  EXPECT_DOUBLE_EQ(chartview.field, zoomtable[340]);
  EXPECT_EQ(setzoomfraction(-3.0), 1);
  EXPECT_EQ(zoomstep, 0);
  EXPECT_DOUBLE_EQ(chartview.field, zoomtable[0]);
  EXPECT_EQ(setzoomfraction(std::nan("")), 1);
  EXPECT_DOUBLE_EQ(chartview.field, zoomtable[0]);
  EXPECT_EQ(setzoomfraction(12.25), 1);
  EXPECT_DOUBLE_EQ(chartview.field, 0.75 * zoomtable[12] + 0.25 * zoomtable[13]);
}

TEST_F(Camera, ScreenGeometry) {
  struct {
    int w, h;
    double field;
    int cx, cy;
    double hx, hy, scale;
  } cases[] = {
      {800, 400, 1.0, 399, 199, 1.0, 0.5, 400.0},   // twice as wide as high: the vertical half extent is F/2
      {400, 800, 1.0, 199, 399, 0.5, 1.0, 400.0},   // twice as high as wide: the horizontal one is F/2
      {1920, 1080, 2.0, 959, 539, 2.0, 1.125, 480.0},
      {1, 1, 0.5, 0, 0, 0.5, 0.5, 1.0},
  };
  for (const auto& c : cases) {
    chartview.field = c.field;
    setchartgeometry(c.w, c.h);
    EXPECT_EQ(chartview.cx, c.cx);
    EXPECT_EQ(chartview.cy, c.cy);
    EXPECT_DOUBLE_EQ(chartview.hx, c.hx);
    EXPECT_DOUBLE_EQ(chartview.hy, c.hy);
    EXPECT_DOUBLE_EQ(chartview.sx, c.scale);
    EXPECT_DOUBLE_EQ(chartview.sy, c.scale);
    EXPECT_DOUBLE_EQ(chartview.ux, 1.0 / c.scale);
  }
}

// An empty clip (a window of no size) must not divide by zero.
TEST_F(Camera, AnEmptyScreenGivesAFiniteGeometry) {
  for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 300}, std::pair{300, 0}, std::pair{-4, -4}}) {
    chartview.field = 1.0;
    setchartgeometry(w, h);
    EXPECT_TRUE(std::isfinite(chartview.hx) && std::isfinite(chartview.hy) && std::isfinite(chartview.sx) &&
                std::isfinite(chartview.ux))
        << w << " x " << h;
    EXPECT_GE(chartview.cx, 0);
    EXPECT_GE(chartview.cy, 0);
    EXPECT_LT(chartview.cx, std::max(w, 1));
    EXPECT_LT(chartview.cy, std::max(h, 1));
  }
  freebackbuffer();  // rasterclip empty: the zoom setters still work
  EXPECT_EQ(setzoomstep(30), 1);
  EXPECT_TRUE(std::isfinite(chartview.sx));
}

TEST_F(Camera, RotationsFollowTheirFormulas) {
  // rotateview: v * R with R = SetRotation(axis, angle); about +z by 90 degrees (1,0,0) goes to (0,-1,0).
  rotateview({0, 0, 1}, kPi / 2);
  EXPECT_NEAR(row(0).y, -1.0, 1e-15);
  EXPECT_NEAR(row(2).z, 1.0, 1e-15);
  skycamera.view = identitymatrix;
  // rollview: right' = cos a right - sin a up, up' = sin a right + cos a up.
  rollview(kPi / 2);
  EXPECT_NEAR(row(0).y, -1.0, 1e-15);
  EXPECT_NEAR(row(1).x, 1.0, 1e-15);
  skycamera.view = identitymatrix;
  // A free pan: right' = cos a right + sin a forward, forward' = -sin a right + cos a forward.
  orientation_mode = 0;
  panview(0.3);
  EXPECT_NEAR(row(0).x, std::cos(0.3), 1e-15);
  EXPECT_NEAR(row(0).z, std::sin(0.3), 1e-15);
  EXPECT_NEAR(row(2).x, -std::sin(0.3), 1e-15);
  EXPECT_NEAR(row(1).y, 1.0, 1e-15);
  // A tilt in a free view: forward' = sin x up + cos x forward.
  skycamera.view = identitymatrix;
  tiltview(0.2);
  EXPECT_NEAR(row(2).y, std::sin(0.2), 1e-15);
  EXPECT_NEAR(row(2).z, std::cos(0.2), 1e-15);
}

TEST_F(Camera, ATiltStopsShortOfThePole) {
  orientation_mode = 1;  // the horizon frame (identity here): the pole is +y
  const T3dvector pole(0, 1, 0);
  lookat(kPi / 2 - 1e-6);  // 1e-6 rad from the zenith
  tiltview(0.1);           // towards the zenith
  EXPECT_NEAR(anglebetween(row(2), pole), 2e-6, 1e-10);
  lookat(0.3);
  tiltview(0.1);  // far from the pole: the whole turn
  EXPECT_NEAR(anglebetween(row(2), pole), kPi / 2 - 0.4, 1e-12);
  lookat(-kPi / 2 + 1e-6);  // near the nadir, tilting down
  tiltview(-0.1);
  EXPECT_NEAR(anglebetween(row(2), pole), kPi - 2e-6, 1e-9);
}

TEST_F(Camera, APanNearThePoleTurnsByTheScreenMotion) {
  orientation_mode = 1;
  struct {
    double altitude, halfextent, a, turn;
  } cases[] = {
      {kPi / 2 - 1e-4, 1.0, 0.01, 0.01},   // s = 1e-4 < h: a / h, not the huge a / s
      {0.0, 0.5, 0.01, 0.01},              // s = 1 > h: a / s
      {0.0, 2.0, 0.01, 0.005},             // h = 2 > s = 1: a / h
      {kPi / 3, 0.1, 0.01, 0.01 / std::sin(kPi / 6)},  // s = sin 30 deg = 0.5 > h
  };
  for (const auto& c : cases) {
    lookat(c.altitude);
    chartview.hx = c.halfextent;
    const T3dvector before = row(2);
    panview(c.a);
    const T3dvector after = row(2);
    // The turn about the pole is the change of the forward axis' longitude about +y.
    double turn = std::atan2(after.z, after.x) - std::atan2(before.z, before.x);
    EXPECT_NEAR(std::fabs(turn), c.turn, 1e-9) << c.altitude << " " << c.halfextent;
    EXPECT_NEAR(after.y, before.y, 1e-12);  // the altitude stays
  }
}

// Orthonormal rows, with the handedness they started with, after any number of turns.
TEST_F(Camera, TurnsKeepTheAxesOrthonormal) {
  for (bool mirrored : {false, true}) {
    skycamera.view = identitymatrix;
    if (mirrored) skycamera.view.m[0] = -1;  // a mirrored view: right negated
    std::mt19937 random(mirrored ? 7 : 3);
    std::uniform_real_distribution<double> angle(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 4);
    const T3x3matrix* frames[] = {&identitymatrix, &j2000matrix, &eclipticj2000matrix, &galacticmatrix};
    for (int i = 0; i < 100000; ++i) {
      orientation_mode = pick(random);
      horizonmatrix = *frames[i % 4];
      chartview.hx = 0.001 + std::fabs(angle(random));
      switch (pick(random)) {
        case 0: tiltview(angle(random)); break;
        case 1: panview(angle(random)); break;
        case 2: rollview(angle(random)); break;
        default: {
          T3dvector axis(angle(random), angle(random), angle(random));
          normalize(axis);
          rotateview(axis, angle(random) * 3);
        }
      }
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(length(row(i)), 1.0, 1e-14) << i;
      EXPECT_NEAR(row(i) * row((i + 1) % 3), 0.0, 1e-14) << i;
    }
    EXPECT_NEAR(det(skycamera.view), mirrored ? -1.0 : 1.0, 1e-13);
  }
}

TEST_F(Camera, TheUpFrameFollowsTheOrientationMode) {
  const T3x3matrix* expected[] = {nullptr, &horizonmatrix, &j2000matrix, &eclipticj2000matrix, &equatormatrix,
                                  &galacticmatrix};
  for (int mode = 0; mode < 6; ++mode) {
    orientation_mode = mode;
    EXPECT_EQ(upframe(), expected[mode]) << mode;
  }
  orientation_mode = 9;
  EXPECT_EQ(upframe(), nullptr);
}

}  // namespace
