// SGP8, SDP8 and the deep-space routines of Spacetrack Report No. 3 (Hoots & Roehrich, 1980), sections 8
// to 10, in double precision. Variable names follow the report's symbols so that each step can be
// checked against it; units are Earth radii, minutes and radians throughout.
#include <cmath>

#include "core/solarsystem/artsat.h"

namespace {

// ---- Constants of the report (WGS-72), distance unit the Earth radius, time unit the minute ----------------
constexpr double xke = 0.07436691613317341;   // sqrt(GM) in ER^1.5 / min
constexpr double ck2 = 0.0005413079;          // J2 / 2
constexpr double ck2x1p5 = 0.00081196185;     // 1.5 CK2
constexpr double ck2x3 = 0.0016239237;        // 3 CK2
constexpr double ck2half = 0.00027065395;     // CK2 / 2
constexpr double ck4x1p25 = 7.762359375000001e-7;  // 1.25 CK4 (CK4 = -3/8 J4)
constexpr double a3ovk2 = 0.004690140306468833;    // -J3 / CK2
constexpr double qoms2t = 1.880279159015271e-9;    // (q0 - s)^4, ER^4
constexpr double sparam = 1.0122292801892716;      // s, ER
constexpr double rhoref = 0.15696615;              // reference density of the B term
constexpr double invrho = 6.370800328605881;       // 1 / rhoref
constexpr double xkmper = 6378.135;                // km per Earth radius
constexpr double minutesperday = 1440.0;
constexpr double e6a = 1.0e-6;                     // Kepler convergence, radians
constexpr int keplersteps = 11;                    // at most this many Newton steps
constexpr double tothrd = 2.0 / 3.0;
constexpr double sevenbythree = 2.333333333333333;  // 3.5 * 2/3, the drag-induced secular factor
constexpr double pi = 3.14159265358979323846;
constexpr double twopi = 2.0 * pi;

// Deep-space constants: the Sun and the Moon (mean motions rad/min, coefficients, eccentricities,
// orientation of the solar orbit), the resonance coefficients and the Earth's rotation rate (rad/min).
constexpr double zns = 1.19459e-5, c1ss = 2.9864797e-6, zes = 0.01675;
constexpr double znl = 1.5835218e-4, c1l = 4.7968065e-7, zel = 0.05490;
constexpr double zcosis = 0.91744867, zsinis = 0.39785416, zsings = -0.98088458, zcosgs = 0.1945905;
constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998, g52 = 1.0508330, g54 = 4.4108898;
constexpr double root22 = 1.7891679e-6, root32 = 3.7393792e-7, root44 = 7.3636953e-9;
constexpr double root52 = 1.1428639e-7, root54 = 2.1765803e-9;
constexpr double thdt = 4.3752691e-3;
constexpr double stepp = 720.0, stepn = -720.0, step2 = 259200.0;  // integrator step (min) and step^2/2
// The resonance integrator advances 720 minutes a step; this bounds one call to about 274 years of steps.
constexpr long maxresonancesteps = 200000;

// The recovered (un-Kozai'd) mean motion and semi-major axis at epoch, shared by every model.
struct Trecovered {
  double cosi, theta2, tthmun, eosq, betao2, betao, aodp, xnodp;
};

Trecovered recover(const Tsatellite& sat) {
  Trecovered r;
  const double a1 = std::pow(xke / sat.xno, tothrd);
  r.cosi = std::cos(sat.xincl);
  r.theta2 = r.cosi * r.cosi;
  r.tthmun = 3.0 * r.theta2 - 1.0;
  r.eosq = sat.eo * sat.eo;
  r.betao2 = 1.0 - r.eosq;
  r.betao = std::sqrt(r.betao2);
  const double del1 = ck2x1p5 * r.tthmun / (a1 * a1 * r.betao * r.betao2);
  const double ao = a1 * (1.0 - del1 * (0.5 * tothrd + del1 * (1.0 + 134.0 / 81.0 * del1)));
  const double delo = ck2x1p5 * r.tthmun / (ao * ao * r.betao * r.betao2);
  r.aodp = ao / (1.0 - delo);
  r.xnodp = sat.xno / (1.0 + delo);
  return r;
}

// Secular rates and the drag rates of mean motion and eccentricity common to SGP8 and SDP8. Fills the
// common members of either state; returns the quantities the full SGP8 drag model needs further on.
struct Tdragterms {
  double b1, b2, b3, c0, c1, c4, c5, d1, d2, d3, d4, d5, eta, eta2, psim2, alpha2, eeta, cos2g, sing, cosg;
  double po, tsi;
};

template <class State>
Tdragterms commoninit(const Tsatellite& sat, const Trecovered& r, State& st) {
  Tdragterms d;
  st.xnodp = r.xnodp;
  st.aodp = r.aodp;
  const double b = 2.0 * sat.bstar * invrho;  // ballistic coefficient B = 2 B* / rho0
  d.po = r.aodp * r.betao2;
  const double pom2 = 1.0 / (d.po * d.po);
  st.cosi = r.cosi;
  st.sini = std::sin(sat.xincl);
  d.sing = std::sin(sat.omegao);
  d.cosg = std::cos(sat.omegao);
  st.sinio2 = std::sin(0.5 * sat.xincl);
  st.cosio2 = std::cos(0.5 * sat.xincl);
  st.theta2 = r.theta2;
  st.tthmun = r.tthmun;
  const double theta4 = r.theta2 * r.theta2;
  st.unm5th = 1.0 - 5.0 * r.theta2;
  st.unmth2 = 1.0 - r.theta2;
  st.a3cof = a3ovk2;
  const double pardt1 = ck2x3 * pom2 * r.xnodp;
  const double pardt2 = pardt1 * ck2 * pom2;
  const double pardt4 = ck4x1p25 * pom2 * pom2 * r.xnodp;
  st.xmdt1 = 0.5 * pardt1 * r.betao * r.tthmun;
  st.xgdt1 = -0.5 * pardt1 * st.unm5th;
  st.xhdt1 = -pardt1 * r.cosi;
  st.xlldot = r.xnodp + st.xmdt1 + 0.0625 * pardt2 * r.betao * (13.0 - 78.0 * r.theta2 + 137.0 * theta4);
  st.omgdt = st.xgdt1 + 0.0625 * pardt2 * (7.0 - 114.0 * r.theta2 + 395.0 * theta4) +
             pardt4 * (3.0 - 36.0 * r.theta2 + 49.0 * theta4);
  st.xnodot = st.xhdt1 + (0.5 * pardt2 * (4.0 - 19.0 * r.theta2) + 2.0 * pardt4 * (3.0 - 7.0 * r.theta2)) * r.cosi;
  d.tsi = 1.0 / (d.po - sparam);
  d.eta = sat.eo * sparam * d.tsi;
  d.eta2 = d.eta * d.eta;
  d.psim2 = std::fabs(1.0 / (1.0 - d.eta2));
  d.alpha2 = 1.0 + r.eosq;
  d.eeta = sat.eo * d.eta;
  d.cos2g = 2.0 * d.cosg * d.cosg - 1.0;
  d.d5 = d.tsi * d.psim2;
  d.d1 = d.d5 / d.po;
  d.d2 = 12.0 + d.eta2 * (36.0 + 4.5 * d.eta2);
  d.d3 = d.eta2 * (15.0 + 2.5 * d.eta2);
  d.d4 = d.eta * (5.0 + 3.75 * d.eta2);
  d.b1 = ck2 * r.tthmun;
  d.b2 = -ck2 * st.unmth2;
  d.b3 = st.a3cof * st.sini;
  const double tsi2 = d.tsi * d.tsi;
  d.c0 = 0.5 * b * rhoref * qoms2t * r.xnodp * r.aodp * tsi2 * tsi2 * std::pow(d.psim2, 3.5) / std::sqrt(d.alpha2);
  d.c1 = 1.5 * r.xnodp * d.alpha2 * d.alpha2 * d.c0;
  d.c4 = d.d1 * d.d3 * d.b2;
  d.c5 = d.d5 * d.d4 * d.b3;
  st.xndt = d.c1 * ((2.0 + d.eta2 * (3.0 + 34.0 * r.eosq) + 5.0 * d.eeta * (4.0 + d.eta2) + 8.5 * r.eosq) +
                    d.d1 * d.d2 * d.b1 + d.c4 * d.cos2g + d.c5 * d.sing);
  return d;
}

// Kepler's equation for E as the report solves it: the short-period terms use the sine and cosine of
// the last iterate at which the correction was evaluated.
struct Tkepler {
  double sine, cose, zc5;
};
Tkepler solvekeplerreport(double xmam, double em) {
  Tkepler k{};
  double zc2 = xmam + em * std::sin(xmam) * (1.0 + em * std::cos(xmam));
  for (int i = 0; i < keplersteps; ++i) {
    k.sine = std::sin(zc2);
    k.cose = std::cos(zc2);
    k.zc5 = 1.0 / (1.0 - em * k.cose);
    const double cape = (xmam + em * k.sine - zc2) * k.zc5 + zc2;
    if (std::fabs(cape - zc2) <= e6a) break;
    zc2 = cape;
  }
  return k;
}

// The short-period periodics and the position and velocity common to SGP8 and SDP8 (report sections 8
// and 9, "short period preliminary quantities" to "position and velocity"). sinhalfi is the sine of half
// the inclination used for the orientation (the epoch's in SGP8, the current one in SDP8).
template <class State>
void finish(const State& st, double xn, double em, double xmam, double omgasm, double xnodes, double sinhalfi,
            T3dvector& position, T3dvector* velocity) {
  const Tkepler k = solvekeplerreport(xmam, em);
  const double am = std::pow(xke / xn, tothrd);
  const double beta2m = 1.0 - em * em;
  const double sinos = std::sin(omgasm), cosos = std::cos(omgasm);
  const double axnm = em * cosos;
  const double aynm = em * sinos;
  const double pm = am * beta2m;
  const double g1 = 1.0 / pm;
  const double g2 = ck2half * g1;
  const double g3 = g2 * g1;
  const double beta = std::sqrt(beta2m);
  const double g4 = 0.25 * st.a3cof * st.sini;
  const double g5 = 0.25 * st.a3cof * g1;
  const double snf = beta * k.sine * k.zc5;
  const double csf = (k.cose - em) * k.zc5;
  const double fm = actan2pi(snf, csf);
  const double snfg = snf * cosos + csf * sinos;
  const double csfg = csf * cosos - snf * sinos;
  const double sn2f2g = 2.0 * snfg * csfg;
  const double cs2f2g = 2.0 * csfg * csfg - 1.0;
  const double ecosf = em * csf;
  const double g10 = fm - xmam + em * snf;
  const double rm = pm / (1.0 + ecosf);
  const double aovr = am / rm;
  const double g13 = xn * aovr;
  const double g14 = -g13 * aovr;
  const double dr = g2 * (st.unmth2 * cs2f2g - 3.0 * st.tthmun) - g4 * snfg;
  const double diwc = 3.0 * g3 * st.sini * cs2f2g - g5 * aynm;
  const double di = diwc * st.cosi;

  // Short-period periodics.
  const double sni2du = st.sinio2 * (g3 * (0.5 * (1.0 - 7.0 * st.theta2) * sn2f2g - 3.0 * st.unm5th * g10) -
                                     g5 * st.sini * csfg * (2.0 + ecosf)) -
                        0.5 * g5 * st.theta2 * axnm / st.cosio2;
  const double xlamb = fm + omgasm + xnodes +
                       g3 * (0.5 * (1.0 + 6.0 * st.cosi - 7.0 * st.theta2) * sn2f2g -
                             3.0 * (st.unm5th + 2.0 * st.cosi) * g10) +
                       g5 * st.sini * (st.cosi * axnm / (1.0 + st.cosi) - (2.0 + ecosf) * csfg);
  const double y4 = sinhalfi * snfg + csfg * sni2du + 0.5 * snfg * st.cosio2 * di;
  const double y5 = sinhalfi * csfg - snfg * sni2du + 0.5 * csfg * st.cosio2 * di;
  const double r = rm + dr;

  // Orientation vectors.
  const double snlamb = std::sin(xlamb), cslamb = std::cos(xlamb);
  double temp = 2.0 * (y5 * snlamb - y4 * cslamb);
  const double ux = y4 * temp + cslamb;
  const double vx = y5 * temp - snlamb;
  temp = 2.0 * (y5 * cslamb + y4 * snlamb);
  const double uy = -y4 * temp + snlamb;
  const double vy = -y5 * temp + cslamb;
  temp = 2.0 * std::sqrt(1.0 - y4 * y4 - y5 * y5);
  const double uz = y4 * temp;
  const double vz = y5 * temp;

  position = T3dvector(r * ux * xkmper, r * uy * xkmper, r * uz * xkmper);
  if (velocity) {
    const double rdot = xn * am * em * snf / beta + g14 * (2.0 * g2 * st.unmth2 * sn2f2g + g4 * csfg);
    const double rvdot = xn * am * am * beta / rm + g14 * dr + am * g13 * st.sini * diwc;
    const double kms = xkmper * minutesperday / 86400.0;  // Earth radii per minute to km/s
    *velocity = T3dvector((rdot * ux + rvdot * vx) * kms, (rdot * uy + rvdot * vy) * kms,
                          (rdot * uz + rvdot * vz) * kms);
  }
}

// The resonance rates at the integrator's current state (report section 10, "dot terms calculated").
void resonancedots(const Tdeepstate& ds, double& xndot, double& xnddt, double& xldot) {
  if (ds.isynfl) {
    xndot = ds.del1 * std::sin(ds.xli - 0.13130908) + ds.del2 * std::sin(2.0 * (ds.xli - 2.8843198)) +
            ds.del3 * std::sin(3.0 * (ds.xli - 0.37448087));
    xnddt = ds.del1 * std::cos(ds.xli - 0.13130908) + 2.0 * ds.del2 * std::cos(2.0 * (ds.xli - 2.8843198)) +
            3.0 * ds.del3 * std::cos(3.0 * (ds.xli - 0.37448087));
  } else {
    const double xomi = ds.omegaq + ds.omgdt * ds.atime;
    const double x2omi = xomi + xomi;
    const double x2li = ds.xli + ds.xli;
    xndot = ds.d2201 * std::sin(x2omi + ds.xli - g22) + ds.d2211 * std::sin(ds.xli - g22) +
            ds.d3210 * std::sin(xomi + ds.xli - g32) + ds.d3222 * std::sin(-xomi + ds.xli - g32) +
            ds.d4410 * std::sin(x2omi + x2li - g44) + ds.d4422 * std::sin(x2li - g44) +
            ds.d5220 * std::sin(xomi + ds.xli - g52) + ds.d5232 * std::sin(-xomi + ds.xli - g52) +
            ds.d5421 * std::sin(xomi + x2li - g54) + ds.d5433 * std::sin(-xomi + x2li - g54);
    xnddt = ds.d2201 * std::cos(x2omi + ds.xli - g22) + ds.d2211 * std::cos(ds.xli - g22) +
            ds.d3210 * std::cos(xomi + ds.xli - g32) + ds.d3222 * std::cos(-xomi + ds.xli - g32) +
            ds.d5220 * std::cos(xomi + ds.xli - g52) + ds.d5232 * std::cos(-xomi + ds.xli - g52) +
            2.0 * (ds.d4410 * std::cos(x2omi + x2li - g44) + ds.d4422 * std::cos(x2li - g44) +
                   ds.d5421 * std::cos(xomi + x2li - g54) + ds.d5433 * std::cos(-xomi + x2li - g54));
  }
  xldot = ds.xni + ds.xfact;
  xnddt *= xldot;
}

// One 720-minute step of the resonance integrator in the direction delt.
void resonancestep(Tdeepstate& ds, double delt) {
  double xndot, xnddt, xldot;
  resonancedots(ds, xndot, xnddt, xldot);
  ds.xli = ds.xli + xldot * delt + xndot * step2;
  ds.xni = ds.xni + xndot * delt + xnddt * step2;
  ds.atime += delt;
}

}  // namespace

// ---- Small routines ------------------------------------------------------------------------------------------------

double actan2pi(double y, double x) { return pi + std::atan2(-y, -x); }

double fmod2pi(double x) {
  double r = std::fmod(x, twopi);
  if (r < 0.0) r += twopi;
  return r;
}

double greenwichsiderealangle(double jdut) {
  double f = std::fmod(jdut + 0.5, 1.0);
  if (f < 0.0) f += 1.0;
  const double t = (jdut - f - 2451545.0) / 36525.0;
  double theta = std::fmod(f * 86636.55536697599615 + 24110.54841 + t * (8640184.812866 + t * (0.093104 - t * 6.2e-6)),
                           86400.0);
  if (theta < 0.0) theta += 86400.0;
  return theta * (twopi / 86400.0);
}

bool isdeepspace(const Tsatellite& sat) {
  const Trecovered r = recover(sat);
  return twopi / (r.xnodp * minutesperday) >= 0.15625;
}

void initpropagator(Tsatellite& sat) {
  sat.deepspace = isdeepspace(sat) ? 1 : 0;
  if (sat.deepspace)
    sdp8init(sat, sat.state.sdp8);
  else
    sgp8init(sat, sat.state.sgp8);
}

// ---- SGP8 ----------------------------------------------------------------------------------------------------------

void sgp8init(const Tsatellite& sat, Tsgp8state& st) {
  st = Tsgp8state{};
  const Trecovered r = recover(sat);
  const Tdragterms d = commoninit(sat, r, st);
  const double eo = sat.eo, eosq = r.eosq;
  const double xndtn = st.xndt / r.xnodp;

  // Very small drag: linear variation of mean motion and eccentricity.
  if (std::fabs(xndtn * minutesperday) < 2.16e-3) {
    st.isimp = 1;
    st.edot = -tothrd * xndtn * (1.0 - eo);
    return;
  }
  st.isimp = 0;
  const double eta = d.eta, eta2 = d.eta2, eeta = d.eeta, psim2 = d.psim2, alpha2 = d.alpha2;
  const double b1 = d.b1, b2 = d.b2, b3 = d.b3, c0 = d.c0, c1 = d.c1, c4 = d.c4, c5 = d.c5;
  const double d1 = d.d1, d2 = d.d2, d3 = d.d3, d4 = d.d4, d5 = d.d5, cos2g = d.cos2g, sing = d.sing, cosg = d.cosg;
  const double tsi = d.tsi, aodp = r.aodp, betao2 = r.betao2, xgdt1 = st.xgdt1;

  const double d6 = eta * (30.0 + 22.5 * eta2);
  const double d7 = eta * (5.0 + 12.5 * eta2);
  const double d8 = 1.0 + eta2 * (6.75 + eta2);
  const double c8 = d1 * d7 * b2;
  const double c9 = d5 * d8 * b3;
  const double edot = -c0 * (eta * (4.0 + eta2 + eosq * (15.5 + 7.0 * eta2)) + eo * (5.0 + 15.0 * eta2) + d1 * d6 * b1 +
                             c8 * cos2g + c9 * sing);
  const double d20 = 0.5 * tothrd * xndtn;
  const double aldtal = eo * edot / alpha2;
  const double tsdtts = 2.0 * aodp * tsi * (d20 * betao2 + eo * edot);
  const double etdt = (edot + eo * tsdtts) * tsi * sparam;
  const double psdtps = -eta * etdt * psim2;
  const double sin2g = 2.0 * sing * cosg;
  const double c0dtc0 = d20 + 4.0 * tsdtts - aldtal - 7.0 * psdtps;
  const double c1dtc1 = xndtn + 4.0 * aldtal + c0dtc0;
  const double d9 = eta * (6.0 + 68.0 * eosq) + eo * (20.0 + 15.0 * eta2);
  const double d10 = 5.0 * eta * (4.0 + eta2) + eo * (17.0 + 68.0 * eta2);
  const double d11 = eta * (72.0 + 18.0 * eta2);
  const double d12 = eta * (30.0 + 10.0 * eta2);
  const double d13 = 5.0 + 11.25 * eta2;
  const double d14 = tsdtts - 2.0 * psdtps;
  const double d15 = 2.0 * (d20 + eo * edot / betao2);
  const double d1dt = d1 * (d14 + d15);
  const double d2dt = etdt * d11;
  const double d3dt = etdt * d12;
  const double d4dt = etdt * d13;
  const double d5dt = d5 * d14;
  const double c4dt = b2 * (d1dt * d3 + d1 * d3dt);
  const double c5dt = b3 * (d5dt * d4 + d5 * d4dt);
  const double d16 = d9 * etdt + d10 * edot + b1 * (d1dt * d2 + d1 * d2dt) + c4dt * cos2g + c5dt * sing +
                     xgdt1 * (c5 * cosg - 2.0 * c4 * sin2g);
  const double xnddt = c1dtc1 * st.xndt + c1 * d16;
  const double eddot =
      c0dtc0 * edot -
      c0 * ((4.0 + 3.0 * eta2 + 30.0 * eeta + eosq * (15.5 + 21.0 * eta2)) * etdt +
            (5.0 + 15.0 * eta2 + eeta * (31.0 + 14.0 * eta2)) * edot + b1 * (d1dt * d6 + d1 * etdt * (30.0 + 67.5 * eta2)) +
            b2 * (d1dt * d7 + d1 * etdt * (5.0 + 37.5 * eta2)) * cos2g +
            b3 * (d5dt * d8 + d5 * etdt * eta * (13.5 + 4.0 * eta2)) * sing + xgdt1 * (c9 * cosg - 2.0 * c8 * sin2g));
  const double d25 = edot * edot;
  const double d17 = xnddt / r.xnodp - xndtn * xndtn;
  const double tsddts = 2.0 * tsdtts * (tsdtts - d20) +
                        aodp * tsi * (tothrd * betao2 * d17 - 4.0 * d20 * eo * edot + 2.0 * (d25 + eo * eddot));
  const double etddt = (eddot + 2.0 * edot * tsdtts) * tsi * sparam + tsddts * eta;
  const double d18 = tsddts - tsdtts * tsdtts;
  const double d19 = -psdtps * psdtps / eta2 - eta * etddt * psim2 - psdtps * psdtps;
  const double d23 = etdt * etdt;
  const double d1ddt = d1dt * (d14 + d15) +
                       d1 * (d18 - 2.0 * d19 + tothrd * d17 + 2.0 * (alpha2 * d25 / betao2 + eo * eddot) / betao2);
  const double xntrdt =
      st.xndt * (2.0 * tothrd * d17 + 3.0 * (d25 + eo * eddot) / alpha2 - 6.0 * aldtal * aldtal + 4.0 * d18 - 7.0 * d19) +
      c1dtc1 * xnddt +
      c1 * (c1dtc1 * d16 + d9 * etddt + d10 * eddot + d23 * (6.0 + 30.0 * eeta + 68.0 * eosq) +
            etdt * edot * (40.0 + 30.0 * eta2 + 272.0 * eeta) + d25 * (17.0 + 68.0 * eta2) +
            b1 * (d1ddt * d2 + 2.0 * d1dt * d2dt + d1 * (etddt * d11 + d23 * (72.0 + 54.0 * eta2))) +
            b2 * (d1ddt * d3 + 2.0 * d1dt * d3dt + d1 * (etddt * d12 + d23 * (30.0 + 30.0 * eta2))) * cos2g +
            b3 * ((d5dt * d14 + d5 * (d18 - 2.0 * d19)) * d4 + 2.0 * d4dt * d5dt + d5 * (etddt * d13 + 22.5 * eta * d23)) *
                sing +
            xgdt1 * ((7.0 * d20 + 4.0 * eo * edot / betao2) * (c5 * cosg - 2.0 * c4 * sin2g) +
                     ((2.0 * c5dt * cosg - 4.0 * c4dt * sin2g) - xgdt1 * (c5 * sing + 4.0 * c4 * cos2g))));
  const double tmnddt = xnddt * 1.0e9;
  const double temp = tmnddt * tmnddt - st.xndt * 1.0e18 * xntrdt;
  st.pp = (temp + tmnddt * tmnddt) / temp;
  st.gamma = -xntrdt / (xnddt * (st.pp - 2.0));
  st.xnd = st.xndt / (st.pp * st.gamma);
  st.qq = 1.0 - eddot / (edot * st.gamma);
  st.ed = edot / (st.qq * st.gamma);
  st.ovgpp = 1.0 / (st.gamma * (st.pp + 1.0));
  st.edot = edot;
}

void sgp8(double tsince, const Tsatellite& sat, const Tsgp8state& st, T3dvector& position, T3dvector* velocity) {
  // Secular gravity and atmospheric drag.
  double xmam = fmod2pi(sat.xmo + st.xlldot * tsince);
  double omgasm = sat.omegao + st.omgdt * tsince;
  double xnodes = sat.xnodeo + st.xnodot * tsince;
  double xn, em, z1;
  if (st.isimp) {
    xn = st.xnodp + st.xndt * tsince;
    em = sat.eo + st.edot * tsince;
    z1 = 0.5 * st.xndt * tsince * tsince;
  } else {
    const double temp = 1.0 - st.gamma * tsince;
    const double temp1 = std::pow(temp, st.pp);
    xn = st.xnodp + st.xnd * (1.0 - temp1);
    em = sat.eo + st.ed * (1.0 - std::pow(temp, st.qq));
    z1 = st.xnd * (tsince + st.ovgpp * (temp * temp1 - 1.0));
  }
  const double z7 = sevenbythree * z1 / st.xnodp;
  xmam = fmod2pi(xmam + z1 + z7 * st.xmdt1);
  omgasm += z7 * st.xgdt1;
  xnodes += z7 * st.xhdt1;
  finish(st, xn, em, xmam, omgasm, xnodes, st.sinio2, position, velocity);
}

// ---- SDP8 ----------------------------------------------------------------------------------------------------------

void sdp8init(const Tsatellite& sat, Tsdp8state& st) {
  st = Tsdp8state{};
  const Trecovered r = recover(sat);
  const Tdragterms d = commoninit(sat, r, st);
  const double xndtn = st.xndt / r.xnodp;
  st.edot = -tothrd * xndtn * (1.0 - sat.eo);
  deepinit(sat, sat.epoch, r.eosq, st.sini, st.cosi, r.betao, r.aodp, r.theta2, d.sing, d.cosg, r.betao2, st.xlldot,
           st.omgdt, st.xnodot, r.xnodp, st.deep);
}

void sdp8(double tsince, const Tsatellite& sat, Tsdp8state& st, T3dvector& position, T3dvector* velocity) {
  // Secular gravity and atmospheric drag, then the deep-space secular effects.
  const double z1 = 0.5 * st.xndt * tsince * tsince;
  const double z7 = sevenbythree * z1 / st.xnodp;
  double xmamdf = sat.xmo + st.xlldot * tsince;
  double omgasm = sat.omegao + st.omgdt * tsince + z7 * st.xgdt1;
  double xnodes = sat.xnodeo + st.xnodot * tsince + z7 * st.xhdt1;
  double xn = st.xnodp;
  double em = 0.0, xinc = 0.0;
  deepsecular(st.deep, xmamdf, omgasm, xnodes, em, xinc, xn, tsince);
  xn += st.xndt * tsince;
  em += st.edot * tsince;
  double xmam = xmamdf + z1 + z7 * st.xmdt1;
  deepperiodic(st.deep, em, xinc, omgasm, xnodes, xmam, tsince);
  xmam = fmod2pi(xmam);
  finish(st, xn, em, xmam, omgasm, xnodes, std::sin(0.5 * xinc), position, velocity);
}

// ---- Deep-space routines -------------------------------------------------------------------------------------------

void deepinit(const Tsatellite& sat, double epochjd, double eqsq, double siniq, double cosiq, double rteqsq,
              double ao, double cosq2, double sinomo, double cosomo, double bsq, double xlldot, double omgdt,
              double xnodot, double xnodp, Tdeepstate& ds) {
  ds = Tdeepstate{};
  ds.thgr = greenwichsiderealangle(epochjd);
  const double eq = sat.eo;
  ds.eo = sat.eo;
  ds.xincl = sat.xincl;
  ds.siniq = siniq;
  ds.cosiq = cosiq;
  ds.omgdt = omgdt;
  ds.xnq = xnodp;
  const double aqnv = 1.0 / ao;
  ds.xqncl = sat.xincl;
  const double xmao = sat.xmo;
  const double xpidot = omgdt + xnodot;
  const double sinq = std::sin(sat.xnodeo);
  const double cosq = std::cos(sat.xnodeo);
  ds.omegaq = sat.omegao;

  // The Moon's orbit and the mean anomalies of the Moon and the Sun at epoch (days from 1900 Jan 0.5).
  const double day = epochjd - 2415020.0;
  const double xnodce = 4.5236020 - 9.2422029e-4 * day;
  const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
  const double zcosil = 0.91375164 - 0.03568096 * ctem;
  const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
  const double zsinhl = 0.089683511 * stem / zsinil;
  const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
  const double c = 4.7199672 + 0.22997150 * day;
  const double gam = 5.8351514 + 0.0019443680 * day;
  ds.zmol = fmod2pi(c - gam);
  double zx = 0.39785416 * stem / zsinil;
  const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
  zx = actan2pi(zx, zy);
  zx = gam + zx - xnodce;
  const double zcosgl = std::cos(zx), zsingl = std::sin(zx);
  ds.zmos = fmod2pi(6.2565837 + 0.017201977 * day);

  // Solar terms, then lunar terms, with the same coefficient formulas.
  ds.savtsn = 1.0e20;
  const double xnoi = 1.0 / ds.xnq;
  double se = 0, si = 0, sl = 0, sgh = 0, sh = 0;
  double ee2 = 0, e3 = 0, xi2 = 0, xi3 = 0, xl2 = 0, xl3 = 0, xl4 = 0, xgh2 = 0, xgh3 = 0, xgh4 = 0, xh2 = 0, xh3 = 0;
  for (int body = 0; body < 2; ++body) {
    double zcosg, zsing, zcosi, zsini, zcosh, zsinh, cc, zn, ze;
    if (body == 0) {
      zcosg = zcosgs; zsing = zsings; zcosi = zcosis; zsini = zsinis;
      zcosh = cosq; zsinh = sinq; cc = c1ss; zn = zns; ze = zes;
    } else {
      zcosg = zcosgl; zsing = zsingl; zcosi = zcosil; zsini = zsinil;
      zcosh = zcoshl * cosq + zsinhl * sinq; zsinh = sinq * zcoshl - cosq * zsinhl;
      zn = znl; cc = c1l; ze = zel;
    }
    const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
    const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
    const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
    const double a8 = zsing * zsini;
    const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
    const double a10 = zcosg * zsini;
    const double a2 = cosiq * a7 + siniq * a8;
    const double a4 = cosiq * a9 + siniq * a10;
    const double a5 = -siniq * a7 + cosiq * a8;
    const double a6 = -siniq * a9 + cosiq * a10;
    const double x1 = a1 * cosomo + a2 * sinomo;
    const double x2 = a3 * cosomo + a4 * sinomo;
    const double x3 = -a1 * sinomo + a2 * cosomo;
    const double x4 = -a3 * sinomo + a4 * cosomo;
    const double x5 = a5 * sinomo;
    const double x6 = a6 * sinomo;
    const double x7 = a5 * cosomo;
    const double x8 = a6 * cosomo;
    const double z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    const double z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    const double z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    double z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * eqsq;
    double z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * eqsq;
    double z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * eqsq;
    const double z11 = -6.0 * a1 * a5 + eqsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    const double z12 = -6.0 * (a1 * a6 + a3 * a5) + eqsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    const double z13 = -6.0 * a3 * a6 + eqsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    const double z21 = 6.0 * a2 * a5 + eqsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    const double z22 = 6.0 * (a4 * a5 + a2 * a6) + eqsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    const double z23 = 6.0 * a4 * a6 + eqsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    z1 = z1 + z1 + bsq * z31;
    z2 = z2 + z2 + bsq * z32;
    z3 = z3 + z3 + bsq * z33;
    const double s3 = cc * xnoi;
    const double s2 = -0.5 * s3 / rteqsq;
    const double s4 = s3 * rteqsq;
    const double s1 = -15.0 * eq * s4;
    const double s5 = x1 * x3 + x2 * x4;
    const double s6 = x2 * x3 + x1 * x4;
    const double s7 = x2 * x4 - x1 * x3;
    se = s1 * zn * s5;
    si = s2 * zn * (z11 + z13);
    sl = -zn * s3 * (z1 + z3 - 14.0 - 6.0 * eqsq);
    sgh = s4 * zn * (z31 + z33 - 6.0);
    sh = -zn * s2 * (z21 + z23);
    if (ds.xqncl < 5.2359877e-2) sh = 0.0;
    ee2 = 2.0 * s1 * s6;
    e3 = 2.0 * s1 * s7;
    xi2 = 2.0 * s2 * z12;
    xi3 = 2.0 * s2 * (z13 - z11);
    xl2 = -2.0 * s3 * z2;
    xl3 = -2.0 * s3 * (z3 - z1);
    xl4 = -2.0 * s3 * (-21.0 - 9.0 * eqsq) * ze;
    xgh2 = 2.0 * s4 * z32;
    xgh3 = 2.0 * s4 * (z33 - z31);
    xgh4 = -18.0 * s4 * ze;
    xh2 = -2.0 * s2 * z22;
    xh3 = -2.0 * s2 * (z23 - z21);
    if (body == 0) {
      ds.sse = se;
      ds.ssi = si;
      ds.ssl = sl;
      ds.ssh = sh / siniq;
      ds.ssg = sgh - cosiq * ds.ssh;
      ds.se2 = ee2; ds.si2 = xi2; ds.sl2 = xl2; ds.sgh2 = xgh2; ds.sh2 = xh2;
      ds.se3 = e3; ds.si3 = xi3; ds.sl3 = xl3; ds.sgh3 = xgh3; ds.sh3 = xh3;
      ds.sl4 = xl4; ds.sgh4 = xgh4;
    }
  }
  ds.sse += se;
  ds.ssi += si;
  ds.ssl += sl;
  ds.ssg += sgh - cosiq / siniq * sh;
  ds.ssh += sh / siniq;
  ds.ee2 = ee2; ds.e3 = e3; ds.xi2 = xi2; ds.xi3 = xi3; ds.xl2 = xl2; ds.xl3 = xl3; ds.xl4 = xl4;
  ds.xgh2 = xgh2; ds.xgh3 = xgh3; ds.xgh4 = xgh4; ds.xh2 = xh2; ds.xh3 = xh3;

  // Geopotential resonance of 12-hour and 24-hour orbits.
  ds.iresfl = 0;
  ds.isynfl = 0;
  double bfact;
  if (ds.xnq < 0.0052359877 && ds.xnq > 0.0034906585) {
    // Synchronous resonance.
    ds.iresfl = 1;
    ds.isynfl = 1;
    const double g200 = 1.0 + eqsq * (-2.5 + 0.8125 * eqsq);
    const double g310 = 1.0 + 2.0 * eqsq;
    const double g300 = 1.0 + eqsq * (-6.0 + 6.60937 * eqsq);
    const double f220 = 0.75 * (1.0 + cosiq) * (1.0 + cosiq);
    const double f311 = 0.9375 * siniq * siniq * (1.0 + 3.0 * cosiq) - 0.75 * (1.0 + cosiq);
    double f330 = 1.0 + cosiq;
    f330 = 1.875 * f330 * f330 * f330;
    const double del1 = 3.0 * ds.xnq * ds.xnq * aqnv * aqnv;
    ds.del2 = 2.0 * del1 * f220 * g200 * q22;
    ds.del3 = 3.0 * del1 * f330 * g300 * q33 * aqnv;
    ds.del1 = del1 * f311 * g310 * q31 * aqnv;
    ds.xlamo = xmao + sat.xnodeo + sat.omegao - ds.thgr;
    bfact = xlldot + xpidot - thdt;
    bfact = bfact + ds.ssl + ds.ssg + ds.ssh;
  } else {
    if (ds.xnq < 8.26e-3 || ds.xnq > 9.24e-3) return;
    if (eq < 0.5) return;
    // Half-day resonance.
    ds.iresfl = 1;
    const double eoc = eq * eqsq;
    const double g201 = -0.306 - (eq - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g533, g521, g532;
    if (eq <= 0.65) {
      g211 = 3.616 - 13.247 * eq + 16.290 * eqsq;
      g310 = -19.302 + 117.390 * eq - 228.419 * eqsq + 156.591 * eoc;
      g322 = -18.9068 + 109.7927 * eq - 214.6334 * eqsq + 146.5816 * eoc;
      g410 = -41.122 + 242.694 * eq - 471.094 * eqsq + 313.953 * eoc;
      g422 = -146.407 + 841.880 * eq - 1629.014 * eqsq + 1083.435 * eoc;
      g520 = -532.114 + 3017.977 * eq - 5740.0 * eqsq + 3708.276 * eoc;
    } else {
      g211 = -72.099 + 331.819 * eq - 508.738 * eqsq + 266.724 * eoc;
      g310 = -346.844 + 1582.851 * eq - 2415.925 * eqsq + 1246.113 * eoc;
      g322 = -342.585 + 1554.908 * eq - 2366.899 * eqsq + 1215.972 * eoc;
      g410 = -1052.797 + 4758.686 * eq - 7193.992 * eqsq + 3651.957 * eoc;
      g422 = -3581.69 + 16178.11 * eq - 24462.77 * eqsq + 12422.52 * eoc;
      if (eq <= 0.715)
        g520 = 1464.74 - 4664.75 * eq + 3763.64 * eqsq;
      else
        g520 = -5149.66 + 29936.92 * eq - 54087.36 * eqsq + 31324.56 * eoc;
    }
    if (eq < 0.7) {
      g533 = -919.2277 + 4988.61 * eq - 9064.77 * eqsq + 5542.21 * eoc;
      g521 = -822.71072 + 4568.6173 * eq - 8491.4146 * eqsq + 5337.524 * eoc;
      g532 = -853.666 + 4690.25 * eq - 8624.77 * eqsq + 5341.4 * eoc;
    } else {
      g533 = -37995.78 + 161616.52 * eq - 229838.2 * eqsq + 109377.94 * eoc;
      g521 = -51752.104 + 218913.95 * eq - 309468.16 * eqsq + 146349.42 * eoc;
      g532 = -40023.88 + 170470.89 * eq - 242699.48 * eqsq + 115605.82 * eoc;
    }
    const double sini2 = siniq * siniq;
    const double f220 = 0.75 * (1.0 + 2.0 * cosiq + cosq2);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * siniq * (1.0 - 2.0 * cosiq - 3.0 * cosq2);
    const double f322 = -1.875 * siniq * (1.0 + 2.0 * cosiq - 3.0 * cosq2);
    const double f441 = 35.0 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 = 9.84375 * siniq * (sini2 * (1.0 - 2.0 * cosiq - 5.0 * cosq2) +
                                            0.33333333 * (-2.0 + 4.0 * cosiq + 6.0 * cosq2));
    const double f523 = siniq * (4.92187512 * sini2 * (-2.0 - 4.0 * cosiq + 10.0 * cosq2) +
                                 6.56250012 * (1.0 + 2.0 * cosiq - 3.0 * cosq2));
    const double f542 = 29.53125 * siniq * (2.0 - 8.0 * cosiq + cosq2 * (-12.0 + 8.0 * cosiq + 10.0 * cosq2));
    const double f543 = 29.53125 * siniq * (-2.0 - 8.0 * cosiq + cosq2 * (12.0 + 8.0 * cosiq - 10.0 * cosq2));
    const double xno2 = ds.xnq * ds.xnq;
    const double ainv2 = aqnv * aqnv;
    double temp1 = 3.0 * xno2 * ainv2;
    double temp = temp1 * root22;
    ds.d2201 = temp * f220 * g201;
    ds.d2211 = temp * f221 * g211;
    temp1 *= aqnv;
    temp = temp1 * root32;
    ds.d3210 = temp * f321 * g310;
    ds.d3222 = temp * f322 * g322;
    temp1 *= aqnv;
    temp = 2.0 * temp1 * root44;
    ds.d4410 = temp * f441 * g410;
    ds.d4422 = temp * f442 * g422;
    temp1 *= aqnv;
    temp = temp1 * root52;
    ds.d5220 = temp * f522 * g520;
    ds.d5232 = temp * f523 * g532;
    temp = 2.0 * temp1 * root54;
    ds.d5421 = temp * f542 * g521;
    ds.d5433 = temp * f543 * g533;
    ds.xlamo = xmao + sat.xnodeo + sat.xnodeo - ds.thgr - ds.thgr;
    bfact = xlldot + xnodot + xnodot - thdt - thdt;
    bfact = bfact + ds.ssl + ds.ssh + ds.ssh;
  }
  ds.xfact = bfact - ds.xnq;
  // The integrator starts at epoch.
  ds.xli = ds.xlamo;
  ds.xni = ds.xnq;
  ds.atime = 0.0;
}

void deepsecular(Tdeepstate& ds, double& xll, double& omgasm, double& xnodes, double& em, double& xinc, double& xn,
                 double t) {
  xll += ds.ssl * t;
  omgasm += ds.ssg * t;
  xnodes += ds.ssh * t;
  em = ds.eo + ds.sse * t;
  xinc = ds.xincl + ds.ssi * t;
  if (xinc < 0.0) {
    xinc = -xinc;
    xnodes += pi;
    omgasm -= pi;
  }
  if (!ds.iresfl) return;

  // Bring the resonance integrator to within one step of t: restart from epoch when t lies on the other
  // side of the epoch than the integrator, step back towards the epoch while t lies closer to it than the
  // integrator, then step towards t.
  long steps = 0;
  double delt = t > 0.0 ? stepp : stepn;
  for (;;) {
    if (ds.atime == 0.0 || (t >= 0.0 && ds.atime < 0.0) || (t < 0.0 && ds.atime >= 0.0)) {
      delt = t >= 0.0 ? stepp : stepn;
      ds.atime = 0.0;
      ds.xni = ds.xnq;
      ds.xli = ds.xlamo;
      break;
    }
    if (std::fabs(t) >= std::fabs(ds.atime)) {
      delt = t > 0.0 ? stepp : stepn;
      break;
    }
    if (++steps > maxresonancesteps) break;
    resonancestep(ds, t >= 0.0 ? stepn : stepp);
  }
  while (std::fabs(t - ds.atime) >= stepp && ++steps <= maxresonancesteps) resonancestep(ds, delt);

  double xndot, xnddt, xldot;
  resonancedots(ds, xndot, xnddt, xldot);
  const double ft = t - ds.atime;
  xn = ds.xni + xndot * ft + xnddt * ft * ft * 0.5;
  const double xl = ds.xli + xldot * ft + xndot * ft * ft * 0.5;
  const double temp = -xnodes + ds.thgr + t * thdt;
  xll = xl - omgasm + temp;
  if (!ds.isynfl) xll = xl + temp + temp;
}

void deepperiodic(Tdeepstate& ds, double& em, double& xinc, double& omgasm, double& xnodes, double& xll, double t) {
  const double sinis = std::sin(xinc), cosis = std::cos(xinc);
  if (std::fabs(ds.savtsn - t) >= 30.0) {
    ds.savtsn = t;
    double zm = ds.zmos + zns * t;
    double zf = zm + 2.0 * zes * std::sin(zm);
    double sinzf = std::sin(zf);
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * std::cos(zf);
    const double ses = ds.se2 * f2 + ds.se3 * f3;
    const double sis = ds.si2 * f2 + ds.si3 * f3;
    const double sls = ds.sl2 * f2 + ds.sl3 * f3 + ds.sl4 * sinzf;
    ds.sghs = ds.sgh2 * f2 + ds.sgh3 * f3 + ds.sgh4 * sinzf;
    ds.shs = ds.sh2 * f2 + ds.sh3 * f3;
    zm = ds.zmol + znl * t;
    zf = zm + 2.0 * zel * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
    const double sel = ds.ee2 * f2 + ds.e3 * f3;
    const double sil = ds.xi2 * f2 + ds.xi3 * f3;
    const double sll = ds.xl2 * f2 + ds.xl3 * f3 + ds.xl4 * sinzf;
    ds.sghl = ds.xgh2 * f2 + ds.xgh3 * f3 + ds.xgh4 * sinzf;
    ds.shl = ds.xh2 * f2 + ds.xh3 * f3;
    ds.pe = ses + sel;
    ds.pinc = sis + sil;
    ds.pl = sls + sll;
  }
  double pgh = ds.sghs + ds.sghl;
  double ph = ds.shs + ds.shl;
  xinc += ds.pinc;
  em += ds.pe;
  if (ds.xqncl >= 0.2) {
    // Apply the periodics directly.
    ph /= ds.siniq;
    pgh -= ds.cosiq * ph;
    omgasm += pgh;
    xnodes += ph;
    xll += ds.pl;
  } else {
    // Apply the periodics with Lyddane's modification (low inclinations).
    const double sinok = std::sin(xnodes), cosok = std::cos(xnodes);
    double alfdp = sinis * sinok;
    double betdp = sinis * cosok;
    const double dalf = ph * cosok + ds.pinc * cosis * sinok;
    const double dbet = -ph * sinok + ds.pinc * cosis * cosok;
    alfdp += dalf;
    betdp += dbet;
    double xls = xll + omgasm + cosis * xnodes;
    const double dls = ds.pl + pgh - ds.pinc * xnodes * sinis;
    xls += dls;
    xnodes = actan2pi(alfdp, betdp);
    xll += ds.pl;
    omgasm = xls - xll - std::cos(xinc) * xnodes;
  }
}
