// Fits the Moon-orientation series dati\moonorient.txt to the lunar libration angles of JPL DE405.
//
// The series gives three corrections x, y, z (arcseconds) to the Euler angles of the Moon's principal axes
// relative to the mean ecliptic and equinox of date:
//   phi = L - F + 180 deg + x   (node of the lunar equator on the ecliptic)
//   theta = y                   (inclination of the lunar equator to the ecliptic)
//   psi' = L + 180 deg + z      (prime meridian, counted from the equinox: psi = psi' - phi)
// with L and F the Moon's mean longitude and argument of latitude of meanarguments. Each correction is a sum
// of a polynomial in T and periodic terms in the 19 mean arguments, evaluated by seriesrect.
//
// Method:
//  1. DE405 gives the Euler angles (phi, theta, psi; 3-1-3) of the lunar mantle frame relative to the ICRF
//     equator. They are turned into the ecliptic of date with the long-term ecliptic precession the program
//     uses (mean ecliptic of date, no nutation) and converted into x, y, z at every day of the DE405 span.
//  2. Terms are chosen greedily (orthogonal matching pursuit in batches): among candidate argument
//     combinations (Delaunay arguments with the node, the three free librations and the precession angle,
//     low combinations of Venus, Earth, Mars and Jupiter), those that reduce the orientation error most are
//     added and all coefficients refitted by least squares. x is weighted by sin(theta), since an error in
//     the node moves the pole by that fraction only.
//  3. Coefficients are rounded to 0.0001" (the table's truncation) and the rounded table is checked through
//     the program's own evaluator: largest and rms angle between the fitted and the DE405 orientation.
//
// Input: the DE405 table of Debian's casacore-data-jpl-de405 (2007.07.05+ds.1-1), extracted without
// installing it:
//   apt-get download casacore-data-jpl-de405 && dpkg-deb -x casacore-data-jpl-de405_*.deb de405
//   fitmoonorientation de405/usr/share/casacore/data/ephemerides/DE405 > datagen/static/dati/moonorient.txt
// scripts/check-moon-table.sh does both and compares the result with the committed table.
// With --fixture instead, it prints DE405 Euler angles at test dates (tests/core/moonorientation_reference.inc).
//
// The casacore table stores the DE405 Chebyshev records (1018 doubles, the two dates left out) as raw
// little-endian doubles in table.f0i: record k at byte 16 + 8160 k, after a 12-byte array header. Records
// cover 32 days each from the MJD stored as the first index entry of table.f0 (byte 0x204).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/wholefile.h"
#include "core/solarsystem/ephemerides.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double arcsec_rad = 4.84813681109536e-6;
constexpr double rad_arcsec = 1.0 / arcsec_rad;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "fitmoonorientation: %s\n", why.c_str());
  std::exit(1);
}

// ---- DE405 ------------------------------------------------------------------------------------------------

struct Tde405 {
  double firstjd = 0;                 // start of record 0 (TDB, taken as TT)
  std::vector<std::vector<double>> records;

  double lastjd() const { return firstjd + 32.0 * static_cast<double>(records.size()); }

  // Libration angles phi, theta, psi (radians) at jd.
  void librations(double jd, double out[3]) const {
    const double u = jd - firstjd;
    if (u < 0 || u >= 32.0 * static_cast<double>(records.size())) die("date outside DE405 span");
    const std::size_t k = static_cast<std::size_t>(u / 32.0);
    const double v = (u - 32.0 * static_cast<double>(k)) / 8.0;  // 4 sub-intervals of 8 days
    const int sub = std::min(3, static_cast<int>(v));
    const double x = 2.0 * (v - sub) - 1.0;
    for (int c = 0; c < 3; ++c) {
      const double* coef = &records[k][static_cast<std::size_t>(896 + (sub * 3 + c) * 10)];
      // Chebyshev sum by Clenshaw's recurrence.
      double b1 = 0, b2 = 0;
      for (int i = 9; i >= 1; --i) {
        const double b0 = 2.0 * x * b1 - b2 + coef[i];
        b2 = b1;
        b1 = b0;
      }
      out[c] = x * b1 - b2 + coef[0];
    }
  }
};

std::vector<unsigned char> readfile(const std::string& path) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (!readwholefile(path, bytes, error)) die(error);
  return bytes;
}

Tde405 readde405(const std::string& folder) {
  const auto index = readfile(folder + "/table.f0");
  const auto data = readfile(folder + "/table.f0i");
  constexpr std::size_t stride = 8160, header = 12, first = 16, doubles = 1018;
  if (index.size() < 0x210) die("table.f0 too short");
  const double mjd0 = loadf64le(&index[0x204]);
  if (loadu32le(&index[0x20c]) != first || mjd0 != std::floor(mjd0) || mjd0 < 30000 || mjd0 > 60000)
    die("table.f0 does not start with the expected record index");
  Tde405 de;
  de.firstjd = mjd0 + 2400000.5;
  for (std::size_t at = first; at + header + doubles * 8 <= data.size(); at += stride) {
    if (loadu32le(&data[at]) != 1 || loadu32le(&data[at + 4]) != 1 || loadu32le(&data[at + 8]) != doubles)
      die("unexpected array header in table.f0i");
    std::vector<double> r(doubles);
    for (std::size_t i = 0; i < doubles; ++i) r[i] = loadf64le(&data[at + header + 8 * i]);
    de.records.push_back(std::move(r));
  }
  if (de.records.size() < 100) die("too few DE405 records");
  // Consecutive records must join: the angles at the end of one equal those at the start of the next.
  for (std::size_t k = 0; k + 1 < de.records.size(); ++k) {
    double a[3], b[3];
    const double edge = de.firstjd + 32.0 * static_cast<double>(k + 1);
    de.librations(edge - 1e-9, a);
    de.librations(edge, b);
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a[c] - b[c]) > 1e-9) die("DE405 records do not join at record " + std::to_string(k));
  }
  return de;
}

// ---- Frames ---------------------------------------------------------------------------------------------------

// 3x3 matrices in the usual (X, Y, Z) axes, row-major.
struct M3 {
  double m[3][3];
};
M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}
M3 tr(const M3& a) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}
M3 R1(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}
M3 R3(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}
double horner(const double* c, int n, double x) {
  double v = 0;
  for (int i = 0; i < n; ++i) v = v * x + c[i];
  return v;
}

// J2000 equator -> mean ecliptic and equinox of date (the program's long-term ecliptic precession,
// T in Julian millennia; valid for |T| <= 10).
M3 eclipticofdate(double jdtt) {
  const double T = (jdtt - 2451545.0) / 365250.0;
  static const double p[] = {-8.66e-10, -4.759e-8, 2.424e-7, 1.3095e-5, 1.7451e-4,
                             -1.8055e-3, -0.235316, 0.076,   110.5414,  50287.91959};
  static const double Pi[] = {6.6402e-16, -2.69151e-15, -1.547021e-12, 7.521313e-12, 1.9e-10,    -3.54e-9,
                              -1.8103e-7, 1.26e-7,      7.436169e-5,   -0.04207794833, 3.052115282424};
  static const double pis[] = {1.2147e-16,     7.3759e-17, -8.26287e-14, 2.50341e-13, 2.4650839e-11,
                               -5.4000441e-11, 1.32115526e-9, -6.012e-7, -1.62442e-5, 0.00227850649};
  const double pA = arcsec_rad * T * horner(p, 10, T);
  const double PiA = horner(Pi, 11, T);
  const double piA = T * horner(pis, 10, T);
  const double eps0 = 84381.406173 * arcsec_rad;
  return mul(mul(mul(R3(-(pA + PiA)), R1(piA)), R3(PiA)), R1(eps0));
}

// Body (principal axes) -> ecliptic of date in the program's axis order (x, y pole, z) from DE405 angles.
M3 bodytoecliptic(double jdtt, const double lib[3]) {
  const M3 body = mul(mul(R3(lib[2]), R1(lib[1])), R3(lib[0]));  // ICRF -> principal axes
  const M3 m = mul(eclipticofdate(jdtt), tr(body));              // principal axes -> ecliptic of date
  // Reorder rows and columns to (X, Z, Y): the program's y is the pole.
  static const int o[3] = {0, 2, 1};
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[o[i]][o[j]];
  return r;
}

// The program's body -> ecliptic matrix for Euler angles: Ry(-phi) Rx(-theta) Ry(-psi) (row-major, with
// Ry(a) = [[c,0,s],[0,1,0],[-s,0,c]], Rx(a) = [[1,0,0],[0,c,-s],[0,s,c]]).
M3 fromeuler(double phi, double theta, double psi) {
  auto Ry = [](double a) {
    const double c = std::cos(a), s = std::sin(a);
    return M3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  };
  auto Rx = [](double a) {
    const double c = std::cos(a), s = std::sin(a);
    return M3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  };
  return mul(mul(Ry(-phi), Rx(-theta)), Ry(-psi));
}

// Euler angles of such a matrix: pole column (sin phi sin theta, cos theta, -cos phi sin theta) and middle row
// (sin theta sin psi, cos theta, sin theta cos psi).
void toeuler(const M3& m, double& phi, double& theta, double& psi) {
  theta = std::atan2(std::hypot(m.m[0][1], m.m[2][1]), m.m[1][1]);
  phi = std::atan2(m.m[0][1], -m.m[2][1]);
  psi = std::atan2(m.m[1][0], m.m[1][2]);
}

// Rotation angle between two rotations, radians.
double angle(const M3& a, const M3& b) {
  const M3 d = mul(tr(a), b);
  const double vx = d.m[2][1] - d.m[1][2], vy = d.m[0][2] - d.m[2][0], vz = d.m[1][0] - d.m[0][1];
  const double s = 0.5 * std::sqrt(vx * vx + vy * vy + vz * vz);
  const double c = 0.5 * (d.m[0][0] + d.m[1][1] + d.m[2][2] - 1.0);
  return std::atan2(s, c);
}

double wrap(double a_arcsec) { return a_arcsec - 1296000.0 * std::floor((a_arcsec + 648000.0) / 1296000.0); }

// ---- Candidate terms ------------------------------------------------------------------------------------------

// Slots searched, with the largest multiple tried for each.
struct Tslot {
  int slot;
  int maxmult;
};
const Tslot searched[] = {{9, 4},  {10, 4}, {11, 3}, {12, 4}, {17, 2}, {14, 2}, {15, 2},
                          {16, 2}, {18, 2}, {1, 20}, {2, 20}, {3, 4},  {4, 4}};
constexpr int nsearched = sizeof searched / sizeof searched[0];
enum { sD, sF, sLs, sL, sOm, sW, sLib, sP, s18, sV, sE, sM, sJ };

struct Tterm {
  int mult[nsearched];
  double freq;  // radians per day
};

std::vector<Tterm> candidates(const double* rate_perday, double mindays, double maxdays) {
  std::vector<Tterm> out;
  auto add = [&](const int* m) {
    int first = 0;
    for (int i = 0; i < nsearched && !first; ++i) first = m[i];
    if (first <= 0) return;  // one of each +- pair, and not the zero vector
    Tterm t{};
    double f = 0;
    for (int i = 0; i < nsearched; ++i) {
      t.mult[i] = m[i];
      f += m[i] * rate_perday[searched[i].slot];
    }
    const double period = 2 * pi / std::fabs(f);
    if (!(period >= mindays && period <= maxdays)) return;
    t.freq = f;
    out.push_back(t);
  };
  int m[nsearched];
  // Delaunay arguments with the node.
  for (int d = -4; d <= 4; ++d)
    for (int f = -4; f <= 4; ++f)
      for (int ls = -3; ls <= 3; ++ls)
        for (int l = -4; l <= 4; ++l)
          for (int om = -2; om <= 2; ++om) {
            if (std::abs(d) + std::abs(f) + std::abs(ls) + std::abs(l) > 6) continue;
            std::fill(m, m + nsearched, 0);
            m[sD] = d, m[sF] = f, m[sLs] = ls, m[sL] = l, m[sOm] = om;
            add(m);
            // With one free libration or the precession angle.
            if (std::abs(d) + std::abs(f) + std::abs(ls) + std::abs(l) + std::abs(om) > 2) continue;
            for (int s : {sW, sLib, sP, s18})
              for (int k : {-2, -1, 1, 2}) {
                m[s] = k;
                add(m);
                m[s] = 0;
              }
          }
  // Planetary combinations: Venus and Earth, with at most one of Mars, Jupiter, l', l.
  for (int v = -20; v <= 20; ++v)
    for (int e = -20; e <= 20; ++e)
      for (int extra = 0; extra < 5; ++extra)
        for (int k = -3; k <= 3; ++k) {
          if ((extra == 0) != (k == 0)) continue;
          if (v == 0 && e == 0) continue;
          std::fill(m, m + nsearched, 0);
          m[sV] = v, m[sE] = e;
          static const int which[5] = {0, sM, sJ, sLs, sL};
          if (extra) m[which[extra]] = k;
          // Planetary terms worth trying are slow ones.
          double f = 0;
          for (int i = 0; i < nsearched; ++i) f += m[i] * rate_perday[searched[i].slot];
          if (2 * pi / std::fabs(f) < 60.0) continue;
          add(m);
        }
  return out;
}

// ---- Least squares --------------------------------------------------------------------------------------------

// Cholesky solve of a symmetric positive-definite system (long double), in place. False when not definite.
bool choleskysolve(std::vector<long double>& a, int n, std::vector<long double>* rhs, int nrhs) {
  for (int j = 0; j < n; ++j) {
    long double d = a[static_cast<std::size_t>(j) * n + j];
    for (int k = 0; k < j; ++k) d -= a[static_cast<std::size_t>(j) * n + k] * a[static_cast<std::size_t>(j) * n + k];
    if (!(d > 0)) return false;
    d = std::sqrt(d);
    a[static_cast<std::size_t>(j) * n + j] = d;
    for (int i = j + 1; i < n; ++i) {
      long double s = a[static_cast<std::size_t>(i) * n + j];
      for (int k = 0; k < j; ++k) s -= a[static_cast<std::size_t>(i) * n + k] * a[static_cast<std::size_t>(j) * n + k];
      a[static_cast<std::size_t>(i) * n + j] = s / d;
    }
  }
  for (int r = 0; r < nrhs; ++r) {
    auto& b = rhs[r];
    for (int i = 0; i < n; ++i) {
      long double s = b[static_cast<std::size_t>(i)];
      for (int k = 0; k < i; ++k) s -= a[static_cast<std::size_t>(i) * n + k] * b[static_cast<std::size_t>(k)];
      b[static_cast<std::size_t>(i)] = s / a[static_cast<std::size_t>(i) * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
      long double s = b[static_cast<std::size_t>(i)];
      for (int k = i + 1; k < n; ++k) s -= a[static_cast<std::size_t>(k) * n + i] * b[static_cast<std::size_t>(k)];
      b[static_cast<std::size_t>(i)] = s / a[static_cast<std::size_t>(i) * n + i];
    }
  }
  return true;
}

// ---- The fit ----------------------------------------------------------------------------------------------------

constexpr int polydegree = 1;  // polynomial part of each variable: 1, T
constexpr int termbudget = 402;
constexpr double targeterror_arcsec = 0.1;

struct Tsamples {
  std::vector<double> jd;
  std::vector<double> T;                  // units of 10000 Julian years from J2000
  std::vector<double> target[3];          // x, y, z (arcseconds)
  std::vector<std::vector<double>> args;  // mean arguments by slot (radians)
};

Tsamples makesamples(const Tde405& de, double start, double step, double end) {
  Tsamples s;
  for (double jd = start; jd < end; jd += step) {
    double lib[3];
    de.librations(jd, lib);
    const M3 m = bodytoecliptic(jd, lib);
    double phi, theta, psi;
    toeuler(m, phi, theta, psi);
    // The Euler angles must read back into the same matrix.
    if (angle(fromeuler(phi, theta, psi), m) > 1e-12) die("Euler angle conversion does not invert");
    meanarguments(jd);
    s.jd.push_back(jd);
    s.T.push_back((jd - 2451545.0) / 3652500.0);
    s.target[0].push_back(wrap(phi * rad_arcsec - (meanargL_arcsec - meanargF_arcsec + 648000.0)));
    s.target[1].push_back(theta * rad_arcsec);
    s.target[2].push_back(wrap((phi + psi) * rad_arcsec - (meanargL_arcsec + 648000.0)));
    s.args.emplace_back(meanargs, meanargs + seriesargumentslots);
  }
  return s;
}

// Argument of a candidate at sample n (radians).
double argument(const Tterm& t, const Tsamples& s, std::size_t n) {
  double a = 0;
  for (int i = 0; i < nsearched; ++i)
    if (t.mult[i]) a += t.mult[i] * s.args[n][static_cast<std::size_t>(searched[i].slot)];
  return a;
}

struct Tfit {
  std::vector<int> chosen;                 // candidate indices
  std::vector<double> coef[3];             // per variable: polynomial (1, T, T^2) then (c, s) per term
  std::vector<double> residual[3];         // on the fit samples
};

// Least squares of the three variables on the polynomial and the chosen terms.
void refit(const std::vector<Tterm>& cand, const Tsamples& s, Tfit& fit) {
  const std::size_t N = s.jd.size();
  const int np = polydegree + 1;
  const int n = np + 2 * static_cast<int>(fit.chosen.size());
  // Columns, with T scaled to about [-1, 1] for conditioning.
  const double tscale = 200.0;  // 1 / (50 years in units of 10000 years)
  std::vector<double> col(static_cast<std::size_t>(n) * N);
  for (std::size_t k = 0; k < N; ++k) {
    double p = 1;
    for (int i = 0; i < np; ++i, p *= s.T[k] * tscale) col[static_cast<std::size_t>(i) * N + k] = p;
    for (std::size_t j = 0; j < fit.chosen.size(); ++j) {
      const double a = argument(cand[static_cast<std::size_t>(fit.chosen[j])], s, k);
      col[(np + 2 * j) * N + k] = std::cos(a);
      col[(np + 2 * j + 1) * N + k] = std::sin(a);
    }
  }
  std::vector<long double> g(static_cast<std::size_t>(n) * n);
  std::vector<long double> b[3];
  for (auto& v : b) v.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const double* ci = &col[static_cast<std::size_t>(i) * N];
    for (int j = 0; j <= i; ++j) {
      const double* cj = &col[static_cast<std::size_t>(j) * N];
      double sum = 0;
      for (std::size_t k = 0; k < N; ++k) sum += ci[k] * cj[k];
      g[static_cast<std::size_t>(i) * n + j] = g[static_cast<std::size_t>(j) * n + i] = sum;
    }
    for (int v = 0; v < 3; ++v) {
      long double sum = 0;
      for (std::size_t k = 0; k < N; ++k) sum += static_cast<long double>(ci[k]) * s.target[v][k];
      b[v][static_cast<std::size_t>(i)] = sum;
    }
  }
  // A whisper of ridge keeps nearly equal frequencies from blowing up.
  for (int i = 0; i < n; ++i) g[static_cast<std::size_t>(i) * n + i] *= 1.0L + 1e-12L;
  if (!choleskysolve(g, n, b, 3)) die("normal equations not positive definite");
  for (int v = 0; v < 3; ++v) {
    fit.coef[v].assign(static_cast<std::size_t>(n), 0);
    double p = 1;
    for (int i = 0; i < n; ++i) {
      fit.coef[v][static_cast<std::size_t>(i)] = static_cast<double>(b[v][static_cast<std::size_t>(i)]) * (i < np ? p : 1.0);
      if (i < np) p *= tscale;
    }
    fit.residual[v].assign(N, 0);
    for (std::size_t k = 0; k < N; ++k) {
      double m = 0;
      for (int i = 0; i < n; ++i) m += static_cast<double>(b[v][static_cast<std::size_t>(i)]) * col[static_cast<std::size_t>(i) * N + k];
      fit.residual[v][k] = s.target[v][k] - m;
    }
  }
}

// Orientation error (radians) of the residuals at one sample: pole and prime-meridian displacement.
double approxerror(const Tfit& fit, std::size_t k, double sintheta) {
  const double dx = fit.residual[0][k] * sintheta, dy = fit.residual[1][k], dz = fit.residual[2][k];
  return std::sqrt(dx * dx + dy * dy + dz * dz) * arcsec_rad;
}

// Score of every candidate against the weighted residuals (the reduction of the squared error when the term
// is added alone), computed on every second sample with three threads.
std::vector<double> scores(const std::vector<Tterm>& cand, const Tsamples& s, const Tfit& fit, double sintheta) {
  std::vector<double> out(cand.size(), 0);
  const double w[3] = {sintheta * sintheta, 1, 1};
  auto work = [&](std::size_t from, std::size_t to) {
    for (std::size_t j = from; j < to; ++j) {
      double cr[3] = {0, 0, 0}, sr[3] = {0, 0, 0}, cc = 0, ss = 0;
      for (std::size_t k = 0; k < s.jd.size(); k += 2) {
        const double a = argument(cand[j], s, k);
        const double c = std::cos(a), sn = std::sin(a);
        cc += c * c;
        ss += sn * sn;
        for (int v = 0; v < 3; ++v) {
          cr[v] += c * fit.residual[v][k];
          sr[v] += sn * fit.residual[v][k];
        }
      }
      double score = 0;
      for (int v = 0; v < 3; ++v) score += w[v] * (cr[v] * cr[v] / cc + sr[v] * sr[v] / ss);
      out[j] = score;
    }
  };
  const std::size_t nthreads = 3, chunk = (cand.size() + nthreads - 1) / nthreads;
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < nthreads; ++t)
    threads.emplace_back(work, std::min(cand.size(), t * chunk), std::min(cand.size(), (t + 1) * chunk));
  for (auto& t : threads) t.join();
  return out;
}

// The rounded table as the program evaluates it.
struct Ttable {
  std::vector<std::int8_t> args;
  std::vector<double> list[3];
  std::uint8_t maxharmonic[seriesargumentslots] = {};
  std::vector<std::string> argslines;
  std::vector<std::string> coeflines[3];
  Tseries series() const {
    Tseries t{};
    t.argumentcount = seriesargumentslots;
    std::memcpy(t.maxharmonic, maxharmonic, sizeof maxharmonic);
    t.maxpower = polydegree;
    t.args = args.data();
    t.lon = list[0].data();
    t.lat = list[1].data();
    t.rad = list[2].data();
    t.timescale_days = 3652500.0;
    t.truncation = 1e-4;
    return t;
  }
};

long long toint32(double v) {
  const double r = std::nearbyint(v / 1e-4);
  if (!(std::fabs(r) <= 2147483647.0)) die("coefficient " + std::to_string(v) + "\" does not fit in 32 bits");
  return static_cast<long long>(r);
}

Ttable maketable(const std::vector<Tterm>& cand, const Tfit& fit) {
  Ttable t;
  auto push = [&](int v, double c) {
    const long long n = toint32(c);
    t.list[v].push_back(static_cast<double>(n));
    std::string& line = t.coeflines[v].back();
    if (!line.empty()) line += ' ';
    line += std::to_string(n);
  };
  // Polynomial term.
  t.args.push_back(0);
  t.args.push_back(polydegree);
  t.argslines.push_back("0 " + std::to_string(polydegree));
  for (int v = 0; v < 3; ++v) {
    t.coeflines[v].emplace_back();
    for (int i = polydegree; i >= 0; --i) push(v, fit.coef[v][static_cast<std::size_t>(i)]);
  }
  // Periodic terms, largest first.
  std::vector<std::size_t> order(fit.chosen.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
  auto size = [&](std::size_t j) {
    double a = 0;
    for (int v = 0; v < 3; ++v)
      a += std::hypot(fit.coef[v][polydegree + 1 + 2 * j], fit.coef[v][polydegree + 2 + 2 * j]) * (v == 0 ? 0.0269 : 1.0);
    return a;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
  for (std::size_t j : order) {
    const Tterm& term = cand[static_cast<std::size_t>(fit.chosen[j])];
    int n = 0;
    for (int i = 0; i < nsearched; ++i) n += term.mult[i] != 0;
    std::string line = std::to_string(n);
    t.args.push_back(static_cast<std::int8_t>(n));
    for (int i = 0; i < nsearched; ++i) {
      if (!term.mult[i]) continue;
      const int slot = searched[i].slot;
      t.args.push_back(static_cast<std::int8_t>(term.mult[i]));
      t.args.push_back(static_cast<std::int8_t>(slot + 1));
      line += ' ';
      line += std::to_string(term.mult[i]);
      line += ' ';
      line += std::to_string(slot + 1);
      t.maxharmonic[slot] = static_cast<std::uint8_t>(std::max<int>(t.maxharmonic[slot], std::abs(term.mult[i])));
    }
    t.args.push_back(0);
    t.argslines.push_back(line + " 0");
    for (int v = 0; v < 3; ++v) {
      t.coeflines[v].emplace_back();
      push(v, fit.coef[v][polydegree + 1 + 2 * j]);
      push(v, fit.coef[v][polydegree + 2 + 2 * j]);
    }
  }
  t.args.push_back(-1);
  return t;
}

// Largest and rms orientation error (arcseconds) of the rounded table through the program's evaluator.
void check(const Ttable& table, const Tde405& de, double start, double step, double end, double& maxerr,
           double& rmserr, double& worstjd) {
  const Tseries series = table.series();
  const Tseries saved = moonorientationseries;
  moonorientationseries = series;
  maxerr = 0;
  double sum = 0;
  std::size_t count = 0;
  for (double jd = start; jd < end; jd += step) {
    double lib[3], e[3];
    de.librations(jd, lib);
    moonangles(jd, e, nullptr);
    const double err = angle(fromeuler(e[0], e[1], e[2]), bodytoecliptic(jd, lib)) * rad_arcsec;
    if (err > maxerr) maxerr = err, worstjd = jd;
    sum += err * err;
    ++count;
  }
  rmserr = std::sqrt(sum / static_cast<double>(count));
  moonorientationseries = saved;
}

void writetable(const Ttable& t, const std::string& note) {
  std::printf("%s", note.c_str());
  std::printf("[header]\nseries moon_orientation\nargument_count %d\nmax_harmonic", seriesargumentslots);
  for (int i = 0; i < seriesargumentslots; ++i) std::printf(" %d", t.maxharmonic[i]);
  std::printf("\nmax_power_of_t %d\ndistance_au 0\ntimescale_days 3652500.0\ntrunclvl 1.0e-04\n", polydegree);
  std::printf("coefficient_type int32\nterms_polynomial 1\nterms_periodic %zu\nvariables x y z\n",
              t.argslines.size() - 1);
  std::printf("[args] entries=%zu terms=%zu\n", t.args.size(), t.argslines.size());
  std::printf("# one term per line: count, then count pairs (harmonic, argument number 1-based), then degree\n");
  for (const auto& l : t.argslines) std::printf("%s\n", l.c_str());
  std::printf("-1\n");
  static const char* names[3] = {"x", "y", "z"};
  for (int v = 0; v < 3; ++v) {
    std::printf("[%s] count=%zu\n", names[v], t.list[v].size());
    for (const auto& l : t.coeflines[v]) std::printf("%s\n", l.c_str());
  }
}

void fixture(const Tde405& de) {
  std::printf("// Generated by fitmoonorientation --fixture from JPL DE405 (casacore-data-jpl-de405); do not edit.\n");
  std::printf("// Julian day (TT = TDB), DE405 lunar libration angles phi, theta, psi (radians; 3-1-3 Euler angles\n");
  std::printf("// of the lunar principal axes relative to the ICRF equator).\n");
  std::printf("const Tlibrationreference de405librations[] = {\n");
  for (int k = 0; k < 41; ++k) {
    const double jd = 2437300.5 + k * 900.0 + 0.37 * (k % 7);
    double lib[3];
    de.librations(jd, lib);
    std::printf("    {%.4f, %.17g, %.17g, %.17g},\n", jd, lib[0], lib[1], lib[2]);
  }
  std::printf("};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) die("usage: fitmoonorientation <DE405 table folder> [--fixture]");
  const Tde405 de = readde405(argv[1]);
  if (argc > 2 && std::string(argv[2]) == "--fixture") {
    fixture(de);
    return 0;
  }
  const double start = de.firstjd + 0.5, end = de.lastjd() - 0.5;
  const Tsamples s = makesamples(de, start, 1.0, end);
  double sintheta = 0;
  for (double y : s.target[1]) sintheta += std::sin(y * arcsec_rad);
  sintheta /= static_cast<double>(s.target[1].size());

  meanarguments(2451545.0);
  double rate_perday[seriesargumentslots];
  for (int i = 0; i < seriesargumentslots; ++i) rate_perday[i] = meanargrates[i] / 36525.0;
  const std::vector<Tterm> cand = candidates(rate_perday, 5.0, 300.0 * 365.25);
  std::fprintf(stderr, "%zu samples, %zu candidate terms\n", s.jd.size(), cand.size());

  Tfit fit;
  refit(cand, s, fit);
  const double span = end - start;
  std::vector<bool> used(cand.size(), false);
  while (static_cast<int>(fit.chosen.size()) < termbudget) {
    double worst = 0, sum = 0;
    for (std::size_t k = 0; k < s.jd.size(); ++k) {
      const double e = approxerror(fit, k, sintheta) * rad_arcsec;
      worst = std::max(worst, e);
      sum += e * e;
    }
    std::fprintf(stderr, "%3zu terms: largest error %.3f\", rms %.3f\"\n", fit.chosen.size(), worst,
                 std::sqrt(sum / static_cast<double>(s.jd.size())));
    if (worst < targeterror_arcsec) break;
    const std::vector<double> sc = scores(cand, s, fit, sintheta);
    std::vector<std::size_t> order(cand.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sc[a] > sc[b] || (sc[a] == sc[b] && a < b); });
    // A batch of the best terms whose frequencies are resolved from each other over the span.
    const int batch = std::min<int>(10, termbudget - static_cast<int>(fit.chosen.size()));
    std::vector<int> picked;
    for (std::size_t j : order) {
      if (static_cast<int>(picked.size()) >= batch) break;
      if (used[j]) continue;
      bool clash = false;
      for (int c : picked)
        clash = clash || std::fabs(std::fabs(cand[j].freq) - std::fabs(cand[static_cast<std::size_t>(c)].freq)) < 2 * pi / span;
      if (clash) continue;
      picked.push_back(static_cast<int>(j));
    }
    if (picked.empty()) break;
    for (int j : picked) {
      used[static_cast<std::size_t>(j)] = true;
      fit.chosen.push_back(j);
    }
    refit(cand, s, fit);
  }

  const Ttable table = maketable(cand, fit);
  double maxfit, rmsfit, maxmid, rmsmid, wfit = 0, wmid = 0;
  check(table, de, start, 1.0, end, maxfit, rmsfit, wfit);
  check(table, de, start + 0.25, 0.5, end, maxmid, rmsmid, wmid);
  char note[2048];
  std::snprintf(note, sizeof note,
                "# Moon orientation: corrections x, y, z (0.0001\") to the Euler angles of the lunar principal axes\n"
                "# relative to the mean ecliptic and equinox of date: phi = L - F + 180 deg + x, theta = y,\n"
                "# psi' = L + 180 deg + z (psi = psi' - phi), with the mean arguments L (slot 13) and F (slot 10).\n"
                "# Generated by datagen/fitmoonorientation.cpp: least-squares fit to the lunar libration angles of\n"
                "# JPL DE405 (Debian casacore-data-jpl-de405 2007.07.05+ds.1-1), JD %.1f to %.1f (%d to %d):\n"
                "#   fitmoonorientation <DE405 table folder> > datagen/static/dati/moonorient.txt\n"
                "# %zu periodic terms. Angle between the fitted and the DE405 orientation, coefficients as rounded here:\n"
                "#   at the %zu daily fit dates: largest %.3f\" (JD %.2f), rms %.3f\";\n"
                "#   every 12 hours between them: largest %.3f\" (JD %.2f), rms %.3f\".\n",
                start, end, static_cast<int>(2000 + (start - 2451545.0) / 365.25),
                static_cast<int>(2000 + (end - 2451545.0) / 365.25), fit.chosen.size(), s.jd.size(), maxfit, wfit, rmsfit,
                maxmid, wmid, rmsmid);
  writetable(table, note);
  std::fprintf(stderr, "%s", note);
  return 0;
}
