// The quick location pad's moves and the flights of the observer (see settings/quicklocation.h).
#include "settings/quicklocation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "platform/platform.h"
#include "settings/sites.h"
#include "sky/designations.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"

// Turns clicks on the location pad and height slider into new observer positions and runs flights
// to the locked object. With pointing_mode 3 the moves shift skycamera.position and inspace()
// derives the site from it; otherwise they change the observer_ values directly and the site
// becomes user-defined. Both end any running flight and set site_changed. startflight() fixes the
// two ends and the time span of a flight, and keepobserveroutside() then re-aims its end at the
// target kept in quicklocationstate.
Tquicklocationstate quicklocationstate;

namespace {
constexpr double pi = std::numbers::pi;
constexpr double kDeadZone = 0.2;       // of the pad's radius
constexpr double kZoneScale = 1.25;     // 1 / (1 - kDeadZone): the rest of the radius to 0..1
constexpr double kPadStep = 0.1;        // radians of latitude or longitude, or share of the distance, at full deflection
constexpr double kHeightStep_m = 100;   // per kilometre of height (plus one) at full deflection
// The same limit as farobject_m, in kilometres.
constexpr double kFarSlider_km = 8.999999999999999e24;
constexpr double kSunApproach_m = 1495978706600.0;  // the Sun: another 10 AU

void snapshot() {
  if (quicklocationstate.undosnapshot) quicklocationstate.undosnapshot();
}

// The observer in space about nothing in particular: absolute, heliocentric, the view free.
void inspace() {
  // The mode and body must be set first: updateobserversite() reads both to choose the frame and
  // origin in which it expresses the camera position. It also names the site user-defined and sets
  // the air pressure to 0.
  observer_absolute = 1;
  observer_body = bodysun;
  orientation_mode = 0;
  updateobserversite();
}

bool lockedposition(T3dvector& p) { return pointing_mode == 3 && objectposition(locked_object, p, false); }

}  // namespace

// ---- Moves -------------------------------------------------------------------------------------------------------

bool quickpad(float u, float v) {
  const double x = 2.0 * u - 1, y = 2.0 * v - 1;
  double r = std::hypot(x, y);
  const double theta = std::atan2(y, x);
  // The radius past the dead zone is stretched to start at 0, then cubed. A click at u = 0.8, v =
  // 0.5 gives r = 0.6, then 0.5, then s = 0.125, a step of 0.0125 rad. Nothing caps r at 1: a
  // corner (r = 1.414) gives s of about 3.5.
  r = (r - kDeadZone) * kZoneScale;
  if (r < 0) return false;
  const double s = r * r * r, dx = s * std::cos(theta), dy = s * std::sin(theta);
  T3dvector p;
  if (pointing_mode == 3) {
    if (!lockedposition(p)) return false;
    T3dvector d = skycamera.position - p;
    const double distance = norm(d);
    // Written as a negated "less than" so that a NaN distance is refused too.
    if (!(distance < farobject_m)) return false;
    // Taken only after every refusal, so a click that does nothing leaves no undo entry.
    snapshot();
    // Around the object along the screen's axes, at the same distance.
    d += matrixrow(skycamera.view, 0) * (kPadStep * distance * dx) + matrixrow(skycamera.view, 1) * (-kPadStep * distance * dy);
    // The step is a straight line and so changes the distance; scaling d back to its old length
    // puts the camera on the sphere around the object again. A zero vector has no direction and is
    // left alone.
    const double n = norm(d);
    if (n != 0) d *= distance / n;
    skycamera.position = p + d;
    inspace();
  } else {
    snapshot();
    // The pad's top arrow goes north and its right arrow east: the click's y grows downwards and the longitude is
    // counted positive to the west.
    observer_latitude = std::clamp(observer_latitude - kPadStep * dy, -pi / 2, pi / 2);
    observer_longitude -= kPadStep * dx;
    // One turn is enough for a longitude already within -pi..pi, since a pad step stays well below
    // 2 pi.
    if (observer_longitude > pi) observer_longitude -= 2 * pi;
    if (observer_longitude < -pi) observer_longitude += 2 * pi;
    makesiteuserdefined();
  }
  stopflight();
  site_changed = 1;
  return true;
}

// Maps v to -1 (top) .. 1 (bottom), removes the dead zone around the middle and cubes the rest.
// The step grows with height: a click at the very top from 2 km up raises the observer by 100 * (2
// + 1) = 300 m.
bool quickheight(float v) {
  double t = 2.0 * v - 1;
  if (t <= 0) {
    t = (t + kDeadZone) * kZoneScale;
    if (t > 0) t = 0;
  } else {
    t = (t - kDeadZone) * kZoneScale;
    if (t < 0) t = 0;
  }
  t = t * t * t;
  // Exact zero is reliable here because the dead zone was clamped to 0 above.
  if (t == 0) return false;
  T3dvector p;
  if (pointing_mode == 3) {
    if (!lockedposition(p)) return false;
    t = -t;
    double d = norm(skycamera.position - p) / 1000;
    // For a body the step depends on the distance to its surface, not its centre, so moves become
    // finer close to the ground.
    if (locked_object.kind == Objectkind::body && locked_object.index >= 0 && locked_object.index < bodycount)
      d -= bodytable[locked_object.index].radius[0] / 1000;
    if (!(d < kFarSlider_km)) return false;
    snapshot();
    // Below the surface d is negative; holding it at 0 keeps the full step at 100 m and its
    // direction unchanged.
    d = std::max(d, 0.0);
    skycamera.position += matrixrow(skycamera.view, 2) * (t * kHeightStep_m * (d + 1));
    inspace();
  } else {
    snapshot();
    const double h = std::max(observer_height / 1000, 0.0);
    observer_height -= t * kHeightStep_m * (h + 1);
    makesiteuserdefined();
  }
  stopflight();
  site_changed = 1;
  return true;
}

// The pad's moves leave current_site untouched, so it still holds the place to return to. The
// snapshot comes first, which lets the return itself be undone.
void quickbacktosite() {
  snapshot();
  observer_latitude = current_site.latitude;
  observer_longitude = current_site.longitude;
  observer_height = current_site.height;
  observer_body = current_site.body;
  observer_absolute = current_site.absolute;
  current_site_name = current_site.name;
  stopflight();
  site_changed = 1;
}

bool startflight() {
  if (pointing_mode != 3) return false;
  // A copy, so the flight keeps its target if the lock changes later.
  quicklocationstate.flighttarget = locked_object;
  T3dvector p;
  if (!objectposition(quicklocationstate.flighttarget, p, false)) return false;
  const T3dvector towards = p - skycamera.position;
  const double distance = norm(towards);
  // The length of the path, not the distance to the object: 10000 km from the centre of a body of
  // 1000 km radius, d is 8000 km and the end lies at 0.8 of the way.
  const double d = distance - approachdistance(quicklocationstate.flighttarget);
  if (!(d < farobject_m) || d <= 0) return false;
  flight_start = skycamera.position;
  flight_end = skycamera.position + towards * (d / distance);
  inspace();
  Tsiteflight& flight = simulationclock.siteflight;
  flight.jd = currentjd;
  flight.starttick = platform::monotonicms();
  // Ticks are monotonic milliseconds, so the flight's length doesn't depend on changes to the
  // system clock.
  flight.endtick = flight.starttick + static_cast<std::int64_t>(flightduration_ms);
  flight_active = 1;
  animating = 1;
  interp_fraction = 0;
  horizon_flags &= ~4;
  site_changed = 1;
  return true;
}

void stopflight() {
  // Without a flight, animating is left as it is.
  if (!flight_active) return;
  flight_active = 0;
  animating = 0;
}

// Measures from the camera's present position, so a moving target shifts only flight_end, while
// flight_start stays. Once the camera is within the approach distance, d is held at 0 and the end
// becomes the camera's own position, never a point behind it.
void keepobserveroutside() {
  const Object& target = quicklocationstate.flighttarget;
  if (!target.valid()) return;
  T3dvector p;
  if (!objectposition(target, p, false)) return;
  const T3dvector towards = p - skycamera.position;
  const double distance = norm(towards);
  double d = distance - approachdistance(target);
  if (!(d < farobject_m)) return;
  d = std::max(d, 0.0);
  flight_end = distance > 0 ? skycamera.position + towards * (d / distance) : skycamera.position;
  inspace();
}

// For a body the distance counts from its centre, so two radii leave the observer one radius above
// the surface. An index outside the body table gives 0 instead of reading past it.
double approachdistance(const Object& object) {
  switch (object.kind) {
    case Objectkind::star: return 2991957413200.0;           // 20 AU
    case Objectkind::deepsky: return 9.46073047573656e16;    // 10 light-years
    case Objectkind::body: {
      if (object.index < 0 || object.index >= bodycount) return 0;
      double d = 2 * bodytable[object.index].radius[0];
      if (object.index == bodysun) d += kSunApproach_m;
      return d;
    }
    case Objectkind::asteroid: return 1e7;
    case Objectkind::comet: return 1e9;
    case Objectkind::satellite: return 1e4;
    // Here sector, not index, selects the body in bodytable.
    case Objectkind::surfacefeature:
      if (object.sector < 0 || object.sector >= bodycount) return 0;
      return 1.3 * bodytable[object.sector].radius[0];
    default: return 0;
  }
}

std::string objectfirstname(const Object& object) {
  // "@" is passed as the separator between names, so cutting at the first one keeps the first
  // name; without one the whole text stays.
  std::string name = objectname(object, designation_label, "@", deepskylabel_names, constellation_names);
  const std::size_t cut = name.find('@');
  if (cut != std::string::npos) name.resize(cut);
  return name;
}

std::string quicklocationtext() {
  char line[512];
  T3dvector p;
  if (pointing_mode == 3) {
    if (!objectposition(locked_object, p, false)) return {};
    const double d = norm(p - skycamera.position);
    if (!(d < farobject_m)) return {};
    std::snprintf(line, sizeof line, uistring(ui::quickdistanceto), formatlength(d).c_str());
    std::string text = line;
    const std::string name = objectfirstname(locked_object);
    if (!name.empty()) {
      std::snprintf(line, sizeof line, uistring(ui::quickfrom), name.c_str());
      text += line;
    }
    return text;
  }
  const bool absolute = observer_absolute != 0;
  // updateobserversite() stores the absolute longitude as atan2(-z, x); subtracting it from 2 pi
  // reverses its sense for display, so a stored 3 pi / 2 is shown as 90 degrees.
  const double longitude = absolute ? 2 * pi - observer_longitude : observer_longitude;
  return std::string(uistring(absolute ? ui::quickeclipticlatitude : ui::quicklatitude)) +
         formatangle(observer_latitude, 0, 0) + "\r\n" +
         uistring(absolute ? ui::quickeclipticlongitude : ui::quicklongitude) +
         (absolute ? formatangle(longitude, 0, 0) : formatsitelongitude(longitude)) +
         "\r\n" +
         uistring(absolute ? ui::quickdistance : ui::quickheight) + formatlength(observer_height);
}
