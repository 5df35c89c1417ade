#include "chart/layers/objectsnear.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/layers/constellations.h"
#include "chart/layers/deepsky.h"
#include "chart/layers/outlines.h"
#include "chart/layers/planets.h"
#include "chart/layers/skylight.h"
#include "chart/layers/stars.h"
#include "chart/layers/surface.h"
#include "chart/view/display.h"
#include "chart/view/screencoords.h"
#include "core/base/bytes.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "sky/corrections.h"
#include "sky/deepskyfilter.h"
#include "sky/designations.h"
#include "sky/names.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/usno.h"
#include "sky/variablestars.h"
#include "sky/visibility.h"

namespace {

constexpr double pointhit = 16;  // squared pixels: within 4 pixels
constexpr double labelhit = 36;  // within 6 pixels
constexpr const char* separator = "  ";

struct Tsearch {
  std::vector<Tobjecthit>& hits;
  int max;
  int mode;
  double mx, my;  // the pointer
  Tdeepskyfilter deepsky;  // the deep-sky layer's rule for this frame
  T3fvector pointer{0, 0, 0};  // the pointer's direction (scene frame, unit; 0 when the screen has none there)
  bool full() const { return static_cast<int>(hits.size()) >= max; }
};

// Where an apparent position relative to the camera lands: false when not fully on the screen.
bool onscreen(const T3dvector& relative, double& x, double& y, T3dvector& view) {
  view = relative * skycamera.view;
  int code = 0;
  clipcode(view.x, view.y, view.z, code);
  if (code != clipinside) return false;
  const Tpixeld p = projectd(view);
  x = p.x;
  y = p.y;
  return true;
}

T3dvector aberrated(const T3dvector& relative) { return relative + aberrationvector * length(relative); }

double distance2(const Tsearch& s, double x, double y) { return (x - s.mx) * (x - s.mx) + (y - s.my) * (y - s.my); }

void add(Tsearch& s, Object object, double d, std::string text, int magnitude) {
  s.hits.push_back({std::move(object), d, std::move(text), magnitude});
}

std::string magnitudetext(const char* format, int magnitude) {
  char text[48];
  std::snprintf(text, sizeof text, format, magnitude / 100.0);
  return text;
}

// ---- Surface features and bodies ---------------------------------------------------------------------------

bool bodyshown(int row) {
  if (row == bodybarycentre || !bodytable[row].detailsvisible || bodytable[row].position == nullptr) return false;
  if (row == observer_body && !observer_in_space) return false;
  return true;
}

void nearsurfacefeatures(Tsearch& s) {
  for (int row = 0; row < bodycount && row < surfacebodies && !s.full(); ++row) {
    if (!bodyshown(row)) continue;
    if (planets_to_star_mag && bodytable[row].magnitude > star_limit_mag) continue;
    const T3dvector relative = *bodytable[row].position - skycamera.position;
    double x, y;
    T3dvector view;
    if (!onscreen(aberrated(relative), x, y, view)) continue;
    const double scale = projectionscale(view);
    const double rx = bodytable[row].radius[0] * scale * chartview.sx, ry = bodytable[row].radius[1] * scale * chartview.sy;
    if (std::fabs(s.mx - x) > rx || std::fabs(s.my - y) > ry) continue;
    if (!show_surface_names || rx < 40 || bodytable[row].orientation == nullptr) continue;
    if (!surfacefeaturesnamed(row, relative, rx)) continue;  // as the bodies layer names them
    const double maxlevel = 1 + rx * 0.006666666666666667;
    ensuresurfacefeatures();
    const std::vector<Tsurfacefeature>& features = surfacefeatures[row];
    for (std::size_t i = 0; i < features.size() && !s.full(); ++i) {
      const Tsurfacefeature& f = features[i];
      if (f.level > maxlevel) break;  // features come by ascending level
      const T3dvector turned = T3dvector(f.position) * *bodytable[row].orientation;
      if (turned * relative >= 0) continue;  // on the far side
      if (!surfacefeaturelit(row, relative, turned)) continue;
      double fx, fy;
      T3dvector fview;
      const T3dvector at = aberrated(relative + turned);
      if (!onscreen(at, fx, fy, fview)) continue;
      const double d = distance2(s, fx, fy);
      if (d >= pointhit) continue;
      std::string text = f.name;
      if (s.mode <= 0) text += positionline(at);
      add(s, Object::surfacefeature(row, static_cast<std::int32_t>(i)), d, std::move(text), 9999);
    }
  }
}

void nearbodies(Tsearch& s) {
  if (!show_planets) return;
  for (int row = bodycount - 1; row >= 0 && !s.full(); --row) {
    if (!bodyshown(row)) continue;
    const T3dvector relative = aberrated(*bodytable[row].position - skycamera.position);
    double x, y;
    T3dvector view;
    if (!onscreen(relative, x, y, view)) continue;
    const double scale = projectionscale(view);
    const int rx = static_cast<int>(bodytable[row].radius[0] * scale * chartview.sx);
    const int ry = static_cast<int>(bodytable[row].radius[1] * scale * chartview.sy);
    const double r2 = (static_cast<double>(rx) * rx + static_cast<double>(ry) * ry) / 2;
    const double d = distance2(s, x, y);
    if (d >= std::max(r2, pointhit)) continue;
    std::string text = bodytable[row].name ? bodytable[row].name : "";
    // Our Moon's as the chart shows it, with the Earth's shadow on it.
    const int m = row == bodymoon ? eclipsedmoonmagnitude(bodytable[row].magnitude, moonlight) : bodytable[row].magnitude;
    if (s.mode <= 1) text += magnitudetext(" Mv %.1f", m);
    add(s, Object::body(row), d, std::move(text), m);
  }
}

void nearminorbodies(Tsearch& s, Objectkind kind) {
  const bool comet = kind == Objectkind::comet;
  if (!(comet ? show_comets : show_asteroids)) return;
  const bool limited = comet ? comets_to_deepsky_mag : asteroids_to_deepsky_mag;
  for (int situation = 0; situation < 2; ++situation) {
    const Tminorbodylist& list =
        situation ? (comet ? situationcomets : situationasteroids) : (comet ? cometlist : asteroidlist);
    for (std::size_t i = 0; i < list.records.size() && !s.full(); ++i) {
      const Tminorbody& m = list.records[i];
      if (!m.shown || (limited && m.magnitude > deepsky_limit_mag)) continue;
      const T3dvector relative = aberrated(m.position - skycamera.position);
      double x, y;
      T3dvector view;
      if (!onscreen(relative, x, y, view)) continue;
      const double d = distance2(s, x, y);
      if (d >= pointhit) continue;
      char number[16];
      std::snprintf(number, sizeof number, "%d", m.number);
      std::string text = minorbodyname(m.number > 0 ? number : m.designation, m.name);
      if (s.mode <= 1) text += magnitudetext("  Mv %04.2f", m.magnitude);
      if (s.mode <= 0) text += positionline(relative);
      const auto row = static_cast<std::int32_t>(i);
      add(s, comet ? Object::comet(row, situation != 0) : Object::asteroid(row, situation != 0), d, std::move(text),
          m.magnitude);
    }
  }
}

// ---- Stars and deep-sky objects ----------------------------------------------------------------------------

int clampedlevel(int magnitude) { return std::clamp(magnitude / 100, 1, sectorlevelcount - 1); }

// Visits the records of `block` (stars or deep-sky objects of sector `sector`, -2 the correction records) in
// their order, skipping those the correction records replace, while the search has room and
// visit(record, its end, its offset) returns true.
template <class Visit>
void eachrecord(Tsearch& s, bool star, int sector, std::span<const std::uint8_t> block, Visit visit) {
  const Tcorrections& overlay = star ? starcorrections : deepskycorrections;
  const std::int32_t* corrections = sector >= 0 ? overlay.sectorpairs(sector) : nullptr;
  const std::uint8_t* begin = block.data();
  const std::uint8_t* end = begin + block.size();
  for (const std::uint8_t* p = begin; p < end && !s.full();) {
    const std::uint8_t* next = star ? starfieldptr(p, starfieldcount, end) : deepskyfieldptr(p, deepskyfieldcount, end);
    if (next == nullptr) break;
    const std::uint8_t* record = p;
    p = next;
    const auto offset = static_cast<std::int32_t>(record - begin);
    if (corrections) {
      while (corrections[0] != -1 && corrections[0] < offset) corrections += 2;
      if (corrections[0] == offset) continue;  // found in the correction records, if it still exists
    }
    if (!visit(record, next, offset)) break;
  }
}

// The stars of sector `sector` (-1: the USNO field, -2: the correction records) in `block`.
void starsnear(Tsearch& s, int sector, std::span<const std::uint8_t> block) {
  const bool far = observer_far != 0;
  eachrecord(s, true, sector, block, [&](const std::uint8_t* record, const std::uint8_t* next, std::int32_t offset) {
    const int catalogue = starrecordmagnitude(record);
    if (catalogue > star_limit_mag) return sector < 0;  // the sectors hold their stars brightest first
    T3dvector position;
    if (!starrecordposition(record, next, days_since_j2000, currentjd, position)) return true;
    const T3dvector relative = aberrated(position - skycamera.position);
    double x, y;
    T3dvector view;
    if (!onscreen(relative, x, y, view)) return true;
    const double d = distance2(s, x, y);
    if (d >= pointhit) return true;
    int m = catalogue;
    const bool variable = starfield(record, star_variable, next) != nullptr;
    if (variable) {
      m = varstarmagnitude(record, next, currentjd);
      if (!far && m > star_limit_mag) return true;
    }
    if (far) m += farobserverterm(position, position - skycamera.position);
    std::string text = stardesignation(record, next, s.mode, separator, sector, offset);
    if (s.mode <= 1) {
      if (const std::uint8_t* f = starfield(record, star_spectrum, next))
        text += std::string(" Sp: ") + spectraltype(loadu16le(f)).name;
      if (m < 9998) text += magnitudetext(" Mv %04.2f", m);
      if (recordmask(record) & (1u << 27)) text += "b";
      if (recordmask(record) & (1u << star_variable | 1u << star_variableflag)) text += " var.";
    }
    if (s.mode <= 0) text += positionline(relative);
    Object object = Object::star(sector, offset);
    if (sector == -1) {
      // The USNO field is read again whenever the view leaves it: the hit carries its own copy.
      object.record.assign(record, next);
      appendi32le(object.record, sector);
      appendi32le(object.record, offset);
    }
    add(s, std::move(object), d, std::move(text), m);
    return true;
  });
}

void deepskynear(Tsearch& s, int sector, std::span<const std::uint8_t> block) {
  eachrecord(s, false, sector, block, [&](const std::uint8_t* record, const std::uint8_t* next, std::int32_t offset) {
    const T3dvector relative = aberrated(T3dvector(recordposition(record)) - skycamera.position);
    const std::uint8_t* size = deepskyfield(record, 0, next);
    Tdeepskyobjectkey key;
    key.type = deepskyrecordtype(record);
    key.magnitude = deepskyrecordmagnitude(record);
    key.mask = recordmask(record);
    key.halfsize = size ? deepskyhalfsize(loadf3le(size), length(relative)) : 0.0;
    if (!deepskyverdict(s.deepsky, key).shown) return true;
    double x, y;
    T3dvector view;
    if (!onscreen(relative, x, y, view)) return true;
    const double n = length(view);
    if (cornercos > 0 && n > 0 && !deepskyinviewcone(std::min(1.0, view.z / n), key.halfsize, cornercos)) return true;
    const double d = distance2(s, x, y);
    const double r = key.halfsize * projectionscale(view) * n * chartview.sx;
    // Within 4 pixels always; a large object also inside what the layer draws of it: its outline when it has
    // one (the sky between its parts and around it is empty sky, where a click starts the zoom rectangle), else
    // its disc.
    if (d >= pointhit) {
      if (!(r * r > pointhit)) return true;
      const std::uint8_t* o = deepskyfield(record, deepsky_outline, next);
      if (o != nullptr) ensureoutlines();
      const bool outlined = o != nullptr && loadi32le(o) >= 0 && loadi32le(o) < outlinecount();
      if (outlined ? !(norm2(T3dvector(s.pointer)) != 0 && pointinoutline(loadi32le(o), s.pointer) != 0)
                   : !(d < r * r))
        return true;
    }
    const int magnitude = deepskyrecordmagnitude(record);
    std::string text = deepskydesignation(record, next, s.mode, separator, sector, offset, deepsky_labels);
    if (s.mode <= 1) {
      text += std::string(" ") + uistring(ui::deepskytypenames + deepskyrecordtype(record));
      // 8999 and above mean "no magnitude" in a deep-sky record.
      if (magnitude < deepskynomagnitude) text += magnitudetext(" Mv %04.2f", magnitude);
    }
    if (s.mode <= 0) text += positionline(relative);
    add(s, Object::deepsky(sector, offset), d, std::move(text), magnitude);
    return true;
  });
}

void sectorsnear(Tsearch& s) {
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return;
  const int starlevel = clampedlevel(star_limit_mag);
  const Tdeepskyfilter filter = framedeepskyfilter();  // the switches the layer draws with
  const int deepskylevel = (filter.by_size || filter.all_dark_nebulae || filter.unknown_mag)
                               ? sectorlevelcount - 1
                               : clampedlevel(deepsky_limit_mag);
  const int last = sectordepthstart[std::clamp(deepestsectordepth, 0, sectordepthcount - 1) + 1];
  for (int sector = 0; sector < last && !s.full(); ++sector) {
    if (!sectornearflags[static_cast<std::size_t>(sector)]) continue;
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(sector)];
    if (!h.visible) continue;
    const bool deepsky = show_deepsky && show_deepsky_symbols && h.depth <= 2;
    if (ensuresector(sector, starlevel, deepsky ? deepskylevel : 0) != 0) continue;
    const auto upto = [](std::span<const std::uint8_t> block, std::int32_t bytes) {
      return block.first(std::min(block.size(), static_cast<std::size_t>(std::max(0, bytes))));
    };
    if (show_stars) starsnear(s, sector, upto(sectorstars(sector), h.starlevelbytes[starlevel]));
    if (deepsky && !s.full()) deepskynear(s, sector, upto(sectordeepsky(sector), h.deepskylevelbytes[deepskylevel]));
  }
  // The faint stars of the USNO field, from magnitude 13 on and while the chart shows them (a field loaded
  // before a zoom out stays in memory, undrawn).
  if (show_stars && star_limit_mag >= 1300 && usnofieldshown() && !s.full()) starsnear(s, -1, usnostars());
  // The records of the correction overlays.
  if (show_stars && !s.full()) starsnear(s, -2, starcorrections.records);
  if (show_deepsky && show_deepsky_symbols && !s.full()) deepskynear(s, -2, deepskycorrections.records);
}

// ---- Labels and satellites -----------------------------------------------------------------------------------

void nearlabels(Tsearch& s) {
  if (!show_constellations || constellation_names == 0) return;
  for (std::size_t i = 0; i < constellationlabels.size() && !s.full(); ++i) {
    const Tconlabel& label = constellationlabels[i];
    const T3dvector relative = aberrated(T3dvector(label.direction) * 1e35 - skycamera.position);
    double x, y;
    T3dvector view;
    if (!onscreen(relative, x, y, view)) continue;
    const double d = distance2(s, x, y);
    if (d >= labelhit) continue;
    const int k = label.constellation;
    const auto name = [k](int column) {
      const char* t = constellationname(k, column);
      return std::string(t ? t : "");
    };
    std::string text;
    if (s.mode <= 0)
      text = "Costellazione :" + name(conname_italian) + " [" + name(conname_latin) + "," + name(conname_genitive) + "," +
             name(conname_abbreviation) + "]";
    else if (s.mode == 1)
      text = name(conname_italian) + " [" + name(conname_abbreviation) + "]";
    else
      text = name(conname_italian);
    add(s, Object::constellation(static_cast<std::int32_t>(i)), d, std::move(text), 9999);
  }
}

void nearsatellites(Tsearch& s) {
  if (!show_satellites) return;
  for (int i = 0; i < satellitecount && !s.full(); ++i) {
    if (elementsoutdated(satellitelist[i], currentjd)) continue;  // not drawn
    const T3dvector relative = satellitelist[i].position - skycamera.position;
    double x, y;
    T3dvector view;
    if (!onscreen(relative, x, y, view)) continue;
    const double d = distance2(s, x, y);
    if (d >= pointhit) continue;
    std::string text = satellitelist[i].name;
    if (s.mode <= 0) text += positionline(relative);
    add(s, Object::satellite(i), d, std::move(text), 9999);
  }
}

// Bubble sort of the entries of one class among the positions they hold (at most 32 of them).
template <class Inclass, class Before>
void sortclass(std::vector<Tobjecthit>& hits, Inclass inclass, Before before) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < hits.size() && at.size() < 32; ++i)
    if (inclass(hits[i])) at.push_back(i);
  for (std::size_t pass = 0; pass + 1 < at.size(); ++pass)
    for (std::size_t j = 0; j + 1 < at.size() - pass; ++j)
      if (before(hits[at[j + 1]], hits[at[j]])) std::swap(hits[at[j]], hits[at[j + 1]]);
}

}  // namespace

std::string positionline(const T3dvector& apparent) {
  const T3dvector v = equatormatrix * apparent;
  const double n = length(v);
  if (!(n > 0)) return {};
  double ra = std::atan2(v.z, v.x) * 12 / 3.141592653589793;
  if (ra < 0) ra += 24;
  const double dec = std::asin(std::clamp(v.y / n, -1.0, 1.0)) * 180 / 3.141592653589793;
  const auto split = [](double value, int& whole, int& minutes, double& seconds) {
    value = std::fabs(value);
    whole = static_cast<int>(value);
    const double m = (value - whole) * 60;
    minutes = static_cast<int>(m);
    seconds = (m - minutes) * 60;
  };
  int h, hm, d, dm;
  double hs, ds;
  split(ra, h, hm, hs);
  split(dec, d, dm, ds);
  char text[96];
  std::snprintf(text, sizeof text, "\r\nAR %02dh%02dm%05.2fs  Dec %c%02d %02d'%05.2f''", h, hm, hs, dec < 0 ? '-' : '+', d,
                dm, ds);
  return text;
}

int objectsnear(std::vector<Tobjecthit>& hits, int max, int mode) {
  hits.clear();
  if (max <= 0) return 0;
  Tsearch s{hits, max, mode, static_cast<double>(mouseposition.x), static_cast<double>(mouseposition.y),
            framedeepskyfilter()};
  T3dvector pointer;
  screentovector(pointer, mouseposition.x, mouseposition.y, identitymatrix);
  pointer -= aberrationvector * length(pointer);
  if (length(pointer) > 0) {
    pointer.Normalize();
    s.pointer = T3fvector{static_cast<float>(pointer.x), static_cast<float>(pointer.y), static_cast<float>(pointer.z)};
    marksectorsnear(s.pointer, true);
  }
  // Far outside the solar system the painter shows the 20 roots whatever the direction: all of them are near.
  if (observer_far && sectornearflags.size() >= static_cast<std::size_t>(sectordepthstart[1]))
    std::fill_n(sectornearflags.begin(), sectordepthstart[1], 1);
  nearsurfacefeatures(s);
  if (!s.full()) nearbodies(s);
  if (!s.full()) nearminorbodies(s, Objectkind::asteroid);
  if (!s.full()) nearminorbodies(s, Objectkind::comet);
  if (!s.full()) sectorsnear(s);
  if (!s.full()) nearlabels(s);
  if (!s.full()) nearsatellites(s);
  sortclass(
      hits,
      [](const Tobjecthit& h) {
        return h.object.kind == Objectkind::star || h.object.kind == Objectkind::body ||
               h.object.kind == Objectkind::asteroid || h.object.kind == Objectkind::comet;
      },
      [](const Tobjecthit& a, const Tobjecthit& b) { return a.magnitude < b.magnitude; });
  sortclass(
      hits, [](const Tobjecthit& h) { return h.object.kind == Objectkind::deepsky; },
      [](const Tobjecthit& a, const Tobjecthit& b) { return a.distance < b.distance; });
  return static_cast<int>(hits.size());
}

int nearestobjectname(std::string& out, int mode) {
  std::vector<Tobjecthit> hits;
  const int n = objectsnear(hits, 16, mode);
  out = n > 0 ? hits.front().text : std::string();
  return n;
}
