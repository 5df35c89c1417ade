// What the location dialog computes (see settings/location.h).
#include "settings/location.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "settings/timesetting.h"

namespace {
constexpr double pi = std::numbers::pi;
constexpr double kDegree = pi / 180;
constexpr double kRoundFull_deg = 2.4240684055476797e-8;    // a little under 1/100 arc second
constexpr double kRoundSimple_deg = 2.42406840554768e-6;    // a little under 1 arc second
constexpr double kGravity = 9.81;        // m/s^2, of the barometric formula
constexpr double kGasConstant = 8.3143;  // J/(mol K)
constexpr double kMinTemperature_C = -272;
constexpr double kZeroLength_m = 1e-6;
constexpr int kFootRounds = 100;
}  // namespace

// ---- The body list ---------------------------------------------------------------------------------------------------

const std::array<Tbodylistitem, 33> locationbodies = {{
    {bodysun, false},       {bodymercury, false},   {bodyvenus, false},   {bodyearth, false},
    {bodymoon, true},       {bodymars, false},      {bodyphobos, true},   {bodydeimos, true},
    {bodyjupiter, false},   {bodyio, true},         {bodyeuropa, true},   {bodyganymede, true},
    {bodycallisto, true},   {bodysaturn, false},    {bodymimas, true},    {bodyenceladus, true},
    {bodytethys, true},     {bodydione, true},      {bodyrhea, true},     {bodytitan, true},
    {bodyhyperion, true},   {bodyiapetus, true},    {bodyuranus, false},  {bodymiranda, true},
    {bodyariel, true},      {bodyumbriel, true},    {bodytitania, true},  {bodyoberon, true},
    {bodyneptune, false},   {bodytriton, true},     {bodynereid, true},   {bodypluto, false},
    {bodycharon, true},
}};

std::string locationbodytext(const Tbodylistitem& item) {
  return std::string(item.satellite ? "     " : "") + bodytable[item.body].name;
}

// ---- Degrees, minutes, seconds ----------------------------------------------------------------------------------

Tdms anglefields(double angle_rad, bool hundredths) {
  double v = std::fabs(angle_rad) / kDegree + (hundredths ? kRoundFull_deg : kRoundSimple_deg);
  Tdms f;
  f.degrees = static_cast<int>(v);
  v = (v - f.degrees) * 60;
  f.minutes = static_cast<int>(v);
  v = (v - f.minutes) * 60;
  f.seconds = static_cast<int>(v);
  if (hundredths) f.hundredths = static_cast<int>((v - f.seconds) * 100);
  return f;
}

double fieldsangle(int degrees, int minutes, int seconds, const std::string& hundredthstext, bool hundredths) {
  double fraction = 0, scale = 0.1;
  if (hundredths)
    for (char c : hundredthstext) {
      if (c < '0' || c > '9') break;
      fraction += (c - '0') * scale;
      scale /= 10;
    }
  return (degrees + minutes / 60.0 + (seconds + fraction) / 3600.0) * kDegree;
}

// ---- Surface and absolute positions ------------------------------------------------------------------------------

Tsiteposition surfacetoabsolute(const Tsiteposition& surface, int body) {
  const Tbody& b = bodytable[body];
  const double ra = b.radius[0], rb = b.radius[1];
  const double phi = surface.latitude, lambda = surface.longitude;
  // Geocentric latitude and radius of the surface point, then the height along the normal.
  const double psi = std::atan2(rb * rb * std::sin(phi), ra * ra * std::cos(phi));
  const double r = std::sqrt(1 / (std::sin(psi) * std::sin(psi) / (rb * rb) + std::cos(psi) * std::cos(psi) / (ra * ra)));
  const T3dvector fixed{r * std::cos(psi) * std::cos(lambda) + surface.height * std::cos(phi) * std::cos(lambda),
                        r * std::sin(psi) + surface.height * std::sin(phi),
                        -r * std::cos(psi) * std::sin(lambda) - surface.height * std::cos(phi) * std::sin(lambda)};
  const T3dvector scene = fixed * *b.orientation;
  const T3dvector e = eclipticj2000matrix * scene;
  Tsiteposition out;
  out.height = norm(e);
  if (out.height < kZeroLength_m) out.height = 0;
  out.longitude = (e.z == 0 && e.x == 0) ? 0 : -std::atan2(e.z, e.x);
  if (out.longitude < 0) out.longitude += 2 * pi;
  out.latitude = out.height > 0 ? std::asin(std::clamp(e.y / out.height, -1.0, 1.0)) : 0;
  return out;
}

Tsiteposition absolutetosurface(const Tsiteposition& absolute, int body) {
  const Tbody& b = bodytable[body];
  const double d = absolute.height, beta = absolute.latitude, lambda = absolute.longitude;
  const T3dvector e{d * std::cos(beta) * std::cos(lambda), d * std::sin(beta), -d * std::cos(beta) * std::sin(lambda)};
  const T3dvector scene = e * eclipticj2000matrix;
  const T3dvector fixed = *b.orientation * scene;
  Tsiteposition out;
  const double rho = std::hypot(fixed.x, fixed.z);
  // Tolerance 0: the construction runs its whole 100 rounds unless it has settled exactly.
  const Tgeodetic g = footpoint(b.radius[0], b.radius[1], rho, fixed.y, 0.0);
  static_assert(kFootRounds == 100);
  out.latitude = g.latitude;
  out.height = g.height < kZeroLength_m ? 0 : g.height;
  out.longitude = (fixed.z == 0 && fixed.x == 0) ? 0 : -std::atan2(fixed.z, fixed.x);
  return out;
}

// ---- Applying the dialog ---------------------------------------------------------------------------------------------

void applysiteatmosphere(int oldbody, int newbody, double height_m, bool centreorabsolute) {
  const Tbody& to = bodytable[newbody];
  if (newbody != oldbody) {
    const Tbody& from = bodytable[oldbody];
    if (from.surfacepressure != 0)
      sea_level_pressure = sea_level_pressure * to.surfacepressure / from.surfacepressure;
    else
      sea_level_pressure = to.surfacepressure;
    air_temperature += to.surfacetemperature - from.surfacetemperature;
    if (air_temperature < kMinTemperature_C) air_temperature = kMinTemperature_C;
  }
  if (centreorabsolute)
    air_pressure = 0;
  else
    air_pressure = sea_level_pressure *
                   std::exp(-kGravity * to.molarmass * height_m / (kGasConstant * (air_temperature + 273)));
}

bool sitezonequestion(const std::string& currentname, const Tsite& site, int& bias_min) {
  if (site.zone == sitenozone) return false;
  bias_min = -site.zone * 15;
  return (usesystemdst && !sameregion(currentname, site.name)) || bias_min != timezoneinfo.Bias;
}

void applysitezone(int bias_min) {
  timezoneinfo.Bias = bias_min;
  timezoneinfo.StandardBias = 0;
  timezoneinfo.DaylightBias = -60;
  timezoneinfo.StandardDate.wMonth = 0;
  usesystemdst = 0;
  zone_index = zoneindexofbias(bias_min);
}

// ---- The site world map ------------------------------------------------------------------------------------------

void mappoint(double latitude, double longitude, int width, int height, double& x, double& y) {
  x = (1 - longitude / pi) * width / 2;
  y = height * (0.5 - latitude / pi);
}

void mapposition(int x256, int y256, int width, int height, double& latitude, double& longitude) {
  const double h = std::abs(height);
  latitude = pi * (128 * h - y256) / (256 * h);
  longitude = pi - 2 * pi * x256 / (256.0 * width);
}
