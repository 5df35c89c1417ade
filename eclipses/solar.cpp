// Solar eclipses: the fundamental-plane geometry, the search, the record's position cache and the local
// circumstances.
#include "eclipses/solar.h"

#include <cmath>

#include "core/solarsystem/ephemerides.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "eclipses/searchsupport.h"

namespace {

constexpr double Re = solarshadowearthradius, Ru = solarumbramoonradius, Rp = solarpenumbramoonradius,
                 Rs = solarsunradius;

// The shadow in the fundamental plane at one instant, from the geocentric Moon and Sun.
struct Tfundamental {
  bool moonaway;  // the Moon is not towards the Sun (nothing else is set)
  double u;       // antumbra radius in the plane (negative: the umbra reaches it), metres
  double uprime;  // antumbra radius at the surface on the axis, metres
  double p;       // penumbra radius in the plane, metres
  double D;       // distance of the axis from the Earth's centre in the plane, metres
};

// Where the line from the Sun through the Moon crosses the fundamental plane (metres from the Earth's centre).
T3dvector axiscrossing(const T3dvector& moon, const T3dvector& sun) {
  const T3dvector ms = moon - sun;
  return moon - ms * ((sun * moon) / (sun * ms));
}

Tfundamental fundamentalat(const T3dvector& moon, const T3dvector& sun) {
  const double dS = length(sun);
  const double m = (moon * sun) / dS;  // the Moon's distance along the Sun's direction
  if (m <= 0) return {true, 0, 0, 0, 0};
  const double s = ((sun - moon) * sun) / dS;  // the Sun's distance beyond the Moon along that direction
  // The cones' radii grow by (Rs -/+ R) / s per metre behind the Moon; the plane lies m behind it.
  const double q = m / s;
  const double u = (Rs - Ru) * q - Ru;
  const double p = Rp + (Rs + Rp) * q;
  const double D = length(axiscrossing(moon, sun));
  // The surface's height above the plane where the axis meets it, in equatorial radii.
  const double z = D <= Re ? std::sqrt(1 - (D * D) / (Re * Re)) : 0;
  const double uprime = u - z * (Rs - Ru) / s * solarearthequatorialradius;
  return {false, u, uprime, p, D};
}

Tfundamental fundamentalat(double jdtt, Tsunmoonsource& source) {
  T3dvector moon, sun;
  source.positions(jdtt, moon, sun);
  return fundamentalat(moon, sun);
}

int classify(const Tfundamental& f) {
  if (f.moonaway) return 0;
  if (std::fabs(f.u) + Re >= f.D) return f.u < 0 ? solartotal : f.uprime >= 0 ? solarannular : solarhybrid;
  return f.D <= Re + f.p ? solarpartial : 0;
}

// The type of the eclipse whose geometry at jdtt is f. An umbra that reaches the plane at jdtt may still fall short
// of it where the axis enters or leaves the Earth's disc, hours earlier or later: the Moon's distance changes the
// umbra's reach by up to 2 km an hour. The path then begins or ends annular: hybrid.
int classify(double jdtt, const Tfundamental& f, Tsunmoonsource& source) {
  const int type = classify(f);
  if (type != solartotal || f.D > Re) return type;
  for (double side : {-1.0, 1.0}) {
    // The axis stays on the disc for less than four hours: a quarter of a day away it is off.
    double on = jdtt, off = jdtt + side * 0.25;
    for (int i = 0; i < 24; ++i) {
      const double t = (on + off) / 2;
      const Tfundamental g = fundamentalat(t, source);
      (!g.moonaway && g.D <= Re ? on : off) = t;
    }
    if (fundamentalat(on, source).u > 0) return solarhybrid;
  }
  return solartotal;
}

double greatestmagnitude(const Tfundamental& f) {
  if (f.moonaway) return 0;
  if (std::fabs(f.u) + Re >= f.D) return (Rs + f.uprime) * Rp / (Rs * (Rp + f.uprime));
  if (f.D <= Re + f.p)
    return ((f.u - f.D) / solarearthequatorialradius + 1.5432) / (2 * f.u / solarearthequatorialradius + 0.546);
  return 0;
}

// R_y(a): rows (cos a, 0, -sin a), (0, 1, 0), (sin a, 0, cos a); v * R_y(a) turns v about y by a, x towards z.
T3x3matrix yrotation(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c, 0, -s, 0, 1, 0, s, 0, c};
}

// The overlap magnitude at one place and time (see localeclipsephase), and the capped one.
struct Tlocalphase {
  double phase;
  double capped;
};

Tlocalphase localphase(TSolarEclipse& eclipse, double t, const T3dvector& site, int& central,
                       Tsunmoonsource& source) {
  T3dvector sun, moon;
  T3x3matrix r;
  eclipse.PositionsAt(t, sun, moon, r, source);
  if (moon * sun <= 0) return {0, 0};
  const T3dvector place = site * r;
  if (place * sun < 0) return {-1000000, -1000000};
  const T3dvector s = sun - place, m = moon - place;
  const double rs = std::atan(Rs / length(s)), rm = std::atan(Rp / length(m));
  const double sep = std::fabs(std::atan2(length(s % m), s * m));
  const double mag = (rm + rs - sep) / (2 * rs);
  central = (rs > rm && rs - rm >= sep) || (rs <= rm && mag >= 1) ? 1 : 0;
  // In a central phase, total or annular, the magnitude is the ratio of the apparent radii.
  return {mag, central ? rm / rs : std::fmin(mag, rm / rs)};
}

}  // namespace

// ---- Geometry at one instant -----------------------------------------------------------------------------------

double solaraxisdistance(double jdtt, Tsunmoonsource& source) {
  T3dvector moon, sun;
  source.positions(jdtt, moon, sun);
  if (moon * sun <= 0) return 0;
  return norm2((moon - sun) % sun);
}

double solareclipsetype(double jdtt, Tsunmoonsource& source) {
  return classify(jdtt, fundamentalat(jdtt, source), source);
}

double solareclipsemagnitude(double jdtt, Tsunmoonsource& source) {
  return greatestmagnitude(fundamentalat(jdtt, source));
}

double goldensolarmaximum(double jdtt, double& magnitude, Tsunmoonsource& source) {
  const double x = eclipsesearch::goldenminimumnear([&](double t) { return solaraxisdistance(t, source); }, jdtt);
  magnitude = solareclipsemagnitude(x, source);
  return x;
}

void eclipserotation(double jdtt, T3x3matrix& matrix) {
  const double keptsiderealtime = greenwichsiderealtime;
  calcframesfor(jdtt);
  const double theta = siderealtime(tttout(jdtt));
  matrix = yrotation(theta) * equatormatrix;
  // The frames and the sidereal time of the chart clock go back.
  calcframes();
  greenwichsiderealtime = keptsiderealtime;
}

// ---- The search ----------------------------------------------------------------------------------------------

TSolarEclipselist findsolareclipses(int firstyear, int lastyear, const Teclipseprogress& progress,
                                    Tsunmoonsource& source) {
  Tbodystateguard guard;
  TSolarEclipselist list;
  list.reserve(eclipsesearch::expectedeclipses(firstyear, lastyear));
  // A lunation whose shadow axis keeps well clear of the penumbra's reach at the window's coarse nodes has no
  // eclipse.
  const auto clear = [](const Tsunmoonwindow& window) {
    const Tfundamental centre = fundamentalat(window.moonat(4), window.sunat(4));
    return !centre.moonaway &&
           eclipsesearch::coarseleastlength(window, axiscrossing) > Re + centre.p + eclipsesearch::quicktestmargin;
  };
  eclipsesearch::forcandidates(firstyear, lastyear, 0.0, progress, source, clear,
                               [&](double jde, Tsunmoonwindow& window) {
    double magnitude;
    const double max = goldensolarmaximum(jde, magnitude, window);
    if (!eclipsesearch::inyears(max, firstyear, lastyear)) return;
    const Tfundamental f = fundamentalat(max, window);
    const int type = classify(max, f, window);
    if (type == 0) return;
    TSolarEclipse& e = list.emplace_back();
    e.jd = max;
    e.type = type;
    e.magnitude = greatestmagnitude(f);
  });
  return list;
}

// ---- Positions near the maximum ------------------------------------------------------------------------------

void TSolarEclipse::PositionsAt(double t, T3dvector& sun, T3dvector& moon, T3x3matrix& matrix,
                                Tsunmoonsource& source) {
  if (!cachecomputed) {
    cachecomputed = 1;
    Tbodystateguard guard;
    for (int i = 0; i < samplecount; ++i)
      source.positions(jd + (i - samplecount / 2) * samplestep, moonsamples[i], sunsamples[i]);
    rotation = source.rotation(jd);
  }
  const double x = (t - jd) / samplestep;
  const double nearest = std::floor(x + 0.5) + samplecount / 2;
  if (nearest >= 1 && nearest <= samplecount - 2) {
    // Central quadratic interpolation on the nearest sample and its two neighbours.
    const int c = static_cast<int>(nearest);
    const double u = x - (c - samplecount / 2);
    const auto interpolate = [&](const T3dvector* p) {
      const T3dvector d1 = p[c] - p[c - 1], d2 = p[c + 1] - p[c];
      return p[c] + ((d1 + d2) + (d2 - d1) * u) * (u / 2);
    };
    moon = interpolate(moonsamples);
    sun = interpolate(sunsamples);
  } else {
    Tbodystateguard guard;
    source.positions(t, moon, sun);
  }
  matrix = yrotation((t - jd) * earthrotationrate) * rotation;
}

// ---- Local circumstances ---------------------------------------------------------------------------------------

double localeclipsephase(TSolarEclipse& eclipse, double t, const T3dvector& site, int& central,
                         Tsunmoonsource& source) {
  return localphase(eclipse, t, site, central, source).phase;
}

double localeclipsemagnitude(TSolarEclipse& eclipse, double t, const T3dvector& site, int& central,
                             Tsunmoonsource& source) {
  return localphase(eclipse, t, site, central, source).capped;
}

double localeclipsemaximum(TSolarEclipse& eclipse, const T3dvector& site, int& central, double& time,
                           Tsunmoonsource& source) {
  Tbodystateguard guard;
  const double a = eclipse.jd - 0.25, c = eclipse.jd + 0.25;
  int probecentral = 0;
  const auto loss = [&](double t) { return -localeclipsephase(eclipse, t, site, probecentral, source); };
  time = eclipsesearch::goldensection(loss, a, a + 0.5 * eclipsesearch::golden, c).best;
  // The flag of the best point, not of the last probe.
  central = 0;
  return localeclipsephase(eclipse, time, site, central, source);
}
