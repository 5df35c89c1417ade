// Centring and pointing (see shell/pointing.h).
#include "shell/pointing.h"

#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/layers/constellations.h"
#include "chart/view/camera.h"
#include "core/base/bytes.h"
#include "core/base/calendar.h"
#include "core/base/datafiles.h"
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
#include "platform/platform.h"
#include "sky/catalogs.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/visibility.h"


namespace {

constexpr double pi = 3.14159265358979323846;

T3dvector row(const T3x3matrix& m, int i) { return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]}; }
void setrow(T3x3matrix& m, int i, const T3dvector& v) {
  m.m[3 * i] = v.x;
  m.m[3 * i + 1] = v.y;
  m.m[3 * i + 2] = v.z;
}

void endlock() {
  if (pointing_mode != 3) return;
  locked_object = Object{};
  pointing_mode = 0;
}

// The apparent direction of a position relative to the camera.
T3dvector apparent(const T3dvector& position) {
  T3dvector p = position - skycamera.position;
  normalize(p);
  T3dvector d = p + aberrationvector;
  normalize(d);
  return d;
}

}  // namespace

void aimcamera(const T3dvector& target) {
  T3x3matrix& v = skycamera.view;
  T3dvector forward = target;
  normalize(forward);
  const T3dvector oldright = row(v, 0), oldup = row(v, 1);
  T3dvector up = forward % oldright;
  T3dvector right;
  if (norm(up) < 1e-9) {
    right = oldup % forward;
    normalize(right);
    up = forward % right;
  } else {
    normalize(up);
    right = up % forward;
  }
  normalize(right);
  setrow(v, 0, right);
  setrow(v, 1, up);
  setrow(v, 2, forward);
  view_dirty = 1;
}

void centreonangles(double longitude, double latitude, const T3x3matrix& frame) {
  const T3dvector local(std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                        std::cos(latitude) * std::sin(longitude));
  T3dvector d = local * frame;
  normalize(d);
  aimcamera(d);
  endlock();
}

void centreonradec(double ra, double dec) { centreonangles(ra, dec, equatormatrix); }

void centreonaltaz(double azimuth, double altitude) {
  centreonangles(azimuth, refraction_on ? unrefract(altitude) : altitude, horizonmatrix);
}

void centreonbody(const Tbody* body) {
  if (!body) return;
  // A satellite too small to show gives way to its planet.
  for (int guard = 0; guard < bodycount && !body->detailsvisible && body->parent > 0 && body->parent < bodycount &&
                      &bodytable[body->parent] != body;
       ++guard)
    body = &bodytable[body->parent];
  if (!body->position) return;
  aimcamera(apparent(*body->position));
  if (pointing_mode == 3) locked_object = Object::body(static_cast<std::int32_t>(body - bodytable));
}

void centreonbodyindex(int index) {
  if (index >= 0 && index < bodycount) centreonbody(&bodytable[index]);
}

void lookathorizon(Tcommand id) {
  setzoomstep(3);
  const double longitude = id == Tcommand::lookatnorth ? 0.0
                           : id == Tcommand::lookateast ? pi / 2
                           : id == Tcommand::lookatsouth ? pi
                                                         : -pi / 2;
  centreonangles(longitude, 0.75 * chartview.hy, horizonmatrix);
}

bool wdsposition(const char* text, double& ra, double& dec) {
  if (std::strncmp(text, "WDS", 3) != 0) return false;
  // Columns after "WDS ": hours (2), minutes (2), tenths of a minute (1), sign (1), degrees (2), minutes (2).
  const char* p = text + 4;
  const auto digits = [](const char* q, int n, int& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(q[i]))) return false;
      value = value * 10 + (q[i] - '0');
    }
    return true;
  };
  if (std::strlen(text) < 4 + 10) return false;
  int h = 0, m = 0, t = 0, g = 0, n = 0;
  if (!digits(p, 2, h) || !digits(p + 2, 2, m) || !digits(p + 4, 1, t) || !digits(p + 6, 2, g) ||
      !digits(p + 8, 2, n))
    return false;
  const double sign = p[5] == '-' ? -1.0 : 1.0;
  ra = (h + m / 60.0 + t / 600.0) * pi / 12.0;
  dec = sign * (g + n / 60.0) * pi / 180.0;
  return true;
}

// ---- Stars and minor bodies ---------------------------------------------------------------------------------

void centreonstar(const std::uint8_t* record, const std::uint8_t* end) {
  T3dvector p;
  if (const std::uint8_t* precise = starfield(record, 11, end)) {
    p = T3dvector(loadf64le(precise), loadf64le(precise + 8), loadf64le(precise + 16));
  } else {
    const T3fvector f = recordposition(record);
    p = T3dvector(f.x, f.y, f.z);
  }
  p = p - skycamera.position;
  if (const std::uint8_t* motion = starfield(record, 0, end)) {
    const T3fvector m = loadf3le(motion);
    p = p + T3dvector(m.x, m.y, m.z) * days_since_j2000;
  }
  normalize(p);
  T3dvector d = p + aberrationvector;
  normalize(d);
  aimcamera(d);
}

const std::uint8_t* centreonstarindex(int row, std::int32_t offset) {
  if (row < 0 || row >= sectorcount || sectorstore.headers.size() != static_cast<std::size_t>(sectorcount))
    return nullptr;
  const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(row)];
  if (offset < 0 || offset >= h.starlevelbytes[sectorlevelcount - 1]) return nullptr;
  int level = std::clamp(star_limit_mag / 100, 1, sectorlevelcount - 1);
  while (level < sectorlevelcount - 1 && offset >= h.starlevelbytes[level]) ++level;
  ensuresector(row, level, 0);
  const Tsectorbuffer& held = sectorstore.stardata[static_cast<std::size_t>(row)];
  if (!held.data() || static_cast<std::size_t>(offset) >= held.size()) return nullptr;
  const std::uint8_t* record = held.data() + offset;
  centreonstar(record, held.data() + held.size());
  // A lock names the star by its place in the store, which stays valid when the sector is freed and read again.
  if (pointing_mode == 3) locked_object = Object::star(row, offset);
  return record;
}

const std::uint8_t* centreonstarnumber(const char* indexfile, std::int64_t number) {
  std::FILE* f = opendatafile(indexfile, "rb");
  if (!f) {
    catalogindexmissing = 1;
    return nullptr;
  }
  std::uint8_t entry[6];
  const bool read = number >= 0 && std::fseek(f, static_cast<long>(number * 6), SEEK_SET) == 0 &&
                    std::fread(entry, 1, 6, f) == 6;
  std::fclose(f);
  if (!read) return nullptr;
  return centreonstarindex(loadi16le(entry), loadi32le(entry + 2));
}

void centreonminorbody(Tminorbody& body) {
  minorbodyposition(body, currentjd);
  aimcamera(apparent(body.position));
  if (pointing_mode != 3) return;
  const auto rowin = [&body](const Tminorbodylist& list) -> std::int32_t {
    if (list.records.empty() || &body < list.records.data() || &body >= list.records.data() + list.records.size())
      return -1;
    return static_cast<std::int32_t>(&body - list.records.data());
  };
  if (const std::int32_t row = rowin(asteroidlist); row >= 0)
    locked_object = Object::asteroid(row);
  else if (const std::int32_t row = rowin(cometlist); row >= 0)
    locked_object = Object::comet(row);
}

bool centreonsatellite(Tsatellite& satellite) {
  // Elements too far from the chart's date give no place worth pointing at (the layer does not draw it).
  if (elementsoutdated(satellite, currentjd)) {
    Tdatetime epoch;
    jdtodate(epoch, satellite.epoch);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Posizione di %s non valida alla data della carta: i suoi elementi orbitali del %02d/%02d/%04d "
                  "ne distano %.0f giorni, e valgono per %d. La carta resta dov'era. Per elementi aggiornati: "
                  "Impostazioni > Carica elementi TLE.",
                  satellite.name, epoch.day, epoch.month, epoch.year, std::fabs(elementage(satellite, currentjd)),
                  static_cast<int>(satellite.deepspace ? deepspaceelementdays : nearearthelementdays));
    platform::postnotice(platform::Tnoticestatus::warning, text);
    return false;
  }
  // Its place now (the sky update propagates the satellites only while they are shown), where the layer draws
  // it: the geometric direction, without aberration.
  calcsatellite(satellite, currentjd);
  T3dvector d = satellite.position - skycamera.position;
  normalize(d);
  aimcamera(d);
  return true;
}

// ---- Objects found by the searches ----------------------------------------------------------------------------

bool centreonfound(const Tfound& found) {
  const Object& o = found.object;
  const std::uint8_t* record = found.record.data();
  const std::uint8_t* end = record + (found.record.size() > 8 ? found.record.size() - 8 : 0);
  switch (o.kind) {
    case Objectkind::star:
      if (o.sector >= 0) return centreonstarindex(o.sector, o.offset) != nullptr;
      if (found.record.size() <= 8) return false;
      centreonstar(record, end);
      break;
    case Objectkind::deepsky: {
      T3dvector p;
      if (found.record.size() <= 8 || !deepskyrecordposition(record, end, p)) return false;
      aimcamera(apparent(p));
      break;
    }
    case Objectkind::body:
      if (o.index < 0 || o.index >= bodycount) return false;
      centreonbodyindex(o.index);
      return true;  // the body's own lock
    case Objectkind::asteroid:
    case Objectkind::comet: {
      // The body's row while it still holds that body (a window's copy outlives a replaced list).
      Tminorbody* row = minorbodyrow(o);
      if (row == nullptr) return false;
      centreonminorbody(*row);
      return true;
    }
    case Objectkind::satellite:
      if (o.index < 0 || o.index >= satellitecount || !satellitelist) return false;
      if (!centreonsatellite(satellitelist[o.index])) return false;
      break;
    case Objectkind::constellation: {
      // The name label (the search gives the constellation's first one).
      if (o.index < 0 || static_cast<std::size_t>(o.index) >= constellationlabels.size()) return false;
      const Tconlabel& label = constellationlabels[static_cast<std::size_t>(o.index)];
      T3dvector d(label.direction.x, label.direction.y, label.direction.z);
      normalize(d);
      aimcamera(d);
      view_dirty = 1;
      return true;
    }
    case Objectkind::surfacefeature: {
      // Its place on its body (the body's centre while the body's details are hidden), aberration included.
      T3dvector p;
      if (!objectposition(o, p, true) || norm2(p) == 0) return false;
      normalize(p);
      aimcamera(p);
      break;
    }
    default:
      return false;
  }
  if (pointing_mode == 3) locked_object = o;
  view_dirty = 1;
  return true;
}
