// The location dialog's computations: the body list, the degree-minute-second fields, surface and absolute
// positions, the air of a new body, the time-zone question and the world map's geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "settings/location.h"
#include "settings/timesetting.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180;
constexpr double arcsec = deg / 3600;

class Location : public ::testing::Test {
 protected:
  void SetUp() override {
    observerstate.reset();
    atmosphere.reset();
    clockstate.reset();
    zonestate.reset();
    bodystate.reset();
    initj2000ecliptic();
  }
  void TearDown() override { SetUp(); }
};

TEST(BodyList, ThirtyThreeBodiesWithoutTheBarycentre) {
  std::set<int> seen;
  for (const Tbodylistitem& item : locationbodies) {
    EXPECT_NE(item.body, bodybarycentre);
    EXPECT_TRUE(seen.insert(item.body).second) << item.body;
  }
  EXPECT_EQ(seen.size(), 33u);
  EXPECT_EQ(locationbodies[0].body, bodysun);
  EXPECT_EQ(locationbodies[4].body, bodymoon);
  EXPECT_TRUE(locationbodies[4].satellite);
  EXPECT_EQ(locationbodytext(locationbodies[4]), std::string("     ") + bodytable[bodymoon].name);
  EXPECT_EQ(locationbodytext(locationbodies[3]), bodytable[bodyearth].name);
  EXPECT_EQ(locationbodies[32].body, bodycharon);
}

TEST(DmsFields, ShownAndRead) {
  // 45 28' 10.92'' (Brera's 45.4697 degrees), with and without hundredths.
  const Tdms full = anglefields(45.4697 * deg, true);
  EXPECT_EQ(full.degrees, 45);
  EXPECT_EQ(full.minutes, 28);
  EXPECT_EQ(full.seconds, 10);
  EXPECT_EQ(full.hundredths, 92);
  const Tdms plain = anglefields(-45.4697 * deg, false);
  EXPECT_EQ(plain.degrees, 45);
  EXPECT_EQ(plain.seconds, 10);
  // A value just under a whole second shows as that second.
  EXPECT_EQ(anglefields((10 + 59.0 / 60 + 59.999999 / 3600) * deg, true).degrees, 11);
}

TEST(DmsFields, HundredthsAreTheDigitsAfterThePoint) {
  struct {
    const char* text;
    double seconds;
  } const cases[] = {{"5", 0.5}, {"50", 0.5}, {"05", 0.05}, {"", 0}, {"99", 0.99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(fieldsangle(12, 30, 15, c.text, true), (12 + 30.0 / 60 + (15 + c.seconds) / 3600) * deg, 1e-12);
  }
  EXPECT_NEAR(fieldsangle(12, 30, 15, "5", false), (12 + 30.0 / 60 + 15.0 / 3600) * deg, 1e-12)
      << "the simplified dialog has no hundredths";
}

TEST_F(Location, SurfaceToAbsoluteAndBack) {
  struct {
    double latitude, longitude, height;
  } const cases[] = {{45.4697, -9.1997, 128}, {-33.9, 151.2, 50}, {0, 0, 0}, {89.5, 10, 3000}, {-10, -179.5, 400e3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latitude);
    const Tsiteposition surface{c.latitude * deg, c.longitude * deg, c.height};
    const Tsiteposition absolute = surfacetoabsolute(surface, bodyearth);
    EXPECT_GE(absolute.longitude, 0);
    EXPECT_LT(absolute.longitude, 2 * pi);
    const Tsiteposition back = absolutetosurface(absolute, bodyearth);
    EXPECT_NEAR(back.latitude, surface.latitude, 1e-3 * arcsec);
    EXPECT_NEAR(std::remainder(back.longitude - surface.longitude, 2 * pi), 0, 1e-3 * arcsec);
    EXPECT_NEAR(back.height, surface.height, 1e-3);
  }
}

TEST_F(Location, AbsoluteDistanceOfSurfacePoints) {
  const double a = bodytable[bodyearth].radius[0], b = bodytable[bodyearth].radius[1];
  EXPECT_NEAR(surfacetoabsolute({0, 0, 0}, bodyearth).height, a, 1e-6);
  EXPECT_NEAR(surfacetoabsolute({pi / 2, 0, 1000}, bodyearth).height, b + 1000, 1e-6);
  // With the body's axes on the scene's, the equator's prime meridian lies on the ecliptic's x axis.
  const Tsiteposition p = surfacetoabsolute({0, 0, 0}, bodyearth);
  EXPECT_NEAR(p.latitude, 0, 1e-12);
  EXPECT_NEAR(std::remainder(p.longitude, 2 * pi), 0, 1e-12);
  // The north pole of the body (the scene's y axis) lies 90 - 23.44 degrees from the ecliptic.
  EXPECT_NEAR(surfacetoabsolute({pi / 2, 0, 0}, bodyearth).latitude, (90 - 23.4392911) * deg, 1e-6);
}

TEST_F(Location, TheAirOfANewBody) {
  sea_level_pressure = 1013;
  air_temperature = 10;
  applysiteatmosphere(bodyearth, bodymars, 0, false);
  const Tbody& earth = bodytable[bodyearth];
  const Tbody& mars = bodytable[bodymars];
  EXPECT_NEAR(sea_level_pressure, 1013 * mars.surfacepressure / earth.surfacepressure, 1e-9);
  EXPECT_NEAR(air_temperature, 10 + mars.surfacetemperature - earth.surfacetemperature, 1e-9);
  EXPECT_NEAR(air_pressure, sea_level_pressure, 1e-9) << "at height 0";
  // The Earth at 5000 m, 10 C: 1013 exp(-9.81 x 0.0288 x 5000 / (8.3143 x 283)) = 554.8 hPa.
  atmosphere.reset();
  sea_level_pressure = 1013;
  applysiteatmosphere(bodyearth, bodyearth, 5000, false);
  EXPECT_NEAR(air_pressure, 1013 * std::exp(-9.81 * 0.0288 * 5000 / (8.3143 * 283)), 1e-6);
  applysiteatmosphere(bodyearth, bodyearth, 5000, true);
  EXPECT_EQ(air_pressure, 0) << "at a centre or in space";
  // From a body without air: the new body's own pressure; never below -272 C.
  sea_level_pressure = 0;
  air_temperature = -250;
  applysiteatmosphere(bodymoon, bodyearth, 0, false);
  EXPECT_EQ(sea_level_pressure, earth.surfacepressure);
  applysiteatmosphere(bodyearth, bodymoon, 0, false);
  EXPECT_GE(air_temperature, -272);
}

TEST_F(Location, TheTimeZoneQuestion) {
  Tsite site{"Roma [Italy]", 0, 0, 0, 3, 4, 0, 0};
  int bias = 0;
  usesystemdst = 0;
  timezoneinfo.Bias = -60;
  EXPECT_FALSE(sitezonequestion("Milano [Italy]", site, bias)) << "same zone, fixed zone";
  EXPECT_EQ(bias, -60);
  site.zone = 8;
  EXPECT_TRUE(sitezonequestion("Milano [Italy]", site, bias)) << "another bias";
  EXPECT_EQ(bias, -120);
  site.zone = 4;
  usesystemdst = 1;
  EXPECT_FALSE(sitezonequestion("Milano [Italy]", site, bias));
  EXPECT_TRUE(sitezonequestion("Paris [France]", site, bias)) << "system zone, another region";
  site.zone = sitenozone;
  bias = 12345;
  EXPECT_FALSE(sitezonequestion("Paris [France]", site, bias)) << "a site without a zone never asks";
  usesystemdst = 0;
  timezoneinfo.Bias = 300;
  EXPECT_FALSE(sitezonequestion("Paris [France]", site, bias));
  EXPECT_EQ(bias, 12345);
}

TEST_F(Location, ApplyingASiteZone) {
  usesystemdst = 1;
  timezoneinfo.StandardDate.wMonth = 10;
  applysitezone(-330);  // India
  EXPECT_EQ(timezoneinfo.Bias, -330);
  EXPECT_EQ(timezoneinfo.StandardDate.wMonth, 0);
  EXPECT_EQ(timezoneinfo.DaylightBias, -60);
  EXPECT_EQ(usesystemdst, 0);
  EXPECT_EQ(zone_index, 35);
  EXPECT_EQ(fixedzonetext(zone_index), "GMT + 5.30");
  applysitezone(-15 * 23);  // UTC+5:45 is not a fixed zone
  EXPECT_EQ(zone_index, 35) << "-(-345) / 30 + 24 truncates";
  applysitezone(-900);
  EXPECT_EQ(zone_index, gmtzoneindex);
}

TEST(WorldMap, PixelsAndPositions) {
  const int w = 1440, h = 720;
  double x = 0, y = 0;
  mappoint(0, 0, w, h, x, y);
  EXPECT_DOUBLE_EQ(x, 720);
  EXPECT_DOUBLE_EQ(y, 360);
  mappoint(45 * deg, -90 * deg, w, h, x, y);  // 45 N, 90 E (east negative)
  EXPECT_DOUBLE_EQ(x, 1080);
  EXPECT_DOUBLE_EQ(y, 180);
  mappoint(-90 * deg, pi, w, h, x, y);  // the south pole on the date line, west
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 720);
  double latitude = 1, longitude = 1;
  mapposition(128 * w, 128 * h, w, h, latitude, longitude);
  EXPECT_DOUBLE_EQ(latitude, 0);
  EXPECT_DOUBLE_EQ(longitude, 0);
  mapposition(0, 0, w, h, latitude, longitude);
  EXPECT_DOUBLE_EQ(latitude, pi / 2);
  EXPECT_DOUBLE_EQ(longitude, pi) << "the left edge is 180 W";
  mapposition(256 * w, 256 * h, w, h, latitude, longitude);
  EXPECT_DOUBLE_EQ(latitude, -pi / 2);
  EXPECT_DOUBLE_EQ(longitude, -pi) << "the right edge is 180 E";
  // A point and back.
  mappoint(41.9 * deg, -12.5 * deg, w, h, x, y);
  mapposition(static_cast<int>(std::lround(x * 256)), static_cast<int>(std::lround(y * 256)), w, h, latitude, longitude);
  EXPECT_NEAR(latitude, 41.9 * deg, 0.01 * deg);
  EXPECT_NEAR(longitude, -12.5 * deg, 0.01 * deg);
}

}  // namespace
