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
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"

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

// eventtimeoffset and altitudetimeoffset for a fixed direction: one step.
int fixedeventoffset(int kind, const T3fvector& direction, double& days) {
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

int fixedaltitudeoffset(int kind, const T3fvector& direction, double& days, double altitude) {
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
  return fixedaltitudeoffset(kind == 0 ? 1 : kind, direction, days, a0);
}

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
  return pointing_mode == 3 && locked_object.valid() && !locked_object.insectors() &&
         locked_object.kind != Objectkind::constellation;
}

// Sets the clock and runs the whole sky update for it (view steps included). days_since_j2000 follows the
// clock, so that it names the date of the state computed here until the painter's next frame.
void updateskyat(double jdtt) {
  currentjd = jdtt;
  days_since_j2000 = jdtt - j2000_jd;
  recompute_requested = 1;
  updatesky();
}

// Recomputes the sky at jdtt (the view stays locked on its object) and gives the locked object's direction.
int lockeddirectionat(double jdtt, T3dvector& direction) {
  updateskyat(jdtt);
  return lockedobjectdirection(direction);
}

// ---- Moving objects ------------------------------------------------------------------------------------------
// A direction within this angle of a moving object's apparent direction is taken for that object: the
// aberration (20.5") a caller may have left out, and the single precision of a direction.
constexpr double objectmatch_rad = 30.0 / 206264.80624709636;

// Angle between two directions (any length), radians.
double separation(const T3dvector& a, const T3dvector& b) { return std::atan2(length(a % b), a * b); }

// Rows of the body table that are computed at this date: the Sun, the planets, the Moon and Charon always,
// the other satellites while their group is (their details visible); never the barycentre or the observer's
// own body.
bool bodycomputed(int row) {
  if (row == bodybarycentre || row == observer_body) return false;
  return row <= bodymoon || row == bodycharon || bodytable[row].detailsvisible;
}

// The apparent direction of a moving object after the last recomputation, 0 when it has none now.
int movingobjectdirection(const Object& object, T3dvector& direction) {
  if (object.kind == Objectkind::body && (object.index < 0 || object.index >= bodycount || !bodycomputed(object.index)))
    return 0;
  return objectdirection(object, direction) && norm2(direction) > 0;
}

// The moving object whose apparent direction lies nearest to u, within objectmatch_rad, or (withdisc) within
// the object's apparent radius: the bodies of the table, the shown asteroids and comets while they are
// computed, the artificial satellites while they are shown. Positions as the last recomputation left them.
bool movingobjectat(const T3dvector& u, bool withdisc, Object& found) {
  double best = 1e9;
  const auto consider = [&](const Object& object, const T3dvector& position, bool aberration, double radius) {
    T3dvector d = position - skycamera.position;
    const double distance = length(d);
    if (distance == 0) return;
    if (aberration) d += aberrationvector * distance;
    double limit = objectmatch_rad;
    if (withdisc && radius < distance) limit = std::fmax(limit, std::asin(radius / distance));
    const double angle = separation(u, d);
    if (angle <= limit && angle < best) {
      best = angle;
      found = object;
    }
  };
  for (int row = 0; row < bodycount; ++row)
    if (bodycomputed(row)) consider(Object::body(row), *bodytable[row].position, true, bodytable[row].radius[0]);
  const auto minorbodies = [&](Tminorbodylist& list, Objectkind kind, bool situation) {
    for (std::size_t i = 0; i < list.records.size(); ++i)
      if (list.records[i].shown)
        consider({kind, 0, 0, static_cast<std::int32_t>(i), situation ? 1 : 0, {}}, list.records[i].position, true, 0);
  };
  if (show_asteroids) {
    minorbodies(asteroidlist, Objectkind::asteroid, false);
    minorbodies(situationasteroids, Objectkind::asteroid, true);
  }
  if (show_comets) {
    minorbodies(cometlist, Objectkind::comet, false);
    minorbodies(situationcomets, Objectkind::comet, true);
  }
  if (show_satellites && ensuresatellites().ok())
    for (int i = 0; i < satellitecount; ++i)
      if (!elementsoutdated(satellitelist[i], currentjd)) consider(Object::satellite(i), satellitelist[i].position, false, 0);
  return best < 1e9;
}

// ---- Artificial satellites ------------------------------------------------------------------------------------
// A satellite in a low orbit crosses the sky in minutes: the sky's turn, on which the steps above rest, is slow
// beside its own motion, and a step to the rising of its present direction lands hours away, where the satellite
// is anywhere. Its pass is found from its altitude as a function of time instead (satellitealtitude), sampled and
// then halved down to a second.
constexpr double passsample_days = 20.0 * onesecond_days;  // finer than the shortest pass worth telling
constexpr double passsearch_days = 1.0;                     // how far from the date a pass is looked for
constexpr double earthequatorial_m = 6378137.0, earthpolar_m = 6356755.0;

// Sine of the geometric altitude of a satellite above the observer's horizon on the Earth at jdtt (TT): the
// propagated position (equator and equinox of date) turned by the Greenwich sidereal angle, from the site on
// the Earth's ellipsoid (geodetic latitude, longitude east negative, height). Nutation and polar motion are
// left out (a few arcseconds).
double satellitealtitudesine(Tsatellite& sat, double jdtt) {
  const double jdutc = tttoutcjd(jdtt);
  T3dvector km;
  const double tsince = (jdutc - sat.epoch) * 1440.0;
  if (sat.deepspace)
    sdp8(tsince, sat, sat.state.sdp8, km, nullptr);
  else
    sgp8(tsince, sat, sat.state.sgp8, km, nullptr);
  if (!std::isfinite(km * km)) return -1;  // decayed: never above
  const double theta = greenwichsiderealangle(jdutc);
  const double ct = std::cos(theta), st = std::sin(theta);
  const T3dvector s(1000.0 * (ct * km.x + st * km.y), 1000.0 * (-st * km.x + ct * km.y), 1000.0 * km.z);
  const double phi = observer_latitude, lambda = -observer_longitude;
  const double e2 = 1 - (earthpolar_m * earthpolar_m) / (earthequatorial_m * earthequatorial_m);
  const double n = earthequatorial_m / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const T3dvector up(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi));
  const T3dvector site((n + observer_height) * std::cos(phi) * std::cos(lambda),
                       (n + observer_height) * std::cos(phi) * std::sin(lambda),
                       (n * (1 - e2) + observer_height) * std::sin(phi));
  const T3dvector r = s - site;
  const double d = length(r);
  return d > 0 ? (r * up) / d : -1;
}

// The instant within a second where the altitude crosses `sine` between a (on the `abovefirst` side) and b.
double passcrossing(Tsatellite& sat, double a, double b, double sine, bool abovefirst) {
  while (std::fabs(b - a) > 0.5 * onesecond_days) {
    const double m = 0.5 * (a + b);
    ((satellitealtitudesine(sat, m) > sine) == abovefirst ? a : b) = m;
  }
  return 0.5 * (a + b);
}

// The highest point between two instants a < b of one pass (golden-section search down to a second).
double passculmination(Tsatellite& sat, double a, double b) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = satellitealtitudesine(sat, c), fd = satellitealtitudesine(sat, d);
  while (b - a > 0.5 * onesecond_days) {
    if (fc > fd) {
      b = d, d = c, fd = fc;
      c = b - g * (b - a);
      fc = satellitealtitudesine(sat, c);
    } else {
      a = c, c = d, fc = fd;
      d = a + g * (b - a);
      fd = satellitealtitudesine(sat, d);
    }
  }
  return 0.5 * (a + b);
}

}  // namespace

int satellitepass(int kind, const Tsatellite& satellite, double altitude, double& jdtt) {
  if (noevents() || observer_body != bodyearth) return eventimpossible;
  if (kind < 0 || kind > 2) return eventimpossible;
  Tsatellite sat = satellite;  // the deep-space propagator keeps state: a copy, the list's record untouched
  const double sine = std::sin(altitude);
  const double start = jdtt;
  const auto above = [&](double t) { return satellitealtitudesine(sat, t) > sine; };
  // The pass under way, else the next one: its rising r and setting s, bracketed by samples.
  double r0 = start, r1 = start;  // the rising lies in (r0, r1]
  if (above(start)) {
    while (above(r0)) {
      r1 = r0;
      r0 -= passsample_days;
      if (start - r0 > passsearch_days) return eventalwaysabove;
    }
  } else {
    while (!above(r1)) {
      r0 = r1;
      r1 += passsample_days;
      if (r1 - start > passsearch_days) return eventneverreached;
    }
  }
  double s0 = r1, s1 = r1;  // the setting lies in (s0, s1]
  while (above(s1)) {
    s0 = s1;
    s1 += passsample_days;
    if (s1 - r1 > passsearch_days) return eventalwaysabove;
  }
  const double rising = passcrossing(sat, r1, r0, sine, true);
  const double setting = passcrossing(sat, s0, s1, sine, true);
  jdtt = kind == 0 ? rising : kind == 2 ? setting : passculmination(sat, rising, setting);
  return eventdone;
}

namespace {

// An artificial satellite whose event of `kind` is that of its pass (satellitepass): rising, culmination or
// setting seen from the Earth.
bool satelliteofpass(int kind, const Object& object) {
  return object.kind == Objectkind::satellite && kind >= 0 && kind <= 2 && observer_body == bodyearth &&
         satellitelist && object.index >= 0 && object.index < satellitecount;
}

// The event of a moving object nearest to the current date, with the model put back to that date: kinds and
// altitude of eventstep; days += the offset from currentjd.
int movingobjectoffset(int kind, const Object& object, double altitude, double& days) {
  const double start = currentjd;
  double jd = start;
  if (satelliteofpass(kind, object)) {
    const int status = satellitepass(kind, satellitelist[object.index], altitude, jd);
    if (status == eventdone) days += jd - start;
    return status;
  }
  const int status = eventtimeiterated(kind, altitude, jd, [&](double t, T3dvector& d) {
    recomputeat(t);
    return movingobjectdirection(object, d);
  });
  recomputeat(start);
  if (status == eventdone) days += jd - start;
  return status;
}

}  // namespace

int eventtimeoffset(int kind, const T3fvector& direction, double& days) {
  if (noevents()) return eventimpossible;
  Object object;
  if ((kind == 0 || kind == 1 || kind == 2) && movingobjectat(T3dvector(direction), false, object))
    return movingobjectoffset(kind, object, 0.0, days);
  return fixedeventoffset(kind, direction, days);
}

int altitudetimeoffset(int kind, const T3fvector& direction, double& days, double altitude) {
  if (noevents()) return eventimpossible;
  Object object;
  if (movingobjectat(T3dvector(direction), false, object))
    return movingobjectoffset(kind == 1 ? 0 : 2, object, altitude, days);
  return fixedaltitudeoffset(kind, direction, days, altitude);
}

int eventtimeiterated(int kind, double altitude, double& jdtt, const Teventdirection& directionat) {
  double jd = jdtt;
  // The step of a fixed direction assumes that the offset to the event falls by a day per day. An object
  // that moves along the sky changes that rate (the Moon by 3.7 %, a body that outruns the sky reverses it):
  // from the second step on, the rate measured over the last two steps is used while it is sound.
  double lastjd = 0, lastdays = 0;
  for (int step = 0; step < maxeventsteps; ++step) {
    T3dvector d;
    if (!directionat(jd, d) || norm2(d) == 0) return eventimpossible;
    double days = 0;
    const int status = eventstep(kind, tofloat(d), altitude, days);
    if (status != eventdone) return status;
    double move = days;
    if (step > 0 && std::fabs(days - lastdays) < 0.25) {
      const double rate = (days - lastdays) / (jd - lastjd);
      if (std::isfinite(rate) && std::fabs(rate) > 0.05 && std::fabs(days / rate) < 0.75) move = -days / rate;
    }
    lastjd = jd;
    lastdays = days;
    jd += move;
    if (std::fabs(move) < onesecond_days) {
      jdtt = jd;
      return eventdone;
    }
  }
  return eventimpossible;  // no settled date: the object runs away from every step
}

int jumptoevent(int kind) {
  if (noevents()) return eventimpossible;
  const double a0 = horizontruealtitude();
  const double startjd = currentjd;
  double jd = startjd;
  Object object;
  if (lockedonmovingobject()) {
    // The object moves: follow it to its event, and put the clock back when it has none.
    const int status = satelliteofpass(kind, locked_object)
                           ? satellitepass(kind, satellitelist[locked_object.index], a0, jd)
                           : eventtimeiterated(kind, a0, jd, lockeddirectionat);
    if (status != eventdone) {
      updateskyat(startjd);
      return status;
    }
  } else if (movingobjectat(T3dvector(centredirection()), true, object)) {
    // A moving object at the centre, the view not locked on it: the same search; the view is centred on the
    // object again at its event.
    double days = 0;
    const int status = movingobjectoffset(kind, object, a0, days);
    if (status != eventdone) return status;
    jd += days;
  } else {
    double days = 0;
    const int status = eventstep(kind, centredirection(), a0, days);
    if (status != eventdone) return status;
    jd += days;
  }
  const int savedpointing = pointing_mode, savedorientation = orientation_mode;
  pointing_mode = 0;
  orientation_mode = 2;
  updateskyat(jd);
  // The object the view was centred on stays at the centre.
  T3dvector d;
  if (object.valid() && movingobjectdirection(object, d)) setviewdirectiond(d);
  pointing_mode = savedpointing == 3 && !locked_object.valid() ? 0 : savedpointing;
  orientation_mode = savedorientation;
  keepviewupright();
  return eventdone;
}
