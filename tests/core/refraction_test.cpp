#include "core/base/refraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double deg = kPi / 180.0;
constexpr double arcmin = deg / 60.0;
constexpr double arcsec = deg / 3600.0;

// Restores standard air after every test.
class Refraction : public ::testing::Test {
 protected:
  void SetUp() override {
    air_pressure = 1013.0;
    air_temperature = 10.0;
    ASSERT_EQ(buildrefractiontables(), 0);
  }
  void TearDown() override {
    air_pressure = 1013.0;
    air_temperature = 10.0;
    refractiontesting::failallocation(0);
  }
};

struct Tcase {
  double altitudedeg;  // input altitude, degrees
  double want;         // output altitude, radians
};

// The Explanatory Supplement formula, R(a) of the apparent altitude a, evaluated independently of this code
// base at 1013 hPa and 10 degC; true altitudes from a 200-step bisection of H - R(H) = h:
//   /usr/bin/python3: F = 1013/283
//   R(a) = F*0.00007888888/tan(a) for a >= 19 deg (0.00452 deg = 16.272"), else
//          F*radians((0.1594+0.0196*d+0.00002*d*d)/(1+0.505*d+0.0845*d*d)), d = degrees(a)
const Tcase truetoapparent[] = {
    {-30, -0.52401289976395105},   {-3.75, -0.040343578770958899}, {-1.0, -0.0060394252827515836},
    {0.0, 0.0083606127866510012},  {0.25, 0.012130266748770928},   {1.0, 0.023758809878490487},
    {5.0, 0.090051984321490197},   {12.345, 0.21671004515576842},  {18.9, 0.33068886626928995},
    {19.1, 0.3341712210486949},   {45.0, 0.78568038721600431},     {89.0, 1.5533479618995152},
};
// The same formula: true = H - R(H).
const Tcase apparenttotrue[] = {
    {-30, -0.52318436708042826},  {-3.75, -0.083730082427175001}, {-0.5, -0.020886601598524401},
    {0.0, -0.0099583800015504865}, {0.25, -0.0047080847028532951}, {1.0, 0.010417040311667894},
    {5.0, 0.084408443250660992},  {12.345, 0.21420466887538164},  {18.9, 0.3290435441968198},
    {19.1, 0.33254241320800687},  {45.0, 0.78511578023334938},    {89.0, 1.5533381052584894},
};

// Interpolating a 1' table leaves about 0.01" of error; this allows twice that.
constexpr double tabletolerance = 1e-7;

TEST_F(Refraction, StandardAirMatchesTheFormulaInBothDirections) {
  for (const Tcase& c : truetoapparent) {
    SCOPED_TRACE(c.altitudedeg);
    EXPECT_NEAR(refract(c.altitudedeg * deg), c.want, tabletolerance);
  }
  for (const Tcase& c : apparenttotrue) {
    SCOPED_TRACE(c.altitudedeg);
    EXPECT_NEAR(unrefract(c.altitudedeg * deg), c.want, tabletolerance);
  }
}

TEST_F(Refraction, HorizontalRefractionIs34Arcminutes) {
  // 0.1594 deg x 1013/283 = 0.5705731 deg: an object seen on the horizon is that far below it.
  EXPECT_NEAR(unrefract(0.0), -0.5705731449 * deg, tabletolerance);
  EXPECT_NEAR(refract(-0.5705731449 * deg), 0.0, tabletolerance);
  // Saemundsson (1986), a true-altitude formula: R = 1.02'/tan(h + 10.3/(h + 5.11)) x 1013/1010 gives
  // 29.07' at h = 0, 21.81' at 1 deg, 9.70' at 5 deg; the two fits agree within a few tenths of an arcminute.
  EXPECT_NEAR(refract(0.0) / arcmin, 29.07, 0.4);
  EXPECT_NEAR((refract(1 * deg) - 1 * deg) / arcmin, 21.81, 0.4);
  EXPECT_NEAR((refract(5 * deg) - 5 * deg) / arcmin, 9.70, 0.4);
}

TEST_F(Refraction, AgreesWithErfaAboveThirtyDegrees) {
  // ERFA eraRefco(1013 hPa, 10 degC, rh 0, 0.574 um): A = 2.819227426997471e-4, B = -3.1562718051853723e-7;
  // refraction A tan Z + B tan^3 Z at the observed zenith distance Z (/usr/bin/python3, erfa.refco).
  struct {
    double apparentdeg, erfaarcsec;
  } cases[] = {{30, 100.38175191954805}, {45, 58.08563705079327}, {60, 33.56081625870763}, {80, 10.253187472541262}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apparentdeg);
    const double h = c.apparentdeg * deg;
    EXPECT_NEAR((h - unrefract(h)) / arcsec, c.erfaarcsec, 0.6);
  }
}

TEST_F(Refraction, ScalesWithPressureOverTemperature) {
  const double heights[] = {-2 * deg, 0.0, 3 * deg, 30 * deg};
  double standardup[4], standarddown[4];
  for (int i = 0; i < 4; ++i) {
    standardup[i] = refract(heights[i]) - heights[i];
    standarddown[i] = unrefract(heights[i]) - heights[i];
  }
  struct {
    double pressure, temperature, factor;
  } airs[] = {
      {2026, 10, 2.0},                         // twice the pressure
      {1013, 30, 283.0 / 303.0},               // warmer air
      {0, 10, 0.0},                            // no atmosphere
      {500, -20, (500.0 / 253.0) / (1013.0 / 283.0)},
  };
  for (const auto& a : airs) {
    air_pressure = a.pressure;
    air_temperature = a.temperature;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << a.pressure << " hPa " << a.temperature << " C, h " << heights[i]);
      EXPECT_NEAR(refract(heights[i]) - heights[i], a.factor * standardup[i], 1e-12);
      EXPECT_NEAR(unrefract(heights[i]) - heights[i], a.factor * standarddown[i], 1e-12);
    }
  }
  air_pressure = 0;
  EXPECT_EQ(refract(0.25), 0.25);
}

TEST_F(Refraction, UnrefractUndoesRefract) {
  // Above the horizon the two tables invert each other to a few 0.01"; below it the formula bends sharply
  // (most near -4 deg) and the 1' grids leave up to 0.4".
  double worstabove = 0, worstbelow = 0;
  for (double h = -20 * deg; h <= 90 * deg; h += 0.037 * deg) {
    const double e = std::fabs(unrefract(refract(h)) - h);
    (h >= 0 ? worstabove : worstbelow) = std::fmax(h >= 0 ? worstabove : worstbelow, e);
  }
  EXPECT_LT(worstabove, 0.05 * arcsec);
  EXPECT_LT(worstbelow, 0.5 * arcsec);
}

TEST_F(Refraction, EndsOfTheTable) {
  // Nothing at the zenith; beyond +-90 deg the end entries apply.
  EXPECT_NEAR(refract(kPi / 2), kPi / 2, 1e-15);
  EXPECT_NEAR(refract(2.0) - 2.0, refract(kPi / 2) - kPi / 2, 1e-15);
  EXPECT_NEAR(refract(-3.0) + 3.0, refract(-kPi / 2) + kPi / 2, 1e-15);
  EXPECT_NEAR(unrefract(-3.0) + 3.0, unrefract(-kPi / 2) + kPi / 2, 1e-15);
  EXPECT_TRUE(std::isnan(refract(std::nan(""))));
}

TEST_F(Refraction, NoGapWhereTheTwoFormsMeet) {
  // The formula changes form at 19 deg (apparent); stepping by 1" across it the refraction changes by at most
  // the 0.155" step between the forms plus the slope.
  double previous = refract(18.99 * deg) - 18.99 * deg;
  for (double h = 18.99 * deg; h < 19.01 * deg; h += arcsec) {
    const double r = refract(h) - h;
    EXPECT_LT(std::fabs(r - previous), 0.2 * arcsec) << h / deg;
    previous = r;
  }
}

TEST_F(Refraction, FailedAllocationIsReportedNotFatal) {
  freerefractiontables();
  refractiontesting::failallocation(1);
  EXPECT_EQ(buildrefractiontables(), refractionnomemory1);
  EXPECT_STREQ(refractionerrortext(refractionnomemory1), "Memoria insufficiente (rifrazione 1)");

  freerefractiontables();
  refractiontesting::failallocation(2);
  EXPECT_EQ(buildrefractiontables(), refractionnomemory2);
  EXPECT_STREQ(refractionerrortext(refractionnomemory2), "Memoria insufficiente (rifrazione 2)");

  // Without tables the lookups leave altitudes alone; the next build succeeds.
  refractiontesting::failallocation(2);
  EXPECT_EQ(refract(0.1), 0.1);
  EXPECT_EQ(buildrefractiontables(), 0);
  EXPECT_NEAR(unrefract(0.0), -0.5705731449 * deg, tabletolerance);
  EXPECT_STREQ(refractionerrortext(0), "");
}

TEST_F(Refraction, LookupsBuildTheTablesOnFirstUse) {
  freerefractiontables();
  EXPECT_NEAR(unrefract(0.0), -0.5705731449 * deg, tabletolerance);
}

}  // namespace
