// Satellite theories of Jupiter, Saturn and Uranus: offsets from the planet in each theory's frame.
#include "core/solarsystem/moons.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/solarsystem/moontables.h"
#include "core/solarsystem/orbits.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twopi = 2.0 * pi;
constexpr double degree = 0.017453292519943295;  // radians per degree
constexpr double secondsperjulianyear = 31557600.0;

// Floating remainder modulo 2 pi; a negative value stays negative.
double reduce(double angle) { return std::fmod(angle, twopi); }

// Rotation matrices of the satellite theories, applied as v * M (the ordinary product M v).
T3x3matrix rotx(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {1, 0, 0, 0, c, s, 0, -s, c};
}
T3x3matrix roty(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c, 0, -s, 0, 1, 0, s, 0, c};
}

}  // namespace

// ==== Galilean satellites =============================================================================================

void galileanoffsets(double jdtt, T3dvector position[4], T3dvector velocity[4]) {
  using L = long double;
  const double t = jdtt - 2443000.5;  // days

  // Arguments in degrees: mean longitudes, perijoves, nodes, then psi, G, G', Pi and Phi_lambda.
  const double l[4] = {106.07947 + 203.488955432 * t, 175.72938 + 101.37472455 * t, 120.55434 + 50.31760911 * t,
                       84.44868 + 21.571071314 * t};
  const double p[4] = {58.3329 + 0.16103936 * t, 132.8959 + 0.04647985 * t, 187.2887 + 0.0071274 * t,
                       335.3418 + 0.00183998 * t};
  const double w[4] = {311.0793 - 0.1327943 * t, 100.5099 - 0.03263047 * t, 119.1688 - 0.00717704 * t,
                       322.5729 - 0.00175934 * t};
  const double gamma = 0.33033 * std::sin((163.679 + 0.0010512 * t) * degree) +
                       0.03439 * std::sin((34.486 - 0.0161731 * t) * degree);
  const double philambda = 191.8132 + 0.17390023 * t;
  double psi = 316.5182 - 0.00000208 * t;
  const double g = 30.23756 + 0.0830925701 * t + gamma;
  const double gprime = 31.97853 + 0.0334597339 * t;
  const double perihelion = 13.469942;
  static constexpr double dailymotion[4] = {203.488955432, 101.37472455, 50.31760911, 21.571071314};  // deg/day
  static constexpr double semimajoraxis[4] = {421769405.4, 671078369.76, 1070427375.2, 1882758120.2};  // metres

  // Argument slots of the table: l1..l4, L1..L4, p1..p4, w1..w4, psi, G, G', Pi, Phi.
  double arg[galileanargumentcount] = {l[0], l[1], l[2], l[3], 0, 0, 0, 0, p[0], p[1], p[2],
                                       p[3], w[0], w[1], w[2], w[3], psi, g, gprime, perihelion, philambda};
  auto argument = [&](const Tgalileanterm& term, double sigma) {
    L a = term.phasedegrees + term.sigmascale * sigma;
    for (int j = 0; j < galileanargumentcount; ++j)
      if (term.multipliers[j]) a += static_cast<L>(term.multipliers[j]) * arg[j];
    return static_cast<double>(a) * degree;
  };

  // Longitude perturbations first: the latitude series use the true longitudes and the perturbations.
  L sigma[4] = {0, 0, 0, 0}, tanb[4] = {0, 0, 0, 0}, rho[4] = {0, 0, 0, 0};
  for (const Tgalileanterm& term : galileanterms)
    if (term.series == galilean_sigma) sigma[term.satellite] += term.amplitude * std::sin(argument(term, 0.0));
  double sigmadegrees[4], truelongitude[4];
  for (int k = 0; k < 4; ++k) {
    sigmadegrees[k] = static_cast<double>(sigma[k]);
    truelongitude[k] = l[k] + sigmadegrees[k];
    arg[4 + k] = truelongitude[k];
  }
  for (const Tgalileanterm& term : galileanterms) {
    const int k = term.satellite;
    if (term.series == galilean_tanb)
      tanb[k] += term.amplitude * std::sin(argument(term, sigmadegrees[k]));
    else if (term.series == galilean_rho)
      rho[k] += term.amplitude * std::cos(argument(term, sigmadegrees[k]));
  }

  // Precession from the B1950 equinox to the equinox of date, added to the true longitudes and to psi.
  const double t0 = (jdtt - 2433282.423) / 36525.0;
  const double precession = 1.3966626 * t0 + 0.0003088 * t0 * t0;
  psi += precession;

  // Jupiter's equator on its orbit, and its orbit on the ecliptic of date.
  const double t1 = (jdtt - 2415020.3135) / 36524.2199;
  const double equatorinclination = 3.120262 + 0.0006 * t1;
  const double tc = (jdtt - 2451545.0) / 36525.0;
  const double node = 100.464441 + tc * (1.020955 + tc * (0.00040117 + tc * 0.000000569));
  const double inclination = 1.30327 + tc * (-0.0054966 + tc * (0.00000465 - tc * 0.000000004));
  const double phi = psi - node;
  const T3x3matrix m =
      rotx(equatorinclination * degree) * roty(phi * degree) * rotx(inclination * degree) * roty(node * degree);

  for (int k = 0; k < 4; ++k) {
    const double radius = semimajoraxis[k] * (1.0 + static_cast<double>(rho[k]));
    const double tb = static_cast<double>(tanb[k]);
    const double cb = 1.0 / std::sqrt(1.0 + tb * tb);
    const double sb = tb * cb;
    const double theta = (truelongitude[k] + precession - psi) * degree;
    const double ct = std::cos(theta), st = std::sin(theta);
    const T3dvector p(radius * cb * ct, radius * sb, radius * cb * st);
    const double speed = radius * dailymotion[k] * degree * cb;  // metres per day
    const T3dvector v(-speed * st, 0.0, speed * ct);
    position[k] = p * m;
    velocity[k] = v * m;
  }
}

// ==== Satellites of Saturn (TASS 1.7) ====================================================================================

namespace {

// The theory's constants; index 8 is the Sun where nine values are listed.
constexpr double gaussk = 0.01720209895;  // radians per day
constexpr double sunsaturnratio = 3498.79;
constexpr double saturnbodyratio[9] = {15772870.66246, 6666666.666667, 943396.2264151, 509424.350484,
                                       231481.4814815, 4225.86397789, 33333333.33333, 322580.6451613,
                                       0.0002858130953844};
constexpr double meanmotionperday[9] = {6.667061728782, 4.585536751534, 3.328306445055, 2.295717646433,
                                        1.390853715957, 0.394042567691, 0.2953088138695, 0.07920197763193,
                                        0.0005839811452566};
constexpr double saturnequatorinclination = 0.4895857991354334;  // iota on the reference ecliptic
constexpr double saturnequatornode = 2.9588409729427188;         // Omega0
constexpr double hyperionepoch = 2451545.0;
constexpr double hyperionmeanmotion = 0.2953088138695055;   // rad/day
constexpr double hyperionlongitude = 4.348683610500939;     // rad at the epoch
constexpr double hyperionmotioncorrection = -0.001574686065780747;
constexpr int eccentriclongitudesteps = 50;  // Newton steps of the eccentric longitude, at most

// Derived constants: GM of Saturn in AU^3/year^2, the satellites' masses relative to Saturn, the mean motions
// in radians per Julian year.
struct Tsaturnconstants {
  double gmsaturn;
  double mass[9];
  double meanmotion[9];
};

constexpr Tsaturnconstants makesaturnconstants() {
  Tsaturnconstants c{};
  const double k = gaussk * 365.25;
  c.gmsaturn = k * k / sunsaturnratio;
  for (int i = 0; i < 9; ++i) {
    c.mass[i] = 1.0 / saturnbodyratio[i];
    c.meanmotion[i] = 365.25 * meanmotionperday[i];
  }
  return c;
}
constexpr Tsaturnconstants saturnconstants = makesaturnconstants();

// One term of a series. The 56-byte terms keep only their non-zero multipliers.
struct Tsaturnterm {
  double amplitude, phase, frequency;
  int multipliercount;
  std::int8_t satellite[saturnmooncount];
  std::int32_t multiplier[saturnmooncount];
};

struct Tsaturnseries {
  std::vector<Tsaturnterm> a[saturnmooncount], b[saturnmooncount], c[saturnmooncount], d[saturnmooncount],
      e[saturnmooncount];
};

Tsaturnseries saturnseries;
Tsaturnseriescounts loadedcounts{};
int saturnloadstate = 1;  // 1 not tried yet, 0 loaded, negative: the failure
std::string saturnerror;

// Limits of the reader: the published series have at most 241 terms per series; anything far above that is
// a corrupt count, refused before anything is allocated.
constexpr std::int32_t maxseriesterms = 100000;
constexpr std::int32_t maxmultiplier = 1000;
constexpr long maxseriesfilebytes = 64L * 1024 * 1024;

}  // namespace

int readsaturnseries(std::FILE* file, std::string& error) {
  // Size of the file, then the whole of it.
  if (std::fseek(file, 0, SEEK_END) != 0) {
    error = "cannot be read";
    return -3;
  }
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    error = "cannot be read";
    return -3;
  }
  if (size < 160) {
    error = "is shorter than its header (" + std::to_string(size) + " bytes)";
    return -3;
  }
  if (size > maxseriesfilebytes) {
    error = "is too large (" + std::to_string(size) + " bytes)";
    return -3;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    error = "cannot be read";
    return -3;
  }
  Tbytereader in(bytes.data(), bytes.size());

  // The five count arrays; every count is checked, and the file must be exactly as long as they say.
  Tsaturnseriescounts counts{};
  int* arrays[5] = {counts.a, counts.b, counts.c, counts.d, counts.e};
  const char* names = "ABCDE";
  for (int s = 0; s < 5; ++s)
    for (int k = 0; k < saturnmooncount; ++k) {
      const std::int32_t n = in.i32();
      if (n < 0 || n > maxseriesterms) {
        error = std::string("has a bad ") + names[s] + " count for satellite " + std::to_string(k) + " (" +
                std::to_string(n) + ")";
        return -3;
      }
      arrays[s][k] = n;
    }
  std::uint64_t expected = 160;
  for (int k = 0; k < saturnmooncount; ++k) {
    if (k == hyperionindex)
      expected += 24ull * (static_cast<std::uint64_t>(counts.a[k]) + counts.c[k] + counts.d[k] + counts.e[k]);
    else
      expected += 56ull * (static_cast<std::uint64_t>(counts.a[k]) + counts.c[k] + counts.d[k] + counts.e[k]) +
                  24ull * static_cast<std::uint64_t>(counts.b[k]);
  }
  if (expected != static_cast<std::uint64_t>(size)) {
    error = "does not match its counts (" + std::to_string(size) + " bytes, the counts say " +
            std::to_string(expected) + ")";
    return -3;
  }

  Tsaturnseries series;
  auto readterms = [&](std::vector<Tsaturnterm>& out, int count, bool multipliers) {
    out.resize(static_cast<std::size_t>(count));
    for (Tsaturnterm& term : out) {
      term.amplitude = in.f64();
      term.phase = in.f64();
      term.frequency = in.f64();
      term.multipliercount = 0;
      if (!std::isfinite(term.amplitude) || !std::isfinite(term.phase) || !std::isfinite(term.frequency)) {
        error = "holds a value that is not a number";
        return false;
      }
      if (!multipliers) continue;
      for (int j = 0; j < saturnmooncount; ++j) {
        const std::int32_t m = in.i32();
        if (m < -maxmultiplier || m > maxmultiplier) {
          error = "holds a multiplier out of range (" + std::to_string(m) + ")";
          return false;
        }
        if (m != 0) {
          term.satellite[term.multipliercount] = static_cast<std::int8_t>(j);
          term.multiplier[term.multipliercount++] = m;
        }
      }
    }
    return true;
  };
  for (int k = 0; k < saturnmooncount; ++k) {
    if (k == hyperionindex) continue;
    if (!readterms(series.a[k], counts.a[k], true) || !readterms(series.b[k], counts.b[k], false) ||
        !readterms(series.c[k], counts.c[k], true) || !readterms(series.d[k], counts.d[k], true) ||
        !readterms(series.e[k], counts.e[k], true))
      return -3;
  }
  const int h = hyperionindex;
  if (!readterms(series.a[h], counts.a[h], false) || !readterms(series.c[h], counts.c[h], false) ||
      !readterms(series.d[h], counts.d[h], false) || !readterms(series.e[h], counts.e[h], false))
    return -3;

  saturnseries = std::move(series);
  loadedcounts = counts;
  return 0;
}

int loadsaturnseries() {
  if (saturnloadstate <= 0) return saturnloadstate;
  std::FILE* file = opendatafile("dati\\sat_sat.dat", "rb");
  if (!file) {
    saturnerror = "dati\\sat_sat.dat: cannot be opened";
    saturnloadstate = -1;
  } else {
    std::string error;
    saturnloadstate = readsaturnseries(file, error);
    std::fclose(file);
    if (saturnloadstate != 0) saturnerror = "dati\\sat_sat.dat " + error;
  }
  if (saturnloadstate != 0)
    std::fprintf(stderr, "quilmar: %s; the satellites of Saturn are not computed\n", saturnerror.c_str());
  return saturnloadstate;
}

const std::string& saturnserieserror() { return saturnerror; }
const Tsaturnseriescounts& saturnseriescounts() { return loadedcounts; }

void resetsaturnseries() {
  saturnseries = Tsaturnseries{};
  loadedcounts = Tsaturnseriescounts{};
  saturnloadstate = 1;
  saturnerror.clear();
}

namespace {

// Orbit from the equinoctial elements (mean motion n in rad/year, mean longitude, k, h, q, p): position
// (AU) and velocity (AU/year) in the satellite's reference plane, rotated into the J2000 ecliptic in the
// scene's axis order.
void saturnorbit(int s, double n, double lambda, double k, double h, double q, double p, T3dvector& position,
                 T3dvector& velocity) {
  const double a = std::pow((1.0 + saturnconstants.mass[s]) * saturnconstants.gmsaturn / (n * n), 1.0 / 3.0);
  double f = lambda - k * std::sin(lambda) + h * std::cos(lambda);
  for (int step = 0; step < eccentriclongitudesteps; ++step) {
    const double df = (lambda - f + k * std::sin(f) - h * std::cos(f)) / (1.0 - k * std::cos(f) - h * std::sin(f));
    f += df;
    if (std::fabs(df) < 1e-14) break;
  }
  const double sf = std::sin(f), cf = std::cos(f);
  const double u = -k * sf + h * cf;
  const double w = -k * cf - h * sf;
  const double phi = std::sqrt(1.0 - k * k - h * h);
  const double psi = 1.0 / (1.0 + phi);
  const double x1 = a * (cf - k - psi * h * u);
  const double y1 = a * (sf - h + psi * k * u);
  const double vx1 = n * a * (-sf - psi * h * w) / (1.0 + w);
  const double vy1 = n * a * (cf + psi * k * w) / (1.0 + w);
  // Onto Saturn's equatorial plane, then into the reference ecliptic (y towards its pole).
  const double r = 2.0 * std::sqrt(1.0 - p * p - q * q);
  const double ci = std::cos(saturnequatorinclination), si = std::sin(saturnequatorinclination);
  const double cn = std::cos(saturnequatornode), sn = std::sin(saturnequatornode);
  auto rotate = [&](double xx, double yy) {
    const double x = xx * (1.0 - 2.0 * p * p) + yy * 2.0 * p * q;
    const double y = xx * 2.0 * p * q + yy * (1.0 - 2.0 * q * q);
    const double z = r * (q * yy - p * xx);
    return T3dvector(cn * x - sn * ci * y + sn * si * z, si * y + ci * z, sn * x + cn * ci * y - cn * si * z);
  };
  position = rotate(x1, y1);
  velocity = rotate(vx1, vy1);
}

}  // namespace

int saturnoffsets(double jdtt, T3dvector position[saturnmooncount], T3dvector velocity[saturnmooncount]) {
  if (const int state = loadsaturnseries(); state != 0) return state;
  using L = long double;
  const double t = (jdtt - 2444240.0) / 365.25;  // Julian years

  // Long-period sums of the mean longitudes.
  double longperiod[saturnmooncount] = {};
  for (int k = 0; k < saturnmooncount; ++k) {
    if (k == hyperionindex) continue;
    const std::vector<Tsaturnterm>& b = saturnseries.b[k];
    L sum = 0;
    for (std::size_t i = 1; i < b.size(); ++i) sum += b[i].amplitude * std::sin(b[i].phase + b[i].frequency * t);
    longperiod[k] = static_cast<double>(sum);
  }
  auto argument = [&](const Tsaturnterm& term) {
    L a = term.phase + term.frequency * t;
    for (int j = 0; j < term.multipliercount; ++j)
      a += static_cast<L>(term.multiplier[j]) * longperiod[term.satellite[j]];
    return static_cast<double>(a);
  };
  const double metrespersecond = metresperau / secondsperjulianyear;

  for (int k = 0; k < saturnmooncount; ++k) {
    L lambda = 0, pk = 0, kk = 0, hk = 0, qk = 0, ppk = 0;
    // The periodic parts of the elements, each term's argument given by argumentof.
    auto addseries = [&](const auto& argumentof) {
      for (const Tsaturnterm& term : saturnseries.c[k]) lambda += term.amplitude * std::sin(argumentof(term));
      for (const Tsaturnterm& term : saturnseries.a[k]) pk += term.amplitude * std::cos(argumentof(term));
      for (const Tsaturnterm& term : saturnseries.d[k]) {
        const double a = argumentof(term);
        kk += term.amplitude * std::cos(a);
        hk += term.amplitude * std::sin(a);
      }
      for (const Tsaturnterm& term : saturnseries.e[k]) {
        const double a = argumentof(term);
        qk += term.amplitude * std::cos(a);
        ppk += term.amplitude * std::sin(a);
      }
    };
    if (k != hyperionindex) {
      lambda = longperiod[k];
      if (!saturnseries.b[k].empty()) lambda += saturnseries.b[k][0].amplitude + saturnseries.b[k][0].phase * t;
      addseries(argument);
    } else {
      // Hyperion: its own series form, time in days from J2000.
      const double td = jdtt - hyperionepoch;
      pk = hyperionmotioncorrection;
      lambda = hyperionmeanmotion * td + hyperionlongitude;
      addseries([&](const Tsaturnterm& term) { return term.phase + term.frequency * td; });
    }
    const double n = (1.0 + static_cast<double>(pk)) * saturnconstants.meanmotion[k];
    T3dvector p, v;
    saturnorbit(k, n, reduce(static_cast<double>(lambda)), static_cast<double>(kk), static_cast<double>(hk),
                static_cast<double>(qk), static_cast<double>(ppk), p, v);
    position[k] = p * metresperau;
    velocity[k] = v * metrespersecond;
  }
  return 0;
}

// ==== Satellites of Uranus (GUST86) =========================================================================================

void uranusoffsets(double jdtt, T3dvector position[5], T3dvector velocity[5]) {
  using L = long double;
  static constexpr double fqn[5] = {4.44519055, 2.492952519, 1.516148111, 0.721718509, 0.46669212};  // rad/day
  static constexpr double phn[5] = {-0.238051, 3.098046, 2.285402, 0.856359, -0.915592};
  static constexpr double fqe[5] = {20.082, 6.217, 2.865, 2.078, 0.386};  // degrees per Julian year
  static constexpr double phe[5] = {0.611392, 2.408974, 2.067774, 0.735131, 0.426767};
  static constexpr double fqi[5] = {-20.309, -6.288, -2.836, -1.843, -0.259};
  static constexpr double phi[5] = {5.702313, 0.395757, 0.589326, 1.746237, 4.206896};
  static constexpr double gmsatellite[5] = {4.4, 86.1, 84.0, 230.0, 200.0};  // km^3/s^2
  static constexpr double gmsystem = 5794554.5;
  static constexpr double yearlydegrees = 4.7784510663773565e-05;  // degrees per Julian year -> rad/day
  static constexpr double polera = 1.3370385623111227, poledec = 0.26236177166923647;  // B1950

  const double t = jdtt - 2444239.5;
  double angle[gust86argumentcount];
  for (int j = 0; j < 5; ++j) {
    angle[j] = reduce(fqn[j] * t + phn[j]);
    angle[5 + j] = reduce(fqe[j] * yearlydegrees * t + phe[j]);
    angle[10 + j] = reduce(fqi[j] * yearlydegrees * t + phi[j]);
  }

  L n[5] = {}, lon[5] = {}, k[5] = {}, h[5] = {}, q[5] = {}, p[5] = {};
  for (const Tgust86term& term : gust86terms) {
    const int s = term.satellite;
    L a = 0;
    for (int j = 0; j < gust86argumentcount; ++j)
      if (term.multipliers[j]) a += static_cast<L>(term.multipliers[j]) * angle[j];
    const double arg = static_cast<double>(a);
    switch (term.element) {
      case gust86_n0: n[s] += term.amplitude; break;
      case gust86_n: n[s] += term.amplitude * std::cos(arg); break;
      case gust86_l0: lon[s] += term.amplitude; break;
      case gust86_l1: lon[s] += static_cast<L>(term.amplitude) * t; break;
      case gust86_l: lon[s] += term.amplitude * std::sin(arg); break;
      case gust86_z:
        k[s] += term.amplitude * std::cos(arg);
        h[s] += term.amplitude * std::sin(arg);
        break;
      case gust86_zeta:
        q[s] += term.amplitude * std::cos(arg);
        p[s] += term.amplitude * std::sin(arg);
        break;
    }
  }

  const double gmuranus = gmsystem - (4.4 + 86.1 + 84.0 + 230.0 + 200.0);
  const double sa = std::sin(polera), ca = std::cos(polera), sd = std::sin(poledec), cd = std::cos(poledec);
  for (int s = 0; s < 5; ++s) {
    const double mu = gmuranus + gmsatellite[s];
    const double nn = static_cast<double>(n[s]);
    const double ll = reduce(static_cast<double>(lon[s]));
    const double kk = static_cast<double>(k[s]), hh = static_cast<double>(h[s]);
    const double qq = static_cast<double>(q[s]), pp = static_cast<double>(p[s]);
    const double a = std::pow(mu * 86400.0 * 86400.0 / (nn * nn), 1.0 / 3.0);  // km
    double f = ll - kk * std::sin(ll) + hh * std::cos(ll);
    for (int step = 0; step < 201; ++step) {
      const double df = (kk * std::sin(f) + ll - f - hh * std::cos(f)) / (1.0 - kk * std::cos(f) - hh * std::sin(f));
      f += df;
      if (std::fabs(df) < 1e-14) break;
    }
    const double sf = std::sin(f), cf = std::cos(f);
    const double u = hh * cf - kk * sf;
    const double w = -kk * cf - hh * sf;
    const double ph = std::sqrt(1.0 - kk * kk - hh * hh);
    const double ps = 1.0 / (1.0 + ph);
    const double sq = std::sqrt(mu / a);
    const double x1 = a * (cf - kk - ps * hh * u);
    const double y1 = a * (sf - hh + ps * kk * u);
    const double vx1 = sq * (-sf - ps * hh * w) / (1.0 + w);
    const double vy1 = sq * (cf + ps * kk * w) / (1.0 + w);
    const double r = 2.0 * std::sqrt(1.0 - pp * pp - qq * qq);
    // Onto Uranus's equator, then into the B1950 equator in the scene's axis order.
    auto rotate = [&](double xx, double yy) {
      const double x = xx * (1.0 - 2.0 * pp * pp) + yy * 2.0 * pp * qq;
      const double y = xx * 2.0 * pp * qq + yy * (1.0 - 2.0 * qq * qq);
      const double z = r * (qq * yy - pp * xx);
      return T3dvector(sa * x + ca * sd * y + ca * cd * z, sd * z - cd * y, -ca * x + sa * sd * y + sa * cd * z);
    };
    position[s] = rotate(x1, y1) * 1000.0;
    velocity[s] = rotate(vx1, vy1) * 1000.0;
  }
}

// ==== Satellites of Mars and Neptune ===================================================================================

namespace {

// Elements of a precessing Keplerian ellipse: angles in radians and radians per day, t in days from the
// epoch; the mean anomaly has a quadratic term.
struct Tmoonorbit {
  double epoch;       // Julian day (TT)
  double a;           // metres
  double e;
  double i;           // radians
  double m0, m1, m2;  // mean anomaly: m0 + m1 t + m2 t^2
  double w0, w1;      // argument of periapsis: w0 + w1 t
  double node0, node1;  // node: node0 + node1 t
};

constexpr Tmoonorbit phobos = {2447558.5, 9379210, 0.014942, 0.018539, 6.0185, 19.6944592, 1.687e-10,
                               5.9785, 0.0151954, 4.2827, -0.00759822};
constexpr Tmoonorbit deimos = {2443421.5, 23460630, 0.000334, 0.033856, 4.249, 4.976699191, 2.05e-12,
                               4.526, 0.000629999, 5.9387, -0.000315262};
constexpr Tmoonorbit triton = {2447763.5, 354759146, 1.5691e-05, 156.834472 * degree,
                               267.0538309 * degree, 61.25621657189596 * degree, 0.0,
                               341.76739 * degree, 0.00247946147570157 * degree,
                               172.096852 * degree, 0.00143233337166324 * degree};
constexpr Tmoonorbit nereid = {2447763.5, 5513413256, 0.751201525, 7.23242919 * degree,
                               359.341112 * degree, 0.9996047419351677 * degree, 0.0,
                               280.830049 * degree, -8.78928627515401e-05 * degree,
                               333.979128 * degree, 0.0001072309275838467 * degree};

T3x3matrix rotz(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c, s, 0, -s, c, 0, 0, 0, 1};
}

// The reference plane whose pole lies at right ascension alpha, declination delta (J2000 equator), with
// the origin angle w: P = Ry(w) Rz(90 deg - delta) Ry(alpha), Ry(w) applied first.
T3x3matrix planematrix(double alpha, double delta, double w) {
  return roty(w) * rotz(0.5 * pi - delta) * roty(alpha);
}

// How the node and the argument of periapsis turn the ellipse on its reference plane.
enum class Tnodeorigin {
  // The node counted from the plane's origin W and the periapsis from the node, as the Martian elements are
  // given (checked against PyEphem's Phobos and Deimos: the orbit planes agree to 0.4 deg and 1.1 deg).
  fromorigin,
  // The node turned a further quarter turn, Ry(node + 90 deg), as the Neptunian elements are applied. (For
  // the Martian elements this put the node 90 deg away and the orbit planes 1.7 and 3.5 deg off.)
  quarterturn,
};

// Offset of the satellite at t days from its epoch in the plane's frame turned by P.
T3dvector orbitoffset(const Tmoonorbit& o, double t, const T3x3matrix& plane, Tnodeorigin origin) {
  const double m = o.m0 + t * (o.m1 + t * o.m2);
  const double w = o.w0 + o.w1 * t;
  const double node = o.node0 + o.node1 * t;
  const double e = kepler(m, o.e);
  const double nu = 2.0 * std::atan(std::sqrt((1.0 + o.e) / (1.0 - o.e)) * std::tan(0.5 * e));
  const double r = o.a * (1.0 - o.e * std::cos(e));
  const T3dvector p(r * std::cos(nu), 0.0, r * std::sin(nu));
  if (origin == Tnodeorigin::fromorigin) return (p * (roty(w + 0.5 * pi) * rotz(o.i) * roty(node))) * plane;
  const double sn = std::sin(node), cn = std::cos(node);
  const T3x3matrix nodematrix(-sn, 0, -cn, 0, 1, 0, cn, 0, -sn);  // Ry(node + 90 deg)
  const T3x3matrix orbit = roty(w) * rotz(o.i) * nodematrix;
  return (p * orbit) * plane;
}

// The offsets of a pair of satellites on one reference plane, now and (when position1s is not null) one
// second earlier, in full.
void pairoffsets(const Tmoonorbit* const orbits[2], const T3x3matrix& plane, Tnodeorigin origin, double jdtt,
                 T3dvector position[2], T3dvector position1s[2]) {
  for (int k = 0; k < 2; ++k) {
    const double t = jdtt - orbits[k]->epoch;
    position[k] = orbitoffset(*orbits[k], t, plane, origin);
    if (position1s) position1s[k] = orbitoffset(*orbits[k], t - 1.0 / 86400.0, plane, origin);
  }
}

}  // namespace

void marsoffsets(double jdtt, T3dvector position[2], T3dvector position1s[2]) {
  const double t = (jdtt - 2451545.0) / 36525.0;
  const double delta = (52.8553 - 0.091 * t) * degree;
  const T3x3matrix plane =
      planematrix((317.7055 - 0.166 * t) * degree, delta, (222.93538 + 0.166 * t * std::sin(delta)) * degree);
  const Tmoonorbit* const orbits[2] = {&phobos, &deimos};
  pairoffsets(orbits, plane, Tnodeorigin::fromorigin, jdtt, position, position1s);
}

void neptuneoffsets(double jdtt, T3dvector position[2], T3dvector position1s[2]) {
  const T3x3matrix plane = planematrix(298.947294 * degree, 43.318906 * degree, 90.0 * degree);
  const Tmoonorbit* const orbits[2] = {&triton, &nereid};
  pairoffsets(orbits, plane, Tnodeorigin::quarterturn, jdtt, position, position1s);
}
