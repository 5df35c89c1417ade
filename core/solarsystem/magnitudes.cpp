// Body magnitudes, occultations and eclipsed satellites.
#include "core/solarsystem/magnitudes.h"

#include <algorithm>
#include <cmath>

#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "core/solarsystem/scene.h"

namespace {

constexpr double fivebyln10 = 2.1715;       // 5 / ln 10: 5 log10 x = 2.1715 ln x
constexpr double twoandhalfbyln10 = 1.085;  // 2.5 / ln 10

// m (magnitudes) to the stored 1/100 mag, truncated towards zero; values that do not fit below the markers
// are held at the faintest storable magnitude, and a non-number keeps `old`.
std::int16_t storedmagnitude(double m, std::int16_t old) {
  const double centi = std::trunc(m * 100.0);
  if (std::isnan(centi)) return old;
  if (centi >= magnitudeeclipsed) return magnitudeeclipsed - 1;
  if (centi < -32768.0) return -32768;
  return static_cast<std::int16_t>(centi);
}

// The normalising matrix of body i for scene vectors: s * N is s in the body's axes with each axis divided by
// the body's radius along it, so that the body becomes the unit sphere.
T3x3matrix scenenormaliser(const Tbody& b) {
  const T3x3matrix scale(1.0 / b.radius[0], 0, 0, 0, 1.0 / b.radius[1], 0, 0, 0, 1.0 / b.radius[2]);
  return transpose(*b.orientation) * scale;
}

// The shadow record of a satellite's planet (index into planetshadows), or -1.
int shadowrecordof(int k) {
  for (int r = 0; r < planetshadowcount; ++r)
    if (planetshadowbodies[r] == planetof(k)) return r;
  return -1;
}

// Brightening or dimming with the phase angle, magnitudes. The planets follow the phase curves of the
// Astronomical Almanac (Explanatory Supplement 1992, as in Meeus, Astronomical Algorithms, ch. 41), which go
// with the absolute magnitudes of the body table; Saturn adds its rings from their tilt to the observer. The
// Moon follows the lunar phase law of Allen's Astrophysical Quantities (Cox, ed., 4th ed., 2000),
// V(1, i) = +0.21 + 0.026 i + 4e-9 i^4, with i the phase angle in degrees: its table row holds V(1, 0). Every
// other body dims with its illuminated fraction. c: cosine of the phase angle; u: unit direction from the
// observer to the body.
double phaseterm(const Tbody& body, double c, const T3dvector& u) {
  const int row = static_cast<int>(&body - bodytable);
  const double i = std::acos(std::clamp(c, -1.0, 1.0)) * (180.0 / 3.141592653589793);  // degrees
  switch (row) {
    case 1:  // Mercury
      return ((0.000002 * i - 0.000273) * i + 0.0380) * i;
    case 2:  // Venus
      return ((-0.00000065 * i + 0.000239) * i + 0.0009) * i;
    case 4:  // Mars
      return 0.016 * i;
    case 5:  // Jupiter
      return 0.005 * i;
    case 6: {  // Saturn: the rings brighten it by up to 0.7 mag as they open towards the observer
      double sinb = 0;
      if (body.orientation) {
        const T3x3matrix& o = *body.orientation;
        const T3dvector pole(o[1], o[4], o[7]);  // the body's polar axis in scene coordinates
        sinb = std::fabs(pole * u);
      }
      return 0.044 * i - 2.60 * sinb + 1.25 * sinb * sinb;
    }
    case 7:  // Uranus
    case 8:  // Neptune
      return 0;
    case bodymoon: {
      const double i2 = i * i;
      return 0.026 * i + 4e-9 * i2 * i2;
    }
    default: {
      const double k = (0.99 * c + 1.01) / 2.0;  // illuminated fraction: 1 at full phase, 0.01 at the largest
      return -twoandhalfbyln10 * std::log(k);
    }
  }
}

}  // namespace

std::int16_t bodymagnitude(Tbody& body) {
  if (&body == &bodytable[bodysun]) return body.magnitude;
  T3dvector u = *body.position - skycamera.position;
  const double delta = length(u) * auspermetre;
  T3dvector v = *body.position;
  const double r = length(v) * auspermetre;
  if (!(r * delta > 0)) return body.magnitude;  // at the camera or at the Sun: no magnitude to speak of
  normalize(u);
  normalize(v);
  const double c = u * v;  // cosine of the phase angle
  const double m = body.absolutemagnitude + fivebyln10 * std::log(r * delta) + phaseterm(body, c, u);
  body.magnitude = storedmagnitude(m, body.magnitude);
  return body.magnitude;
}

void updatemagnitudes() { updatemagnitudesof((std::uint64_t{1} << bodycount) - 1); }

void updatemagnitudesof(std::uint64_t rows) {
  for (int i = 1; i < bodycount; ++i) {
    if (i == bodybarycentre || ((rows >> i) & 1u) == 0) continue;
    if (i == observer_body && !observer_in_space) continue;
    if (bodytable[i].detailsvisible) bodymagnitude(bodytable[i]);
  }
  if ((rows & 1u) == 0) return;
  Tbody& sun = bodytable[bodysun];
  const double d = length(skycamera.position) * auspermetre;
  if (d > 0) sun.magnitude = storedmagnitude(sun.absolutemagnitude + fivebyln10 * std::log(d), sun.magnitude);
}

void checkoccultations(int k) {
  if (k < 0 || k >= bodycount) return;
  Tbody& target = bodytable[k];
  const T3dvector& observer = skycamera.position;
  for (int i = 0; i < bodycount; ++i) {
    const Tbody& b = bodytable[i];
    if (!b.detailsvisible || i == bodybarycentre || i == k) continue;
    if (i == observer_body && !observer_in_space) continue;
    const T3dvector s = observer - *b.position;
    const T3dvector p = observer - *target.position;
    if (s * p < 0) continue;  // on opposite sides of the observer
    // Body i must look larger and be no farther.
    const double s2 = norm2(s), p2 = norm2(p);
    if (!(target.radius[0] * target.radius[0] * s2 < b.radius[0] * b.radius[0] * p2)) continue;
    if (s2 > p2) continue;
    const T3x3matrix n = scenenormaliser(b);
    const T3dvector sn = s * n;
    const T3dvector pn = (*target.position - *b.position) * n;
    // Squared distance from body i's centre to the sight line, in units of its radii.
    const double q = norm2(sn % pn) / norm2(sn - pn);
    if (q < 1) target.magnitude = magnitudeocculted;  // a NaN (target at the observer) compares false
  }
}

void checksatelliteshadow(int k) {
  const int r = shadowrecordof(k);
  if (r < 0) return;
  const Tplanetshadow& s = planetshadows[r];
  satelliteinshadow(k, s.position, s.sundir, s.normalise);
}

void satelliteinshadow(int k, const T3dvector& P, const T3dvector& u, const T3x3matrix& N) {
  if (k < 0 || k >= bodycount) return;
  T3dvector a = *bodytable[k].position - skycamera.position;
  a += aberrationvector * length(a);
  const T3dvector cam = a * skycamera.view;  // camera axes
  const T3dvector w = (cam - P) * N;
  const double l = u * w;
  // Behind the planet as seen from the Sun, and closer to the axis than one radius: a cylinder of shadow.
  if (l > 0 && l * l - w * w + 1 > 0) bodytable[k].magnitude = magnitudeeclipsed;
}
