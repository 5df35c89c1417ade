// Whole frames on the data folder the build generated: Milan (Brera), fixed instants and views. A frame is
// the same bytes every time, and a star lands on the pixel that its independently computed altitude and
// azimuth give.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/loader.h"
#include "chart/screencoords.h"
#include "core/solarsystem/minorbodies.h"
#include "sky/sectors.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;
using charttest::degree;

class ChartFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path data = fs::path(QUILMAR_BIN_DIR) / "dati";
    if (!fs::exists(data / "sectors.hdr")) {
      std::ifstream reason(data / "skydata-unavailable.txt");
      std::getline(reason, skipreason);
      if (skipreason.empty()) skipreason = "the build made no sky data and gave no reason";
      return;
    }
    user = fs::temp_directory_path() / ("quilmar-chartframe-" + std::to_string(::getpid()));
    fs::remove_all(user);
    const Tloadresult r = headless::start(headless::buildprogramfolder(), user.string());
    ASSERT_EQ(r.exitcode, 0) << r.message;
    started = true;
  }
  static void TearDownTestSuite() {
    if (!started) return;
    headless::useplotstars(false);
    freeskyview();
    freesectorstore();
    freebackbuffer();
    charttest::resetchart();
    platform::setprogramfolder("");
    cdsearch = 1;
    fs::remove_all(user);
    started = false;
  }
  void SetUp() override {
    if (!started) GTEST_SKIP() << "sky data not built: " << skipreason;
    headless::useplotstars(true);
  }
  static inline bool started = false;
  static inline std::string skipreason;
  static inline fs::path user;
};

TEST_F(ChartFrame, AFrameIsTheSameBytesEveryTime) {
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 400;
  headless::set(scene);
  headless::frame();
  const auto first = headless::pixels();
  ASSERT_EQ(first.size(), 640u * 400u * 4u);
  // Something was drawn: stars besides the centre cross.
  int lit = 0;
  for (std::size_t i = 0; i < first.size(); i += 4) lit += first[i + 1] != 0;
  EXPECT_GT(lit, 2000);
  headless::frame();
  EXPECT_EQ(headless::pixels(), first) << "a second frame of the same scene";
  // Another scene in between leaves nothing behind.
  headless::Tscene other = scene;
  other.azimuth = 40;
  other.zoomstep = 90;
  other.background = 0xFFFFFF;
  headless::set(other);
  headless::frame();
  EXPECT_NE(headless::pixels(), first);
  headless::set(scene);
  headless::frame();
  EXPECT_EQ(headless::pixels(), first) << "the scene drawn again after another one";
}

// Apparent places from ERFA 2.0.0.1 (python3-erfa), observed azimuth (from north through east) and altitude
// without refraction (pressure 0), UT1 = UTC, no polar motion, for Milan (Brera) 45.4697 N, 9.1997 E, 128 m,
// from the Hipparcos new reduction (van Leeuwen 2007) with proper motion, parallax and radial velocity:
//   /usr/bin/python3 -c "import erfa, math; d=math.pi/180; m=d/3.6e6
//   for n,(ra,de,pa,pd,px,rv),t in [('Sirius',(101.28715533,-16.71611586,-546.01,-1223.07,379.21,-5.5),(2025,1,15)),
//     ('Betelgeuse',(88.79293899,7.40706399,27.54,11.30,6.55,21.91),(2025,1,15)),
//     ('Vega',(279.23473479,38.78368896,200.94,286.23,130.23,-20.6),(2025,7,15))]:
//    u1,u2=erfa.dtf2d('UTC',*t,21,0,0.0); r=erfa.atco13(ra*d,de*d,pa*m/math.cos(de*d),pd*m,px/1e3,rv,u1,u2,0.0,
//    9.1997*d,45.4697*d,128.0,0,0,0.0,10,0.5,0.55); print(n, r[0]/d, 90-r[1]/d)"
struct Treferencestar {
  const char* name;
  int month;          // 2025-month-15 21:00 UTC
  double azimuth;     // degrees
  double altitude;    // degrees
};
constexpr Treferencestar referencestars[] = {
    {"Sirius", 1, 156.9470229229146, 24.708731210601442},
    {"Betelgeuse", 1, 165.09580019226865, 51.086234805973206},
    {"Vega", 7, 105.42480854060547, 72.9283437348499},
};

// The pixel of a direction (azimuth and altitude, degrees) in a gnomonic chart centred on (az0, alt0) with
// the zenith up, from spherical trigonometry alone: the tangent-plane coordinates of the direction.
void gnomonicpixel(double az, double alt, double az0, double alt0, double& x, double& y) {
  const double da = (az - az0) * degree, h = alt * degree, h0 = alt0 * degree;
  const double d = std::sin(h) * std::sin(h0) + std::cos(h) * std::cos(h0) * std::cos(da);
  const double X = std::cos(h) * std::sin(da) / d;
  const double Y = (std::sin(h) * std::cos(h0) - std::cos(h) * std::sin(h0) * std::cos(da)) / d;
  x = chartview.cx + X * chartview.sx;
  y = chartview.cy - Y * chartview.sy;
}

// The light-weighted centre of the pixels within `radius` of the pixel nearest to (x, y).
void centroid(double x, double y, int radius, double& cxout, double& cyout) {
  double sum = 0, sx = 0, sy = 0;
  const int x0 = static_cast<int>(std::lround(x)), y0 = static_cast<int>(std::lround(y));
  for (int j = y0 - radius; j <= y0 + radius; ++j)
    for (int i = x0 - radius; i <= x0 + radius; ++i) {
      if (i < 0 || j < 0 || i >= backbuffer.width || j >= backbuffer.height) continue;
      const double v = (*raster::pixelat(i, j) >> 8) & 0xFF;  // green: the stars are white, the cross green
      sum += v;
      sx += v * i;
      sy += v * j;
    }
  cxout = sum > 0 ? sx / sum : -1;
  cyout = sum > 0 ? sy / sum : -1;
}

TEST_F(ChartFrame, AStarLightsThePixelOfItsAltitudeAndAzimuth) {
  for (const Treferencestar& star : referencestars) {
    SCOPED_TRACE(star.name);
    headless::Tscene scene;
    scene.width = 800;
    scene.height = 600;
    scene.month = star.month;
    scene.zoomstep = 100;  // a field of 0.032: 12 arcseconds a pixel
    scene.projection = 0;  // gnomonic
    // The star off the centre, clear of the centre cross.
    scene.azimuth = star.azimuth - 0.6 / std::cos(star.altitude * degree);
    scene.altitude = star.altitude + 0.3;
    headless::set(scene);
    headless::frame();
    ASSERT_EQ(projectionkind, gnomonic);
    double ex, ey;
    gnomonicpixel(star.azimuth, star.altitude, scene.azimuth, scene.altitude, ex, ey);
    ASSERT_GT(ex, 50);
    ASSERT_LT(ex, 750);
    // The projection helpers put the independent place on that pixel (to 0.15 pixel: 2 arcseconds).
    T3dvector d;
    anglestovector(d, star.azimuth * degree, star.altitude * degree, horizonmatrix);
    double hx = 0, hy = 0;
    ASSERT_EQ(vectortoscreend(d, hx, hy, identitymatrix), 31);
    EXPECT_NEAR(hx, ex, 0.15);
    EXPECT_NEAR(hy, ey, 0.15);
    double az = 0, alt = 0;
    screentoangles(az, alt, static_cast<int>(std::lround(ex)), static_cast<int>(std::lround(ey)), horizonmatrix);
    EXPECT_NEAR(az / degree, star.azimuth, 1.0 / 60);
    EXPECT_NEAR(alt / degree, star.altitude, 1.0 / 60);
    // The catalogue star drawn by the frame is centred there (within half a pixel: 6 arcseconds), and lights
    // that pixel.
    double sx, sy;
    centroid(ex, ey, 30, sx, sy);  // the whole sprite
    EXPECT_NEAR(sx, ex, 0.5);
    EXPECT_NEAR(sy, ey, 0.5);
    EXPECT_GT((*raster::pixelat(static_cast<int>(std::lround(ex)), static_cast<int>(std::lround(ey))) >> 8) & 0xFF,
              100u);
  }
}

TEST_F(ChartFrame, ABrightBackgroundDarkensTheStars) {
  headless::Tscene scene;
  scene.width = 800;
  scene.height = 600;
  scene.zoomstep = 100;
  scene.projection = 0;
  scene.azimuth = referencestars[0].azimuth;
  scene.altitude = referencestars[0].altitude + 0.3;
  scene.background = 0xFFFFFF;
  headless::set(scene);
  headless::frame();
  double ex, ey;
  gnomonicpixel(referencestars[0].azimuth, referencestars[0].altitude, scene.azimuth, scene.altitude, ex, ey);
  EXPECT_EQ(negativemode, 1);
  EXPECT_EQ(*raster::pixelat(10, 10) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_LT(*raster::pixelat(static_cast<int>(std::lround(ex)), static_cast<int>(std::lround(ey))) & 0xFF, 0x80u);
}

TEST_F(ChartFrame, DeveloperOverlaysDraw) {
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 400;
  headless::useplotstars(false);
  headless::set(scene);
  headless::frame();
  const auto plain = headless::pixels();
  painterstate.show_sector_grid = 1;
  headless::frame();
  const auto grid = headless::pixels();
  int changed = 0;
  for (std::size_t i = 0; i < plain.size(); i += 4) changed += plain[i + 1] != grid[i + 1];
  EXPECT_GT(changed, 1000);
  painterstate.show_sector_grid = 0;
  startdebug = 1;
  painterstate.show_profiling = 1;
  headless::frame();
  // Text in the top-left corner.
  int text = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 200; ++x) text += (*raster::pixelat(x, y) & 0xFFFFFF) != 0;
  EXPECT_GT(text, 500);
  startdebug = 0;
  painterstate.show_profiling = 0;
}

}  // namespace
