// The data texts of the object information window (see tools/objectdata.h).
//
// Contents
//   1. Small helpers: formatting into a string, the object's record, local times
//   2. Distance text, atlas pages, effective temperature
//   3. Chart visibility
//   4. The rows, in the order the texts show them
#include "tools/objectdata.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chart/layers/deepsky.h"
#include "chart/view/display.h"
#include "chart/layers/moonphase.h"
#include "chart/view/screencoords.h"
#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/calendar.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/risings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "sky/deepskyfilter.h"
#include "sky/galaxy.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/variablestars.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;
constexpr double arcsecond_rad = 206264.80624709636;    // arc seconds per radian
constexpr double inverseparsec = 3.240779290310896e-17;  // 1 / (metres per parsec)
constexpr double parsec_arcsec = 3.085677580666308e16;   // metres per parsec: parallax (") = this / d
// Arc seconds per year of a direction change of one radian per day (206264.8 x 365.25).
constexpr double radperday_arcsecperyear = 75338220.48175195;
// 5 / ln 10: the error of 5 log10 d for a relative error of d.
constexpr double magnitudeerror = 2.171472409516259;
constexpr double solarabsolutemagnitude = 4.792063;
constexpr int nomagnitude = 9999;

// ---- 1. Small helpers ---------------------------------------------------------------------------------------

// printf into a string (texts of the rows are short; the buffer grows when one is not).
std::string format(const char* pattern, ...) {
  char buffer[512];
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    out.assign(buffer, static_cast<std::size_t>(n));
  } else {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), pattern, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

T3dvector row(const T3x3matrix& m, int i) { return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]}; }

T3dvector unit(T3dvector v) {
  normalize(v);
  return v;
}

// The record of a star or deep-sky object: the copy the object carries, else a copy from the sector store.
// `end` is the end of the record's bytes (the (sector, offset) pair behind a copy is not part of them).
struct Trecordbytes {
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* record = nullptr;
  const std::uint8_t* end = nullptr;

  bool take(const Object& object) {
    if (!object.insectors()) return false;
    if (!object.record.empty()) {
      bytes = object.record;
    } else if (!copyobjectrecord(object, bytes).ok()) {
      return false;
    }
    if (bytes.size() <= static_cast<std::size_t>(recordpairsize)) return false;
    record = bytes.data();
    end = bytes.data() + bytes.size() - recordpairsize;
    return true;
  }
  const std::uint8_t* star(int bit) const { return record ? starfield(record, bit, end) : nullptr; }
  const std::uint8_t* deepsky(int bit) const { return record ? deepskyfield(record, bit, end) : nullptr; }
  bool hasbit(int bit) const { return record && ((recordmask(record) >> bit) & 1u); }
};

// Local clock time of a Julian date (TT), with the daylight-saving flag.
struct Tclocktime {
  int hour = 0, minute = 0;
  bool daylight = false;
};
Tclocktime clocktime(double jdtt) {
  Tdatetime tt, utc, local;
  jdtodate(tt, jdtt);
  tttoutc(utc, tt);
  int daylight = 0;
  utctolocal(local, utc, daylight);
  return {local.hour, local.minute, daylight != 0};
}
const char* daylightsuffix(const Tclocktime& t) { return t.daylight ? uistring(ui::info_daylight) : ""; }

// Degrees and whole minutes of an angle (radians), truncated.
void degreesminutes(double angle, int& degrees, int& minutes) {
  const double d = angle / degree;
  degrees = static_cast<int>(d);
  minutes = static_cast<int>((d - degrees) * 60.0);
}

// ---- 2. Distance, atlas pages, effective temperature -----------------------------------------------------------

struct Tdistancestep {
  double limit;  // upper limit in metres; 0 ends the table
  double scale;
  const char* number;
  int unit;  // offset from UI 40630
};
constexpr double ly_per_m = 1.057000833672038e-16;
constexpr Tdistancestep distancesteps[] = {
    {10000.0, 1.0, "%.0f", 0},
    {14959787066.0, 0.001, "%.0f", 1},
    {74798935330000.0, 6.6845871240557926e-12, "%.5f", 2},
    {4.73036523786828e17, ly_per_m, "%.3f", 3},
    {9.46073047573656e18, ly_per_m, "%.1f", 4},
    {9.46073047573656e20, ly_per_m, "%.0f", 5},
    {3.085677580666308e22, 3.240779290310896e-20, "%.0f", 6},
    {3.085677580666308e23, 3.240779290310896e-23, "%.1f", 7},
    {0.0, 3.240779290310896e-23, "%.0f", 7},
};

// The spectral variable of a class letter and subclass (x of the temperature fit).
double spectralvariable(double s) {
  if (s <= 9) return 0.1 * s;
  if (s <= 12) return 0.9 + 0.3 * (s - 9);
  if (s <= 20) return 1.8 + 0.15 * (s - 12);
  if (s <= 30) return 3 + 0.1 * (s - 20);
  if (s <= 40) return 4 + 0.1 * (s - 30);
  if (s <= 50) return 5 + 0.05 * (s - 40);
  if (s <= 60) return 5.5 + 0.1 * (s - 50);
  return 6.5 + 0.2 * (s - 60);
}

// The class number of a spectral letter (O 0 ... M, C, N, R, S 6), -1 for another character.
int classnumber(char c) {
  switch (c) {
    case 'O': return 0;
    case 'B': return 1;
    case 'A': return 2;
    case 'F': return 3;
    case 'G': return 4;
    case 'K': return 5;
    case 'M': case 'C': case 'N': case 'R': case 'S': return 6;
    default: return -1;
  }
}

// Reads a decimal number ("5", "1.5", "") at p; 0 when there is none.
double readsubclass(std::string_view text, std::size_t& p) {
  const std::size_t start = p;
  while (p < text.size() && ((text[p] >= '0' && text[p] <= '9') || text[p] == '.')) ++p;
  if (p == start) return 0.0;
  return std::atof(std::string(text.substr(start, p - start)).c_str());
}

// Chebyshev coefficients of log10 T over the spectral variable (rows) and the luminosity class (columns).
constexpr double temperaturefit[6][6] = {
    {3.96105, 0.03165, -0.02963, 0.01307, -0.01172, 0},
    {-0.62945, 0.02596, -0.06009, 0.01881, -0.01121, 0},
    {0.1437, -0.00977, -0.03265, 0.01649, 0, 0},
    {0.00791, 0.00076, -0.03006, 0, 0, 0},
    {0.00723, -0.02621, 0, 0, 0, 0},
    {0.02755, 0, 0, 0, 0, 0},
};

void chebyshev(double t, double (&out)[6]) {
  out[0] = 1;
  out[1] = t;
  for (int n = 2; n < 6; ++n) out[n] = 2 * t * out[n - 1] - out[n - 2];
}

}  // namespace

std::string formatdistance(double metres, double parallaxerror) {
  if (metres > unknowndistance) return uistring(ui::info_notavailable);
  const Tdistancestep* step = distancesteps;
  while (step->limit != 0.0 && !(step->limit > metres)) ++step;
  std::string number = format(step->number, metres * step->scale);
  if (parallaxerror > 0) {
    const double error = metres * metres * parallaxerror * inverseparsec;
    number += " \xB1 " + format(step->number, error * step->scale);
  }
  return format(uistring(ui::info_distanceunits + step->unit), number.c_str());
}

Tatlaspages atlaspages(const T3dvector& v) {
  Tatlaspages out;
  double ra = std::atan2(v.z, v.x) * 12.0 / pi;
  if (ra < 0) ra += 24.0;
  const double r = length(v);
  const double dec = r > 0 ? std::asin(std::clamp(v.y / r, -1.0, 1.0)) / degree : 0.0;
  const double D = std::fabs(dec);
  const bool south = dec < 0;
  const auto trunc = [](double x) { return static_cast<int>(x); };

  // Sky Atlas 2000.0.
  if (D >= 52)
    out.skyatlas = trunc(ra / 8) + (south ? 24 : 1);
  else if (D >= 18.5)
    out.skyatlas = trunc(ra / 4) + (south ? 18 : 4);
  else {
    const int n = trunc(ra / 3 + 0.8333333333333334);
    out.skyatlas = (n >= 1 && n <= 7) ? n + 9 : 17;
  }

  // Uranometria 2000.0: the zone's first page, the page within it (the wrap value counts as the first), and
  // the offset of the southern page.
  out.uranometriavolume = D < 5.5 ? 2 : south ? 1 : 0;
  struct Tzone {
    double mindec, perhour, shift;
    int first, wrap, southoffset;
    bool southmirrored;  // 474 - f instead of f + offset
  };
  static constexpr Tzone zones[] = {
      {84.5, 1.0 / 12, 0.0, 1, 3, 474, true},
      {72.5, 0.5, 0.4166666666666667, 3, 15, 457, false},
      {61, 0.8333333333333334, 0.5, 15, 35, 425, false},
      {50, 1.0, 0.5, 35, 59, 381, false},
      {39, 1.25, 0.5, 59, 89, 327, false},
      {28, 1.5, 0.5, 89, 125, 261, false},
      {17, 1.875, 0.5, 125, 170, 180, false},
      {5.5, 1.875, 0.5, 170, 215, 90, false},
      {-1, 1.875, 0.5, 215, 260, 0, false},
  };
  for (const Tzone& z : zones) {
    if (D < z.mindec) continue;
    if (z.southmirrored) {
      const int f = trunc(ra / 12) + 1;
      out.uranometria = south ? 474 - f : f;
    } else {
      int f = trunc(ra * z.perhour + z.shift) + z.first;
      if (f == z.wrap) f = z.first;
      out.uranometria = (south && z.southoffset) ? f + z.southoffset : f;
    }
    break;
  }

  // Millennium Star Atlas.
  double msra = D > 87 ? 0.0 : ra;
  const int v8 = msra <= 8 ? 0 : msra <= 16 ? 1 : 2;
  out.millenniumvolume = v8;
  if (msra > 8.0 * v8) msra -= 8.0 * v8;
  struct Tband {
    double below;  // the band holds declinations below this (the first row: up to 90)
    int minutes, charts, total;
  };
  static constexpr Tband bands[] = {
      {90.0001, 240, 2, 2}, {87, 120, 4, 6},  {81, 60, 8, 14},   {75, 48, 10, 24}, {69, 40, 12, 36},
      {63, 34, 14, 50},     {57, 30, 16, 66}, {51, 24, 20, 86},  {45, 24, 20, 106}, {39, 21, 22, 128},
      {33, 21, 22, 150},    {27, 20, 24, 174}, {21, 20, 24, 198}, {15, 20, 24, 222}, {9, 20, 24, 246},
      {3, 20, 24, 270},
  };
  const Tband* band = &bands[0];
  for (const Tband& b : bands)
    if (D < b.below) band = &b;
  const int k = trunc(msra * 60.0 / band->minutes);
  out.millennium = south ? 516 * v8 + 516 - band->total + band->charts - k : 516 * v8 + band->total - k;
  return out;
}

void atlascharts(const T3dvector& direction, std::string& out) {
  const Tatlaspages p = atlaspages(direction);
  out += format(uistring(ui::info_atlas), p.skyatlas, uistring(ui::info_uranometriavolumes + p.uranometriavolume),
                p.uranometria, uistring(ui::info_millenniumvolumes + p.millenniumvolume), p.millennium);
}

Tspectralclass readspectralclass(std::string_view text) {
  Tspectralclass out;
  if (text.empty()) return out;
  const int c = classnumber(text[0]);
  if (c < 0) return out;
  std::size_t p = 1;
  double x = spectralvariable(10.0 * c + readsubclass(text, p));
  if (p < text.size() && text[p] == '-') {
    ++p;
    int c2 = p < text.size() ? classnumber(text[p]) : -1;
    if (c2 < 0) c2 = 3;  // another letter counts as F
    if (p < text.size()) ++p;
    const double x2 = spectralvariable(10.0 * c2 + readsubclass(text, p));
    x = (x + x2) / 2;
  }
  const std::string_view rest = text.substr(std::min(p, text.size()));
  static constexpr std::pair<std::string_view, double> classes[] = {
      {"V", 5}, {"IV", 4}, {"III", 3}, {"II", 2}, {"Ib", 1.4}, {"Iab", 1.0}, {"Ia+", 0}, {"Ia", 0.6}, {"I", 1.0}};
  out.luminosity = 4;
  for (const auto& [prefix, value] : classes)
    if (rest.substr(0, prefix.size()) == prefix) {
      out.luminosity = value;
      break;
    }
  out.ok = true;
  out.x = x;
  return out;
}

double effectivetemperature(std::string_view classtext) {
  const Tspectralclass c = readspectralclass(classtext);
  if (!c.ok) return 0;
  double tu[6], tv[6];
  chebyshev((c.x - 4.25) / 4.25, tu);
  chebyshev((c.luminosity - 2.5) * 0.4, tv);
  double sum = 0;
  for (int i = 5; i >= 0; --i)
    for (int j = 5; j >= 0; --j) sum += temperaturefit[i][j] * tu[i] * tv[j];
  return std::pow(10.0, sum);
}

double effectivetemperature(const std::uint8_t* record, const std::uint8_t* end) {
  std::string text;
  if (const std::uint8_t* s = starfield(record, star_spectrum, end)) {
    const unsigned code = loadu16le(s);
    if (code <= 119) text = spectraltype(code).name;
  }
  if (const std::uint8_t* v = starfield(record, star_variable, end)) {
    const char* s = reinterpret_cast<const char*>(v + 9);
    const std::size_t n = strnlen(s, 17);
    if (n > 0 && s[0] != ' ') {
      text.clear();
      for (std::size_t i = 0; i < n; ++i)
        if (s[i] != 'e') text += s[i];
    }
  }
  if (text.empty()) return 0;
  return effectivetemperature(text);
}

double absolutemagnitude(double m, double metres) { return m + 5.0 - 5.0 * std::log10(metres * inverseparsec); }

double roundedluminosity(double M, int& decimals) {
  double L = std::pow(10.0, 0.4 * (solarabsolutemagnitude - M));
  const int e = static_cast<int>(std::floor(std::log10(L) + 0.7));
  const double q = std::pow(10.0, e - 2);
  L = std::floor(L / q + 0.5) * q;
  decimals = std::max(0, 2 - e);
  return L;
}

void propermotion(const T3dvector& p, const T3fvector& pmf, double& mualpha, double& mudelta) {
  const T3dvector pm(pmf.x, pmf.y, pmf.z);
  const double r = length(p);
  const double h = std::hypot(p.x, p.z);
  if (r == 0 || h == 0) {
    mualpha = mudelta = 0;
    return;
  }
  mualpha = (p.x * pm.z - p.z * pm.x) / (h * r) * radperday_arcsecperyear;
  mudelta = (h * h * pm.y - p.y * (p.x * pm.x + p.z * pm.z)) / (r * r * h) * radperday_arcsecperyear;
}

double brightlimbangle(const T3dvector& a, const T3dvector& s) {
  const double aa = std::atan2(a.z, a.x), da = std::atan2(a.y, std::hypot(a.x, a.z));
  const double as = std::atan2(s.z, s.x), ds = std::atan2(s.y, std::hypot(s.x, s.z));
  // The position angle of the Sun seen from the body's centre, counted from north through east (Meeus,
  // Astronomical Algorithms, 48.5).
  double chi = std::atan2(std::cos(ds) * std::sin(as - aa),
                          std::sin(ds) * std::cos(da) - std::cos(ds) * std::sin(da) * std::cos(as - aa));
  if (chi < 0) chi += 2 * pi;
  return chi;
}

void centralmeridian(const T3dvector& towardsbody, const T3x3matrix& orientation, double& longitude,
                     double& latitude) {
  const T3dvector w = orientation * unit(towardsbody);
  longitude = (w.x == 0 && w.z == 0) ? 0.0 : std::atan2(w.z, -w.x) / degree;
  if (longitude < 0) longitude += 360;
  latitude = std::atan2(-w.y, std::hypot(w.x, w.z)) / degree;
}

// ---- 3. Chart visibility ------------------------------------------------------------------------------------------

int objectshownonchart(const Object& object) {
  int m = nomagnitude;
  switch (object.kind) {
    case Objectkind::star:
      if (!objectmagnitude(object, m)) return 0;
      return show_stars && m <= star_limit_mag ? 1 : 0;
    case Objectkind::deepsky: {
      if (!show_deepsky_symbols || !show_deepsky) return 0;
      Trecordbytes r;
      if (!r.take(object)) return 0;
      T3dvector p;
      if (!deepskyrecordposition(r.record, r.end, p)) return 0;
      p = p - skycamera.position;
      const double d = length(p);
      p += aberrationvector * d;
      double s = 0;
      if (const std::uint8_t* size = r.deepsky(deepsky_size)) s = deepskyhalfsize(loadf3le(size), length(p));
      Tdeepskyobjectkey key;
      key.type = deepskyrecordtype(r.record);
      key.magnitude = deepskyrecordmagnitude(r.record);
      key.mask = recordmask(r.record);
      key.halfsize = s;
      if (!deepskyverdict(framedeepskyfilter(), key).shown) return 0;
      // The chart's view cone: the object reaches into it when its disc does.
      const double c = std::min(1.0, unit(row(skycamera.view, 2)) * unit(p));
      return deepskyinviewcone(c, s, cornercos) ? 1 : 0;
    }
    case Objectkind::body:
      return show_planets ? 1 : 0;
    case Objectkind::asteroid:
    case Objectkind::comet: {
      const bool asteroid = object.kind == Objectkind::asteroid;
      if (!(asteroid ? show_asteroids : show_comets)) return 0;
      // The body drawn in its row: none when the row is gone or holds another body now.
      const Tminorbody* row = minorbodyrow(object);
      if (row == nullptr) return 0;
      const Tminorbody& b = *row;
      if (!b.shown) return 0;
      if ((asteroid ? asteroids_to_deepsky_mag : comets_to_deepsky_mag) && b.magnitude > deepsky_limit_mag) return 0;
      return 1;
    }
    case Objectkind::constellation:
    case Objectkind::surfacefeature:
      return 1;
    case Objectkind::satellite:
      return show_satellites ? 1 : 0;
    default:
      return 0;
  }
}

// ---- 4. The rows ----------------------------------------------------------------------------------------------------

namespace {

// Everything the rows share about the object and the observer.
struct Tcontext {
  const Object& object;
  const T3x3matrix& frame;
  Tobjecttexts& out;
  Trecordbytes record;
  bool star = false, deepsky = false, body = false, minor = false, comet = false;
  int bodyindex = -1;
  const Tminorbody* minorbody = nullptr;
  Tminorbody scratch{};        // a minor body known by its copy alone
  bool near = false;
  double parallaxerror = -1;  // arc seconds, -1 none
  T3dvector relative;         // object - camera, metres
  T3dvector P;                // apparent position (relative + aberration)
  double d = 0;               // distance, metres
  int magnitude = nomagnitude;
  bool magnitudeknown = false;
  bool johnsonbv = false;     // the Tycho photometry gave a Johnson B-V

  Tcontext(const Object& o, const T3x3matrix& f, Tobjecttexts& t) : object(o), frame(f), out(t) {}
};

// Rows 7: apparent size of a deep-sky object.
void deepskysize(Tcontext& c) {
  const std::uint8_t* f = c.record.deepsky(deepsky_size);
  if (!f || c.d <= 0) return;
  const double a = 2 * length(loadf3le(f)) / c.d;
  const double b = 2 * length(loadf3le(f + 12)) / c.d;
  char la[32], lb[32];
  anglelabel(la, sizeof la, a);
  if (std::fabs(a - b) < 0.001 * std::fabs(a)) {
    c.out.position += format(uistring(ui::info_apparentsize), la);
  } else {
    anglelabel(lb, sizeof lb, b);
    c.out.position += uistring(ui::info_apparentsizes);
    c.out.position += std::string(la) + " x " + lb + "\n";
  }
}

// Row 8: absolute magnitude and luminosity.
void absolutemagnituderows(Tcontext& c) {
  const double M = absolutemagnitude(c.magnitude / 100.0, c.d);
  std::string& t = c.out.magnitude;
  t += uistring(ui::info_absolutemagnitude);
  if (c.parallaxerror > 0)
    t += format("%.2f \xB1 %.2f\n", M, c.parallaxerror * c.d * inverseparsec * magnitudeerror);
  else
    t += format("%.2f\n", M);
  int decimals = 0;
  const double L = roundedluminosity(M, decimals);
  t += format(uistring(ui::info_luminosity), decimals, L);
}

// Row 9: variability.
void variablerows(Tcontext& c) {
  const std::uint8_t* v = c.record.star(star_variable);
  if (!v) return;
  std::string& t = c.out.magnitude;
  const int base = loadi16le(v + 50), amplitude = loadi16le(v + 52);
  if (amplitude == 0) {
    t += uistring(ui::info_microvariable);
    return;
  }
  // The field keeps the faint end as its base (the light curves start from it) and a negative amplitude; the
  // range reads from the bright limit to the faint one whichever way a field holds it.
  const int bright = std::min(base, base + amplitude), faint = std::max(base, base + amplitude);
  t += format(uistring(ui::info_variation), bright / 100.0, faint / 100.0);
  std::string types;
  for (int i = 0; i < 4; ++i) {
    const int code = v[4 + i];
    if (code < 1 || code > gcvstypecount) continue;
    if (!types.empty()) types += "/";
    types += gcvstypes[code - 1];
  }
  t += format(uistring(ui::info_gcvs), types.empty() ? uistring(ui::info_gcvsnone) : types.c_str());
  const double epoch = loadf64le(v + 26), period = loadf64le(v + 34);
  t += std::isnan(epoch) ? std::string(uistring(ui::info_noepoch)) : format(uistring(ui::info_epoch), epoch);
  t += std::isnan(period) ? std::string(uistring(ui::info_noperiod)) : format(uistring(ui::info_period), period);
}

// Row 10: spectrum.
void spectrumrow(Tcontext& c) {
  std::string& t = c.out.magnitude;
  if (const std::uint8_t* v = c.record.star(star_variable)) {
    const char* s = reinterpret_cast<const char*>(v + 9);
    if (s[0] != 0 && s[0] != ' ') {
      t += format(uistring(ui::info_spectrumtext), s);
      return;
    }
  }
  if (const std::uint8_t* s = c.record.star(star_spectrum)) {
    t += format(uistring(ui::info_spectrum), spectraltype(std::min(loadu16le(s), std::uint16_t{121})).name);
    t += "\n";
  }
}

// Row 11: Tycho and Hipparcos photometry.
void photometryrows(Tcontext& c) {
  const std::uint8_t* f = c.record.star(star_tychophotometry);
  if (!f) return;
  std::string& t = c.out.magnitude;
  const auto value = [f](int offset) { return loadi16le(f + offset) / 1000.0 + 1e-7; };
  const auto error = [f](int offset) { return f[offset] / 1000.0 + 1e-7; };
  constexpr int absent = -32768;
  if (loadi16le(f) != absent) {
    t += format(uistring(ui::info_tycho), value(0), error(10));
    if (f[12] < 255) {
      t += format(uistring(ui::info_tychojohnson), value(2), error(11), value(4), error(12));
      c.johnsonbv = true;
    } else {
      t += format(uistring(ui::info_tychovt), value(2), error(11));
    }
  }
  if (loadi16le(f + 6) != absent && f[13] < 255) t += format(uistring(ui::info_hipparcos), value(6), error(13));
}

// Row 12: colour index.
void colourrow(Tcontext& c) {
  const std::uint8_t* f = c.record.star(star_colourindex);
  if (!f || c.johnsonbv) return;
  const bool blue = c.record.hasbit(star_bluemagnitude);
  c.out.magnitude += format(uistring(blue ? ui::info_colourvr : ui::info_colourbv), loadi16le(f) / 100.0);
  c.out.magnitude += "\n";
}

// Rows 13 to 18: proper motion, parallax, position errors.
void astrometryrows(Tcontext& c) {
  std::string& t = c.out.position;
  const std::uint8_t* pmerror = c.record.star(star_propermotionerror);
  if (const std::uint8_t* pm = c.record.star(star_propermotion)) {
    double ma = 0, md = 0;
    propermotion(c.P, loadf3le(pm), ma, md);
    if (c.near && pmerror)
      t += format(uistring(ui::info_propermotionerrors), ma, loadu16le(pmerror) * 1e-5, md, loadu16le(pmerror + 2) * 1e-5);
    else
      t += format(uistring(ui::info_propermotion), ma, md);
  }
  const std::uint8_t* poserror = c.record.star(star_positionerror);
  const std::uint8_t* epoch = c.record.star(star_positionepoch);
  if (c.near) {
    if (c.record.star(star_parallaxerror))
      t += format(uistring(ui::info_parallaxerror), parsec_arcsec / c.d, c.parallaxerror);
    if (poserror) {
      t += format(uistring(ui::info_positionerror), loadu16le(poserror) * 0.0001, loadu16le(poserror + 2) * 0.0001);
      if (pmerror && epoch) {
        const double years = 100.0 * days_since_j2000 / 365.25;
        double e[2];
        for (int i = 0; i < 2; ++i) {
          const double dt = (loadi16le(epoch + 2 * i) - years) / 100.0;
          const double p = loadu16le(poserror + 2 * i) * 0.0001, m = loadu16le(pmerror + 2 * i) * 1e-5 * dt;
          e[i] = std::sqrt(p * p + m * m);
        }
        t += format(uistring(ui::info_currentpositionerror), e[0], e[1]);
      }
    }
    if (epoch)
      t += format(uistring(ui::info_positionepoch), (loadi16le(epoch) + 200000) / 100.0,
                  (loadi16le(epoch + 2) + 200000) / 100.0);
  } else if (c.record.star(star_parallaxerror)) {
    t += format(uistring(ui::info_parallax), parsec_arcsec / c.d);
  }
}

// Row 20: galaxy data.
void galaxyrows(Tcontext& c) {
  if (deepskyrecordtype(c.record.record) != 5) return;
  const Tgalaxyinfo* g = galaxyinfo(c.record.record, c.record.end);
  if (!g) return;
  std::string& t = c.out.magnitude;
  if (g->surfacebrightness != 0) t += format(uistring(ui::info_surfacebrightness), g->surfacebrightness / 100.0);
  if (g->classification[0] != 0)
    t += format(uistring(ui::info_classification), std::string(g->classification.data(), strnlen(g->classification.data(), 4)).c_str());
  static constexpr std::pair<std::uint8_t, Tuitext> peculiarities[] = {
      {galaxy_multiple, ui::info_multiple}, {galaxy_compact, ui::info_compact}, {galaxy_diffuse, ui::info_diffuse},
      {galaxy_barred, ui::info_barred},     {galaxy_ring, ui::info_ring}};
  if (g->peculiarity & 0x1F) {
    t += uistring(ui::info_peculiarity);
    bool first = true;
    for (const auto& [flag, text] : peculiarities) {
      if (!(g->peculiarity & flag)) continue;
      if (!first) t += " - ";
      t += uistring(text);
      first = false;
    }
    t += "\n";
  }
  const int lc = g->luminosityclass & 0x0F;
  if (lc >= 1 && lc <= 11) t += format(uistring(ui::info_luminosityclass), uistring(ui::info_luminosityclasses + (lc - 1)));
}

// Rows 21 to 23: minor bodies.
void minorbodyrows(Tcontext& c) {
  const Tminorbody& b = *c.minorbody;
  std::string& t = c.out.magnitude;
  t += format(uistring(c.comet ? ui::info_cometh : ui::info_asteroidh), static_cast<double>(b.absolutemagnitude),
              static_cast<double>(b.slope));
  const double e = b.eccentricity, M = b.meananomaly;
  const bool epoch = !(M < 1e-15);
  const Tuitext text = e < 1 ? (epoch ? ui::info_orbitellipticepoch : ui::info_orbitelliptic)
                             : (epoch ? ui::info_orbithyperbolicepoch : ui::info_orbithyperbolic);
  if (epoch)
    t += format(uistring(text), b.epoch, M / degree, b.perihelion / degree, b.node / degree, b.inclination / degree, e,
                b.distance);
  else
    t += format(uistring(text), b.epoch, b.perihelion / degree, b.node / degree, b.inclination / degree, e, b.distance);
  const double sun = length(b.position);
  if (sun != 0) c.out.position += format(uistring(ui::info_sundistance), formatdistance(sun, 0).c_str()) + "\n";
}

// Row 24: apparent size of a body.
void bodysize(Tcontext& c) {
  const Tbody& b = bodytable[c.bodyindex];
  if (c.d <= 0) return;
  const double req = b.radius[0], rp = b.radius[1];
  T3dvector pole(0, 1, 0);
  if (b.orientation) pole = pole * *b.orientation;
  const double cs = unit(pole) * unit(c.relative);
  const double equatorial = 2 * req / c.d * arcsecond_rad;
  const double polar = 2 * std::sqrt(rp * rp * (1 - cs * cs) + req * req * cs * cs) / c.d * arcsecond_rad;
  if (req != rp)
    c.out.position += format(uistring(ui::info_bodysizes), equatorial, polar);
  else
    c.out.position += format(uistring(ui::info_bodysize), equatorial);
}

// The satellite of an artificial-satellite object: its row of the list, else the window's copy (decoded into
// `copy`); null when there is neither.
const Tsatellite* satelliteof(const Tcontext& c, Tsatellite& copy) {
  if (c.object.kind != Objectkind::satellite) return nullptr;
  if (c.object.index >= 0 && c.object.index < satellitecount && satellitelist) return &satellitelist[c.object.index];
  if (c.object.record.size() != static_cast<std::size_t>(satellitecopybytes)) return nullptr;
  decodesatellitecopy(c.object.record.data(), copy);
  return &copy;
}

// Row 25: rising, transit and setting. An artificial satellite crosses the sky in minutes: its times are those of
// its pass (satellitepass), the culmination its highest point; outdated elements give none.
void risingrows(Tcontext& c) {
  const T3fvector direction = tofloat(c.P);
  Tsatellite copy{};
  const Tsatellite* sat = satelliteof(c, copy);
  const auto event = [&](int kind, double& days) {
    if (!sat) return eventtimeoffset(kind, direction, days);
    if (elementsoutdated(*sat, currentjd)) return eventimpossible;
    double jd = currentjd;
    const int status = satellitepass(kind, *sat, 0.0, jd);
    if (status == eventdone) days += jd - currentjd;
    return status;
  };
  double rise = 0;
  const int status = event(0, rise);
  std::string& t = c.out.summary;
  const bool earth = observer_body == bodyearth;
  if (status == eventdone) {
    double transit = 0, set = 0;
    event(1, transit);
    event(2, set);
    const Tclocktime r = clocktime(currentjd + rise), u = clocktime(currentjd + transit),
                     s = clocktime(currentjd + set);
    t += uistring(ui::info_riseheader);
    t += format(uistring(ui::info_risetimes), r.hour, r.minute, daylightsuffix(r), u.hour, u.minute, daylightsuffix(u),
                s.hour, s.minute, daylightsuffix(s));
    t += "\n";
    if (earth) {
      double span = set - rise;
      if (span < 0) {
        const double rate = bodytable[observer_body].rotation[5];
        if (rate != 0) span += std::fabs(360.0 / rate);
      }
      const double hours = span * 24.0;
      const int h = static_cast<int>(hours);
      t += format(uistring(ui::info_visiblefor), h, static_cast<int>((hours - h) * 60.0));
    }
  } else if (status == eventalwaysabove) {
    double transit = 0;
    eventtimeoffset(1, direction, transit);  // a satellite that stays up: the meridian of its place
    const Tclocktime u = clocktime(currentjd + transit);
    t += uistring(ui::info_circumpolar);
    t += uistring(ui::info_culmination);
    t += format(uistring(ui::info_culminationtime), u.hour, u.minute, daylightsuffix(u));
    t += earth ? "\n\n" : "\n";
  } else if (status == eventneverreached) {
    t += uistring(ui::info_neverrises);
  }
}

// Rows 26 and 27: distance from the chart's centre and position angle.
void centrerows(Tcontext& c) {
  const T3dvector centre = unit(row(skycamera.view, 2));
  const T3dvector p = unit(c.P);
  const double angle = anglebetween(centre, p);
  constexpr double arcminute = 0.0002908882086657216;
  const std::string text = formatangle(angle, angledegrees360, angle < arcminute ? angledecimals | anglecompact
                                                                                  : anglecompact);
  c.out.position += format(uistring(ui::info_fromcentre), text.c_str());
  const T3dvector north = T3dvector(0, 1, 0) * c.frame;
  const T3dvector east = centre % north;
  const T3dvector up = east % centre;
  const T3dvector offset = p - centre;
  const double x = offset * east, y = offset * up;
  if (x == 0 && y == 0) return;
  double pa = std::atan2(x, y) / degree;
  if (pa < 0) pa += 360;
  c.out.position += format(uistring(ui::info_positionangle), pa);
}

// Rows 28 to 30: elongations and phase angle.
void elongationrows(Tcontext& c) {
  const T3dvector tosun = T3dvector(0, 0, 0) - skycamera.position;
  int dg = 0, mn = 0;
  if (observer_body != bodysun && !(c.body && c.bodyindex == bodysun)) {
    degreesminutes(anglebetween(tosun, c.P), dg, mn);
    c.out.position += format(uistring(ui::info_sunelongation), dg, mn);
  }
  if (observer_body != bodymoon && !(c.body && c.bodyindex == bodymoon) && bodytable[bodymoon].position) {
    degreesminutes(anglebetween(*bodytable[bodymoon].position - skycamera.position, c.P), dg, mn);
    c.out.position += format(uistring(ui::info_moonelongation), dg, mn);
  }
  const bool phased = (c.body && c.bodyindex != bodysun && c.bodyindex != observer_body) || c.minor ||
                      c.object.kind == Objectkind::satellite;
  if (phased) {
    // The angle at the object between the observer and the Sun.
    const T3dvector objectpos = skycamera.position + c.relative;
    const double phase = anglebetween(T3dvector(0, 0, 0) - c.relative, T3dvector(0, 0, 0) - objectpos);
    c.out.position += format(uistring(ui::info_phaseangle), phase / degree);
  }
}

// An artificial satellite's elements: their epoch and how far they lie from the chart's time, and whether that is
// too far for a valid place (core/solarsystem/artsat.h).
void satelliterows(Tcontext& c) {
  Tsatellite copy{};
  const Tsatellite* sat = satelliteof(c, copy);
  if (!sat) return;
  Tdatetime epoch;
  jdtodate(epoch, sat->epoch);
  const double age = elementage(*sat, currentjd);
  c.out.summary += format("Elementi orbitali del %02d/%02d/%04d: %.1f giorni %s data della carta", epoch.day,
                          epoch.month, epoch.year, std::fabs(age), age >= 0 ? "prima della" : "dopo la");
  if (elementsoutdated(*sat, currentjd))
    c.out.summary += format(" (oltre i %d giorni per cui valgono: posizione non valida; caricare elementi aggiornati "
                            "con Carica elementi TLE)",
                            static_cast<int>(sat->deepspace ? deepspaceelementdays : nearearthelementdays));
  c.out.summary += "\n";
}

// Row 31: the Moon's age.
void moonage(Tcontext& c) {
  const double age = currentjd - findmoonphase(currentjd, 0, 0.0);
  std::string& t = c.out.magnitude;
  t += uistring(ui::info_moonage);
  const int days = static_cast<int>(age);
  if (age >= 1) t += format(uistring(ui::info_moondays), days);
  const double hours = (age - days) * 24.0;
  const int h = static_cast<int>(hours);
  t += format(uistring(ui::info_moonhours), h, static_cast<int>((hours - h) * 60.0));
}

// Row 32: bright limb, central meridian and central parallel.
void bodyfacerows(Tcontext& c) {
  const Tbody& b = bodytable[c.bodyindex];
  const T3dvector tobody = unit(c.relative);
  const T3dvector tosun = unit(T3dvector(0, 0, 0) - skycamera.position);
  int dg = 0, mn = 0;
  degreesminutes(brightlimbangle(c.frame * tobody, c.frame * tosun), dg, mn);
  c.out.position += format(uistring(ui::info_brightlimb), dg, mn);
  if (c.bodyindex == bodyjupiter) {
    double l[3], phi[3];
    for (int i = 0; i < 3; ++i) centralmeridian(tobody, jupitermatrices[i], l[i], phi[i]);
    // jupitermatrices: the body's own rotation (System II), System I, System III.
    c.out.position += format(uistring(ui::info_jupitermeridians), l[1], l[0], l[2]);
    c.out.position += format(uistring(ui::info_centralparallel), phi[2]);
  } else if (b.orientation) {
    double l = 0, phi = 0;
    centralmeridian(tobody, *b.orientation, l, phi);
    c.out.position += format(uistring(ui::info_centralmeridian), l);
    c.out.position += format(uistring(ui::info_centralparallel), phi);
  }
}

}  // namespace

void objectdatatexts(const Object& object, const T3x3matrix& frame, Tobjecttexts& out) {
  out = Tobjecttexts{};
  Tcontext c(object, frame, out);
  c.star = object.kind == Objectkind::star;
  c.deepsky = object.kind == Objectkind::deepsky;
  c.body = object.kind == Objectkind::body && object.index >= 0 && object.index < bodycount;
  c.minor = object.kind == Objectkind::asteroid || object.kind == Objectkind::comet;
  c.comet = object.kind == Objectkind::comet;
  if (object.kind == Objectkind::body && !c.body) return;
  if (c.body) c.bodyindex = object.index;
  if ((c.star || c.deepsky) && !c.record.take(object)) return;
  if (c.minor) {
    c.minorbody = minorbodyofobject(object, c.scratch);
    if (!c.minorbody) c.minor = false;
  }

  // Where the object is, seen from the camera (minor bodies and satellites are computed for the clock).
  if (!objectposition(object, c.relative, true)) return;
  c.near = norm2(skycamera.position) < planetarysystem2;
  if (c.star && c.near)
    if (const std::uint8_t* e = c.record.star(star_parallaxerror)) c.parallaxerror = loadu16le(e) * 1e-5;
  c.d = length(c.relative);
  c.P = c.relative + aberrationvector * c.d;
  // Deep-sky magnitudes from 89.99 up mean that the magnitude is not known.
  c.magnitudeknown = objectmagnitude(object, c.magnitude) && c.magnitude != nomagnitude &&
                     !(c.deepsky && c.magnitude >= deepskynomagnitude);
  const bool hasmagnitude = c.star || c.deepsky || c.body || c.minor;

  // 1 to 6.
  out.position += format(uistring(ui::info_distance), formatdistance(c.d, c.parallaxerror).c_str()) + "\n";
  if (hasmagnitude && c.magnitudeknown) {
    out.summary += format(uistring(c.star ? ui::info_summarymagnitudestar : ui::info_summarymagnitude), c.magnitude / 100.0);
    out.magnitude += format(uistring(c.star ? ui::info_magnitudestar : ui::info_magnitude), c.magnitude / 100.0);
  }
  if (c.star && !c.record.star(star_colourindex) && c.record.hasbit(star_bluemagnitude))
    out.magnitude += uistring(ui::info_blue);
  if (c.star && (c.record.star(star_variable) || c.record.hasbit(star_variableflag))) out.summary += uistring(ui::info_variable);
  out.summary += "\n";
  out.magnitude += "\n";

  // 7 to 20: stars and deep-sky objects.
  if (c.deepsky) deepskysize(c);
  // A magnitude that is not known gives no absolute magnitude.
  if ((c.star || c.deepsky) && c.d < unknowndistance && c.magnitudeknown) absolutemagnituderows(c);
  if (c.star) {
    variablerows(c);
    spectrumrow(c);
    photometryrows(c);
    colourrow(c);
    astrometryrows(c);
    const double temperature = effectivetemperature(c.record.record, c.record.end);
    if (temperature > 1) out.magnitude += format(uistring(ui::info_temperature), temperature) + "\n";
  }
  if (c.deepsky) galaxyrows(c);

  // 21 to 24: minor bodies and bodies.
  if (c.minor) minorbodyrows(c);
  if (c.body) bodysize(c);
  if (object.kind == Objectkind::satellite) satelliterows(c);

  // 25 to 33: every kind.
  risingrows(c);
  centrerows(c);
  elongationrows(c);
  if (c.body && c.bodyindex == bodymoon) moonage(c);
  if (c.body && c.bodyindex != bodysun && c.bodyindex != observer_body) bodyfacerows(c);
  atlascharts(c.P, out.position);
}
