// Angle labels and the conversions between directions, angles and the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chart/view/screencoords.h"
#include "tests/chart/charttestsupport.h"

namespace {

using charttest::arcsec;
using charttest::degree;
using charttest::kPi;

std::string label(double angle, std::size_t size = 16) {
  char text[64];
  const int n = anglelabel(text, size, angle);
  EXPECT_EQ(static_cast<std::size_t>(n), std::string(text).size());
  return text;
}

TEST(AngleLabel, TheLargestUnitChoosesTheForm) {
  constexpr double arcmin = 60 * arcsec;
  struct {
    double angle;
    const char* text;
  } cases[] = {
      {45.9 * degree, "45\xB0"},
      {2.75 * degree, "2\xB0 40'"},
      {9.99 * degree, "9\xB0 50'"},
      {0.5 * degree, "30'"},
      {5 * arcmin + 37 * arcsec, "05' 30''"},
      {12.3 * arcsec, "12''"},
      {2.5 * arcsec, "2.5''"},
      {0.25 * arcsec, "0.25''"},
      {-45.9 * degree, "45\xB0"},                     // the absolute value
      {59.996 * arcsec, "01' 00''"},                 // rounded in hundredths of an arcsecond first
      {9 * degree + 59 * arcmin + 59.996 * arcsec, "10\xB0"},
      {2 * kPi, "360\xB0"},
      {0.0, "0.00''"},
  };
  for (const auto& c : cases) EXPECT_EQ(label(c.angle), c.text) << c.angle;
}

TEST(AngleLabel, OddInputs) {
  EXPECT_EQ(label(std::nan("")), "");
  EXPECT_EQ(label(INFINITY), "");
  EXPECT_EQ(label(2.75 * degree, 4), "2\xB0 ");  // cut to the buffer
  EXPECT_EQ(label(1e300).back(), '\xB0');        // absurd angles still give a label
  char one[1];
  EXPECT_EQ(anglelabel(one, 1, 1.0), 0);
  EXPECT_EQ(one[0], '\0');
}

class ScreenCoordinates : public charttest::ChartTest {
 protected:
  ScreenCoordinates() : ChartTest(800, 600) {}
  void SetUp() override {
    ChartTest::SetUp();
    chartview.field = 0.6;  // the corners lie inside the orthographic disc too
    setchartgeometry();
    initprojection();
  }
};

TEST_F(ScreenCoordinates, TheViewCentreAndABackDirection) {
  int x = -1, y = -1;
  EXPECT_EQ(directiontoscreen({0, 0, 1}, x, y, identitymatrix), 31);
  EXPECT_EQ(x, chartview.cx);
  EXPECT_EQ(y, chartview.cy);
  for (int kind = 0; kind < 4; ++kind) {
    projectionkind = kind;
    initprojection();
    double dx = 123.5, dy = -7.25;
    int ix = 11, iy = 12;
    const int code = vectortoscreend({0.1, 0.2, -1}, dx, dy, identitymatrix);
    EXPECT_FALSE(code & 16) << kind;
    EXPECT_EQ(dx, 123.5);
    EXPECT_EQ(dy, -7.25);
    EXPECT_FALSE(directiontoscreen({0.1f, 0.2f, -1.0f}, ix, iy, identitymatrix) & 16);
    EXPECT_EQ(ix, 11);
    EXPECT_EQ(iy, 12);
  }
}

// A direction given in a frame lands where its scene direction does.
TEST_F(ScreenCoordinates, FramesTurnDirectionsIntoTheScene) {
  T3dvector scene(0.05, -0.02, 1.0);
  normalize(scene);
  const T3dvector ingalactic = galacticmatrix * scene;  // scene -> galactic coordinates
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(vectortoscreend(scene, x1, y1, identitymatrix), 31);
  ASSERT_EQ(vectortoscreend(ingalactic, x2, y2, galacticmatrix), 31);
  EXPECT_NEAR(x1, x2, 1e-9);
  EXPECT_NEAR(y1, y2, 1e-9);
  // Integer and float forms agree with the double one.
  int ix = 0, iy = 0;
  vectortoscreen(scene, ix, iy, identitymatrix);
  EXPECT_EQ(ix, static_cast<int>(x1));
  EXPECT_EQ(iy, static_cast<int>(y1));
  double fx = 0, fy = 0;
  directiontoscreend(tofloat(ingalactic), fx, fy, galacticmatrix);
  EXPECT_NEAR(fx, x1, 1e-3);
  EXPECT_NEAR(fy, y1, 1e-3);
}

// Pixel -> angles -> vector -> pixel comes back to the pixel, in every projection, in any frame, with any view.
TEST_F(ScreenCoordinates, ScreenToAnglesAndBackReturnsThePixel) {
  rotateview({0.3, 0.8, 0.52}, 1.1);
  const T3x3matrix* frames[] = {&identitymatrix, &galacticmatrix, &eclipticj2000matrix};
  for (int kind = 0; kind < 4; ++kind) {
    projectionkind = kind;
    initprojection();
    for (const T3x3matrix* frame : frames)
      for (int px : {0, 57, 399, 640, 799})
        for (int py : {0, 300, 599}) {
          double lon = 0, lat = 0;
          screentoangles(lon, lat, px, py, *frame);
          T3dvector v;
          anglestovector(v, lon, lat, *frame);
          EXPECT_NEAR(length(v), 1.0, 1e-15);
          double x = 0, y = 0;
          const int code = vectortoscreend(v, x, y, identitymatrix);
          ASSERT_TRUE(code & 16) << kind << " " << px << " " << py;
          EXPECT_NEAR(x, px, 1e-6) << kind;
          EXPECT_NEAR(y, py, 1e-6) << kind;
          // The direction forms agree with the angles.
          T3dvector d;
          screentovector(d, px, py, *frame);
          double lon2 = 0, lat2 = 0;
          vectortoangles(lon2, lat2, d * *frame, *frame);
          EXPECT_NEAR(std::remainder(lon2 - lon, 2 * kPi), 0.0, 1e-12);
          EXPECT_NEAR(lat2, lat, 1e-12);
          T3fvector f;
          screentodirection(f, px, py, *frame);
          EXPECT_NEAR(f.x, d.x, 2e-6);
          EXPECT_NEAR(f.y, d.y, 2e-6);
          EXPECT_NEAR(f.z, d.z, 2e-6);
        }
  }
}

TEST(Angles, LongitudeAndLatitudeOfAxes) {
  struct {
    T3dvector v;
    double lon, lat;
  } cases[] = {{{0, 1, 0}, 0, kPi / 2},   {{0, -3, 0}, 0, -kPi / 2}, {{-1, 0, 0}, kPi, 0},
               {{0, 0, -1}, 3 * kPi / 2, 0}, {{2, 0, 0}, 0, 0},     {{0, 0, 5}, kPi / 2, 0},
               {{1, 1, 0}, 0, kPi / 4}};
  for (const auto& c : cases) {
    double lon = -1, lat = -1;
    vectortoangles(lon, lat, c.v, identitymatrix);
    EXPECT_NEAR(lon, c.lon, 1e-15) << c.v.x << " " << c.v.y << " " << c.v.z;
    EXPECT_NEAR(lat, c.lat, 1e-15);
  }
  // In a frame: the galactic pole has latitude 90 degrees there.
  T3dvector pole;
  anglestovector(pole, 1.234, kPi / 2, galacticmatrix);
  double lon, lat;
  vectortoangles(lon, lat, pole * 7.0, galacticmatrix);
  EXPECT_NEAR(lat, kPi / 2, 1e-7);
}

TEST(Angles, AngleBetweenIsAccurateEverywhere) {
  EXPECT_EQ(anglebetween({1, 2, 3}, {2, 4, 6}), 0.0);
  EXPECT_NEAR(anglebetween({1, 0, 0}, {-1, 0, 0}), kPi, 1e-15);
  EXPECT_NEAR(anglebetween({1, 0, 0}, {0, 5, 0}), kPi / 2, 1e-15);
  // Tiny angles, where an arc cosine of the dot product would give 0.
  const double tiny = 1e-10;
  EXPECT_NEAR(anglebetween({1, 0, 0}, {std::cos(tiny), std::sin(tiny), 0}) / tiny, 1.0, 1e-12);
  // Nearly opposite directions, where an arc cosine loses half the digits.
  EXPECT_NEAR(anglebetween({1, 0, 0}, {-std::cos(tiny), std::sin(tiny), 0}), kPi - tiny, 1e-15);
  EXPECT_NEAR(anglebetweenf({1, 0, 0}, {0, 0, 2}), kPi / 2, 1e-15);
  EXPECT_NEAR(anglebetweenf({1, 0, 0}, {1, 1e-6f, 0}), static_cast<double>(1e-6f), 1e-18);
}

TEST(Angles, DegreeFunctions) {
  EXPECT_NEAR(sindeg(30.0f), 0.5, 1e-15);
  EXPECT_NEAR(cosdeg(60.0f), 0.5, 1e-15);
  EXPECT_NEAR(sindeg(-90.0f), -1.0, 1e-15);
  EXPECT_NEAR(cosdeg(180.0f), -1.0, 1e-15);
}

}  // namespace
