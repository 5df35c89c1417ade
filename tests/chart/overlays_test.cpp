// The scale bar, the compass, the zenith and nadir marks and the Earth's shadow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "chart/layers/overlays.h"
#include "chart/view/canvas.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/uistrings.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/charttestsupport.h"

namespace {

using charttest::degree;

TEST(ScaleBar, LengthsAndParts) {
  // A view 20 degrees wide on a 1000-pixel screen: 2865 pixels a radian, a 2-degree bar of 100 pixels in
  // two parts; print allows twice the length and takes 5 degrees.
  const double p = 1000 / (20 * degree);
  const Tscalelength& screen = scalelengthfor(p, 200);
  EXPECT_STREQ(uistring(screen.text), "2\xB0");
  EXPECT_EQ(screen.parts, 2);
  EXPECT_NEAR(p * screen.angle, 100, 1e-9);
  const Tscalelength& print = scalelengthfor(p, 400);
  EXPECT_STREQ(uistring(print.text), "5\xB0");
  EXPECT_EQ(print.parts, 5);
  // Table order, texts and parts.
  const struct {
    const char* text;
    int parts;
    double arcseconds;
  } table[] = {{"10\xB0", 5, 36000}, {"5\xB0", 5, 18000},  {"2\xB0", 2, 7200},   {"1\xB0", 6, 3600},
               {"30'", 3, 1800},     {"15'", 3, 900},      {"10'", 10, 600},     {"5'", 5, 300},
               {"2'", 2, 120},       {"1'", 6, 60},        {"30''", 3, 30},      {"15''", 3, 15},
               {"10''", 10, 10},     {"5''", 5, 5},        {"2''", 2, 2},        {"1''", 10, 1},
               {"0.5''", 5, 0.5},    {"0.2''", 2, 0.2},    {"0.1''", 10, 0.1},   {"0.05''", 5, 0.05},
               {"0.02''", 2, 0.02},  {"0.01''", 10, 0.01}};
  static_assert(std::size(table) == scalelengthcount);
  for (int i = 0; i < scalelengthcount; ++i) {
    EXPECT_STREQ(uistring(scalelengths[i].text), table[i].text) << i;
    EXPECT_EQ(scalelengths[i].parts, table[i].parts) << i;
    EXPECT_NEAR(scalelengths[i].angle / (degree / 3600), table[i].arcseconds, 1e-9) << i;
  }
  // Wide views take the longest bar that fits; the deepest zoom keeps the last one even when too long.
  EXPECT_STREQ(uistring(scalelengthfor(1000, 200).text), "10\xB0");
  EXPECT_STREQ(uistring(scalelengthfor(1e12, 200).text), "0.01''");
}

class Overlays : public charttest::ChartTest {
 protected:
  Overlays() : ChartTest(801, 601) {}
  void SetUp() override {
    ChartTest::SetUp();
    savedhorizon = horizonmatrix, savedequator = equatormatrix;
    // The observer's horizon frame has determinant -1 in the scene (calchorizonframe).
    horizonmatrix = T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, -1);
    equatormatrix = identitymatrix;
  }
  void TearDown() override {
    horizonmatrix = savedhorizon, equatormatrix = savedequator;
    ChartTest::TearDown();
  }
  T3x3matrix savedhorizon, savedequator;
  static void look(const T3dvector& forward, const T3dvector& up, bool mirrored) {
    const T3dvector right = up % forward;
    setmatrixrow(skycamera.view, 0, mirrored ? right * -1.0 : right);
    setmatrixrow(skycamera.view, 1, up);
    setmatrixrow(skycamera.view, 2, forward);
    viewdirection = tofloat(forward);
    mirror_view = mirrored ? 1 : 0;
    chartview.field = 0.5;
    setchartgeometry();
    initprojection();
  }
};

TEST_F(Overlays, CompassNorthAndMirroredLetters) {
  // The view on the equator of date with the pole up: north is straight up the screen.
  look(T3dvector(1, 0, 0), T3dvector(0, 1, 0), false);
  double u = 0, v = 0;
  ASSERT_TRUE(screennorth(u, v));
  EXPECT_NEAR(u, 0, 1e-6);
  EXPECT_NEAR(v, -1, 1e-6);
  EXPECT_STREQ(uistring(compasseast()), "E");
  EXPECT_STREQ(uistring(compasswest()), "O");  // ovest
  // East lies left of north on the sky: (v, -u) = (-1, 0) for north up.
  // Mirrored: E and W change places, N and S do not.
  look(T3dvector(1, 0, 0), T3dvector(0, 1, 0), true);
  ASSERT_TRUE(screennorth(u, v));
  EXPECT_NEAR(v, -1, 1e-6);
  EXPECT_STREQ(uistring(compasseast()), "O");
  EXPECT_STREQ(uistring(compasswest()), "E");
  // Turned on its side: north points right.
  look(T3dvector(1, 0, 0), T3dvector(0, 0, 1), false);
  ASSERT_TRUE(screennorth(u, v));
  EXPECT_NEAR(u, 1, 1e-6);
  EXPECT_NEAR(v, 0, 1e-6);
}

TEST_F(Overlays, ZenithNadirOrArrow) {
  double x = 0, y = 0, u = 0, v = 0;
  // Looking straight down (north up the screen): the nadir, at the centre; no arrow.
  look(T3dvector(0, -1, 0), T3dvector(1, 0, 0), false);
  EXPECT_EQ(zenithmarkkind(x, y, u, v), zenithmark_nadir);
  EXPECT_NEAR(x, 400, 1e-6);
  EXPECT_NEAR(y, 300, 1e-6);
  // Straight up: the zenith.
  look(T3dvector(0, 1, 0), T3dvector(1, 0, 0), false);
  EXPECT_EQ(zenithmarkkind(x, y, u, v), zenithmark_zenith);
  // At the horizon: an arrow ending on the top edge above the centre, pointing up.
  look(T3dvector(0, 0, 1), T3dvector(0, 1, 0), false);
  EXPECT_EQ(zenithmarkkind(x, y, u, v), zenithmark_arrow);
  EXPECT_NEAR(x, 400, 1e-3);
  EXPECT_NEAR(y, 0, 1e-3);
  EXPECT_NEAR(u, 0, 1e-6);
  EXPECT_NEAR(v, -1, 1e-6);
  // Tilted: the arrow follows the zenith's side of the screen.
  look(T3dvector(0, 0, 1), T3dvector(1, 0, 0), false);
  EXPECT_EQ(zenithmarkkind(x, y, u, v), zenithmark_arrow);
  EXPECT_NEAR(u, -1, 1e-6);
  EXPECT_NEAR(x, 0, 1e-3);
}

TEST_F(Overlays, PrintOverlaysOnTheCanvas) {
  look(T3dvector(0, 0, 1), T3dvector(0, 1, 0), false);
  printmode = 1;
  RecordingCanvas canvas;
  painterstate.printcanvas = &canvas;
  drawcompass();
  drawzenithmark();
  drawscalebar();
  painterstate.printcanvas = nullptr;
  printmode = 0;
  // Compass: the two arms and four letters; the arrow: shaft, two barbs and "Zenit"; the scale bar.
  const auto texts = canvas.named("text");
  std::string joined;
  for (const auto& t : texts) joined += t.text + " ";
  EXPECT_NE(joined.find("N "), std::string::npos);
  EXPECT_NE(joined.find("Zenit"), std::string::npos);
  EXPECT_GE(canvas.named("line").size(), 2u + 3u + 1u);
  EXPECT_GE(canvas.named("polygon").size(), 1u);
}

// ---- The Earth's shadow on the real sky ------------------------------------------------------------------------

class EarthShadow : public charttest::ChartDataTest {};

// The Moon's offset from the shadow's axis at its distance (metres).
double moonoffset(const Tshadowsection& cone) {
  const T3dvector c(cone.centre[0], cone.centre[1], cone.centre[2]);
  return std::sqrt(norm2(*bodytable[bodymoon].position - c));
}

TEST_F(EarthShadow, TheMoonInTheUmbraDuringATotalEclipse) {
  // Total lunar eclipse of 2022 November 8, greatest eclipse 10:59 UT, gamma 0.257, umbral magnitude 1.359
  // (NASA Five Millennium Canon of Lunar Eclipses, Espenak and Meeus).
  headless::Tscene s;
  s.width = 320;
  s.height = 200;
  s.year = 2022, s.month = 11, s.day = 8, s.hour = 10, s.minute = 59;
  headless::set(s);
  headless::frame();
  Tshadowsection cone{};
  ASSERT_TRUE(earthshadowcone(cone));
  const double moonradius = 1737400;
  EXPECT_LT(moonoffset(cone) + moonradius, cone.umbra);
  // The umbra about 4,700 km across at the Moon (the Earth's radius enlarged by its air), the penumbra
  // nearly twice as wide.
  EXPECT_NEAR(cone.umbra, 4.7e6, 0.2e6);
  EXPECT_GT(cone.penumbra / cone.umbra, 1.7);
  EXPECT_LT(cone.penumbra / cone.umbra, 2.0);
  // Umbral magnitude from the cone: (ru + rm - offset) / (2 rm).
  EXPECT_NEAR((cone.umbra + moonradius - moonoffset(cone)) / (2 * moonradius), 1.359, 0.06);
  // A month later the full Moon passed north of the penumbra (no eclipse on 2022 December 8).
  s.month = 12, s.hour = 4, s.minute = 8;
  headless::set(s);
  headless::frame();
  ASSERT_TRUE(earthshadowcone(cone));
  EXPECT_GT(moonoffset(cone) - moonradius, cone.penumbra);
}

TEST_F(EarthShadow, TheCirclesAreDrawnAroundTheMoon) {
  headless::Tscene s;
  s.width = 400;
  s.height = 300;
  s.year = 2022, s.month = 11, s.day = 8, s.hour = 10, s.minute = 59;
  s.latitude = 40.7, s.longitude = -74.0;  // New York: the Moon high in the west-south-west
  headless::set(s);
  headless::frame();
  // The view on the Moon, 10 degrees wide.
  const T3dvector moon = *bodytable[bodymoon].position - skycamera.position;
  setviewdirectiond(moon);
  keepviewupright();
  storeviewinframe();
  setzoomstep(75);
  sky_marks = skymark_earthshadow;
  show_horizon = 0;
  headless::showstars(false);
  headless::frame();
  headless::showstars(true);
  EXPECT_EQ(stagetimes[stage_earthshadow].calls, 1);
  // Grey rings around the centre.
  int grey = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const std::uint32_t p = *raster::pixelat(x, y) & 0xFFFFFF;
      const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
      grey += r > 40 && std::abs(r - g) < 8 && std::abs(r - b) < 8 && std::hypot(x - 200, y - 150) > 10;
    }
  EXPECT_GT(grey, 300);
  sky_marks = 0;
  show_horizon = 1;
}

}  // namespace
