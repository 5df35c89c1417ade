// Atmospheric refraction tables and their lookups.
#include "core/base/refraction.h"

#include <cmath>
#include <memory>
#include <new>
#include <numbers>

constinit Tatmosphere atmosphere;

namespace {

constexpr int tablesize = 10801;                               // -90 deg .. +90 deg at 1 arcmin
constexpr int tablecentre = 5400;                              // index of altitude 0
constexpr double arcminute = 0.0002908882086657216;            // radians
constexpr double arcminutesperradian = 10800.0 / std::numbers::pi;
constexpr double degree = std::numbers::pi / 180.0;            // radians
constexpr double altitude19deg = 0.33161255787892263;          // radians: where the two forms meet
constexpr double cotangentcoefficient = 0.00007888888;         // radians: 16.27" at unit P/(T + 273)

// True-to-apparent iteration: stop when the step is below this (radians) or after this many steps (the
// slowest entries, near -3.75 deg, need about 70).
constexpr double inversetolerance = 1e-12;
constexpr int inversesteplimit = 200;

struct Trefractiontables {
  std::unique_ptr<double[]> apparentfromtrue;  // table 1: refraction to add to a true altitude (radians)
  std::unique_ptr<double[]> truefromapparent;  // table 2: correction (negative) to add to an apparent altitude
  // Both index i <-> altitude (i - 5400) arcminutes, standard air.
  bool built = false;
  int failnext = 0;  // test seam: the table whose next allocation fails
};

Trefractiontables& tables() {
  static Trefractiontables t;
  return t;
}

// Refraction of standard air (1013 hPa, 10 degC) at an apparent altitude h (radians), in radians.
double standardrefraction(double h) {
  double r0;
  if (h >= altitude19deg) {
    r0 = cotangentcoefficient / std::tan(h);
  } else {
    const double a = h / degree;
    r0 = (0.1594 + 0.0196 * a + 0.00002 * a * a) / (1.0 + 0.505 * a + 0.0845 * a * a) * degree;
  }
  return refractionstandardfactor * r0;
}

std::unique_ptr<double[]> allocatetable(int which) {
  if (tables().failnext == which) {
    tables().failnext = 0;
    return nullptr;
  }
  return std::unique_ptr<double[]>(new (std::nothrow) double[tablesize]);
}

// Linear interpolation in a table at altitude x (radians); scaled for the actual air.
double lookup(const double* table, double x) {
  const double u = (x + std::numbers::pi / 2) * arcminutesperradian;  // arcminutes above -90 deg
  double entry;
  if (std::isnan(u)) return x;
  if (u >= tablesize - 1) {
    entry = table[tablesize - 1];
  } else if (u <= -1.0) {
    entry = table[0];
  } else {
    // Truncation towards zero: for -1 < u < 0 this extrapolates the first interval a little below -90 deg.
    const int n = static_cast<int>(u);
    const double f = u - n;
    entry = table[n] + f * (table[n + 1] - table[n]);
  }
  return x + air_pressure * entry / ((air_temperature + 273.0) * refractionstandardfactor);
}

bool ensuretables() { return tables().built || buildrefractiontables() == 0; }

}  // namespace

int buildrefractiontables() {
  Trefractiontables& t = tables();
  if (t.built) return 0;
  if (!t.apparentfromtrue) t.apparentfromtrue = allocatetable(1);
  if (!t.apparentfromtrue) return refractionnomemory1;
  if (!t.truefromapparent) t.truefromapparent = allocatetable(2);
  if (!t.truefromapparent) return refractionnomemory2;

  // The formula takes the apparent altitude. Table 2: its negative at each apparent altitude of the grid.
  for (int i = 0; i < tablesize; ++i) t.truefromapparent[i] = -standardrefraction((i - tablecentre) * arcminute);

  // Table 1: for each true altitude h of the grid solve H - R(H) = h by the fixed-point steps H <- h + R(H)
  // from H = h; the step shrinks by the slope of R, at most 0.7 (near -3.75 deg).
  for (int i = 0; i < tablesize; ++i) {
    const double truealtitude = (i - tablecentre) * arcminute;
    double apparent = truealtitude;
    for (int step = 0; step < inversesteplimit; ++step) {
      const double next = truealtitude + standardrefraction(apparent);
      const double d = next - apparent;
      apparent = next;
      if (std::fabs(d) < inversetolerance) break;
    }
    t.apparentfromtrue[i] = apparent - truealtitude;
  }
  t.built = true;
  return 0;
}

const char* refractionerrortext(int status) {
  switch (status) {
    case refractionnomemory1: return "Memoria insufficiente (rifrazione 1)";
    case refractionnomemory2: return "Memoria insufficiente (rifrazione 2)";
    default: return "";
  }
}

double refract(double truealtitude) {
  if (!ensuretables()) return truealtitude;
  return lookup(tables().apparentfromtrue.get(), truealtitude);
}

double unrefract(double apparentaltitude) {
  if (!ensuretables()) return apparentaltitude;
  return lookup(tables().truefromapparent.get(), apparentaltitude);
}

double shownaltitude(double truealtitude) { return refraction_on ? refract(truealtitude) : truealtitude; }

double horizontruealtitude() { return refraction_on ? unrefract(0.0) : 0.0; }

void freerefractiontables() {
  Trefractiontables& t = tables();
  t.apparentfromtrue.reset();
  t.truefromapparent.reset();
  t.built = false;
}

namespace refractiontesting {
void failallocation(int which) { tables().failnext = which; }
}  // namespace refractiontesting
