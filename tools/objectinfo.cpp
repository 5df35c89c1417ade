// Coordinates, names, icons, marks, telescope place and proper names of an object (see tools/objectinfo.h).
#include "tools/objectinfo.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "sky/corrections.h"
#include "sky/designations.h"
#include "sky/marks.h"
#include "sky/names.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "sky/sectors.h"

namespace {

// Answers the object information window's questions about one object from the sky model, the
// record store and the name tables. Coordinates and the telescope place take the same path:
// objectposition gives a scene vector, aberration is added while it is still in the scene frame,
// and a frame matrix turns it before the angles are read. The matrices are shared state of the
// model, so results hold for the time it was last computed for. Proper names go through
// propernameplace, which finds the table key, before setpropername changes and saves a table.
constexpr double pi = 3.14159265358979323846;

// The systems' names (a run of ten texts) and axis labels.
constexpr Tuitext systemname = ui::info_coordinatesystems;
constexpr Tuitext labelaz = ui::info_axislabels, labelalt = ui::axisaltitude, labelra = ui::axisrightascension,
                  labeldec = ui::axisdeclination, labellong = ui::axislongitude, labellat = ui::axislatitude;

// The row order is shared with the switch in coordinateframe and with the run of ten texts, so a
// row cannot be moved alone. The flags are aberration, refraction, and seen from the observer.
// Aberration is set in rows 0, 5 and 7, refraction in row 0. Row 9 uses the J2000 frame like row
// 1, but its position is measured from the Sun.
constexpr Tcoordinatesystem systems[coordinatesystemcount] = {
    {systemname + 0, labelaz, labelalt, angledegrees360, true, true, true},
    {systemname + 1, labelra, labeldec, anglehours, false, false, true},
    {systemname + 2, labelra, labeldec, anglehours, false, false, true},
    {systemname + 3, labelra, labeldec, anglehours, false, false, true},
    {systemname + 4, labelra, labeldec, anglehours, false, false, true},
    {systemname + 5, labelra, labeldec, anglehours, true, false, true},
    {systemname + 6, labellong, labellat, angledegrees360, false, false, true},
    {systemname + 7, labellong, labellat, angledegrees360, true, false, true},
    {systemname + 8, labellong, labellat, angledegrees360, false, false, true},
    {systemname + 9, labelra, labeldec, anglehours, false, false, false},
};

// The frame that turns equator-of-date coordinates into ecliptic coordinates for an obliquity (the form of
// eclipticj2000matrix).
T3x3matrix obliquityturn(double obliquity) {
  // The x axis, which points to the equinox, stays fixed; the obliquity mixes y and z.
  const double c = std::cos(obliquity), s = std::sin(obliquity);
  return T3x3matrix(1, 0, 0, 0, c, s, 0, -s, c);
}

std::vector<std::uint8_t> recordcopyof(const Object& object) {
  // The copy carried by the object wins over the store. The result can still be empty, so callers
  // check its size before they read it.
  std::vector<std::uint8_t> copy = object.record;
  if (copy.empty()) copyobjectrecord(object, copy);
  return copy;
}

}  // namespace

const Tcoordinatesystem& coordinatesystem(int k) {
  return systems[(k >= 0 && k < coordinatesystemcount) ? k : 1];
}

T3x3matrix coordinateframe(int k) {
  switch (k) {
    case 0: return horizonmatrix;
    case 2: return b1950matrix;
    case 3: return b1875matrix;
    case 4: return precessionmatrix;
    case 5: return equatormatrix;
    case 6: return eclipticmatrix;
    // The product works from right to left: first to the true equator of date, then the tilt about
    // the equinox. Mean obliquity plus its nutation is the true obliquity that this equator needs.
    case 7: return obliquityturn(meanobliquity + nutation.obliquity) * equatormatrix;
    case 8: return galacticmatrix;
    // Systems 1 and 9 both end here, and so does a number outside the table.
    default: return j2000matrix;
  }
}

Tcoordinatetexts coordinatetexts(const Object& object, int k) {
  // Corrected before the table is indexed, and k itself is changed because coordinateframe uses it
  // again below.
  if (k < 0 || k >= coordinatesystemcount) k = 1;
  const Tcoordinatesystem& s = systems[k];
  Tcoordinatetexts out;
  out.longitudelabel = uistring(s.longitudelabel);
  out.latitudelabel = uistring(s.latitudelabel);
  if (k == 0 && observer_absolute) {
    out.longitude = out.latitude = "--";
    return out;
  }
  T3dvector p;
  if (!objectposition(object, p, s.relative)) {
    out.longitude = out.latitude = "--";
    return out;
  }
  const bool aberrated = object.kind != Objectkind::constellation && object.kind != Objectkind::satellite;
  // Scaling by the length makes the angle of the shift independent of distance. With an observer
  // speed of about 0.0001 of light speed, the shift is at most about 20 arc seconds. It must come
  // before the frame turn, since the vector is given in scene axes.
  if (s.apparent && aberrated) p += aberrationvector * length(p);
  p = coordinateframe(k) * p;
  out.longitude = formatlongitude(p, s.longitudestyle, angledecimals);
  out.latitude = (refraction_on && s.refraction) ? formataltitude(p, angledegrees, angledecimals)
                                                 : formatlatitude(p, angledegrees, angledecimals);
  return out;
}

std::vector<std::string> objectnames(const Object& object) {
  std::vector<std::string> out;
  // The place in the store names a star or deep-sky record in the name tables; a copy alone carries its pair.
  const std::string names = objectname(object, designation_allnames, "@", deepsky_labels, 0);
  // Splits at "@"; a last name without a separator ends at the end of the text. Empty pieces are
  // dropped, so "A@@B" gives A and B.
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t at = names.find('@', start);
    if (at == std::string::npos) at = names.size();
    if (at > start) out.push_back(names.substr(start, at - start));
    start = at + 1;
  }
  return out;
}

Tobjecticon objecticon(const Object& object) {
  using enum Tobjecticon;
  // By the deep-sky record's type (0..25; the chart's legend groups the same types).
  static constexpr Tobjecticon deepskyicons[26] = {
      otherdeepsky, globularcluster, clusterwithnebula, globularcluster, darknebula,      galaxy,
      opencluster,  globularcluster, opencluster,       clusterwithnebula, clusterwithnebula, globularcluster,
      opencluster,  nebula,          nebula,            nebula,          planetarynebula, clusterwithnebula,
      globularcluster, opencluster,  nebula,            pointsource,     quasar,          nebula,
      star,         otherdeepsky};
  static constexpr Tobjecticon bodyicons[bodypluto + 1] = {sun,     mercury, venus,  earth,   mars,
                                                           jupiter, saturn,  uranus, neptune, pluto};
  switch (object.kind) {
    case Objectkind::star: return star;
    case Objectkind::deepsky: {
      const std::vector<std::uint8_t> copy = recordcopyof(object);
      // A record that is missing or shorter than its head has no type that could be read.
      if (copy.size() < static_cast<std::size_t>(deepskyheadsize)) return otherdeepsky;
      const int type = deepskyrecordtype(copy.data());
      return type < 26 ? deepskyicons[type] : otherdeepsky;
    }
    case Objectkind::body:
      if (object.index >= 0 && object.index <= bodypluto) return bodyicons[object.index];
      return object.index == bodymoon ? moon : otherbody;
    case Objectkind::asteroid: return asteroid;
    case Objectkind::comet: return comet;
    case Objectkind::constellation: return constellation;
    case Objectkind::satellite: return satellite;
    case Objectkind::surfacefeature: return surfacefeature;
    default: return star;
  }
}

std::string objecticonname(Tobjecticon icon) {
  static constexpr const char* names[] = {
      "star",    "galaxy",  "open cluster", "nebula",     "planetary nebula", "globular cluster",
      "cluster with nebula", "other deep-sky object", "dark nebula", "point source", "quasar", "sun",
      "mercury", "venus",   "earth",        "mars",       "jupiter",          "saturn",
      "uranus",  "neptune", "pluto",        "moon",       "other body",       "asteroid",
      "comet",   "constellation", "satellite", "surface feature"};
  // Ties the list to the last icon of the enumeration, so adding an icon without a name stops the
  // build. It checks the number of names, not their order.
  static_assert(std::size(names) == static_cast<std::size_t>(Tobjecticon::surfacefeature) + 1);
  return std::string("object ") + names[static_cast<std::size_t>(icon)];
}

int markshapeindex(std::int32_t shape) {
  for (int k = 0; k < markshapecount; ++k)
    if (markshapes[k] == shape) return k;
  return 0;
}

bool telescopetarget(const Object& object, double& ra, double& dec) {
  T3dvector p;
  // On failure ra and dec are left as the caller had them.
  if (!objectposition(object, p, true)) return false;
  p += aberrationvector * length(p);
  p = equatormatrix * p;
  ra = std::atan2(p.z, p.x);
  // atan2 gives -pi to pi; for example -0.5 becomes about 5.783.
  if (ra < 0) ra += 2 * pi;
  dec = std::atan2(p.y, std::hypot(p.x, p.z));
  return true;
}

int propernameplace(const Object& object, int& sector, std::uint32_t& key) {
  if (!object.insectors()) return propername_notable;
  if (object.sector >= 0) {
    sector = object.sector;
    key = static_cast<std::uint32_t>(object.offset);
    return 0;
  }
  // Row -1 marks a USNO star, which has no place in the name tables. Rows 0 and up were answered
  // above, and -2 goes on to the search below.
  if (object.sector == -1) return object.kind == Objectkind::star ? propername_usno : propername_notable;
  if (object.sector != -2) return propername_notable;
  // An object of the correction records: the sector and place whose correction it is.
  const Tcorrections& c = object.kind == Objectkind::star ? starcorrections : deepskycorrections;
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t* pairs = c.sectorpairs(s);
    if (!pairs) continue;
    // Each pair holds a record's offset in the sector and the place of its correction. The list
    // ends where both are -1, so the test needs both halves. A pair with a negative first half is
    // passed over, because it has no offset to serve as key.
    for (; pairs[0] != -1 || pairs[1] != -1; pairs += 2) {
      if (pairs[1] == object.offset && pairs[0] >= 0) {
        sector = s;
        key = static_cast<std::uint32_t>(pairs[0]);
        return 0;
      }
    }
  }
  return propername_corrected;
}

Tstatus setpropername(const Object& object, std::string_view name) {
  int sector = 0;
  std::uint32_t key = 0;
  const int place = propernameplace(object, sector, key);
  if (place != 0) return Tstatus::failure(place, {});
  const bool star = object.kind == Objectkind::star;
  Tnametable& table = star ? skynames.stars : skynames.deepsky;
  // Without name files the table is an empty one, which the first name given makes (sky/names.h).
  if (name.empty()) {
    // Removing a name that is not there succeeds without writing the file.
    if (table.find(sector, key).empty()) return Tstatus::success();
    deletename(table, sector, key);
  } else if (!setname(table, sector, key, name)) {
    return Tstatus::failure(propername_notable, {});
  }
  // Writes the table that was changed, stars or deep sky. A failure keeps the saver's message but
  // takes this module's own code.
  const Tstatus saved = star ? savestarnames() : savedeepskynames();
  if (!saved.ok()) return Tstatus::failure(propername_notsaved, saved.message);
  return Tstatus::success();
}
