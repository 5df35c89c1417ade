// View orientation and the horizon frame.
#include "core/model/view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/skymodeltestsupport.h"

namespace {

using namespace skytest;

class View : public SkyModelTest {
 protected:
  static T3dvector row(int i) {
    const T3x3matrix& m = skycamera.view;
    return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]};
  }
  // tolerance: 1e-12 for a view built in double precision, 1e-7 for one aimed in single precision.
  static void expectorthonormal(double tolerance = 1e-12) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(length(row(i)), 1.0, tolerance) << "row " << i;
      for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(row(i) * row(j), 0.0, tolerance) << "rows " << i << j;
    }
    // right x up = forward.
    EXPECT_LT(length(row(0) % row(1) - row(2)), tolerance);
  }
};

TEST_F(View, SetDirectionBuildsAnOrthonormalView) {
  setviewdirectiond(T3dvector(3, 4, 12));
  EXPECT_LT(length(row(2) - T3dvector(3, 4, 12) * (1.0 / 13)), 1e-15);
  expectorthonormal();
  // The up axis stays as close as it can to the old one.
  EXPECT_GT(row(1).y, 0.9);
  setviewdirection(T3fvector(-1, 0.5f, 0));
  expectorthonormal(1e-7);
  const T3fvector unit(-0.894427191f, 0.447213595f, 0);
  EXPECT_NEAR(row(2).x, unit.x, 1e-7);
}

// Looking along +y with the old up axis also along +y: up x forward and forward x (0, 1, 0) are zero, so the
// old right axis stays and up = forward x right.
TEST_F(View, DirectionAlongTheOldUpKeepsTheOldRight) {
  skycamera.view = T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  setviewdirectiond(T3dvector(0, 5, 0));
  EXPECT_EQ(row(0), T3dvector(1, 0, 0));
  EXPECT_EQ(row(2), T3dvector(0, 1, 0));
  EXPECT_EQ(row(1), T3dvector(0, 1, 0) % T3dvector(1, 0, 0));
}

// Storing the view in its frame and restoring it at once changes nothing; in mode 0 the view keeps its J2000
// direction as the clock runs, in mode 2 its altitude and azimuth, in mode 1 its place on the equator of date.
TEST_F(View, ViewStaysInItsFrame) {
  frame(2455000.3);
  setviewdirectiond(T3dvector(0.3, 0.5, -0.8));
  for (int mode = 0; mode < 3; ++mode) {
    pointing_mode = mode;
    const T3x3matrix before = skycamera.view;
    storeviewinframe();
    restoreviewfromframe();
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(skycamera.view.m[i], before.m[i], 1e-15) << "mode " << mode;
  }
  pointing_mode = 0;
  frame(2455000.3);
  const T3dvector j2000 = row(2);
  frame(2455000.55);
  EXPECT_LT(length(row(2) - j2000), 1e-12);

  pointing_mode = 2;
  double az0, alt0, az1, alt1;
  angles(row(2), horizonmatrix, az0, alt0);
  frame(2455000.8);
  angles(row(2), horizonmatrix, az1, alt1);
  EXPECT_NEAR(az1, az0, 1e-12);
  EXPECT_NEAR(alt1, alt0, 1e-12);
  EXPECT_GT(length(row(2) - j2000), 0.5);  // the sky has turned under it

  pointing_mode = 1;
  double ra0, dec0, ra1, dec1;
  angles(row(2), equatormatrix, ra0, dec0);
  frame(2455000.8 + 3650);
  angles(row(2), equatormatrix, ra1, dec1);
  EXPECT_NEAR(ra1, ra0, 1e-12);
  EXPECT_NEAR(dec1, dec0, 1e-12);
  // Mode 3 neither stores nor restores.
  pointing_mode = 3;
  const T3x3matrix frame3 = viewframematrix;
  skycamera.view = T3x3matrix(0, 0, 1, 0, 1, 0, -1, 0, 0);
  storeviewinframe();
  EXPECT_EQ(viewframematrix, frame3);
  restoreviewfromframe();
  EXPECT_EQ(skycamera.view, T3x3matrix(0, 0, 1, 0, 1, 0, -1, 0, 0));
}

// Upright: the up axis lies in the plane of the pole and the view direction, towards the pole.
TEST_F(View, UprightAlignsUpWithThePole) {
  frame(2455000.3);
  const T3x3matrix* frames[6] = {nullptr, &horizonmatrix, &j2000matrix, &eclipticj2000matrix, &equatormatrix,
                                 &galacticmatrix};
  for (int mode = 1; mode <= 5; ++mode) {
    orientation_mode = mode;
    setviewdirectiond(T3dvector(0.2, 0.3, 0.9));
    skycamera.view.m[3] += 0.1;  // disturb up
    keepviewupright();
    const T3dvector pole(frames[mode]->m[1], frames[mode]->m[4], frames[mode]->m[7]);
    EXPECT_NEAR(row(0) * pole, 0, 1e-12) << "mode " << mode;
    EXPECT_GT(row(1) * pole, 0) << "mode " << mode;
    expectorthonormal();
  }
  // Looking along the zenith in mode 1 changes nothing.
  orientation_mode = 1;
  const T3dvector zenith(horizonmatrix.m[1], horizonmatrix.m[4], horizonmatrix.m[7]);
  setviewdirectiond(zenith);
  const T3x3matrix before = skycamera.view;
  mirror_view = 1;
  keepviewupright();
  EXPECT_EQ(skycamera.view, before);
  // Mirroring negates right.
  orientation_mode = 2;
  setviewdirectiond(T3dvector(1, 0, 0));
  keepviewupright();
  EXPECT_LT(length(row(0) + row(1) % row(2)), 1e-12);
  // Mode 0 only rebuilds right from up and forward.
  mirror_view = 0;
  orientation_mode = 0;
  skycamera.view = T3x3matrix(5, 5, 5, 0, 1, 0, 0, 0, 1);
  keepviewupright();
  EXPECT_EQ(row(0), T3dvector(1, 0, 0));
}

// At latitude +90 deg and longitude 0 on a body whose orientation is the identity the zenith is the scene's
// +y; on the Earth the horizon axes are north, zenith and east.
TEST_F(View, HorizonFrame) {
  observer_body = 4;
  *bodytable[4].orientation = T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  observer_latitude = 90 * degree;
  observer_longitude = 0;
  calchorizonframe();
  EXPECT_NEAR(horizonmatrix.m[1], 0, 1e-15);
  EXPECT_NEAR(horizonmatrix.m[4], 1, 1e-15);
  EXPECT_NEAR(horizonmatrix.m[7], 0, 1e-15);

  placeatmilan();
  frame(2455000.3);
  const T3dvector north(horizonmatrix.m[0], horizonmatrix.m[3], horizonmatrix.m[6]);
  const T3dvector zenith(horizonmatrix.m[1], horizonmatrix.m[4], horizonmatrix.m[7]);
  const T3dvector east(horizonmatrix.m[2], horizonmatrix.m[5], horizonmatrix.m[8]);
  const T3dvector pole(equatormatrix.m[1], equatormatrix.m[4], equatormatrix.m[7]);
  // The pole stands due north at the site's latitude.
  double azimuth, altitude;
  angles(pole, horizonmatrix, azimuth, altitude);
  EXPECT_NEAR(altitude, 45.47 * degree, 1e-9);
  EXPECT_NEAR(std::remainder(azimuth, 2 * kPi), 0, 1e-9);
  EXPECT_NEAR(east * pole, 0, 1e-12);
  EXPECT_LT(length(north % zenith - east * -1.0), 1e-12);  // x north, y zenith, z east
}

// The pick: the pixel at the chart's centre is the view direction; a pixel to the right turns the view right.
TEST_F(View, CentreOnPick) {
  setviewdirectiond(T3dvector(0, 0, 1));
  mouseposition = {chartview.cx, chartview.cy};
  centreonpick();
  EXPECT_NEAR(row(2).z, 1.0, 1e-7);
  const T3dvector right = row(0);
  mouseposition = {chartview.cx + 400, chartview.cy};  // tan 45 deg to the right
  centreonpick();
  EXPECT_NEAR(row(2) * right, std::sqrt(0.5), 1e-6);
}

}  // namespace
