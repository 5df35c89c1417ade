// The sky model update before each frame.
//
// What updatesky does, in this order: observer_near_flag from the height, and the observer's body remembered;
// a running slide interpolation forces a recomputation (and a free orientation between two bodies); a running
// camera flight moves the camera and, at its end, stops and places the observer on the site; the view is
// stored in its frame; when the day, the site, the observer's body or the zoom changed or a recomputation was
// requested, the recomputation (recompute below: frames, body table, the observer's place, the atmosphere,
// light time, minor bodies and artificial satellites, observer_in_space and observer_far, magnitudes,
// aberration); a running slide interpolation turns the view; the view is pointed at the locked object or
// restored from its frame; the 3-D scene bodies are placed and the view kept upright; a locked view is nudged
// by 1e-9 rad.
#include "core/model/skymodel.h"

#include <cmath>
#include <limits>

#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/model/view.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/moons.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "core/solarsystem/scene.h"

// ---- State ------------------------------------------------------------------------------------------------
constinit Tskymodelstate skymodelstate;
constinit Tskyhooks skyhooks;

namespace {

constexpr double j2000_jd = 2451545.0;
constexpr double nearlimit_m = 1e18;                  // beyond this height no light time is applied
constexpr double farlimit_m2 = 8.950542113453051e29;  // about (0.1 light-year)^2
constexpr double inspacefactor = 1.02;               // equatorial radii from the centre
constexpr double lockednudge_rad = 1e-9;
constexpr double gravity = 9.81;                      // m/s^2, of the barometric formula
constexpr double gasconstant = 8.3143;                // J/(mol K)

bool validbody(int row) { return row >= 0 && row < bodycount; }

// The camera in a slide between two different bodies: it moves on the straight line between the two
// snapshots and belongs to whichever body is nearer.
void placeinslide() {
  const Tslidesnapshot& s = slideinterpolation.start;
  const Tslidesnapshot& e = slideinterpolation.end;
  const T3dvector camera = s.camera + (e.camera - s.camera) * interp_fraction;
  skycamera.position = camera;
  skycamera_prev.position = camera;
  if (!validbody(s.observerbody) || !validbody(e.observerbody)) return;
  const double ds = norm2(camera - *bodytable[s.observerbody].position);
  const double de = norm2(camera - *bodytable[e.observerbody].position);
  observer_body = ds < de ? s.observerbody : e.observerbody;
  const Tbody& b = bodytable[observer_body];
  const T3dvector v = *b.orientation * (camera - *b.position);  // body axes
  const double a = b.radius[0], bb = b.radius[1], c = b.radius[2];
  const double q = std::sqrt(std::pow(v.x * bb * c, 2) + std::pow(v.y * a * c, 2) + std::pow(v.z * a * bb, 2));
  // Height above the ellipsoid along the line to the centre; a body without size (or the centre itself) gives
  // the distance from the centre.
  observer_height = q > 0 ? norm(v) * (1.0 - a * bb * c / q) : norm(v);
  observer_absolute = 1;
}

// The camera position and its value one second earlier, and the observer's offsets.
void placeobserver() {
  if (slide_interpolating && slideinterpolation.start.observerbody != slideinterpolation.end.observerbody) {
    placeinslide();
    return;
  }
  if (!validbody(observer_body)) return;
  const Tbody& b = bodytable[observer_body];
  const double phi = observer_latitude, lambda = observer_longitude, h = observer_height;
  if (observer_absolute) {
    skycamera.position = *b.position + (sitedirection(phi, lambda) * h) * eclipticj2000matrix;
    skycamera_prev.position = skycamera.position;
    return;
  }
  skycamera.position = *b.position;
  skycamera_prev.position = *b.position1s;
  if (observer_at_centre) return;
  const T3dvector o = bodysiteoffset(b, phi, lambda, h);
  observeroffset = o * *b.orientation;
  observeroffset1s = o * *b.orientation1s;
  skycamera.position += observeroffset;
  skycamera_prev.position += observeroffset1s;
}

// Carries the air over to a new body, sets the pressure at the site's height, and rebuilds what depends on
// the pressure when it changed.
void updateatmosphere(int oldbody) {
  const double p0 = air_pressure;
  if (validbody(observer_body)) {
    const Tbody& nb = bodytable[observer_body];
    if (observer_body != oldbody && validbody(oldbody)) {
      const Tbody& ob = bodytable[oldbody];
      if (ob.surfacepressure != 0)
        sea_level_pressure *= nb.surfacepressure / ob.surfacepressure;
      else
        sea_level_pressure = nb.surfacepressure;
      air_temperature += nb.surfacetemperature - ob.surfacetemperature;
      if (air_temperature < -272) air_temperature = -272;
    }
    if (observer_at_centre || observer_absolute) {
      air_pressure = 0;
    } else {
      pressureratio =
          std::exp(-gravity * nb.molarmass * observer_height / (gasconstant * (air_temperature + 273.0)));
      air_pressure = sea_level_pressure * pressureratio;
    }
  }
  if (air_pressure != p0) {
    buildrefractiontables();
    skymodelstate.pressure_changed = 1;
  }
}

// Every body of `rows` (bodies 0..10) seen as it was one light time earlier (one pass); with every row, the
// satellites too. Not the observer's own body: the camera stands on it at its place of the instant, and so do
// the artificial satellites, placed from its centre (its light time, 21 ms on the Earth, would move them 0.6 km).
void lighttimepass(unsigned rows) {
  const T3dvector camera = skycamera.position;
  const auto selected = [rows](int row) { return ((rows >> row) & 1u) != 0; };
  double lighttime[bodymoon + 1] = {};  // days, for the Sun to the Moon at their unretarded places
  for (int i = 0; i <= bodymoon; ++i)
    if (selected(i)) lighttime[i] = length(*bodytable[i].position - camera) * secondspermetre * dayspersecond;
  for (int i = 0; i <= bodymoon; ++i)
    if (selected(i) && i != observer_body) updatebody(currentjd - lighttime[i], i);
  if (rows != allplanetrows) return;
  // Satellite groups: planet and test body visible.
  static constexpr int groups[5][2] = {{4, 31}, {5, 29}, {6, 19}, {7, 24}, {8, 33}};
  for (const auto& g : groups)
    if (bodytable[g[0]].detailsvisible && bodytable[g[1]].detailsvisible)
      updatesatellitepositions(g[0], currentjd - lighttime[g[0]]);
  if (bodytable[bodypluto].detailsvisible && bodytable[bodycharon].detailsvisible)
    updatecharon(currentjd - lighttime[bodypluto]);
}

// The recomputation for a new date. With every row of bodies 0..10 in `rows` the whole model; with fewer,
// only those bodies, the observer's place, their light time and magnitudes and the aberration (the same
// steps, so those rows come out as the whole recomputation leaves them), and the next update recomputes
// everything.
void recompute(int oldbody, unsigned rows = allplanetrows) {
  const bool whole = rows == allplanetrows;
  if (whole) {
    skymodelstate.recomputed = 1;
    recompute_requested = 0;
    site_changed = 0;
    zoom_changed = 0;
  } else {
    recompute_requested = 1;
  }
  calcframes();
  if (whole)
    updatesolarsystem(currentjd);
  else
    updatebodies(currentjd, rows);
  if (validbody(observer_body)) {
    observerbodyposition = *bodytable[observer_body].position;
    observerbodymatrix = *bodytable[observer_body].orientation;
  }
  if (slide_interpolating) {
    const Tslidesnapshot& s = slideinterpolation.start;
    const Tslidesnapshot& e = slideinterpolation.end;
    observer_latitude = s.latitude + (e.latitude - s.latitude) * interp_fraction;
    observer_longitude = s.longitude + (e.longitude - s.longitude) * interp_fraction;
    observer_height = s.height + (e.height - s.height) * interp_fraction;
  }
  calchorizonframe();
  observeroffset = observeroffset1s = {0, 0, 0};
  placeobserver();
  if (whole) updateatmosphere(oldbody);
  // The observer's own body stays at its place of the instant (lighttimepass); the partial update does not
  // select it at all, which spares one of the three evaluations of the Earth-Moon series per update.
  if (observer_near_flag) lighttimepass(whole ? rows : rows & ~(1u << observer_body));
  if (whole) {
    if (show_asteroids) calcasteroids(currentjd);
    if (show_comets) calccomets(currentjd);
    if (show_satellites) calcsatellites(currentjd);
  }

  if (validbody(observer_body)) {
    const Tbody& b = bodytable[observer_body];
    const double d2 = norm2(*b.position - skycamera.position);
    const double limit = inspacefactor * b.radius[0];
    observer_in_space = d2 > limit * limit || observer_absolute ? 1 : 0;
    observer_far = d2 > farlimit_m2 ? 1 : 0;
  } else {
    observer_in_space = 1;
    observer_far = 0;
  }
  if (whole)
    updatemagnitudes();
  else
    updatemagnitudesof(rows);
  if (!observer_in_space)
    aberrationvector = (skycamera.position - skycamera_prev.position) * secondspermetre;
  else
    aberrationvector = {0, 0, 0};
  if (whole) skymodelstate.lastobserverbody = observer_body;
}

// The view of a running slide interpolation.
void interpolateview() {
  const Tslideinterpolation& s = slideinterpolation;
  const T3x3matrix v = slideblendview(s, interp_fraction);
  if (s.start.framemode == s.end.framemode && s.start.observerbody == s.end.observerbody)
    viewframematrix = v;
  else
    skycamera.view = transpose(v);
}

// Turns the three rows by 1e-9 rad, each update using the values just written (so that a locked view keeps
// redrawing).
void nudgeview() {
  double* m = skycamera.view.m;
  const double k = lockednudge_rad;
  for (int j = 0; j < 3; ++j) m[j] -= k * m[6 + j];
  for (int j = 0; j < 3; ++j) m[6 + j] += k * m[j];
  for (int j = 0; j < 3; ++j) m[3 + j] -= k * m[6 + j];
  for (int j = 0; j < 3; ++j) m[6 + j] += k * m[3 + j];
}

}  // namespace

namespace {

// The minor body an object names, or null when its row is not in the list.
Tminorbody* minorbodyof(const Object& object) {
  const bool comet = object.kind == Objectkind::comet;
  Tminorbodylist& list =
      object.situation ? (comet ? situationcomets : situationasteroids) : (comet ? cometlist : asteroidlist);
  if (object.index < 0 || static_cast<std::size_t>(object.index) >= list.records.size()) return nullptr;
  return &list.records[static_cast<std::size_t>(object.index)];
}

}  // namespace

T3x3matrix slideblendview(const Tslideinterpolation& s, double fraction) {
  T3x3matrix a, b;
  a.SetRotation(s.axis, s.angle * fraction);
  b.SetRotation(T3dvector(0, 0, 1), s.roll * fraction);
  return b * s.start.view * a;
}

int lockedobjectdirection(T3dvector& direction) { return objectdirection(locked_object, direction); }

int objectdirection(const Object& object, T3dvector& direction) {
  T3dvector p;
  bool aberration = true;
  switch (object.kind) {
    case Objectkind::body:
      if (object.index < 0 || object.index >= bodycount) return 0;
      p = *bodytable[object.index].position;
      break;
    case Objectkind::asteroid:
    case Objectkind::comet: {
      Tminorbody* m = minorbodyof(object);
      if (!m) return 0;
      minorbodyposition(*m, currentjd);
      p = m->position;
      break;
    }
    case Objectkind::satellite: {
      if (object.index < 0 || object.index >= satellitecount) return 0;
      Tsatellite& sat = satellitelist[object.index];
      calcsatellite(sat, currentjd);
      p = sat.position;
      aberration = false;
      break;
    }
    case Objectkind::star:
    case Objectkind::deepsky:
    case Objectkind::surfacefeature:
      if (!skyhooks.objectposition || !skyhooks.objectposition(object, currentjd, p)) return 0;
      aberration = object.insectors();
      break;
    default:
      return 0;
  }
  direction = p - skycamera.position;
  if (aberration) direction += aberrationvector * length(direction);
  return 1;
}

void updatesky() {
  observer_near_flag = observer_height < nearlimit_m ? 1 : 0;
  const int oldbody = observer_body;
  const Tslideinterpolation& slide = slideinterpolation;
  const bool slidebetweenframes =
      slide_interpolating && (slide.start.framemode != slide.end.framemode ||
                              slide.start.observerbody != slide.end.observerbody);
  // A slide recomputes every frame.
  if (slide_interpolating) {
    site_changed = 1;
    if (slide.start.observerbody != slide.end.observerbody) orientation_mode = 0;
  }
  // A camera flight.
  if (flight_active) {
    site_changed = 1;
    orientation_mode = 0;
    skycamera.position = flight_start + (flight_end - flight_start) * interp_fraction;
    if (skyhooks.keepobserveroutside) skyhooks.keepobserveroutside();
    if (interp_fraction >= 1) {
      flight_active = 0;
      animating = 0;
      if (skyhooks.updateobserversite) skyhooks.updateobserversite();
    }
  }
  storeviewinframe();
  if (prev_days_since_j2000 != days_since_j2000 || site_changed || recompute_requested || zoom_changed ||
      observer_body != skymodelstate.lastobserverbody)
    recompute(oldbody);
  if (slide_interpolating) interpolateview();
  // The view follows the locked object, or its frame.
  T3dvector d;
  if (pointing_mode == 3) {
    if (lockedobjectdirection(d)) setviewdirectiond(d);
  } else if (!slidebetweenframes) {
    restoreviewfromframe();
  }
  updatescenebodies();
  keepviewupright();
  if (pointing_mode == 3) nudgeview();
}

void recomputeat(double jdtt) {
  currentjd = jdtt;
  days_since_j2000 = jdtt - j2000_jd;
  observer_near_flag = observer_height < nearlimit_m ? 1 : 0;
  // The Sun's map is not dropped: the caller comes back to the date it has.
  const std::uint8_t recomputed = skymodelstate.recomputed;
  recompute(observer_body);
  skymodelstate.recomputed = recomputed;
}

bool updateskyforbody(int row) {
  if (observer_body < 0 || observer_body > bodymoon || row < -1 || row > bodymoon || slide_interpolating ||
      flight_active || pointing_mode == 3)
    return false;
  observer_near_flag = observer_height < nearlimit_m ? 1 : 0;
  unsigned rows = 1u << bodysun | 1u << bodymoon | 1u << observer_body;
  if (row >= 0) rows |= 1u << row;
  recompute(observer_body, rows);
  return true;
}

void skyframe() {
  prev_days_since_j2000 = days_since_j2000;
  days_since_j2000 = currentjd - j2000_jd;
  updatesky();
}

int loadskymodel() {
  int status = 0;
  if (!ephemeridesloaded()) status = loadephemerides().code;
  if (!rotationtermsloaded()) {
    const int s = loadrotationterms().code;
    if (status == 0) status = s;
  }
  const int saturn = loadsaturnseries();
  if (status == 0) status = saturn;
  recompute_requested = 1;
  prev_days_since_j2000 = std::numeric_limits<double>::quiet_NaN();
  return status;
}
