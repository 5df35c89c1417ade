// The horizon profile and its test, the horizon segments, the ground fill on the screen and in print, and
// the graduation, cardinal points and notice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "chart/layers/horizon.h"
#include "chart/view/canvas.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/uistrings.h"
#include "core/model/view.h"
#include "raster/framebuffer.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/charttestsupport.h"

namespace {

using charttest::degree;
using charttest::kPi;

// The horizon frame of these tests: x north, y zenith, z east, with the handedness the observer's real
// frame has in the scene (calchorizonframe: determinant -1), so that the chart is not drawn mirrored.
const T3x3matrix horizonframe(1, 0, 0, 0, 1, 0, 0, 0, -1);
// The scene direction of an azimuth and altitude (degrees).
T3dvector horizondirection(double azimuth, double altitude) {
  return polar_d(1, azimuth * degree, altitude * degree) * horizonframe;
}

class HorizonProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    horizonstate.reset();
    horizonmatrix = horizonframe;
    refraction_on = 1;
    air_pressure = 1013;
    air_temperature = 10;
  }
  void TearDown() override {
    horizonstate.reset();
    refraction_on = 1;
    air_pressure = 1013;
    air_temperature = 10;
  }
};

TEST_F(HorizonProfile, FlatHorizonIsLoweredByRefraction) {
  buildhorizonprofile();
  ASSERT_EQ(horizonprofile.size(), 360u);
  // About half a degree in standard air: -0.5706 deg (the refraction tables' own value at the horizon).
  EXPECT_NEAR(horizonprofile[0].altitude / degree, -0.5706, 0.002);
  EXPECT_NEAR(horizonprofile[359].azimuth / degree, 359, 1e-4);
  EXPECT_EQ(belowhorizon(horizondirection(30, -0.3)), 0);  // lifted into view by refraction
  EXPECT_EQ(belowhorizon(horizondirection(30, -0.7)), 1);
  EXPECT_EQ(belowhorizon(horizondirection(200, 10)), 0);
  // Refraction off: the horizon at altitude 0, rebuilt at the next use.
  refraction_on = 0;
  EXPECT_EQ(belowhorizon(horizondirection(30, -0.3)), 1);
  EXPECT_NEAR(horizonprofile[100].altitude, 0.0, 1e-9);
  EXPECT_EQ(belowhorizon(horizondirection(30, 0.01)), 0);
  // A change of the air is followed as well.
  refraction_on = 1;
  air_pressure = 0;
  EXPECT_NEAR(horizonaltitude(1.0), 0.0, 1e-6);
}

TEST_F(HorizonProfile, OnePointGivesOneAltitudeAllRound) {
  sethorizonpoints({{1234, 800}});  // 10 degrees; its azimuth does not matter
  refraction_on = 0;
  EXPECT_NEAR(horizonaltitude(0.3) / degree, 10, 1e-5);
  EXPECT_NEAR(horizonaltitude(5.0) / degree, 10, 1e-5);
  refraction_on = 1;
  EXPECT_NEAR(horizonaltitude(5.0), unrefract(10 * degree), 1e-7);
}

TEST_F(HorizonProfile, UserPointsAreJoinedEveryDegreeAndAlwaysLoweredByRefraction) {
  refraction_on = 0;
  // Two points at the same altitude 30 degrees apart: 29 nodes between them, one every degree; the long way
  // round from the second back to the first comes first in the chain.
  sethorizonpoints({{900, 850}, {1200, 850}});
  int between = 0;
  bool first = false, second = false;
  for (const Thorizonnode& n : horizonprofile) {
    const double a = std::fmod(n.azimuth / degree + 360.0, 360.0);
    if (std::abs(a - 90) < 1e-3) first = true;
    if (std::abs(a - 120) < 1e-3) second = true;
    if (a > 90 + 1e-3 && a < 120 - 1e-3) ++between;
  }
  EXPECT_TRUE(first && second);
  EXPECT_EQ(between, 29);
  EXPECT_EQ(horizonprofile.size(), 360u);  // 29 + 329 inserted, 2 given
  // Azimuths never decrease along the chain.
  for (std::size_t i = 1; i < horizonprofile.size(); ++i)
    EXPECT_GE(horizonprofile[i].azimuth, horizonprofile[i - 1].azimuth);
  // 5 degrees, lowered by refraction although refraction is off.
  EXPECT_NEAR(horizonaltitude(100 * degree), unrefract(5 * degree), 1e-6);
  EXPECT_LT(horizonaltitude(100 * degree), 5 * degree - 0.1 * degree);
}

TEST_F(HorizonProfile, TheTestInterpolatesInAzimuthAndWrapsAtNorth) {
  refraction_on = 0;
  air_pressure = 0;  // no refraction at all: the points' own altitudes
  // A mountain in the south-east and a step across north.
  sethorizonpoints({{0, 700}, {1300, 900}, {1350, 600}, {1400, 900}, {3590, 800}});
  // (The refraction tables invert to about 1e-6 rad: 2e-4 degree.)
  EXPECT_NEAR(horizonaltitude(135 * degree) / degree, 30, 2e-4);
  EXPECT_NEAR(horizonaltitude(132.5 * degree) / degree, 15, 2e-4);
  EXPECT_NEAR(horizonaltitude(359.5 * degree) / degree, 15, 2e-4);  // between 359 deg (10) and 0 deg (20)
  EXPECT_NEAR(horizonaltitude(-0.5 * degree) / degree, 15, 2e-4);
  EXPECT_NEAR(horizonaltitude(0.0) / degree, 20, 2e-4);
  EXPECT_NEAR(horizonaltitude(4 * kPi + 135 * degree) / degree, 30, 2e-4);
  EXPECT_EQ(belowhorizon(horizondirection(135, 29)), 1);
  EXPECT_EQ(belowhorizon(horizondirection(135, 31)), 0);
  EXPECT_EQ(belowhorizon(horizondirection(359.5, 14)), 1);
  EXPECT_EQ(belowhorizon(horizondirection(359.5, 16)), 0);
  // The zenith and the nadir, and the zero vector (altitude 0 against the horizon at north).
  EXPECT_EQ(belowhorizon(T3dvector(0, 1, 0)), 0);
  EXPECT_EQ(belowhorizon(T3dvector(0, -1, 0)), 1);
  EXPECT_EQ(belowhorizon(T3dvector(0, 0, 0)), 1);
}

TEST_F(HorizonProfile, PointsOutsideTheSkyCountModuloATurnAndStopAtZenithAndNadir) {
  // Points as a damaged file may hold them: the azimuths turn whole turns away, the zenith distances beyond
  // the zenith and the nadir. The profile is the one of the same points brought into range, never longer.
  refraction_on = 0;
  air_pressure = 0;
  const std::vector<Thorizonpoint> wild = {{900 + 3600 * 500000, -2000000000}, {INT32_MIN, 850},
                                           {1200 - 3600 * 7, INT32_MAX}};
  const std::vector<Thorizonpoint> tame = {{900, 0}, {INT32_MIN % 3600 + 3600, 850}, {1200, 1800}};
  sethorizonpoints(tame);
  const std::vector<Thorizonnode> expected = horizonprofile;
  ASSERT_LE(expected.size(), 3u * 403u);  // a node every degree along at most a turn and a half-turn each
  sethorizonpoints(wild);
  ASSERT_EQ(horizonprofile.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(horizonprofile[i].azimuth, expected[i].azimuth) << i;
    EXPECT_FLOAT_EQ(horizonprofile[i].altitude, expected[i].altitude) << i;
  }
  EXPECT_NEAR(horizonprofile.back().altitude / degree, -90, 2e-4);  // the last point, at the nadir
  for (const Thorizonnode& n : horizonprofile) EXPECT_LE(std::abs(n.altitude), 90 * degree + 1e-6);
  // Points in reverse order would each go almost a turn round: the profile stops two turns after its start.
  std::vector<Thorizonpoint> backwards;
  for (int i = 0; i < 65536; ++i) backwards.push_back({3599 - i % 3600, 850});
  sethorizonpoints(backwards);
  EXPECT_LE(horizonprofile.size(), 2u * 361u + 1u);
  EXPECT_LE(horizonprofile.back().azimuth - horizonprofile.front().azimuth, 4 * kPi + 1e-3);
}

// A line that swings from the zenith to the nadir at every tenth of a degree: the nodes between its points are
// spaced wider, so the profile's size is bounded whatever the swings (at a node every degree it would hold
// 180 nodes a point, 648,000 in all). An ordinary line keeps a node every degree.
TEST_F(HorizonProfile, ThePointsSwingsDoNotSizeTheProfile) {
  refraction_on = 0;
  air_pressure = 0;
  std::vector<Thorizonpoint> swings;
  for (int x = 0; x < 3600; ++x) swings.push_back({x, x % 2 == 0 ? 0 : 1800});
  sethorizonpoints(swings);
  EXPECT_LE(horizonprofile.size(), swings.size() + static_cast<std::size_t>(horizonprofilestepsmax) + 1);
  EXPECT_GE(horizonprofile.size(), swings.size());
  // Every point keeps its node: the zenith and the nadir at their azimuths (the nodes' azimuths are floats, and
  // the line is steep there).
  EXPECT_NEAR(horizonaltitude(100 * 0.1 * degree) / degree, 90, 0.05);
  EXPECT_NEAR(horizonaltitude(101 * 0.1 * degree) / degree, -90, 0.05);
  for (std::size_t i = 1; i < horizonprofile.size(); ++i)
    ASSERT_GE(horizonprofile[i].azimuth, horizonprofile[i - 1].azimuth) << i;
  // A mountain of 40 degrees over 10 degrees of azimuth: a node at least every degree along it.
  sethorizonpoints({{1000, 900}, {1050, 500}, {1100, 900}});
  std::size_t onmountain = 0;
  for (const Thorizonnode& n : horizonprofile) {
    const double azimuth = std::fmod(n.azimuth, 2 * kPi);
    if (azimuth > 100.05 * degree && azimuth < 109.95 * degree) ++onmountain;
  }
  EXPECT_GE(onmountain, 2u * 40u - 1u);
}

TEST_F(HorizonProfile, AOnePointHorizonOutsideTheSkyStopsAtZenithAndNadir) {
  refraction_on = 0;
  air_pressure = 0;
  for (const std::int32_t zenith : {INT32_MIN, -5, INT32_MAX, 2000}) {
    SCOPED_TRACE(zenith);
    sethorizonpoints({{0, zenith}});
    ASSERT_FALSE(horizonprofile.empty());
    EXPECT_NEAR(horizonprofile[0].altitude / degree, zenith < 0 ? 90 : -90, 1e-4);
  }
}

// ---- Ground fill against the horizon test ----------------------------------------------------------------------

class HorizonGround : public charttest::ChartTest {
 protected:
  HorizonGround() : ChartTest(97, 61) {}
  void SetUp() override {
    ChartTest::SetUp();
    horizonstate.reset();
    horizonmatrix = horizonframe;
  }
  void TearDown() override {
    horizonstate.reset();
    ChartTest::TearDown();
  }
  // The camera looking at azimuth and altitude (degrees) with a roll about the view axis, in the horizon
  // frame (the scene here), and the geometry of a field.
  static void look(double azimuth, double altitude, double roll, double field, int projection, bool mirrored) {
    const T3dvector forward = horizondirection(azimuth, altitude);
    T3dvector up = horizondirection(azimuth, altitude + 90);
    T3dvector right = up % forward;
    const T3dvector r = right * std::cos(roll) + up * std::sin(roll);
    up = forward % r;
    right = mirrored ? r * -1.0 : r;
    setmatrixrow(skycamera.view, 0, right);
    setmatrixrow(skycamera.view, 1, up);
    setmatrixrow(skycamera.view, 2, forward);
    mirror_view = mirrored ? 1 : 0;
    projectionkind = projection;
    chartview.field = field;
    setchartgeometry();
    initprojection();
  }
  // Distance (pixels) from a pixel to the nearest horizon segment.
  static double distancetoline(int x, int y) {
    double best = 1e300;
    for (const Thorizonsegment& s : horizonsegments) {
      const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, l2 = dx * dx + dy * dy;
      double t = l2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / l2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      best = std::min(best, std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy)));
    }
    return best;
  }
};

TEST_F(HorizonGround, TheFillIsThePixelsBelowTheHorizon) {
  std::mt19937 random(23);
  std::uniform_real_distribution<double> u(0, 1);
  int frames = 0, withline = 0, mismatched = 0, farmismatched = 0;
  long pixels = 0;
  for (int k = 0; k < 240; ++k) {
    // A flat horizon or a mountain range; refraction on or off.
    refraction_on = k % 3 != 0;
    if (k % 2) {
      std::vector<Thorizonpoint> points;
      for (int a = 0; a < 3600; a += 150 + static_cast<int>(u(random) * 300))
        points.push_back({a, 900 - static_cast<int>(u(random) * 250)});
      sethorizonpoints(points);
    } else {
      sethorizonpoints({});
    }
    const int projection = static_cast<int>(u(random) * 4);
    const double field = projection == gnomonic ? 0.02 + u(random) * 1.2 : 0.05 + u(random) * 1.5;
    look(u(random) * 360, -60 + u(random) * 120, (u(random) - 0.5) * 1.2, field, projection, u(random) < 0.3);
    clearframebuffer(0);
    buildhorizonsegments();
    fillhorizonground(0x00FF00, false);
    int framefar = 0;
    ++frames;
    withline += !horizonsegments.empty();
    for (int y = 0; y < backbuffer.height; ++y)
      for (int x = 0; x < backbuffer.width; ++x) {
        T3dvector d;
        screentovector(d, x, y, identitymatrix);
        if (norm2(d) == 0 || (projectionkind == orthographic && unproject(x, y).z <= 0)) continue;  // off the disc
        ++pixels;
        const bool filled = pixel(x, y) == 0x00FF00;
        if (filled == (belowhorizon(d) != 0)) continue;
        ++mismatched;
        // The straight segments between the nodes stand in for the horizon's curve: they part from it by a
        // fraction of a pixel here.
        if (distancetoline(x, y) > 1.0) ++farmismatched, ++framefar;
      }
    if (getenv("DEBUGFRAME") && atoi(getenv("DEBUGFRAME")) == k) {
      for (const Thorizonsegment& sg : horizonsegments) printf("seg %g %g %g %g down %d\n", sg.x0, sg.y0, sg.x1, sg.y1, sg.down);
      for (const Thorizonnode& nd : horizonprofile) printf("node az %g alt %g code %d x %g y %g\n", nd.azimuth / degree, nd.altitude / degree, nd.code, nd.x, nd.y);
      for (int y = 0; y < backbuffer.height; ++y) {
        for (int x = 0; x < backbuffer.width; ++x) {
          T3dvector d;
          screentovector(d, x, y, identitymatrix);
          const bool f = pixel(x, y) == 0x00FF00, b = belowhorizon(d) != 0;
          putchar(f && b ? '#' : !f && !b ? '.' : f ? 'X' : 'O');
        }
        putchar('\n');
      }
    }
    if (framefar) ADD_FAILURE() << "frame " << k << " projection " << projection << " field " << field << " far " << framefar << " segments " << horizonsegments.size() << " mirror " << mirror_view;
  }
  EXPECT_EQ(frames, 240);
  EXPECT_GT(withline, 100);
  EXPECT_EQ(farmismatched, 0);
  EXPECT_LT(mismatched, pixels / 2000) << mismatched << " of " << pixels;
}

TEST_F(HorizonGround, StraightDownIsAllGroundAndStraightUpIsNone) {
  refraction_on = 0;
  look(0, -90, 0, 0.3, gnomonic, false);
  buildhorizonsegments();
  EXPECT_TRUE(horizonsegments.empty());
  clearframebuffer(0);
  fillhorizonground(0x102030, false);
  EXPECT_EQ(pixel(0, 0), 0x102030u);
  EXPECT_EQ(pixel(96, 60), 0x102030u);
  look(0, 90, 0, 0.3, gnomonic, false);
  buildhorizonsegments();
  EXPECT_TRUE(horizonsegments.empty());
  clearframebuffer(0);
  fillhorizonground(0x102030, false);
  EXPECT_EQ(pixel(48, 30), 0u);
}

TEST_F(HorizonGround, AcrossTheMiddleTheRowsBelowAreGroundAndTransparentGroundAdds) {
  refraction_on = 0;
  look(180, 0, 0, 0.5, gnomonic, false);
  buildhorizonsegments();
  ASSERT_FALSE(horizonsegments.empty());
  clearframebuffer(0x000005);
  fillhorizonground(0x102030, false);
  EXPECT_EQ(pixel(10, 5), 0x000005u);
  EXPECT_EQ(pixel(10, 55), 0x102030u);
  EXPECT_EQ(pixel(48, 31), 0x102030u);  // the row just below the centre
  EXPECT_EQ(pixel(48, 29), 0x000005u);
  clearframebuffer(0x000005);
  fillhorizonground(0x102030, true);
  EXPECT_EQ(pixel(10, 55), 0x102035u);
  // Walking the chain the other way on a mirrored chart keeps the ground below.
  look(180, 0, 0, 0.5, gnomonic, true);
  buildhorizonsegments();
  clearframebuffer(0);
  fillhorizonground(0x102030, false);
  EXPECT_EQ(pixel(10, 55), 0x102030u);
  EXPECT_EQ(pixel(10, 5), 0u);
}

TEST_F(HorizonGround, AMirroredChartHasTheSameGroundMirrored) {
  sethorizonpoints({{0, 850}, {800, 900}, {1500, 700}, {1700, 880}, {2600, 900}, {3000, 820}});
  for (int projection : {gnomonic, stereographic, azimuthalequidistant}) {
    SCOPED_TRACE(projection);
    look(150, 5, 0.2, 0.6, projection, false);
    buildhorizonsegments();
    clearframebuffer(0);
    fillhorizonground(0xFFFFFF, false);
    std::vector<std::uint32_t> plain;
    for (int y = 0; y < 61; ++y)
      for (int x = 0; x < 97; ++x) plain.push_back(pixel(x, y));
    look(150, 5, 0.2, 0.6, projection, true);
    buildhorizonsegments();
    clearframebuffer(0);
    fillhorizonground(0xFFFFFF, false);
    int differ = 0;
    for (int y = 0; y < 61; ++y)
      for (int x = 0; x < 97; ++x) differ += pixel(96 - x, y) != plain[static_cast<std::size_t>(y * 97 + x)];
    EXPECT_LE(differ, 3);  // pixels on the line itself may round the other way
  }
}

// ---- Print ----------------------------------------------------------------------------------------------------------

int recordedpolygons(const RecordingCanvas& canvas) { return static_cast<int>(canvas.named("filledpolygon").size()); }

// Even-odd test of a pixel against a recorded polygon.
bool insiderecorded(const std::vector<float>& v, double px, double py) {
  bool inside = false;
  const std::size_t n = v.size() / 2;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double ax = v[2 * i], ay = v[2 * i + 1], bx = v[2 * j], by = v[2 * j + 1];
    if ((ay < py) == (by < py)) continue;
    if (px < ax + (bx - ax) * (py - ay) / (by - ay)) inside = !inside;
  }
  return inside;
}

TEST_F(HorizonGround, PrintPolygonCoversTheGround) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(0, 1);
  int far = 0, polygons = 0;
  for (int k = 0; k < 60; ++k) {
    if (k % 2) {
      std::vector<Thorizonpoint> points;
      for (int a = 0; a < 3600; a += 200 + static_cast<int>(u(random) * 300))
        points.push_back({a, 900 - static_cast<int>(u(random) * 300)});
      sethorizonpoints(points);
    } else {
      sethorizonpoints({});
    }
    look(u(random) * 360, -30 + u(random) * 60, (u(random) - 0.5) * 2, 0.3 + u(random), gnomonic, k % 3 == 0);
    buildhorizonsegments();
    RecordingCanvas canvas;
    printhorizonground(canvas, 0x112233, false, 0xFFFFFF);
    const auto drawn = canvas.named("filledpolygon");
    const auto rects = canvas.named("fillrect");
    polygons += !drawn.empty();
    for (int y = 1; y < 60; y += 3)
      for (int x = 1; x < 96; x += 3) {
        T3dvector d;
        screentovector(d, x, y, identitymatrix);
        bool inside = !rects.empty();
        if (!drawn.empty()) inside = insiderecorded(drawn[0].values, x + 0.5, y + 0.5);
        // The polygon's vertices are truncated to whole device units (up to 1.42 pixels off the line) and
        // it is sampled at the pixel's centre (0.71 pixel from the point the horizon test gets).
        if (inside != (belowhorizon(d) != 0) && distancetoline(x, y) > 2.2) ++far;
      }
  }
  EXPECT_GT(polygons, 20);
  EXPECT_EQ(far, 0);
}

TEST_F(HorizonGround, PeakOffTheTopIsJoinedAlongTheTopEdge) {
  // A mountain whose top leaves the screen through the upper edge and comes back further right.
  sethorizonpoints({{0, 900}, {1700, 900}, {1800, 0}, {1900, 900}});
  refraction_on = 0;
  look(180, 0, 0, 0.6, gnomonic, false);
  buildhorizonsegments();
  const std::vector<Tpolypoint> poly = horizongroundpolygon();
  ASSERT_FALSE(poly.empty());
  // The polygon runs along the top edge from where the line leaves to where it comes back.
  int ontop = 0;
  for (const Tpolypoint& p : poly) ontop += p.y == 0;
  EXPECT_GE(ontop, 2);
  RecordingCanvas canvas;
  printhorizonground(canvas, 0x112233, false, 0xFFFFFF);
  ASSERT_EQ(recordedpolygons(canvas), 1);
  EXPECT_TRUE(insiderecorded(canvas.named("filledpolygon")[0].values, 48.5, 2.5));   // inside the mountain
  EXPECT_FALSE(insiderecorded(canvas.named("filledpolygon")[0].values, 5.5, 10.5));  // sky beside it
  // The screen fill agrees.
  clearframebuffer(0);
  fillhorizonground(0xFFFFFF, false);
  EXPECT_EQ(pixel(48, 2), 0xFFFFFFu);
  EXPECT_EQ(pixel(5, 10), 0u);
}

// On paper the hatched ground lies on a fill of the background's colour over the whole ground, drawn before the
// hatch: the stars, lines and labels drawn before the ground do not show through it below the horizon.
TEST_F(HorizonGround, TransparentPrintGroundIsADiamondHatchOnPaper) {
  refraction_on = 0;
  look(180, 0, 0, 0.5, gnomonic, false);
  buildhorizonsegments();
  RecordingCanvas canvas;
  printhorizonground(canvas, 0x112233, true, 0xFFFFFF);
  const auto lines = canvas.named("line");
  ASSERT_GT(lines.size(), 10u);
  int rising = 0, falling = 0;
  for (const auto& l : lines) {
    const float dx = l.values[2] - l.values[0], dy = l.values[3] - l.values[1];
    EXPECT_NEAR(std::abs(dx), std::abs(dy), 1.01f);
    EXPECT_GE(std::min(l.values[1], l.values[3]), 29.0f);  // only below the horizon (the centre row)
    EXPECT_EQ(l.colour, 0x112233u);
    (dx * dy > 0 ? rising : falling)++;
  }
  EXPECT_GT(rising, 3);
  EXPECT_GT(falling, 3);
  const auto fills = canvas.named("filledpolygon");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].colour, 0xFFFFFFu);
  EXPECT_TRUE(insiderecorded(fills[0].values, 48.5, 50.5));   // the ground
  EXPECT_FALSE(insiderecorded(fills[0].values, 48.5, 10.5));  // the sky
  EXPECT_EQ(canvas.calls.back().what, "line") << "the hatch over the fill";
  // The ground of the background's colour: the fill alone, no hatch.
  RecordingCanvas same;
  printhorizonground(same, 0xFFFFFF, true, 0xFFFFFF);
  EXPECT_EQ(same.named("filledpolygon").size(), 1u);
  EXPECT_TRUE(same.named("line").empty());
  // Looking down, the whole page is ground: paper, then the hatch.
  look(180, -60, 0, 0.5, gnomonic, false);
  buildhorizonsegments();
  ASSERT_TRUE(horizongroundpolygon().empty());
  RecordingCanvas down;
  printhorizonground(down, 0x112233, true, 0xFFFFFF);
  ASSERT_EQ(down.named("fillrect").size(), 1u);
  EXPECT_EQ(down.named("fillrect")[0].colour, 0xFFFFFFu);
  EXPECT_GT(down.named("line").size(), 10u);
}

TEST(HorizonPrint, LineInsidePolygon) {
  const std::vector<Tpolypoint> square = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  RecordingCanvas canvas;
  drawlineinpolygon(canvas, square, 0, 15, 30, 15);
  ASSERT_EQ(canvas.named("line").size(), 1u);
  EXPECT_EQ(canvas.named("line")[0].values, (std::vector<float>{10, 15, 20, 15}));
  // Two pieces through a U shape; nothing for a point or a line that misses.
  const std::vector<Tpolypoint> u = {{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 0}, {30, 0}, {30, 30}, {0, 30}};
  RecordingCanvas two;
  drawlineinpolygon(two, u, -5, 10, 35, 10);
  EXPECT_EQ(two.named("line").size(), 2u);
  RecordingCanvas none;
  drawlineinpolygon(none, square, 3, 3, 3, 3);
  drawlineinpolygon(none, square, 0, 0, 30, -5);
  EXPECT_TRUE(none.calls.empty());
  // Many crossings: no fixed limit.
  std::vector<Tpolypoint> comb;
  for (int i = 0; i < 400; ++i) comb.insert(comb.end(), {{4 * i, 0}, {4 * i + 2, 10}});
  comb.insert(comb.end(), {{1600, 20}, {0, 20}});
  RecordingCanvas many;
  drawlineinpolygon(many, comb, -1, 5, 1700, 5);
  EXPECT_EQ(many.named("line").size(), 400u);
}

// ---- Tables -----------------------------------------------------------------------------------------------------------

TEST(HorizonLayer, GraduationSteps) {
  EXPECT_EQ(graduationstep(45 * degree), 5);   // a 90-degree view: d = 6.3
  EXPECT_EQ(graduationstep(5 * degree), 1);    // a 10-degree view: d = 0.7
  EXPECT_EQ(graduationstep(3.2), 30);          // d 25.6
  EXPECT_EQ(graduationstep(3.1), 15);          // d 24.8
  EXPECT_EQ(graduationstep(1.3), 15);          // d 10.4
  EXPECT_EQ(graduationstep(1.25), 5);          // d 10
  EXPECT_EQ(graduationstep(0.38), 5);          // d 3.04
  EXPECT_EQ(graduationstep(0.375), 2);         // d 3
  EXPECT_EQ(graduationstep(0.19), 2);          // d 1.52
  EXPECT_EQ(graduationstep(0.1875), 1);        // d 1.5
}

TEST(HorizonLayer, CardinalPointTexts) {
  const struct {
    int azimuth;
    const char* text;
  } cases[] = {{0, "N"},    {45, "NE"},  {90, "E"},   {135, "SE"}, {180, "S"},   {225, "SO"},  // Italian: ovest
               {270, "O"},  {315, "NO"}, {360, "N"},  {405, "NE"}, {22, "N"},    {23, "NE"}};
  for (const auto& c : cases) EXPECT_STREQ(uistring(cardinaltext(c.azimuth)), c.text) << c.azimuth;
}

// ---- The layer in whole frames ----------------------------------------------------------------------------------------

class HorizonFrames : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    headless::showstars(false);
  }
  void TearDown() override {
    headless::showstars(true);
    horizon_options = Tdisplaywords{}.horizon_flags;
  }
  static headless::Tscene scene(double azimuth, double altitude) {
    headless::Tscene s;
    s.width = 640;
    s.height = 400;
    s.azimuth = azimuth;
    s.altitude = altitude;
    s.zoomstep = 60;  // a field of 0.165: about 19 degrees across
    return s;
  }
  // Pixels of the box that are not black.
  static int lit(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += (*raster::pixelat(x, y) & 0xFFFFFF) != 0;
    return n;
  }
};

TEST_F(HorizonFrames, NoticeAtTheLowerLeftWhenTheCentreIsBelowEvenWithoutGround) {
  horizon_options = horizon_panorama;  // the landscape instead of the ground: the line alone
  // The landscape picture is wiped as soon as it is drawn: only what the horizon layer itself draws is looked at.
  stageprobe = [](int stage) {
    if (stage == stage_panorama) clearframebuffer(0);
  };
  headless::set(scene(180, 10));
  headless::frame();
  const int above = lit(0, 380, 300, 399);
  headless::set(scene(180, -10));
  headless::frame();
  EXPECT_GT(stagetimes[stage_belowhorizonnotice].calls, 0);
  EXPECT_EQ(stagetimes[stage_horizon].calls, 0);
  EXPECT_GT(lit(0, 380, 300, 399), above + 100);
  EXPECT_EQ(lit(400, 380, 639, 399), 0);  // the notice is short; no ground
  stageprobe = nullptr;
}

TEST_F(HorizonFrames, GroundLineGraduationAndCardinalPoints) {
  horizon_options = 0;
  headless::set(scene(180, 3));
  headless::frame();
  // The ground below the line, the sky above.
  double x = 0, y = 0;
  T3dvector south;
  anglestovector(south, kPi, horizonaltitude(kPi), horizonmatrix);
  ASSERT_EQ(vectortoscreend(south, x, y, identitymatrix), 31);
  const int row = static_cast<int>(y);
  EXPECT_EQ(*raster::pixelat(100, row + 20) & 0xFFFFFF, screencolours[colour_horizon].rgb());
  EXPECT_EQ(*raster::pixelat(100, row - 20) & 0xFFFFFF, 0u);
  const auto plain = headless::pixels();
  // The cardinal point S: a triangle under the horizon at azimuth 180, in colour item 42 over the ground.
  horizon_options = horizon_cardinalpoints;
  headless::frame();
  const int cx = static_cast<int>(x);
  int yellow = 0;
  for (int j = row; j < row + 60 && j < 400; ++j)
    for (int i = cx - 10; i <= cx + 10; ++i) {
      const std::uint32_t p = *raster::pixelat(i, j);
      yellow += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 100;
    }
  EXPECT_GT(yellow, 20);
  // The graduation: ticks and degree labels above the line, every degree at this zoom (19 degrees across).
  horizon_options = horizon_graduation;
  headless::frame();
  const auto graduated = headless::pixels();
  int changedabove = 0;
  for (int j = std::max(0, row - 40); j < row; ++j)
    for (int i = 0; i < 640; ++i) {
      const std::size_t k = 4 * (static_cast<std::size_t>(j) * 640 + static_cast<std::size_t>(i));
      changedabove += graduated[k + 1] != plain[k + 1];
    }
  EXPECT_GT(changedabove, 200);
  EXPECT_EQ(graduationstep(chartview.hx), 1);
}

// A cardinal point is drawn whole or not at all: as the view tilts and the south point of a field of 186 degrees
// nears the bottom, its "S" and then its triangle reached past the frame's edge, cut.
TEST_F(HorizonFrames, CardinalPointsAreNeverCutAtTheEdge) {
  int shown = 0, cut = 0;
  for (const int zoomstep : {5, 6})
    for (int altitude = 20; altitude <= 70; altitude += 2) {
      SCOPED_TRACE(::testing::Message() << "zoom step " << zoomstep << ", altitude " << altitude);
      headless::Tscene s = scene(180, altitude);
      s.zoomstep = zoomstep;
      headless::set(s);
      horizon_options = 0;
      headless::frame();
      const auto plain = headless::pixels();
      horizon_options = horizon_cardinalpoints;
      headless::frame();
      const auto marked = headless::pixels();
      auto changed = [&](int x, int y) {
        const std::size_t k = 4 * (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x));
        return marked[k] != plain[k] || marked[k + 1] != plain[k + 1] || marked[k + 2] != plain[k + 2];
      };
      int edge = 0, any = 0;
      for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
          if (changed(x, y)) {
            ++any;
            edge += x == 0 || x == 639 || y == 0 || y == 399;
          }
      EXPECT_EQ(edge, 0);
      shown += any > 0;
      cut += edge > 0;
    }
  EXPECT_GT(shown, 10);  // the marks are still drawn where they fit
  EXPECT_EQ(cut, 0);
}

}  // namespace
