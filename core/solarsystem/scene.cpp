// Scene bodies, shadow cones and the apparent Sun and Moon.
#include "core/solarsystem/scene.h"

#include <cmath>

#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"

constinit Tscenestate scenestate;

namespace {

constexpr double deg_rad = 0.017453292519943295;
constexpr double sunradius_m = 696000000.0;
constexpr double earthshadowradius_m = 6367000.0;  // the Earth's mean radius for its shadow
constexpr double moonshadowradius_m = 1737974.0;

T3dvector column(const T3x3matrix& m, int j) { return matrixcolumn(m, j); }

// Apparent offset of body i from the camera: d + |d| aberrationvector.
T3dvector apparentoffset(int i) {
  T3dvector d = *bodytable[i].position - skycamera.position;
  d += aberrationvector * length(d);
  return d;
}

// The cone of a caster of radius r (metres) at apparent offset p from the observer.
void shadowcone(const T3dvector& p, double r, Tshadowcone& cone) {
  const T3x3matrix& view = skycamera.view;
  cone = Tshadowcone{};
  cone.centre = p * view;
  const T3dvector q = (p + skycamera.position) * view;
  const double e = length(q);
  // A caster at or inside the Sun has no cone (before the first update every position is the origin).
  if (!(e > r + sunradius_m)) return;
  cone.axis = q * (1.0 / e);
  const double du = r - sunradius_m, dp = r + sunradius_m;
  cone.k3 = du / std::sqrt(e * e - du * du);
  cone.k4 = cone.k3 * e / (1.0 - sunradius_m / r);
  cone.k5 = dp / std::sqrt(e * e - dp * dp);
  cone.k6 = cone.k5 * e / (1.0 + sunradius_m / r);
}

// Snapshot of savebodystate.
struct Tbodysnapshot {
  T3dvector position[3], position1s[3];
  T3x3matrix orientation[3], orientation1s[3];
  std::int32_t detailsvisible[3];
  double moonpolar[3];
  T3dvector moongeo, moongeo1s;
  double embjd, moonjd, moonorientationjd;
  double siderealtime;
} snapshot;
constexpr int snapshotrows[3] = {bodyearth, bodymoon, bodybarycentre};

}  // namespace

void updatescenebodies() {
  for (int k = 0; k < scenebodycount; ++k) {
    if (k == bodybarycentre) continue;
    const int i = bodyofmodelindex(k);
    const Tbody& b = bodytable[i];
    T3dvector d = *b.position - skycamera.position;
    if (i != observer_body) d += aberrationvector * length(d);
    Tsceneplacement& s = sceneplacements[k];
    s.origin = skycamera.position + d;
    const T3x3matrix& o = *b.orientation;
    const T3dvector c0 = column(o, 0), c1 = column(o, 1), c2 = column(o, 2);
    if (i == bodymoon) {
      s.axes[0] = c0;
      s.axes[1] = c1;
      s.axes[2] = c2;
    } else if (i == bodyjupiter) {
      // The texture's meridian turned to the Great Red Spot's longitude.
      const T3dvector x = -c0, z = -c2;
      const double theta = -(redspot_longitude - 88.0) * deg_rad;
      const double ct = std::cos(theta), st = std::sin(theta);
      s.axes[0] = x * ct + z * st;
      s.axes[1] = c1;
      s.axes[2] = z * ct - x * st;
    } else {
      s.axes[0] = -c0;
      s.axes[1] = c1;
      s.axes[2] = -c2;
    }
  }
}

void bodyshadowframe(int i, T3dvector& position, T3dvector& sundir, T3x3matrix& normalise) {
  const Tbody& b = bodytable[i];
  const T3x3matrix& view = skycamera.view;
  const T3dvector d = apparentoffset(i);
  position = d * view;
  const T3dvector q = (d + skycamera.position) * view;
  // Camera axes -> scene -> the body's axes, each axis divided by the body's radius along it.
  const T3x3matrix scale(1.0 / b.radius[0], 0, 0, 0, 1.0 / b.radius[1], 0, 0, 0, 1.0 / b.radius[2]);
  normalise = transpose(view) * transpose(*b.orientation) * scale;
  sundir = q * normalise;
  normalize(sundir);  // a body at the Sun's centre keeps a zero direction
}

void calcshadowcones() {
  shadowcone(apparentoffset(bodyearth), earthshadowradius_m, earthshadow);
  shadowcone(apparentoffset(bodymoon), moonshadowradius_m, moonshadow);
  for (int j = 0; j < planetshadowcount; ++j) {
    Tplanetshadow& s = planetshadows[j];
    bodyshadowframe(planetshadowbodies[j], s.position, s.sundir, s.normalise);
  }
}

void sunmoonpositions(double jdtt, T3dvector& moon, T3dvector& sun, int geocentric) {
  calcframesfor(jdtt);
  updatebody(jdtt, bodyearth);
  updatebody(jdtt, bodymoon);
  const Tbody& earth = bodytable[bodyearth];
  const Tbody& luna = bodytable[bodymoon];
  T3dvector o = *earth.position;
  // The site on the Earth's ellipsoid, as the sky update places an observer on a body.
  if (!geocentric)
    o += bodysiteoffset(earth, observer_latitude, observer_longitude, observer_height) * *earth.orientation;
  sun = -o;
  moon = *luna.position - o;
  const T3dvector ve = *earth.position - *earth.position1s;  // metres per second
  const T3dvector vm = *luna.position - *luna.position1s;
  sun += ve * (length(sun) * secondspermetre);
  moon += (ve - vm) * (length(moon) * secondspermetre);
  calcframes();
}

void savebodystate() {
  for (int j = 0; j < 3; ++j) {
    const Tbody& b = bodytable[snapshotrows[j]];
    snapshot.position[j] = *b.position;
    snapshot.position1s[j] = *b.position1s;
    snapshot.orientation[j] = *b.orientation;
    snapshot.orientation1s[j] = *b.orientation1s;
    snapshot.detailsvisible[j] = b.detailsvisible;
  }
  for (int k = 0; k < 3; ++k) snapshot.moonpolar[k] = bodytable[bodymoon].polar[k];
  snapshot.moongeo = moongeo;
  snapshot.moongeo1s = moongeo1s;
  snapshot.embjd = embjd;
  snapshot.moonjd = moonjd;
  snapshot.moonorientationjd = moonorientationjd;
  snapshot.siderealtime = greenwichsiderealtime;
}

void restorebodystate() {
  for (int j = 0; j < 3; ++j) {
    Tbody& b = bodytable[snapshotrows[j]];
    *b.position = snapshot.position[j];
    *b.position1s = snapshot.position1s[j];
    *b.orientation = snapshot.orientation[j];
    *b.orientation1s = snapshot.orientation1s[j];
    b.detailsvisible = snapshot.detailsvisible[j];
  }
  for (int k = 0; k < 3; ++k) bodytable[bodymoon].polar[k] = snapshot.moonpolar[k];
  moongeo = snapshot.moongeo;
  moongeo1s = snapshot.moongeo1s;
  // The dates go back with the vectors: the next update at the snapshot's date must not take the vectors of
  // another date for its own.
  embjd = snapshot.embjd;
  moonjd = snapshot.moonjd;
  moonorientationjd = snapshot.moonorientationjd;
  greenwichsiderealtime = snapshot.siderealtime;
}
