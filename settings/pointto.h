// The angles of the point-to-coordinate dialogs as the texts of their fields, and back.
//
// An angle is shown in four fields: whole units, minutes, seconds and a decimal fraction of the second. Every
// number is truncated (never rounded) after 1e-13 is added to absorb the rounding of the conversion, so a
// value a few thousandths of a second below a whole unit still shows the unit below it. Reading takes each
// integer field as the C library's integer conversion does (leading blanks and a sign allowed, the digits
// that follow, 0 without digits) and each fraction field as "0." followed by its text ("5" is 0.5 of a
// second, "05" 0.05).
//
// Angles are radians: azimuth from north through east, altitude above the horizon, right ascension and
// declination in the true equator of date. Nothing here limits the values read: the fields are checked one by
// one by their dialogs, so 90 degrees and 30 minutes read as 90.5 degrees (pointtolatitude holds a centre at
// the pole).
#pragma once

#include <string>

struct Tanglefields {
  std::string whole;     // degrees or hours ("%02d"; the altitude "%+02d" with the sign of the angle)
  std::string minutes;   // "%02d"
  std::string seconds;   // "%02d"
  std::string fraction;  // two digits ("%02d"), three for the right ascension ("%03d")
};

// Azimuth: A = a 180/pi + 1e-13, less 360 when A >= 360 (the degrees never show 360).
Tanglefields azimuthfields(double azimuth);
// Altitude: the whole degrees of |H| + 1e-13 after the sign of H ("-0" for every altitude between -1 and 0
// degrees; the absorbing term is added to the magnitude, so -0.5 degrees shows 0 30' 00.00").
Tanglefields altitudefields(double altitude);
// Right ascension: hours R = alpha 12/pi + 1e-13, less 24 when R >= 24; the fraction in thousandths.
Tanglefields rightascensionfields(double ra);
// Declination: "N", or "S" with the angle negated, into hemisphere; then the degrees of the positive angle.
Tanglefields declinationfields(double dec, std::string& hemisphere);

// The C library's integer conversion of a field (see above).
long fieldinteger(const std::string& text);
// The fraction field as the decimal fraction "0." + text; 0 when that is not a number.
double fieldfraction(const std::string& text);

// Back to radians. The altitude takes its sign from the degrees field (negative when its text is a negative
// number, "-0" included); the declination is south when the hemisphere begins with "S" or "s" (anything
// else, also an empty text, is north).
double readazimuth(const Tanglefields& f);
double readaltitude(const Tanglefields& f);
double readrightascension(const Tanglefields& f);
double readdeclination(const Tanglefields& f, const std::string& hemisphere);

// The azimuth of compass point i (0 "N" ... 7 "NW"): i pi/4 + 1e-13, less 2 pi when it reaches 2 pi.
double compassazimuth(int point);

// A latitude of the pointing (altitude or declination) held within -pi/2..pi/2: a typed 90 degrees and some
// minutes would otherwise turn the view over the pole to the opposite side of the sky.
double pointtolatitude(double latitude);
