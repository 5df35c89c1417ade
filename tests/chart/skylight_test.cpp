// The Sun, the Moon and the light of a frame: eclipse cover, daylight cut of the star limit, sky level,
// landscape light, corona and flare.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "chart/layers/skylight.h"
#include "chart/layers/solarsystem.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/solarsystem/bodies.h"
#include "raster/bodyrender.h"
#include "tests/chart/charttestsupport.h"

namespace {

using charttest::degree;
constexpr double pi = std::numbers::pi;

// The covered fraction of a disc of radius rs by a disc of radius rm at distance d, by counting the points of a
// fine grid over the covered disc.
double coveredbygrid(double rs, double rm, double d) {
  constexpr int n = 1600;
  long inside = 0, covered = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = rs * (2.0 * (i + 0.5) / n - 1.0), y = rs * (2.0 * (j + 0.5) / n - 1.0);
      if (x * x + y * y > rs * rs) continue;
      ++inside;
      if ((x - d) * (x - d) + y * y <= rm * rm) ++covered;
    }
  return static_cast<double>(covered) / static_cast<double>(inside);
}

TEST(EclipseFraction, LensAreaAgreesWithNumericIntegration) {
  struct Tcase {
    const char* name;
    double rs, rm, d;
  } cases[] = {
      {"grazing", 1.0, 1.03, 2.0},         {"a third of the diameter", 1.0, 1.03, 1.35},
      {"deep partial", 1.0, 1.03, 0.3},    {"small Moon, partial", 1.0, 0.9, 1.2},
      {"small Moon near centre", 1.0, 0.9, 0.15}, {"big Moon, partial", 1.0, 1.8, 1.5},
      {"annular off-centre", 1.0, 0.95, 0.04},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(discoverlapfraction(c.rs, c.rm, c.d), coveredbygrid(c.rs, c.rm, c.d), 2e-3);
  }
}

TEST(EclipseFraction, ContainedAndSeparateDiscs) {
  EXPECT_DOUBLE_EQ(discoverlapfraction(1.0, 1.05, 0.02), 1.0);    // total
  EXPECT_DOUBLE_EQ(discoverlapfraction(1.0, 0.9, 0.05), 0.81);    // annular: (rm / rs)^2, not 1
  EXPECT_DOUBLE_EQ(discoverlapfraction(1.0, 1.0, 2.0), 0.0);      // touching
  EXPECT_DOUBLE_EQ(discoverlapfraction(1.0, 1.0, 3.0), 0.0);
}

// Degenerate geometry gives defined values: equal concentric discs (d = 0 would divide by zero in the lens),
// zero radii, non-finite input.
TEST(EclipseFraction, DegenerateGeometryIsDefined) {
  EXPECT_DOUBLE_EQ(discoverlapfraction(1.0, 1.0, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(discoverlapfraction(0.0, 1.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(discoverlapfraction(1.0, 0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(discoverlapfraction(0.0, 0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(discoverlapfraction(1.0, 0.5, std::nan("")), 0.0);
  EXPECT_DOUBLE_EQ(discoverlapfraction(std::nan(""), 0.5, 0.1), 0.0);
  // Nearly concentric equal discs: the lens formula at tiny d stays in range.
  const double f = discoverlapfraction(1.0, 1.0, 1e-12);
  EXPECT_GE(f, 0.999);
  EXPECT_LE(f, 1.0);
}

class Skylight : public charttest::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    skylightstate.reset();
    in.twilight = true;
    in.daylightlimit = true;
  }
  Tskylightinputs in;
};

// The daylight cut of the star limit (1/100 mag) by the sine of the Sun's altitude.
TEST_F(Skylight, DaylightCutTable) {
  struct Tcase {
    const char* name;
    double sunaltitude;  // degrees
    int body;
    double air, surface;
    int sodium, mercury;
    float eclipse;
    int want;
  } cases[] = {
      {"Sun 3 degrees up, Earth at 1013 hPa", 3, 3, 1013, 1013, 0, 0, 0, 1050},
      {"Sun on the horizon", 0, 3, 1013, 1013, 0, 0, 0, 1050},
      {"astronomical night", -10, 3, 1013, 1013, 0, 0, 0, 0},
      {"Sun at -0.16 sine", std::asin(-0.16) / degree, 3, 1013, 1013, 0, 0, 0, 0},
      {"twilight, sine -0.08", std::asin(-0.08) / degree, 3, 1013, 1013, 0, 0, 0, 525},
      {"total eclipse at midday", 60, 3, 1013, 1013, 0, 0, 1.0f, 750},
      {"street lamps at night", -30, 3, 1013, 1013, 50, 20, 0, 160},
      {"half the air", 3, 3, 506.5, 1013, 0, 0, 0, 742},
      {"Mars at its surface pressure", 3, 4, 8, 8, 0, 0, 0, 630},
      {"Titan at its surface pressure", 3, 17, 1600, 1600, 0, 0, 0, 1470},
      {"no atmosphere", 30, 9, 0, 0, 0, 0, 0, 0},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const float s = static_cast<float>(std::sin(c.sunaltitude * degree));
    in.observerbody = c.body;
    in.airpressure = c.air;
    in.surfacepressure = c.surface;
    in.sodium = c.sodium;
    in.mercury = c.mercury;
    float eclipse = c.eclipse;
    EXPECT_EQ(daylightreduction(in, s, eclipse, nightfractionof(s)), c.want);
  }
}

// An eclipse seen with the Sun's centre just below the horizon fades out of the darkening (the cover is scaled down,
// here below half for the smallest); the sky never ends brighter than the uneclipsed one (the half-cover term counts
// only upward from half cover).
TEST_F(Skylight, ALowEclipseNeverBrightensTheSky) {
  const float s = static_cast<float>(std::sin(-1.5 * degree));
  float none = 0.0f;
  const int plain = daylightreduction(in, s, none, 0.0f);
  for (float e : {0.6f, 0.8f, 1.0f}) {
    float eclipse = e;
    EXPECT_LE(daylightreduction(in, s, eclipse, 0.0f), plain) << e;
    EXPECT_LT(eclipse, e);  // scaled down for the low Sun and written back
  }
}

TEST_F(Skylight, SkyLevelAndNightFraction) {
  EXPECT_EQ(skylightlevelof(0.06f), 128);
  EXPECT_EQ(skylightlevelof(-0.16f), 16);
  EXPECT_EQ(skylightlevelof(0.0f), static_cast<int>(0.15f * 5 * 112 + 16));
  EXPECT_EQ(skylightlevelof(-0.05f), static_cast<int>((-0.05f + 0.15) * 5 * 112 + 16));
  EXPECT_FLOAT_EQ(nightfractionof(0.1f), 0.0f);
  EXPECT_FLOAT_EQ(nightfractionof(-0.05f), 0.5f);
  EXPECT_FLOAT_EQ(nightfractionof(-0.2f), 1.0f);
}

TEST_F(Skylight, LandscapeLight) {
  in.nightlight = 0x203040;
  EXPECT_EQ(landscapelightof(in, 0.5f, 0.0f, 0.0f), 0xFFFFFFu);
  EXPECT_EQ(landscapelightof(in, 0.05f, 0.0f, 0.0f), 0xFFE5E5u);  // g = b = 0.9
  EXPECT_EQ(landscapelightof(in, -0.3f, 0.0f, 1.0f), 0x203040u);  // night: the night landscape colour
  // Half way into twilight: the mean of white-ish and the night colour.
  const std::uint32_t dusk = landscapelightof(in, -0.1f, 0.0f, 1.0f);
  EXPECT_EQ(dusk >> 16, static_cast<std::uint32_t>(255 * (0.5 + 0.5 * 0x20 / 255.0)));
  // A total eclipse with the Sun high: red falls to 0, green to 0.2 x 1.43 of its daylight value.
  const std::uint32_t total = landscapelightof(in, 0.8f, 1.0f, 0.0f);
  EXPECT_EQ(total >> 16, 0u);
  EXPECT_EQ((total >> 8) & 255, static_cast<std::uint32_t>(255 * (0.2f * 1.4285714285714286)));
  EXPECT_EQ(total & 255, 255u);
  // Sodium lamps at night warm the light, capped at full.
  in.sodium = 100;
  const std::uint32_t lamps = landscapelightof(in, -0.3f, 0.0f, 1.0f);
  EXPECT_NEAR(static_cast<double>(lamps >> 16), 255 * (0x20 / 255.0 + 0.4), 1.0);
  EXPECT_EQ(lamps & 255, 0x40u);
}

// The geometry of a known configuration: the camera at 1 AU on -x of the Sun, the Moon between them (a central
// eclipse), the zenith towards the Sun.
TEST_F(Skylight, GeometryOfACentralEclipse) {
  const double au = 149597870700.0;
  skycamera.position = {-au, 0, 0};
  skycamera.view = T3x3matrix(0, 0, -1, 0, 1, 0, 1, 0, 0);  // right -z, up y, forward +x
  horizonmatrix = T3x3matrix(0, 1, 0, -1, 0, 0, 0, 0, 1);   // the zenith (second column) along +x
  T3dvector* moon = bodytable[bodymoon].position;
  const T3dvector saved = *moon;
  *moon = {-au + 360000e3, 0, 0};  // near perigee: the Moon's disc is the larger
  calcsunmoongeometry();
  EXPECT_NEAR(sunmoonview.sun.z, 1.0f, 1e-6f);
  EXPECT_NEAR(sunmoonview.sunaltitude, 1.0f, 1e-6f);
  EXPECT_NEAR(sunmoonview.cosine, 1.0f, 1e-6f);
  EXPECT_NEAR(sunmoonview.sunradius, 696000000.0 / au, 1e-9);
  EXPECT_NEAR(sunmoonview.moonradius, 1737974.0 / 360000e3, 1e-9);
  EXPECT_FLOAT_EQ(eclipsefraction, 1.0f);
  // Near apogee the same line-up is annular.
  *moon = {-au + 405000e3, 0, 0};
  calcsunmoongeometry();
  const double ratio = (1737974.0 / 405000e3) / (696000000.0 / au);
  EXPECT_NEAR(eclipsefraction, ratio * ratio, 1e-5);
  // The Moon behind the observer covers nothing.
  *moon = {-au - 384400e3, 0, 0};
  calcsunmoongeometry();
  EXPECT_FLOAT_EQ(eclipsefraction, 0.0f);
  *moon = saved;
  horizonmatrix = identitymatrix;
}

// The sunlight on the Moon in the Earth's shadow. The Sun at 1 au on -x of the Earth, the Moon 384400 km behind
// the Earth, its centre some distance off the shadow's axis. By similar triangles (Sun radius 695500 km, the
// Earth's 6478 km with its air) the umbra there has a radius of 6478 - 384400 (695500 - 6478) / 1 au = 4707 km
// and the penumbra 6478 + 384400 (695500 + 6478) / 1 au = 8282 km; the Moon's radius is 1738 km.
TEST(MoonSunlight, TheEarthsShadowDimsTheMoon) {
  const double au = 149597870700.0, km = 1000.0;
  const T3dvector sun(0, 0, 0), earth(au, 0, 0);
  const struct {
    const char* name;
    double offset;  // km from the axis
    double low, high;
  } cases[] = {
      {"on the axis", 0, 0.99e-4, 1.01e-4},
      {"the limb 100 km inside the umbra", 4707 - 1738 - 100, 0.99e-4, 1.01e-4},
      {"the limb 100 km outside the penumbra", 8282 + 1738 + 100, 1.0, 1.0},
      {"half-way across the penumbra", (4707 + 8282) / 2.0, 0.2, 0.8},
      {"the centre on the umbra's edge", 4707, 0.01, 0.5},
  };
  double previous = 0.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const T3dvector moon(au + 384400 * km, 0, c.offset * km);
    // Seen from the Earth's surface under the Moon and from the Earth's centre alike.
    for (const T3dvector& camera : {earth, earth + T3dvector(6378 * km, 0, 0)}) {
      const double light = moonsunlight(sun, earth, moon, camera);
      EXPECT_GE(light, c.low);
      EXPECT_LE(light, c.high);
    }
  }
  // Deeper in the shadow is never brighter.
  for (double offset = 12000; offset >= 0; offset -= 250) {
    const double light = moonsunlight(sun, earth, T3dvector(au + 384400 * km, 0, offset * km), earth);
    if (offset < 12000) {
      EXPECT_LE(light, previous + 1e-12) << offset << " km";
    }
    previous = light;
  }
  // No shadow without a geometry that makes one.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(moonsunlight(sun, earth, T3dvector(nan, 0, 0), earth), 1.0);
  EXPECT_EQ(moonsunlight(sun, earth, earth, earth), 1.0);
  EXPECT_EQ(moonsunlight(sun, earth, earth + T3dvector(1000 * km, 0, 0), earth + T3dvector(0, 1e5 * km, 0)), 1.0);
}

// The stage takes the daylight cut off the frame's star limit when twilight simulation and daylight limits are on.
TEST_F(Skylight, TheStageLowersTheStarLimit) {
  const double au = 149597870700.0;
  skycamera.position = {-au, 0, 0};
  skycamera.view = identitymatrix;
  horizonmatrix = T3x3matrix(0, 1, 0, -1, 0, 0, 0, 0, 1);  // the Sun at the zenith
  chartcolours[0].option = 1;
  star_mag_daylight = 1;
  air_pressure = 1013;
  observer_body = bodyearth;
  star_limit_mag = 650;
  skylightstage(0);
  EXPECT_EQ(star_limit_mag, 650 - 1050);
  EXPECT_EQ(skylightlevel, 128);
  star_limit_mag = 650;
  chartcolours[0].option = 0;
  skylightstage(0);
  EXPECT_EQ(star_limit_mag, 650);
  horizonmatrix = identitymatrix;
  star_mag_daylight = 0;
}

// The panorama and every polygon lit by daylight take the frame's sky level and landscape light: full white
// light with the Sun at the zenith, the night landscape colour and the lowest level with the Sun at the nadir.
TEST_F(Skylight, TheStageLightsTheLandscapeOfTheFrame) {
  const double au = 149597870700.0;
  skycamera.position = {-au, 0, 0};
  skycamera.view = identitymatrix;
  observer_body = bodyearth;
  const Tcolourentry savednight = chartcolours[colour_nightlandscape];
  chartcolours[colour_nightlandscape].red = 20;
  chartcolours[colour_nightlandscape].green = 30;
  chartcolours[colour_nightlandscape].blue = 60;
  struct Tcase {
    const char* name;
    T3x3matrix horizon;
    int level;
    std::uint32_t tint;
  } cases[] = {
      {"Sun at the zenith", T3x3matrix(0, 1, 0, -1, 0, 0, 0, 0, 1), 128, 0xFFFFFF},
      {"Sun at the nadir", T3x3matrix(0, -1, 0, 1, 0, 0, 0, 0, 1), 16, 0x141E3C},
  };
  for (const Tcase& c : cases) {
    renderinputs.reset();
    horizonmatrix = c.horizon;
    skylightstage(0);
    EXPECT_EQ(renderinputs.daylightlevel, c.level) << c.name;
    EXPECT_EQ(renderinputs.daylighttint, c.tint) << c.name;
  }
  horizonmatrix = identitymatrix;
  renderinputs.reset();
  chartcolours[colour_nightlandscape] = savednight;
}

TEST_F(Skylight, CoronaBrightness) {
  EXPECT_EQ(coronabrightness(1013, 0.0f), 0);      // no eclipse: no corona under air
  EXPECT_EQ(coronabrightness(1013, 0.65f), 0);     // a partial eclipse neither
  EXPECT_EQ(coronabrightness(0, 0.2f), 127);       // no air: always full
  EXPECT_EQ(coronabrightness(1013, 0.9f), 0);      // in air only near totality
  EXPECT_EQ(coronabrightness(1013, 1.0f), 127);
  EXPECT_EQ(coronabrightness(1013, 0.975f), 63);
}

// The corona's square lies across the line of sight at 10 solar radii from the Sun's centre, for any camera,
// including one on the axis the reference choice avoids. The corners are floats: at 1 au from the Sun they hold
// about 1e4 m, some 1e-6 of the quad's size.
TEST_F(Skylight, CoronaSquareIsAcrossTheLineOfSight) {
  const double r = 10.0 * bodytable[bodysun].radius[0];
  for (const T3dvector camera : {T3dvector(1.5e11, 0, 0), T3dvector(0, 1.5e11, 0), T3dvector(0, 0, -1.5e11),
                                 T3dvector(1e11, -1e11, 1e11), T3dvector(3e11, 0, -3e11)}) {
    Tskyquad q;
    coronaquad(camera, q);
    const T3dvector s = -camera;
    for (int k = 0; k < 4; ++k) {
      const T3dvector c = T3dvector(q.corner[k]) - s;
      EXPECT_NEAR(norm(c) / r, 1.0, 1e-5);
      EXPECT_NEAR(c * s / (norm(c) * norm(s)), 0.0, 1e-5);
    }
    EXPECT_NEAR((T3dvector(q.corner[0]) - s) * (T3dvector(q.corner[1]) - s) / (r * r), 0.0, 1e-5);
  }
}

TEST_F(Skylight, FlareStrength) {
  EXPECT_DOUBLE_EQ(flarestrength(1.0, 1e12, 0.0f), 0.5);
  EXPECT_DOUBLE_EQ(flarestrength(1.0, 1e11, 0.0f), 1.0);          // capped
  EXPECT_NEAR(flarestrength(6.0, 1e12, 0.0f), 0.5 * (0.6 - 0.2), 1e-12);  // a large disc flares less
  EXPECT_LE(flarestrength(20.0, 1e11, 0.0f), 0.0);               // a disc of 18 pixels and more: none
  EXPECT_NEAR(flarestrength(1.0, 1e11, 0.5f), 0.6, 1e-12);
  EXPECT_DOUBLE_EQ(flarestrength(1.0, 1e11, 0.9f), 0.0);
  EXPECT_DOUBLE_EQ(flarestrength(1.0, 0.0, 0.0f), 0.0);  // a camera at the Sun
}

// The Moon tint: s = c^2 with c = 800 (cos - 0.92), cos between the Moon's directions from the Sun and from the
// camera; words s - 3072 and 3072 - s modulo 65536; the angle of the Moon's place about its own pole in 1/65536
// turns.
TEST(MoonTint, WordsAndAngle) {
  const T3dvector moon(1.5e11, 0, 0);
  // The camera straight behind the Moon as seen from the Sun: cosine 1, c = 64, s = 4096.
  Tmoontint t = moontintof(moon, identitymatrix, T3dvector(1.4e11, 0, 0));
  EXPECT_EQ(t.up, 4096 - 3072);
  EXPECT_EQ(t.down, static_cast<std::uint16_t>(3072 - 4096));
  EXPECT_EQ(t.angle, 0);
  // The camera 60 degrees off that line (cosine 0.5): c < 0, s = 0.
  const T3dvector off = moon - 3.8e8 * T3dvector(std::cos(pi / 3), 0, std::sin(pi / 3));
  t = moontintof(moon, identitymatrix, off);
  EXPECT_EQ(t.up, static_cast<std::uint16_t>(-3072));
  EXPECT_EQ(t.down, 3072);
  // cos = 0.95: c = 24, s = 576.
  const double a = std::acos(0.95);
  t = moontintof(moon, identitymatrix, moon - 3.8e8 * T3dvector(std::cos(a), 0, std::sin(a)));
  EXPECT_NEAR(t.up, 576 - 3072 + 65536, 2);
  // A quarter turn about the pole: w = (0, 0, -1) gives atan2(1, 0) = a quarter of 65536.
  t = moontintof(T3dvector(0, 0, -1.5e11), identitymatrix, T3dvector(0, 0, -1.4e11));
  EXPECT_EQ(t.angle, 16384);
  // Degenerate places give the neutral tint, never a NaN cast.
  t = moontintof(T3dvector(0, 0, 0), identitymatrix, T3dvector(0, 0, 0));
  EXPECT_EQ(t.up, static_cast<std::uint16_t>(-3072));
  EXPECT_EQ(t.angle, 0);
}

}  // namespace
