// The first view: a start with no default situation (none of the user's, none in the data folder) shows the
// south at 45 degrees with the zenith up at a field of about 105 degrees, at the computer's time; so does a
// default situation that cannot be read, and F12 without one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "chart/frame/commands.h"
#include "shell/dispatcher.h"
#include "chart/frame/painter.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/screencoords.h"
#include "core/base/calendar.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/situation.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/headless/headless.h"
#include "tests/shell/testsupport.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180;
constexpr int width = 800, height = 500;

// Where the view centre is in the sky of the site and instant of the last frame: azimuth (from north through
// east) and altitude, degrees. Worked out from the centre's right ascension and declination of date with the
// mean sidereal time of Greenwich (IAU 1982, Meeus, Astronomical Algorithms, 12.4) and the usual spherical
// formulas, not through the chart's horizon frame; UT1 is taken as UTC (0.9 s at most, 0.004 degrees).
void centreinsky(double& azimuth, double& altitude) {
  const T3dvector forward = matrixrow(skycamera.view, 2);
  double ra = 0, dec = 0;
  vectortoangles(ra, dec, forward, equatormatrix);
  const double jd = datetojd(currentutc);
  const double t = (jd - 2451545.0) / 36525;
  const double gmst = (280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * t * t - t * t * t / 38710000) * degree;
  const double east = -observer_longitude;  // east negative in the model
  const double h = gmst + east - ra;
  const double phi = observer_latitude;
  altitude = std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(h)) / degree;
  // Meeus 13.5 counts the azimuth from the south: add 180 degrees for north through east.
  azimuth = std::atan2(std::sin(h), std::cos(h) * std::sin(phi) - std::tan(dec) * std::cos(phi)) / degree + 180;
  azimuth = std::fmod(azimuth + 360, 360);
}

// The angle, degrees, between the directions at the middles of the frame's left and right edges.
double widthseen() {
  T3dvector left, right;
  screentovector(left, 0, chartview.cy, identitymatrix);
  screentovector(right, width - 1, chartview.cy, identitymatrix);
  return anglebetween(left, right) / degree;
}

class FirstView : public charttest::ChartDataTest {
 protected:
  static void SetUpTestSuite() {
    testapplication();
    // The program's start-up steps: the configuration and the sites, the default situation.
    installchartservices();
    installcommandservices();
    startsuite(&startupclient());
  }
  static void TearDownTestSuite() {
    removecommandservices();
    ChartDataTest::TearDownTestSuite();
  }
  void SetUp() override {
    ChartDataTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setbackbuffersize(width, height);
    windowservices.setanswerer(&prompter);
  }
  void TearDown() override { windowservices.setanswerer(nullptr); }

  // Turns the view somewhere else: east, 10 degrees high, a narrow field.
  static void lookelsewhere() {
    setzoomstep(60);
    pointviewinhorizon(90, 10);
    headless::frame();
  }
  // The frame after a start or a load shows the first view.
  static void expectfirstview() {
    view_dirty = 1;
    headless::frame();
    double azimuth = 0, altitude = 0;
    centreinsky(azimuth, altitude);
    EXPECT_NEAR(azimuth, 180.0, 0.02);
    EXPECT_NEAR(altitude, 45.0, 0.02);
    // The zenith is up: the chart's up row leans towards the zenith, its right row lies in the horizon.
    double a = 0, up = 0, r = 0;
    vectortoangles(a, up, matrixrow(skycamera.view, 1), horizonmatrix);
    vectortoangles(a, r, matrixrow(skycamera.view, 0), horizonmatrix);
    EXPECT_NEAR(up / degree, 45.0, 1e-6);
    EXPECT_NEAR(r / degree, 0.0, 1e-6);
    // Field: 2 x 1.907348632813 x 0.96^18 rad = 104.825 degrees across the longer side (python3:
    // math.degrees(2 * 1.907348632813 * 0.96**18)); the middles of the outer pixel columns are 799/800 of that
    // apart.
    EXPECT_EQ(zoomstep, firstviewzoomstep);
    EXPECT_NEAR(widthseen(), 104.825 * 799 / 800, 0.01);
  }

  Tscriptedprompter prompter;
};

TEST_F(FirstView, StartWithoutDefaultSituationShowsTheSouthAt45Degrees) {
  EXPECT_EQ(defaultsituationfile(), "");
  bool noted = false;
  for (const std::string& n : loaderstate.notes)
    if (n.find("default.sit: file mancante o illeggibile") != std::string::npos) noted = true;
  EXPECT_TRUE(noted);
  expectfirstview();
  // The computer's time and Milan (Brera) stay as the start left them.
  Tdatetime now;
  getutcnow(now);
  EXPECT_NEAR(datetojd(currentutc), datetojd(now), 10.0 / 1440);
  // Brera: 45 deg 28' 11" N, 9 deg 11' 59" E (east is negative in the model).
  EXPECT_NEAR(observer_latitude / degree, 45 + 28 / 60.0 + 11 / 3600.0, 1e-3);
  EXPECT_NEAR(-observer_longitude / degree, 9 + 11 / 60.0 + 59 / 3600.0, 1e-3);
}

TEST_F(FirstView, UnreadableDefaultSituationAndF12WithoutOneGiveTheFirstView) {
  // A damaged file of the user's: refused with its message, then the first view.
  const std::string path = userdefaultsituation();
  std::ofstream(path, std::ios::binary) << "SITUFILE10 and then nothing a situation holds";
  lookelsewhere();
  std::string note;
  prompter.answers = {Tanswer::ok};
  EXPECT_EQ(loadstartsituation(note), 1);
  EXPECT_EQ(note, "default.sit: file mancante o illeggibile");
  expectfirstview();
  std::filesystem::remove(path);
  // F12 with no default situation at all.
  lookelsewhere();
  ASSERT_NE(zoomstep, firstviewzoomstep);
  menucommand(Tcommand::loaddefaultsituation);
  expectfirstview();
}

}  // namespace
