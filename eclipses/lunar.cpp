// Lunar eclipses: shadow cones, the greatest eclipse, the contacts and the search.
#include "eclipses/lunar.h"

#include <cmath>

#include "eclipses/searchsupport.h"

namespace {

constexpr double Re = lunarshadowearthradius, Rm = lunarshadowmoonradius, Rs = lunarshadowsunradius;

// The shadow at one instant, from the geocentric Moon and Sun.
struct Tshadow {
  bool sunside;  // the Moon is on the Sun's side of the Earth (nothing else is set)
  double D;      // the Moon's distance from the shadow axis, metres
  double rU;     // umbra radius at the Moon's distance along the axis, metres
  double rP;     // penumbra radius there, metres
};

Tshadow shadowat(const T3dvector& moon, const T3dvector& sun) {
  const double dS = length(sun);
  const double t = -(sun * moon) / dS;  // the Moon's distance along the anti-solar axis
  if (t <= 0) return {true, 0, 0, 0};
  // Cone slopes (tangents) and the cones' radii where they leave the Earth's limb.
  const double aU = (Re - Rs) / std::sqrt(dS * dS - (Rs - Re) * (Rs - Re));
  const double aP = (Rs + Re) / std::sqrt(dS * dS - (Rs + Re) * (Rs + Re));
  const double cU = Re * std::sqrt(1 + aU * aU), cP = Re * std::sqrt(1 + aP * aP);
  return {false, length(moon + sun * (t / dS)), cU + t * aU, cP + t * aP};
}

Tshadow shadowat(double jdtt, Tsunmoonsource& source) {
  T3dvector moon, sun;
  source.positions(jdtt, moon, sun);
  return shadowat(moon, sun);
}

double normalizeddistance(const Tshadow& s) { return s.sunside ? 0 : (s.D - (s.rP - Rm)) / (s.rP - s.rU); }

// The Moon's offset from the shadow axis (metres): the quantity of the search's quick test.
T3dvector axisoffset(const T3dvector& moon, const T3dvector& sun) { return moon - sun * ((sun * moon) / norm2(sun)); }

}  // namespace

void lunareclipsemagnitudes(double jdtt, double& penumbral, double& umbral, Tsunmoonsource& source) {
  const Tshadow s = shadowat(jdtt, source);
  if (s.sunside) {
    penumbral = umbral = 0;
    return;
  }
  penumbral = (Rm + s.rP - s.D) / (2 * Rm);
  umbral = (Rm + s.rU - s.D) / (2 * Rm);
}

double lunarshadowdistance(double jdtt, Tsunmoonsource& source) { return normalizeddistance(shadowat(jdtt, source)); }

double lunareclipsetype(double jdtt, Tsunmoonsource& source) {
  const Tshadow s = shadowat(jdtt, source);
  if (s.sunside || s.D > s.rP + Rm) return 0;
  if (s.D > s.rU + Rm) return 1;
  if (s.D > s.rU - Rm) return 2;
  return 3;
}

double goldenmaximum(double jdtt, double& penumbral, double& umbral, Tsunmoonsource& source) {
  const double x = eclipsesearch::goldenminimumnear([&](double t) { return lunarshadowdistance(t, source); }, jdtt);
  lunareclipsemagnitudes(x, penumbral, umbral, source);
  return x;
}

double bisectcontact(const std::function<double(double)>& f, double threshold, double t0, double t1) {
  double f0 = f(t0) - threshold, m = t0;
  while (std::fabs(t1 - t0) > 1e-8) {
    m = (t0 + t1) / 2;
    const double fm = f(m) - threshold;
    if (fm * f0 >= 0) {
      t0 = m;
      f0 = fm;
    } else {
      t1 = m;
    }
  }
  return m;
}

double lunareclipsecontacts(double jdtt, int& type, double& p1, double& u1, double& u2, double& u3, double& u4,
                            double& p4, double& penumbral, double& umbral, Tsunmoonsource& source) {
  Tbodystateguard guard;
  const double max = goldenmaximum(jdtt, penumbral, umbral, source);
  type = static_cast<int>(lunareclipsetype(max, source));
  const auto f = [&](double t) { return lunareclipsetype(t, source); };
  if (type > 0) {
    p1 = bisectcontact(f, 0.5, max - 1, max);
    p4 = bisectcontact(f, 0.5, max, max + 1);
  }
  if (type > 1) {
    u1 = bisectcontact(f, 1.5, p1, max);
    u4 = bisectcontact(f, 1.5, max, p4);
  }
  if (type > 2) {
    u2 = bisectcontact(f, 2.5, u1, max);
    u3 = bisectcontact(f, 2.5, max, u4);
  }
  return max;
}

TMoonEclipselist findlunareclipses(int firstyear, int lastyear, bool excludepenumbral,
                                   const Teclipseprogress& progress, Tsunmoonsource& source) {
  Tbodystateguard guard;
  TMoonEclipselist list;
  list.reserve(eclipsesearch::expectedeclipses(firstyear, lastyear));
  // A lunation whose Moon keeps well clear of the penumbra at the window's coarse nodes has no eclipse.
  const auto clear = [](const Tsunmoonwindow& window) {
    const Tshadow centre = shadowat(window.moonat(4), window.sunat(4));
    return !centre.sunside &&
           eclipsesearch::coarseleastlength(window, axisoffset) > centre.rP + Rm + eclipsesearch::quicktestmargin;
  };
  eclipsesearch::forcandidates(firstyear, lastyear, 0.5, progress, source, clear,
                               [&](double jde, Tsunmoonwindow& window) {
    double penumbral, umbral;
    const double max = goldenmaximum(jde, penumbral, umbral, window);
    if (!eclipsesearch::inyears(max, firstyear, lastyear)) return;
    const int type = static_cast<int>(lunareclipsetype(max, window));
    if (type == 0 || (excludepenumbral && type == lunarpenumbral)) return;
    TMoonEclipse& e = list.emplace_back();
    e.jd = max;
    e.type = type;
    for (double& t : e.contacts) t = max;
  });
  return list;
}
