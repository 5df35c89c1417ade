// Whole frames of the solar-system layers on the generated data folder: the Sun and the planets drawn at their
// independently computed apparent places, and an artificial satellite drawn at its propagated place, open in
// the Earth's shadow and whole in sunlight.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/layers/planets.h"
#include "chart/startup/loader.h"
#include "chart/view/screencoords.h"
#include "core/base/datafiles.h"
#include "core/base/projection.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "sky/sectors.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;
using charttest::degree;

// The chart of the build's data folder with the bodies alone: no stars, lines or names over them.
class ChartBodies : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    headless::showstars(false);
    show_ecliptic = 0;  // the Sun and planets lie on it: its line would move the centres measured
    show_meridian = 0;
    show_centre_cross = 0;
    show_planet_names = 0;
    show_satellites = 0;
  }
  void TearDown() override {
    headless::showstars(true);
    show_ecliptic = 1;
    show_meridian = 1;
    show_centre_cross = 1;
    show_planet_names = 1;
    show_planet_terminator = 1;
    show_satellites = 0;
    show_planets = 1;
  }
};

// The zoom step whose frame `width` pixels wide spans about `field` degrees, with the scene set for it.
int zoomforfield(headless::Tscene& scene, double field) {
  for (int step = 0; step < zoomstepcount; ++step) {
    scene.zoomstep = step;
    headless::set(scene);
    if (scene.width / chartview.sx <= field * degree) return step;
  }
  return zoommaxstep;
}

// The light-weighted centre of what `a` has and `b` has not (both frames as headless::pixels) within the square
// of half-size `radius` about (x, y); with `green`, only of the green that stands above red and blue (the limb's
// colour, apart from the white points of satellites nearby). False when nothing differs there.
bool differencecentre(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width,
                      int height, double x, double y, int radius, bool green, double& cx, double& cy) {
  double sum = 0, sx = 0, sy = 0;
  const int x0 = static_cast<int>(std::lround(x)), y0 = static_cast<int>(std::lround(y));
  for (int j = std::max(0, y0 - radius); j <= std::min(height - 1, y0 + radius); ++j)
    for (int i = std::max(0, x0 - radius); i <= std::min(width - 1, x0 + radius); ++i) {
      const std::size_t k = (static_cast<std::size_t>(j) * width + i) * 4;
      int d[3];
      for (int c = 0; c < 3; ++c) d[c] = std::abs(int(a[k + c]) - int(b[k + c]));
      const double v = green ? std::max(0, d[1] - std::max(d[0], d[2])) : d[0] + d[1] + d[2];
      sum += v;
      sx += v * i;
      sy += v * j;
    }
  if (!(sum > 0)) return false;
  cx = sx / sum;
  cy = sy / sum;
  return true;
}

// Apparent topocentric places without refraction from PyEphem 4.1.4 (python3-ephem), Milan (Brera):
//   /usr/bin/python3 -c "import ephem, math
//   o = ephem.Observer(); o.lat='45.4697'; o.lon='9.1997'; o.elevation=128; o.pressure=0
//   for b, d in [(ephem.Sun(),'2025/06/21 10:00'), (ephem.Mars(),'2025/01/15 21:00'),
//                (ephem.Jupiter(),'2025/01/15 21:00'), (ephem.Venus(),'2025/01/15 17:00'),
//                (ephem.Saturn(),'2025/01/15 17:00'), (ephem.Mercury(),'2025/06/21 19:00')]:
//     o.date = d; b.compute(o); print(b.name, math.degrees(b.az), math.degrees(b.alt), b.radius*206264.8)"
// (PyEphem agrees with JPL DE431 through swetest, tests/core/skymodel_reference.inc, to 0.7 arcsecond for these
// bodies.)
struct Treferencebody {
  const char* name;
  int month, day, hour;  // 2025, UTC
  double azimuth, altitude;  // degrees
  double radius;             // arcseconds
  double tolerance;          // pixels
};
// The Sun and Jupiter are large enough to be drawn as their limbs: the ring of anti-aliased lines is measured
// 0.6 pixel (2.7 arcseconds) from PyEphem's place; the point images lie within 0.3 pixel.
constexpr Treferencebody referencebodies[] = {
    {"Sun", 6, 21, 10, 134.82051663061307, 62.02821268330906, 944.34, 0.75},
    {"Mars", 1, 15, 21, 109.26572585103638, 52.444316636189775, 7.27, 0.5},
    {"Jupiter", 1, 15, 21, 200.75052951880528, 65.02349652116978, 22.70, 0.75},
    {"Venus", 1, 15, 17, 220.99683580374554, 28.878835527852218, 13.18, 0.5},
    {"Saturn", 1, 15, 17, 217.22597032525152, 29.888211128680457, 8.09, 0.5},
    {"Mercury", 6, 21, 19, 286.3422937820114, 16.72512861683983, 3.24, 0.5},
};

// In a frame about one degree wide (800 pixels, 4.5 arcseconds a pixel), what the bodies layer draws for the Sun
// or a planet (its point image, or its limb when the disc is large) is centred on the body's apparent place.
TEST_F(ChartBodies, TheSunAndThePlanetsAreDrawnAtTheirApparentPlaces) {
  show_planet_terminator = 0;  // a lit crescent's terminator would pull the centre of a limb
  planet_option_28 = 0;        // the layer's own marks, without the textured discs of the 3-D pass
  for (const Treferencebody& body : referencebodies) {
    SCOPED_TRACE(body.name);
    headless::Tscene scene;
    scene.width = 800;
    scene.height = 600;
    scene.month = body.month;
    scene.day = body.day;
    scene.hour = body.hour;
    scene.projection = 0;  // gnomonic
    // The body off the centre of the frame.
    scene.azimuth = body.azimuth - 0.1 / std::cos(body.altitude * degree);
    scene.altitude = body.altitude + 0.05;
    zoomforfield(scene, 1.0);
    const double pixel = 1.0 / chartview.sx / degree * 3600.0;  // arcseconds
    ASSERT_NEAR(pixel, 4.5, 0.3);
    show_planets = 1;
    headless::frame();
    const std::vector<unsigned char> with = headless::pixels();
    show_planets = 0;
    headless::frame();
    const std::vector<unsigned char> without = headless::pixels();
    show_planets = 1;
    T3dvector d;
    anglestovector(d, body.azimuth * degree, body.altitude * degree, horizonmatrix);
    double ex = 0, ey = 0;
    ASSERT_EQ(vectortoscreend(d, ex, ey, identitymatrix), 31);
    // A disc of 5 pixels or more is drawn as its limb (green), a smaller one as a point image.
    const bool disc = body.radius / pixel >= pointthresholdscreen;
    const int radius = static_cast<int>(body.radius / pixel) + (disc ? 3 : 12);
    double cx = 0, cy = 0;
    ASSERT_TRUE(differencecentre(with, without, scene.width, scene.height, ex, ey, radius, disc, cx, cy));
    EXPECT_NEAR(cx, ex, body.tolerance);
    EXPECT_NEAR(cy, ey, body.tolerance);
  }
}

// The International Space Station from the element set below, seen from Milan. Independent places: SGP4 of
// python3-sgp4 2.15 (WGS72), TEME turned to the Earth-fixed frame by the IAU 1982 sidereal time (no polar
// motion), WGS84 site; the Earth's shadow as a cylinder of the Earth's equatorial radius away from the Sun
// (PyEphem's Sun):
//   /usr/bin/python3 tests/chart/data/satellite_reference.py
constexpr const char* isslines[3] = {
    "ISS (ZARYA)",
    "1 25544U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9992",
    "2 25544  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95614",
};
struct Tsatellitepass {
  int day, hour, minute;  // January 2018, UTC
  double azimuth, altitude;  // degrees
  bool inshadow;
};
constexpr Tsatellitepass isspasses[] = {
    {21, 2, 24, 219.21027424266296, 54.51529556256673, true},
    {28, 17, 47, 223.56554782027382, 41.04141076425397, false},
};

// The satellite's cross lies on the projection of its propagated place, that place agrees with an independent
// SGP4 propagation (SGP8 and SGP4 part by some kilometres over a week), and the cross is open in the middle in
// the Earth's shadow and whole in sunlight.
TEST_F(ChartBodies, TheSpaceStationIsDrawnAtItsPropagatedPlaceAndOpenInShadow) {
  Tsatellite iss{};
  ASSERT_EQ(initsatellite(iss, isslines[0], isslines[1], isslines[2]), 0);
  // The start-up's element file read first (it waits for the list's first use), so that this list stays.
  ensuresatellites();
  Tsatellite* const savedlist = satellitelist;
  const int savedcount = satellitecount;
  satellitelist = &iss;
  satellitecount = 1;
  for (const Tsatellitepass& pass : isspasses) {
    SCOPED_TRACE(pass.day);
    headless::Tscene scene;
    scene.width = 800;
    scene.height = 600;
    scene.year = 2018;
    scene.month = 1;
    scene.day = pass.day;
    scene.hour = pass.hour;
    scene.minute = pass.minute;
    scene.projection = 0;
    scene.azimuth = pass.azimuth + 1.0 / std::cos(pass.altitude * degree);
    scene.altitude = pass.altitude - 0.5;
    zoomforfield(scene, 10.0);
    show_satellites = 1;
    recompute_requested = 1;  // the switch turned on: the satellites are propagated with the sky
    headless::frame();
    const std::vector<unsigned char> with = headless::pixels();
    show_satellites = 0;
    headless::frame();
    const std::vector<unsigned char> without = headless::pixels();
    EXPECT_EQ(iss.inshadow != 0, pass.inshadow);
    // The propagated place on the screen.
    const T3dvector v = (iss.position - skycamera.position) * skycamera.view;
    int code = 0;
    clipcode(v, code);
    ASSERT_EQ(code, 31);
    const Tpixel p = project(v);
    auto changed = [&](int x, int y) {
      const std::size_t k = (static_cast<std::size_t>(y) * scene.width + x) * 4;
      return with[k] != without[k] || with[k + 1] != without[k + 1] || with[k + 2] != without[k + 2];
    };
    for (const auto& [dx, dy] : {std::pair{-4, 0}, std::pair{4, 0}, std::pair{0, -4}, std::pair{0, 4}})
      EXPECT_TRUE(changed(p.x + dx, p.y + dy)) << dx << ", " << dy;
    EXPECT_EQ(changed(p.x, p.y), !pass.inshadow);
    EXPECT_EQ(changed(p.x + 1, p.y), !pass.inshadow);
    // The cross (the name lies below it, from 5 pixels down) is centred on that place.
    double cx = 0, cy = 0;
    ASSERT_TRUE(differencecentre(with, without, scene.width, scene.height, p.x, p.y - 1, 3, false, cx, cy));
    EXPECT_NEAR(cx, p.x, 0.5);
    // The independent place, within 0.25 degree.
    T3dvector d;
    anglestovector(d, pass.azimuth * degree, pass.altitude * degree, horizonmatrix);
    double ex = 0, ey = 0;
    ASSERT_EQ(vectortoscreend(d, ex, ey, identitymatrix), 31);
    const double pixel = 1.0 / chartview.sx / degree;  // degrees
    EXPECT_LT(std::hypot(ex - p.x, ey - p.y) * pixel, 0.25);
  }
  satellitelist = savedlist;
  satellitecount = savedcount;
}

}  // namespace
