// Rise, transit and set times.
#include "core/model/risings.h"

#include <cmath>
#include <numbers>

#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double deg_rad = kPi / 180.0;
constexpr double onesecond_days = 1.0 / 86400.0;
constexpr int maxeventsteps = 10;
constexpr double j2000_jd = 2451545.0;

// Brings an angle into [-pi, pi] by one addition or subtraction of 2 pi.
double wrap(double a) {
  if (a > kPi) return a - 2 * kPi;
  if (a < -kPi) return a + 2 * kPi;
  return a;
}

// Where the observer stands decides whether events exist at all.
bool noevents() {
  return observer_at_centre || observer_body == bodybarycentre || observer_body < 0 || observer_body >= bodycount;
}

// The rotation pole of the observer's body (scene frame): the Earth's pole of date, else the middle column of
// the body's orientation.
T3dvector rotationpole() {
  const T3x3matrix& m = observer_body == bodyearth ? equatormatrix : *bodytable[observer_body].orientation;
  T3dvector p(m.m[1], m.m[4], m.m[7]);
  normalize(p);
  return p;
}

// The body's rotation rate in radians per day.
double rotationrate() { return bodytable[observer_body].rotation[5] * deg_rad; }

// Minus the local hour angle of a direction: its body-fixed longitude plus the site's longitude (east
// negative), in [-pi, pi].
double hourangle(const T3dvector& u) {
  const T3dvector b = *bodytable[observer_body].orientation * u;
  return wrap(std::atan2(b.z, b.x) + observer_longitude);
}

// Sine of the declination relative to the pole, clamped.
double poledeclinationsine(const T3dvector& u) {
  double s = u * rotationpole();
  if (s > 1) s = 1;
  if (s < -1) s = -1;
  return s;
}

T3dvector unit(const T3fvector& direction) {
  T3dvector u(direction);
  normalize(u);
  return u;
}

// One step of jumptoevent's computation for a fixed direction u at the date of the current frames: the offset
// in days to the event of `kind` (1 transit, 3 lower transit, 0 rising, 2 setting) at true altitude a0.
int eventstep(int kind, const T3fvector& direction, double a0, double& days) {
  if (kind == 1 || kind == 3) {
    const T3dvector u = unit(direction);
    const double s = poledeclinationsine(u);
    const double sp = std::sin(observer_latitude);
    if (kind == 3 && s * s + sp * sp >= 1) return s * sp >= 0 ? eventalwaysabove : eventneverreached;
    if (direction.x == 0 && direction.z == 0) return eventalongpole;
    const double rate = rotationrate();
    if (rate == 0) {
      days = 0;
      return eventdone;
    }
    const double h = hourangle(u);
    days = (kind == 1 ? h : wrap(h - kPi)) / rate;
    return eventdone;
  }
  days = 0;
  return altitudetimeoffset(kind == 0 ? 1 : kind, direction, days, a0);
}

// The true altitude of the horizon of rising and setting.
double horizonaltitude() { return refraction_on ? unrefract(0) : 0.0; }

// The direction under the centre of the chart (scene frame, unit).
T3fvector centredirection() {
  const T3dvector v = unproject(chartview.cx, chartview.cy);
  const T3x3matrix& m = skycamera.view;
  T3dvector d(v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6], v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7],
              v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8]);
  normalize(d);
  return tofloat(d);
}

// Objects that move against the stars while the sky turns.
bool lockedonmovingobject() {
  return pointing_mode == 3 && locked_object.record && locked_object.kind != 0 && locked_object.kind != 1 &&
         locked_object.kind != 6;
}

// Sets the clock and recomputes the sky for it. days_since_j2000 follows the clock, so that it names the
// date of the state computed here until the painter's next frame.
void recomputeat(double jdtt) {
  currentjd = jdtt;
  days_since_j2000 = jdtt - j2000_jd;
  recompute_requested = 1;
  updatesky();
}

// Recomputes the sky at jdtt (the view stays locked on its object) and gives the locked object's direction.
int lockeddirectionat(double jdtt, T3dvector& direction) {
  recomputeat(jdtt);
  return lockedobjectdirection(direction);
}

}  // namespace

int eventtimeoffset(int kind, const T3fvector& direction, double& days) {
  if (noevents()) return eventimpossible;
  const T3dvector u = unit(direction);
  const double s = poledeclinationsine(u);
  const double c = std::sqrt(1 - s * s);
  const double phi = observer_latitude, sp = std::sin(phi), cp = std::cos(phi);
  if (s * s + sp * sp >= 1 && kind != 1) return s * sp >= 0 ? eventalwaysabove : eventneverreached;
  if (direction.x == 0 && direction.z == 0) return eventalongpole;
  const double h = hourangle(u);
  const double rate = rotationrate();
  if (rate == 0) return eventdone;
  double a;
  if (kind == 1) {
    a = h;
  } else if (kind == 0 || kind == 2) {
    // Half the arc above the horizon; the test above keeps the cosine inside (-1, 1).
    const double h0 = std::acos(-sp * s / (cp * c));
    a = wrap(kind == 0 ? h - h0 : h + h0);
  } else {
    return eventdone;
  }
  days += a / rate;
  return eventdone;
}

int altitudetimeoffset(int kind, const T3fvector& direction, double& days, double altitude) {
  if (noevents()) return eventimpossible;
  const T3dvector u = unit(direction);
  const double s = poledeclinationsine(u);
  const double c = std::sqrt(1 - s * s);
  const double phi = observer_latitude, sp = std::sin(phi), cp = std::cos(phi);
  const double denominator = cp * c;
  // A site at the pole or a direction along it keeps its altitude all day.
  if (denominator == 0) return sp * s >= std::sin(altitude) ? eventalwaysabove : eventneverreached;
  const double cosh = (std::sin(altitude) - sp * s) / denominator;
  if (cosh < -1) return eventalwaysabove;
  if (cosh > 1) return eventneverreached;
  if (direction.x == 0 && direction.z == 0) return eventimpossible;
  const double rate = rotationrate();
  if (rate == 0) return eventimpossible;
  const double h = hourangle(u);
  const double a = wrap(kind == 1 ? h - std::acos(cosh) : h + std::acos(cosh));
  days += a / rate;
  return eventdone;
}

int eventtimeiterated(int kind, double altitude, double& jdtt, const Teventdirection& directionat) {
  double jd = jdtt;
  for (int step = 0; step < maxeventsteps; ++step) {
    T3dvector d;
    if (!directionat(jd, d) || norm2(d) == 0) return eventimpossible;
    double days = 0;
    const int status = eventstep(kind, tofloat(d), altitude, days);
    if (status != eventdone) return status;
    jd += days;
    if (std::fabs(days) < onesecond_days) break;
  }
  jdtt = jd;
  return eventdone;
}

int jumptoevent(int kind) {
  if (noevents()) return eventimpossible;
  const double a0 = horizonaltitude();
  const double startjd = currentjd;
  double jd = startjd;
  if (lockedonmovingobject()) {
    // The object moves: follow it to its event, and put the clock back when it has none.
    const int status = eventtimeiterated(kind, a0, jd, lockeddirectionat);
    if (status != eventdone) {
      recomputeat(startjd);
      return status;
    }
  } else {
    double days = 0;
    const int status = eventstep(kind, centredirection(), a0, days);
    if (status != eventdone) return status;
    jd += days;
  }
  const int savedpointing = pointing_mode, savedorientation = orientation_mode;
  pointing_mode = 0;
  orientation_mode = 2;
  recomputeat(jd);
  pointing_mode = savedpointing == 3 && !locked_object.record ? 0 : savedpointing;
  orientation_mode = savedorientation;
  keepviewupright();
  return eventdone;
}
