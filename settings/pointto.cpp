// The angles of the point-to-coordinate dialogs as field texts (see settings/pointto.h).
#include "settings/pointto.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double absorb = 1e-13;  // added before every truncation

std::string twodigits(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

// Whole units, minutes, seconds and the fraction of the second in 1/scale of a non-negative value (the
// absorbing term already added); fractionformat is "%02d" or "%03d".
Tanglefields split(double value, double scale, const char* fractionformat) {
  Tanglefields f;
  const int whole = static_cast<int>(value);
  double rest = (value - whole) * 60.0;
  const int minutes = static_cast<int>(rest);
  rest = (rest - minutes) * 60.0;
  const int seconds = static_cast<int>(rest);
  const int fraction = static_cast<int>((rest - seconds) * scale);
  f.whole = twodigits(whole);
  f.minutes = twodigits(minutes);
  f.seconds = twodigits(seconds);
  char text[16];
  std::snprintf(text, sizeof text, fractionformat, fraction);
  f.fraction = text;
  return f;
}

// Units + minutes / 60 + (seconds + fraction) / 3600 of the fields, the units taken as given.
double sexagesimal(double units, const Tanglefields& f) {
  return units + static_cast<double>(fieldinteger(f.minutes)) / 60.0 +
         (static_cast<double>(fieldinteger(f.seconds)) + fieldfraction(f.fraction)) / 3600.0;
}

}  // namespace

Tanglefields azimuthfields(double azimuth) {
  double a = azimuth * 180.0 / pi + absorb;
  if (a >= 360.0) a -= 360.0;
  return split(a, 100.0, "%02d");
}

Tanglefields altitudefields(double altitude) {
  // The absorbing term goes onto the magnitude: added to a negative angle it would pull -0.5 degrees down to
  // 0 29' 59.99".
  const double h = altitude * 180.0 / pi;
  const double magnitude = std::fabs(h) + absorb;
  Tanglefields f = split(magnitude, 100.0, "%02d");
  f.whole = (h < 0 ? "-" : "+") + std::to_string(static_cast<int>(magnitude));
  return f;
}

Tanglefields rightascensionfields(double ra) {
  double r = ra * 12.0 / pi + absorb;
  if (r >= 24.0) r -= 24.0;
  return split(r, 1000.0, "%03d");
}

Tanglefields declinationfields(double dec, std::string& hemisphere) {
  double d = dec * 180.0 / pi;
  hemisphere = "N";
  if (d < 0) {
    hemisphere = "S";
    d = -d;
  }
  return split(d + absorb, 100.0, "%02d");
}

long fieldinteger(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

double fieldfraction(const std::string& text) {
  // "0." followed by the text: the digits up to the first other character (no locale's decimal point).
  double value = 0.0, unit = 0.1;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value += (c - '0') * unit;
    unit /= 10.0;
  }
  return value;
}

double readazimuth(const Tanglefields& f) {
  return sexagesimal(static_cast<double>(fieldinteger(f.whole)), f) * pi / 180.0;
}

double readaltitude(const Tanglefields& f) {
  // The sign is the text's: "-0" is a negative altitude.
  std::size_t i = 0;
  while (i < f.whole.size() && std::isspace(static_cast<unsigned char>(f.whole[i]))) ++i;
  const bool negative = i + 1 < f.whole.size() && f.whole[i] == '-' &&
                        std::isdigit(static_cast<unsigned char>(f.whole[i + 1]));
  const double degrees = std::fabs(static_cast<double>(fieldinteger(f.whole)));
  return (negative ? -1.0 : 1.0) * sexagesimal(degrees, f) * pi / 180.0;
}

double readrightascension(const Tanglefields& f) {
  return sexagesimal(static_cast<double>(fieldinteger(f.whole)), f) * pi / 12.0;
}

double readdeclination(const Tanglefields& f, const std::string& hemisphere) {
  const double d = sexagesimal(static_cast<double>(fieldinteger(f.whole)), f) * pi / 180.0;
  return !hemisphere.empty() && (hemisphere[0] == 'S' || hemisphere[0] == 's') ? -d : d;
}

double compassazimuth(int point) {
  double a = point * pi / 4.0 + absorb;
  if (a >= 2.0 * pi) a -= 2.0 * pi;
  return a;
}

double pointtolatitude(double latitude) { return std::clamp(latitude, -pi / 2.0, pi / 2.0); }
