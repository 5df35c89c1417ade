// Reference frames: precession, nutation, obliquity, the frame matrices and the constellation lookup.
#include "core/base/frames.h"

#include <cmath>
#include <numbers>

#include "core/base/timescales.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kArcsecond = kPi / 648000.0;  // radians per arcsecond
constexpr double kJ2000 = 2451545.0;           // Julian day (TT) of J2000.0

// Obliquity of the ecliptic of J2000 and its sine and cosine (their correctly rounded values).
constexpr double kObliquityJ2000 = 0.40909260143931053;  // 84381.406173 arcsec
constexpr double kObliquityJ2000Sin = 0.39777696988212363;
constexpr double kObliquityJ2000Cos = 0.91748214273161532;

// The galactic frame in B1950 axes (scene axis order).
constexpr T3x3matrix kGalacticB1950(-0.06698873941515072, -0.8676008111514348, 0.4927284660753236,
                                    -0.48353891463218424, 0.46019978478385165, 0.744584633283031,
                                    -0.8727557658519927, -0.18837460172292045, -0.45034695801996133);
// Precession from the B1950 (FK4) equator and equinox to J2000 (scene axis order).
constexpr T3x3matrix kB1950(0.9999257168635487, -0.004858716321997242, -0.01117826599346628,
                            0.0048587156872428585, 0.9999881960009726, -2.721380151374532e-05,
                            0.011178266269366953, -2.710023635136633e-05, 0.9999375208625729);

constexpr T3x3matrix eclipticframe(double sine, double cosine) {
  return T3x3matrix(1, 0, 0, 0, cosine, sine, 0, -sine, cosine);
}

// ---- Rotations in the usual equatorial axes (X equinox, Y right ascension 90 deg, Z pole) ----------------
// Row-major 3x3, ordinary matrix algebra, extended precision.
struct Trotation {
  long double r[3][3];
};

// R1(a): rows (1, 0, 0), (0, cos a, sin a), (0, -sin a, cos a), given cos a and sin a.
Trotation r1(long double c, long double s) { return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}}; }
// R3(a): rows (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1).
Trotation r3(long double c, long double s) { return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}}; }
Trotation r1(long double a) { return r1(std::cos(a), std::sin(a)); }
Trotation r3(long double a) { return r3(std::cos(a), std::sin(a)); }

// Ordinary product p q (q acts first on a column vector).
Trotation operator*(const Trotation& p, const Trotation& q) {
  Trotation out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      long double s = 0;
      for (int k = 0; k < 3; ++k) s += p.r[i][k] * q.r[k][j];
      out.r[i][j] = s;
    }
  return out;
}

// The frame matrix of a rotation q that takes parent coordinates to frame coordinates: q with rows and
// columns reordered to (X, Z, Y), transposed.
T3x3matrix framematrix(const Trotation& q) {
  static constexpr int kAxis[3] = {0, 2, 1};  // scene axis i is equatorial axis kAxis[i]
  T3x3matrix f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f.m[3 * j + i] = static_cast<double>(q.r[kAxis[i]][kAxis[j]]);
  return f;
}

// Polynomial sum_k c[k] x^k evaluated by Horner's rule from the highest term; c holds the coefficients
// from the highest power down.
template <std::size_t N>
double horner(const double (&c)[N], double x) {
  double s = c[0];
  for (std::size_t k = 1; k < N; ++k) s = s * x + c[k];
  return s;
}

// Mean obliquity of the ecliptic of date (arcsec) for T Julian millennia (TT) from J2000 and the Julian day:
// Laskar's series from the J2000 value, blended towards a 41-millennium oscillation outside its range.
double meanobliquityarcsec(double t, double jdtt) {
  static constexpr double kCoefficients[] = {2.45e-10, 5.79e-9,  2.787e-7, 7.12e-7,  -3.905e-5,    -0.0024967,
                                             -0.005138, 1.9989, -0.0175,  -468.3396, 84381.406173};
  double epsilon = horner(kCoefficients, t);
  constexpr double kFirstDay = -1931442.5, kLastDay = 5373484.5;
  const double beyond = jdtt < kFirstDay ? kFirstDay - jdtt : jdtt > kLastDay ? jdtt - kLastDay : 0.0;
  if (beyond > 0) {
    const double h = std::fmin(1.0, beyond * 1e-6);
    epsilon = (1 - h) * epsilon + h * (84381.406173 - 3600.0 * std::sin(2 * kPi * t / 41.0));
  }
  return epsilon;
}

// sin and cos of the multiples 1..n of an angle (index 0 holds the angle 0), by the addition formulas.
template <int N>
struct Tmultiples {
  double sine[N + 1], cosine[N + 1];
  explicit Tmultiples(double angle) {
    sine[0] = 0;
    cosine[0] = 1;
    sine[1] = std::sin(angle);
    cosine[1] = std::cos(angle);
    if (N >= 2) {
      sine[2] = 2 * sine[1] * cosine[1];
      cosine[2] = cosine[1] * cosine[1] - sine[1] * sine[1];
    }
    for (int k = 3; k <= N; ++k) {
      sine[k] = sine[k - 1] * cosine[1] + cosine[k - 1] * sine[1];
      cosine[k] = cosine[k - 1] * cosine[1] - sine[k - 1] * sine[1];
    }
  }
  // Adds multiple k (negative allowed) of the angle to the angle whose sine and cosine are s, c.
  void add(int k, double& s, double& c) const {
    if (k == 0) return;
    const int n = k < 0 ? -k : k;
    const double ks = k < 0 ? -sine[n] : sine[n], kc = cosine[n];
    const double ns = s * kc + c * ks;
    c = c * kc - s * ks;
    s = ns;
  }
};

// A fundamental argument of the nutation theory: (a0 + a1 t) reduced by whole turns of 1296000 arcsec, plus
// a2 t^2 + a3 t^3, in radians.
double fundamental(double a0, double a1, double a2, double a3, double t) {
  const double linear = std::fmod(a0 + a1 * t, 1296000.0);
  return (linear + (a2 + a3 * t) * t * t) * kArcsecond;
}

}  // namespace

// ---- State ---------------------------------------------------------------------------------------------

namespace {

constexpr T3x3matrix kIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
constexpr Treferenceframes kInitialFrames = {
    kIdentity,
    kIdentity,
    kIdentity,
    eclipticframe(kObliquityJ2000Sin, kObliquityJ2000Cos),
    eclipticframe(kObliquityJ2000Sin, kObliquityJ2000Cos),
    eclipticframe(kObliquityJ2000Sin, kObliquityJ2000Cos),
    kIdentity,
    kGalacticB1950 * kB1950,
    T3x3matrix(0.9995358730927847, -0.012147694509798744, -0.027936927510758, 0.012147695532514768,
               0.9999261996264662, -0.00016968742346674742, 0.02793692706605475, -0.00016976062254690224,
               0.999609673466317),
    kB1950,
    0,
    kObliquityJ2000,
    kObliquityJ2000Sin,
    kObliquityJ2000Cos,
    kObliquityJ2000,
    kObliquityJ2000Sin,
    kObliquityJ2000Cos,
    {0, 0},
};

}  // namespace

constinit Treferenceframes referenceframes = kInitialFrames;

void Treferenceframes::reset() { *this = kInitialFrames; }

// ---- Operations ----------------------------------------------------------------------------------------
void initj2000ecliptic() {
  obliquityj2000 = kObliquityJ2000;
  obliquityj2000sin = std::sin(kObliquityJ2000);
  obliquityj2000cos = std::cos(kObliquityJ2000);
  eclipticj2000matrix = eclipticframe(obliquityj2000sin, obliquityj2000cos);
}

double eclipticinclination(double millennia) {
  static constexpr double kInclination[] = {1.2147e-16,     7.3759e-17,   -8.26287e-14, 2.50341e-13,
                                            2.4650839e-11, -5.4000441e-11, 1.32115526e-9, -6.012e-7,
                                            -1.62442e-5,   0.00227850649, 0.0};
  return horner(kInclination, millennia);
}

void buildprecession() {
  const double t = frameepoch;  // Julian millennia from J2000
  // General precession in longitude p_A (arcsec), node Pi_A and inclination pi_A of the ecliptic of date on
  // the ecliptic of J2000 (radians).
  static constexpr double kP[] = {-8.66e-10, -4.759e-8, 2.424e-7,  1.3095e-5,   1.7451e-4,
                                  -1.8055e-3, -0.235316, 0.076,    110.5414,    50287.91959};
  static constexpr double kNode[] = {6.6402e-16,   -2.69151e-15, -1.547021e-12, 7.521313e-12, 1.9e-10,
                                     -3.54e-9,     -1.8103e-7,   1.26e-7,       7.436169e-5,  -0.04207794833,
                                     3.052115282424};
  double pa = t * horner(kP, t) * kArcsecond;
  const double node = horner(kNode, t);
  double inclination = eclipticinclination(t);
  // Beyond 10 millennia the series give way to uniform precession and a fixed inclination.
  if (std::fabs(t) > 10) {
    const double h = std::fmin(1.0, (std::fabs(t) - 10) / 4);
    pa = (1 - h) * pa + h * 50471.2 * kArcsecond * t;
    inclination = (1 - h) * inclination + h * (5e-5 * kPi / 180);
  }
  // J2000 equator -> J2000 ecliptic -> node -> ecliptic of date -> equinox of date -> equator of date.
  const Trotation q = r1(meanobliquitycos, -meanobliquitysin) * r3(-(static_cast<long double>(pa) + node)) *
                      r1(inclination) * r3(node) * r1(obliquityj2000cos, obliquityj2000sin);
  precessionmatrix = framematrix(q);
}

void computenutation(double jdtt) {
  const double t = (jdtt - kJ2000) / 36525.0;  // Julian centuries (TT) from J2000
  // Delaunay arguments of the 1980 theory (arcsec), reduced to radians.
  const Tmultiples<3> l(fundamental(485866.733, 1717915922.633, 31.31, 0.064, t));
  const Tmultiples<2> lprime(fundamental(1287099.804, 129596581.224, -0.577, -0.012, t));
  const Tmultiples<4> f(fundamental(335778.877, 1739527263.137, -13.257, 0.011, t));
  const Tmultiples<4> d(fundamental(1072261.307, 1602961601.328, -6.891, 0.019, t));
  const Tmultiples<2> omega(fundamental(450160.28, -6962890.539, 7.455, 0.008, t));

  double dpsi = 0, deps = 0;  // 1e-4 arcsec
  for (const Tnutationterm& term : nutationterms) {
    double s = 0, c = 1;
    l.add(term.l, s, c);
    lprime.add(term.lprime, s, c);
    f.add(term.f, s, c);
    d.add(term.d, s, c);
    omega.add(term.omega, s, c);
    dpsi += (term.sinerate != 0 ? term.sine + term.sinerate * t / 10 : term.sine) * s;
    deps += (term.cosinerate != 0 ? term.cosine + term.cosinerate * t / 10 : term.cosine) * c;
  }
  // The largest term, argument Omega.
  dpsi += (-171996.0 - 174.2 * t) * omega.sine[1];
  deps += (92025.0 + 8.9 * t) * omega.cosine[1];
  nutation.longitude = dpsi * 1e-4 * kArcsecond;
  nutation.obliquity = deps * 1e-4 * kArcsecond;
}

void calcframesfor(double jdtt) {
  const double t = (jdtt - kJ2000) * (1 / 36525.0) * 0.1;  // Julian millennia
  frameepoch = t;
  meanobliquity = meanobliquityarcsec(t, jdtt) * kArcsecond;
  meanobliquitysin = std::sin(meanobliquity);
  meanobliquitycos = std::cos(meanobliquity);
  buildprecession();
  computenutation(jdtt);

  // Nutation: true equator of date -> mean equator of date, the frame of R1(-(eA + dE)) R3(-dPsi) R1(eA).
  const double sa = meanobliquitysin, ca = meanobliquitycos;
  const double et = meanobliquity + nutation.obliquity;
  const double st = std::sin(et), ct = std::cos(et);
  const double sp = std::sin(nutation.longitude), cp = std::cos(nutation.longitude);
  const double sd = std::sin(nutation.obliquity);
  const T3x3matrix n(cp, sp * st, sp * ct,                                               //
                     -sp * sa, ca * ct + cp * sa * st, -(sa * ct * (1 - cp) + sd),        //
                     -sp * ca, sd + ca * st * (cp - 1), ct * cp * ca + st * sa);
  equatormatrix = n * precessionmatrix;

  const T3x3matrix e = eclipticframe(meanobliquitysin, meanobliquitycos);
  eclipticmatrix = e * precessionmatrix;
  eclipticdatematrix = e * transpose(n) * equatormatrix;
}

void calcframes() { calcframesfor(currentjd); }

int constellationat(double rightascension, double declination) {
  // Seconds of time and units of 15 arcsec. Both are rounded down: a position belongs to the row whose
  // lower limit it reaches, south of the equator as well. The tiny guard keeps a position computed onto a
  // boundary from falling below it by the last bit.
  constexpr double kUnitsPerRadian = 43200.0 / kPi;
  constexpr double kGuard = 1e-9;
  double alpha = std::fmod(rightascension, 2 * kPi);
  if (alpha < 0) alpha += 2 * kPi;
  if (!(alpha >= 0)) alpha = 0;  // NaN
  double a = std::floor(alpha * kUnitsPerRadian + kGuard);
  if (a > 86399) a = 86399;
  const double dunits = declination * kUnitsPerRadian + kGuard;
  const double d = std::isnan(dunits) ? 0.0 : std::floor(std::fmax(-21600.0, std::fmin(21600.0, dunits)));
  for (const Tconstellationboundary& row : constellationboundaries)
    if (row.ralow <= a && a < row.rahigh && d >= row.declow) return row.constellation;
  return 1;
}

int constellationof(const T3fvector& direction) {
  const T3dvector v = b1875matrix * T3dvector(direction);
  const double alpha = (v.x == 0 && v.z == 0) ? 0.0 : std::atan2(v.z, v.x);
  const double delta = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
  return constellationat(alpha, delta);
}

bool rayellipsoid(double a, double b, double c, const T3dvector& origin, const T3dvector& direction,
                  T3dvector& hit) {
  // Scaled so that the ellipsoid is the unit sphere.
  const T3dvector o(origin.x / a, origin.y / b, origin.z / c);
  const T3dvector d(direction.x / a, direction.y / b, direction.z / c);
  const double od = o * d, dd = d * d;
  const double disc = od * od - (o * o - 1) * dd;
  if (disc >= 0) {
    hit = origin + ((-od - std::sqrt(disc)) / dd) * direction;
    return true;
  }
  hit = origin + (-od / dd) * direction;
  return false;
}
