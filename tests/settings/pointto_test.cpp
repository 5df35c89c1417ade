// The fields of the point-to-coordinate dialogs: truncation (never rounding) after the absorbing term, the sign
// of altitudes between -1 and 0 degrees, the fraction fields read as "0." + text, the hemisphere letter, the
// compass points and the latitude held at the poles before centring.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "settings/pointto.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180;
constexpr double arcsec = deg / 3600;

void expectfields(const Tanglefields& f, const char* whole, const char* minutes, const char* seconds,
                  const char* fraction) {
  EXPECT_EQ(f.whole, whole);
  EXPECT_EQ(f.minutes, minutes);
  EXPECT_EQ(f.seconds, seconds);
  EXPECT_EQ(f.fraction, fraction);
}

TEST(PointToFields, AzimuthJustBelow360ShowsDegrees359) {
  // 0.002" below a full turn: 359 59 59.99, never 360 00 00.
  expectfields(azimuthfields(2 * pi - 0.002 * arcsec), "359", "59", "59", "99");
  // A full turn itself wraps to 0.
  expectfields(azimuthfields(2 * pi), "00", "00", "00", "00");
}

TEST(PointToFields, NegativeAltitudeAboveMinusOneDegreeKeepsItsSign) {
  const Tanglefields f = altitudefields(-0.5 * deg);
  expectfields(f, "-0", "30", "00", "00");
  EXPECT_NEAR(readaltitude(f), -0.5 * deg, 1e-15);
  // Typed by hand with blanks before the sign, as the C conversion reads it.
  EXPECT_NEAR(readaltitude({" -0", "30", "0", ""}), -0.5 * deg, 1e-15);
  EXPECT_NEAR(readaltitude({"0", "30", "0", ""}), 0.5 * deg, 1e-15);
  expectfields(altitudefields(45.25 * deg), "+45", "15", "00", "00");
}

TEST(PointToFields, FractionIsReadAsDecimalPlaces) {
  EXPECT_DOUBLE_EQ(fieldfraction("5"), 0.5);
  EXPECT_DOUBLE_EQ(fieldfraction("05"), 0.05);
  EXPECT_DOUBLE_EQ(fieldfraction(""), 0.0);
  EXPECT_DOUBLE_EQ(fieldfraction("7x"), 0.7);
  // Half a second against five hundredths in the fourth azimuth field.
  EXPECT_NEAR(readazimuth({"10", "0", "0", "5"}) - readazimuth({"10", "0", "0", "05"}), 0.45 * arcsec, 1e-15);
}

TEST(PointToFields, IntegerFieldsReadLikeTheCLibrary) {
  EXPECT_EQ(fieldinteger(""), 0);
  EXPECT_EQ(fieldinteger("  12abc"), 12);
  EXPECT_EQ(fieldinteger("+7"), 7);
  EXPECT_EQ(fieldinteger("x3"), 0);
}

TEST(PointToFields, RoundTripsThroughTheFields) {
  struct Tcase {
    const char* name;
    Tanglefields fields;
  };
  const Tcase azimuths[] = {{"zero", {"00", "00", "00", "00"}},
                            {"east", {"90", "00", "00", "00"}},
                            {"odd", {"123", "45", "06", "78"}},
                            {"last", {"359", "59", "59", "99"}},
                            {"small", {"00", "00", "00", "01"}}};
  for (const Tcase& c : azimuths) {
    SCOPED_TRACE(c.name);
    const Tanglefields back = azimuthfields(readazimuth(c.fields));
    expectfields(back, c.fields.whole.c_str(), c.fields.minutes.c_str(), c.fields.seconds.c_str(),
                 c.fields.fraction.c_str());
  }
  const Tcase hours[] = {{"Betelgeuse", {"05", "55", "10", "305"}},
                         {"last", {"23", "59", "59", "999"}},
                         {"zero", {"00", "00", "00", "000"}}};
  for (const Tcase& c : hours) {
    SCOPED_TRACE(c.name);
    const Tanglefields back = rightascensionfields(readrightascension(c.fields));
    expectfields(back, c.fields.whole.c_str(), c.fields.minutes.c_str(), c.fields.seconds.c_str(),
                 c.fields.fraction.c_str());
  }
  const Tcase declinations[] = {{"Betelgeuse", {"07", "24", "25", "43"}},
                                {"pole", {"90", "00", "00", "00"}},
                                {"small", {"00", "00", "00", "01"}}};
  for (const Tcase& c : declinations) {
    for (const char* hemisphere : {"N", "S"}) {
      SCOPED_TRACE(std::string(c.name) + " " + hemisphere);
      std::string shown;
      const Tanglefields back = declinationfields(readdeclination(c.fields, hemisphere), shown);
      EXPECT_EQ(shown, hemisphere);
      expectfields(back, c.fields.whole.c_str(), c.fields.minutes.c_str(), c.fields.seconds.c_str(),
                   c.fields.fraction.c_str());
    }
  }
}

TEST(PointToFields, RightAscensionValues) {
  // 5h 55m 10.305s = 88.792938 degrees (Betelgeuse, J2000).
  EXPECT_NEAR(readrightascension({"05", "55", "10", "305"}), 88.79293750 * deg, 1e-10);
  expectfields(rightascensionfields(2 * pi - 1e-9), "23", "59", "59", "999");
}

TEST(PointToFields, HemisphereLetter) {
  const Tanglefields f{"10", "30", "00", "00"};
  EXPECT_NEAR(readdeclination(f, "N"), 10.5 * deg, 1e-15);
  EXPECT_NEAR(readdeclination(f, "n"), 10.5 * deg, 1e-15);
  EXPECT_NEAR(readdeclination(f, ""), 10.5 * deg, 1e-15);
  EXPECT_NEAR(readdeclination(f, "s"), -10.5 * deg, 1e-15);
  EXPECT_NEAR(readdeclination(f, "S"), -10.5 * deg, 1e-15);
}

TEST(PointToFields, CompassPoints) {
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(compassazimuth(i), i * pi / 4, 1e-12);
    EXPECT_LT(compassazimuth(i), 2 * pi);
  }
  expectfields(azimuthfields(compassazimuth(2)), "90", "00", "00", "00");
}

TEST(PointToFields, FieldsBeyondThePoleAreHeldThere) {
  // Degrees 90 with 30 minutes read as 90.5 degrees; the centring takes the pole.
  const double up = readdeclination({"90", "30", "00", "00"}, "N");
  EXPECT_NEAR(up, 90.5 * deg, 1e-15);
  EXPECT_DOUBLE_EQ(pointtolatitude(up), pi / 2);
  const double down = readaltitude({"-90", "30", "00", "00"});
  EXPECT_NEAR(down, -90.5 * deg, 1e-15);
  EXPECT_DOUBLE_EQ(pointtolatitude(down), -pi / 2);
  EXPECT_DOUBLE_EQ(pointtolatitude(0.3), 0.3);
}

}  // namespace
