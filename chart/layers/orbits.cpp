// The orbits layer.
#include "chart/layers/orbits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart/layers/solarsystem.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/labels.h"

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr double au = 149597870660.0;  // metres

// The fixed circles of the Galilean satellites (radius in metres), Io to Callisto.
constexpr double galileanradius[4] = {422000000.0, 671000000.0, 1070000000.0, 1883000000.0};

bool finite(const T3dvector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

const Tmeanorbit meanplanetelements[4] = {
    {9.53707032 * au, 0.0541506, 2.48446 * degree, 113.71504 * degree, -21.28310 * degree},
    {19.19126393 * au, 0.04716771, 0.76986 * degree, 74.22988 * degree, 96.73436 * degree},
    {30.06896348 * au, 0.00858587, 1.76917 * degree, 131.72169 * degree, -86.75034 * degree},
    {39.48168677 * au, 0.24880766, 17.14175 * degree, 110.30347 * degree, 113.76329 * degree},
};

bool osculatingellipse(const T3dvector& r, const T3dvector& v, double mu, const T3dvector& pole,
                       const T3dvector& fallback, Torbitellipse& out, bool& twocolour) {
  if (!finite(r) || !finite(v) || !(mu > 0.0) || !std::isfinite(mu)) return false;
  T3dvector h = r % v;
  const double hh = norm2(h), rn = norm(r), vv = norm2(v);
  if (!(rn > 0.0) || !(hh > 0.0)) return false;  // no distance, or radial motion
  const double denominator = 2.0 * mu - vv * rn;
  if (!(denominator > 0.0)) return false;  // parabolic or hyperbolic: no ellipse
  const double a = mu * rn / denominator;
  const double am = a * mu;
  // The eccentricity without cancellation: 1 - e = H / (a mu (1 + sqrt(1 - H / (a mu)))).
  const double e = std::clamp(1.0 - hh / (am + std::sqrt(std::max(0.0, am * am - hh * am))), 0.0, 1.0);
  if (!(e < 1.0)) return false;
  // The plane's basis: N along the line of nodes on the ecliptic, M perpendicular to it in the plane.
  T3dvector n = h % pole;
  if (norm2(n) == 0.0) {
    twocolour = false;
    n = fallback % h;
  }
  normalize(n);
  normalize(h);
  T3dvector m = n % h;
  normalize(m);
  const double theta = std::atan2(r * m, r * n);
  // The true anomaly; a circle has none of its own and takes the body's place as its periapsis.
  double cosnu = 1.0, sinnu = 0.0;
  if (e > 0.0) {
    cosnu = ((1.0 - e * e) * a - rn) / (e * rn);
    if (!(cosnu > -1.0 && cosnu < 1.0)) cosnu = cosnu >= 0.0 ? 1.0 : -1.0;
    sinnu = std::sqrt(std::max(0.0, 1.0 - cosnu * cosnu));
    const double g = -e * a * (1.0 - e * e) * sinnu / ((1.0 + e * cosnu) * (1.0 + e * cosnu));
    if (g * (r * v) < 0.0) sinnu = -sinnu;
  }
  const double w = theta - std::atan2(sinnu, cosnu);
  out.a = a;
  out.e = e;
  out.p = std::cos(w) * n + std::sin(w) * m;
  out.q = std::cos(w) * m - std::sin(w) * n;
  out.centre = {0, 0, 0};
  return std::isfinite(w);
}

Torbitellipse meanorbit(int k) {
  const Tmeanorbit& o = meanplanetelements[k];
  const double cw = std::cos(o.perihelion), sw = std::sin(o.perihelion);
  const double cn = std::cos(o.node), sn = std::sin(o.node);
  const double ci = std::cos(o.inclination), si = std::sin(o.inclination);
  // In the J2000 ecliptic frame (x the equinox, y the pole, longitude from x towards z).
  const T3dvector p(cw * cn - sw * sn * ci, sw * si, cw * sn + sw * cn * ci);
  const T3dvector q(-sw * cn - cw * sn * ci, cw * si, -sw * sn + cw * cn * ci);
  Torbitellipse out;
  out.a = o.a;
  out.e = o.e;
  out.p = p * eclipticj2000matrix;
  out.q = q * eclipticj2000matrix;
  return out;
}

double orbitstep(double d, double a) {
  const double step = 5.0 * (d + 1.0) / a + 0.000001;
  return std::isfinite(step) ? std::min(step, 2.0) : 2.0;
}

namespace {

// Draws one ellipse, whose centre is given relative to the camera, in the upper colour where it lies north
// of `pole` and the lower colour south of it (or all in the upper colour).
void drawellipse(const Torbitellipse& o, const T3dvector& pole, bool twocolour) {
  const Tcolourentry& upper = chartcolours[colour_orbits];
  const Tcolourentry& lower = chartcolours[colour_orbitsbelow];
  ChartCanvas* cv = printmode ? painterstate.printcanvas : nullptr;
  const unsigned width = static_cast<unsigned>(linethickness > 0 ? linethickness : 1);
  const double b = o.a * std::sqrt((1.0 + o.e) * (1.0 - o.e));
  const Tcolourentry* pen = nullptr;
  Tpixelf previous{0, 0};
  int previouscode = 0;
  float e = 0.0f;
  for (int n = 0; n < 100000; ++n) {
    const double se = sindeg(e), ce = cosdeg(e);
    const T3dvector offset = o.a * (ce - o.e) * o.p + b * se * o.q;
    T3dvector p = o.centre + offset;
    p += aberrationvector * norm(p);
    const T3dvector v = p * skycamera.view;
    int code = 0;
    clipcode(v, code);
    Tpixelf point = previous;
    if (infront(code)) point = projectdf(v);
    if (e > 0.0f && (code | previouscode) == clipinside && infront(code & previouscode)) {
      const Tcolourentry& colour = !twocolour || offset * pole > 0.0 ? upper : lower;
      if (cv) {
        if (&colour != pen) cv->setpen(Tcanvaspen{colour.rgb(), 2});
        pen = &colour;
        cv->line(std::trunc(previous.x), std::trunc(previous.y), std::trunc(point.x), std::trunc(point.y));
      } else {
        drawlinef(previous.x, previous.y, point.x, point.y, colour.rgb(), 0, linetype, width);
      }
    }
    previous = point;
    previouscode = code;
    if (e >= 360.0f) break;
    e += static_cast<float>(orbitstep(norm(v), o.a));
    if (e > 360.0f) e = 360.0f;
  }
}

bool shown(int i) { return i != observer_body || observer_in_space == 1; }

}  // namespace

void drawplanetorbits() {
  const T3dvector pole = matrixcolumn(eclipticmatrix, 1);
  const T3dvector fallback = matrixcolumn(eclipticmatrix, 2);
  const T3dvector camera = skycamera.position;
  // Osculating orbits from the body table.
  for (int i = 1; i < bodycount; ++i) {
    if (i <= bodymars && !(orbit_flags & 1)) continue;
    if (i >= bodymoon && !(orbit_flags & 2)) continue;
    if (i >= bodyjupiter && i <= bodypluto && !show_outer_orbits) continue;
    if (i >= bodysaturn && i <= bodypluto) continue;  // mean orbits below
    if (i == bodybarycentre || !shown(i) || !bodytable[i].detailsvisible) continue;
    const int j = i == bodyearth ? bodybarycentre : i;
    const Tbody& body = bodytable[j];
    const int parentindex = body.parent;
    if (parentindex < 0 || parentindex >= bodycount || parentindex == j) continue;
    const Tbody& parent = bodytable[parentindex];
    if (!body.position || !body.position1s || !parent.position || !parent.position1s) continue;
    const T3dvector r = *body.position - *parent.position;
    const T3dvector v = (*body.position - *body.position1s) - (*parent.position - *parent.position1s);
    const double mu = parent.gm * (j == bodyjupiter ? 1.001 : 1.0);
    bool twocolour = i != bodyearth;
    Torbitellipse o;
    if (!osculatingellipse(r, v, mu, pole, fallback, o, twocolour)) continue;
    if (j >= bodyio && j <= bodycallisto) {  // fixed circles in the plane of the motion
      o.a = galileanradius[j - bodyio];
      o.e = 0.0;
    }
    o.centre = *parent.position - camera;
    drawellipse(o, pole, twocolour);
  }
  // Mean orbits of Saturn to Pluto.
  if (!show_outer_orbits) return;
  for (int k = 0; k < 4; ++k) {
    if (!shown(bodysaturn + k)) continue;
    Torbitellipse o = meanorbit(k);
    o.centre = -camera;
    drawellipse(o, pole, meanplanetelements[k].inclination != 0.0);
  }
}
