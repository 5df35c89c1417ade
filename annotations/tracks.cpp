// Object tracks (see annotations/tracks.h).
//
// Sections: points and the list; the stream form; the dialog's rules; the computation; drawing.
#include "annotations/tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/angletext.h"
#include "core/base/calendar.h"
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
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/labels.h"
#include "sky/designations.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"

Ttrackstate trackstate;
void (*trackskyupdate)() = updatesky;
bool (*trackbodyupdate)(int row) = updateskyforbody;

namespace {
constexpr int colour_tracks = 31;  // "Tracce oggetti" of the chart's colour tables
}  // namespace

// ---- Points and the list ------------------------------------------------------------------------------------------

void encodetrackpoint(const Ttrackpoint& p, std::uint8_t out[trackpointbytes]) {
  storei32le(out + 0, p.ingress);
  storei32le(out + 4, p.egress);
  storei32le(out + 8, p.inmoon);
  for (int k = 0; k < 4; ++k) storei32le(out + 12 + 4 * k, p.contact[k]);
  storei32le(out + 28, p.overlap);
  storei32le(out + 32, p.inside);
  storei32le(out + 36, p.label);
  for (int k = 0; k < 3; ++k) storef32le(out + 40 + 4 * k, p.direction[k]);
  storei32le(out + 52, p.magnitude);
  storef64le(out + 56, p.jd);
  storei32le(out + 64, p.positionangle);
}

Ttrackpoint decodetrackpoint(const std::uint8_t in[trackpointbytes]) {
  Ttrackpoint p;
  p.ingress = loadi32le(in + 0);
  p.egress = loadi32le(in + 4);
  p.inmoon = loadi32le(in + 8);
  for (int k = 0; k < 4; ++k) p.contact[k] = loadi32le(in + 12 + 4 * k);
  p.overlap = loadi32le(in + 28);
  p.inside = loadi32le(in + 32);
  p.label = loadi32le(in + 36);
  for (int k = 0; k < 3; ++k) p.direction[k] = loadf32le(in + 40 + 4 * k);
  p.magnitude = loadi32le(in + 52);
  p.jd = loadf64le(in + 56);
  p.positionangle = loadi32le(in + 64);
  return p;
}

void deletetrack(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= tracks.size()) return;
  tracks.erase(tracks.begin() + index);
}

void cleartracks() { tracks.clear(); }

// ---- The stream form ------------------------------------------------------------------------------------------------

void appendtracklist(std::vector<std::uint8_t>& out, const std::vector<Ttrack>& list) {
  appendi32le(out, static_cast<std::int32_t>(list.size()));
  std::uint8_t record[trackpointbytes];
  for (const Ttrack& t : list) {
    appendi32le(out, static_cast<std::int32_t>(t.points.size()));
    appendi32le(out, t.labelflags);
    for (const Ttrackpoint& p : t.points) {
      encodetrackpoint(p, record);
      appendbytes(out, record, trackpointbytes);
    }
    appendbytes(out, t.name.c_str(), std::strlen(t.name.c_str()) + 1);
  }
}

bool readtracklist(Tbytereader& r, bool named, std::vector<Ttrack>& out) {
  out.clear();
  const auto fail = [&] {
    out.clear();
    r.bad = true;
    return false;
  };
  const std::int32_t count = r.i32();
  if (r.bad || count < 0 || static_cast<std::uint64_t>(count) * 8 > r.remaining()) return fail();
  std::vector<Ttrack> list(static_cast<std::size_t>(count));
  for (Ttrack& t : list) {
    const std::int32_t points = r.i32();
    t.labelflags = r.i32();
    if (r.bad || points < 0 || static_cast<std::uint64_t>(points) * trackpointbytes > r.remaining()) return fail();
    t.points.resize(static_cast<std::size_t>(points));
    for (Ttrackpoint& p : t.points) p = decodetrackpoint(r.take(trackpointbytes));
    if (named && !r.text(t.name)) return fail();
  }
  out = std::move(list);
  return true;
}

// ---- The dialog's rules ---------------------------------------------------------------------------------------------

int trackreferenceofmodes(int pointingmode, int orientationmode) {
  const int base = pointingmode == 3 ? 4 : 0;
  switch (orientationmode) {
    case 1: return base + 3;
    case 3: return base + 2;
    case 4: return base + 1;
    default: return base;
  }
}

bool trackdaterule(int checked[6], bool enabled[6]) {
  int first = -1, last = -1;
  for (int k = 0; k < 6; ++k)
    if (checked[k]) {
      if (first < 0) first = k;
      last = k;
    }
  if (first < 0) return false;
  for (int k = 0; k < 6; ++k) {
    const bool between = k > first && k < last;
    if (between) checked[k] = 1;
    enabled[k] = !between;
  }
  return true;
}

Ttrackcheck checktrackparameters(Ttrackparameters& p) {
  p.step = static_cast<double>(parsetimespan(p.steptext.c_str())) / 86400.0;
  // A step of 0 or below is refused: a negative step would make the event refinement end at once and the
  // samples run backwards against the number of steps.
  if (!(p.step > 0)) return Ttrackcheck::badstep;
  const double period = static_cast<double>(parsetimespan(p.periodtext.c_str()));
  const double days = std::fabs(period) / 86400.0;
  if (days < p.step) p.step = days;
  if (!(p.step > 0)) return Ttrackcheck::badstep;
  const double count = std::ceil(std::fabs(period) / std::fabs(p.step * 86400.0)) + 0.1;
  if (!(count < trackmaxsteps + 1)) {
    p.steps = trackmaxsteps + 1;
    return Ttrackcheck::toomany;
  }
  p.steps = static_cast<int>(count);
  if (period < 0) p.steps = -p.steps;
  return std::abs(p.steps) > trackwarnsteps ? Ttrackcheck::askmany : Ttrackcheck::ok;
}

// ---- The computation ------------------------------------------------------------------------------------------------

bool settrackframe(int reference) {
  const int oldpointing = pointing_mode, oldorientation = orientation_mode;
  if (reference < 4 && pointing_mode == 3) {
    pointing_mode = 0;
    locked_object = Object{};
  }
  static constexpr int pointings[4] = {0, 1, 0, 2};
  static constexpr int orientations[4] = {2, 4, 3, 1};
  const int r = std::clamp(reference, 0, 7);
  if (r < 4) pointing_mode = pointings[r];
  orientation_mode = orientations[r & 3];
  if (pointing_mode == oldpointing && orientation_mode == oldorientation) return false;
  cleartracks();
  // The next frame sees the modes change and would clear the tracks again, the new one with them.
  keep_tracks_once = 1;
  return pointing_mode != oldpointing && pointing_mode != 2;
}

int trackbodyindex(const Object& object) {
  if (object.kind != Objectkind::body || object.index < 0 || object.index >= bodycount) return -1;
  return object.index;
}

std::string trackobjectname(const Object& object) {
  return objectname(object, designation_label, "", deepsky_labels, constellation_names);
}

namespace {

constexpr double j2000 = 2451545.0;
constexpr double refinelimit = 0.00001;  // days

// Sets the chart clock and the values kept with it, and brings the sky model up to date.
void settrackclock(double jd) {
  currentjd = jd;
  prev_days_since_j2000 = days_since_j2000;
  days_since_j2000 = jd - j2000;
  centuries_since_j1900 = (jd - 2415020.0) / 36525.0;
}

T3dvector unit(const T3dvector& v) {
  T3dvector u = v;
  if (norm2(u) > 0) normalize(u);
  return u;
}

// The body row whose place the partial update computes for the object: the row for the Sun, the planets and
// the Moon, -1 for the objects placed from their own record (stars, deep-sky objects, minor bodies), -2 for
// those that need the whole model (planetary satellites, whose theories run in groups; artificial
// satellites; surface features; labels).
int partialrow(const Object& object, int body) {
  switch (object.kind) {
    case Objectkind::body: return body >= 0 && body <= bodymoon ? body : -2;
    case Objectkind::star:
    case Objectkind::deepsky:
    case Objectkind::asteroid:
    case Objectkind::comet: return -1;
    default: return -2;
  }
}

// Brings the sky model to the clock's instant for one sample; true when the partial update did.
bool updatetracksky(const Object& object, int body) {
  const int row = partialrow(object, body);
  if (row >= -1 && trackbodyupdate && trackbodyupdate(row)) return true;
  if (trackskyupdate) trackskyupdate();
  return false;
}

}  // namespace

void computetrackpoint(Ttrackpoint& w, int body, const Object& object) {
  w.ingress = w.egress = w.inmoon = 0;
  for (std::int32_t& c : w.contact) c = 0;
  w.overlap = w.inside = 0;
  updatetracksky(object, body);
  // The position first: it brings a minor body's record (and its magnitude) to the instant.
  T3dvector p(0, 0, 1);
  objectposition(object, p, true);
  int mag = 9999;
  if (!objectmagnitude(object, mag)) mag = 9999;
  w.magnitude = mag;
  const T3dvector apparent = p + length(p) * aberrationvector;
  const double distance = length(apparent);
  const T3dvector u = unit(apparent);
  if (body != bodymoon) {
    const T3dvector m = *bodytable[bodymoon].position - skycamera.position;
    const double mdistance = length(m);
    const double rmoon = bodytable[bodymoon].radius[0];
    const double ratio = mdistance > 0 ? std::min(1.0, rmoon / mdistance) : 1.0;
    const double cosa = std::sqrt(1.0 - ratio * ratio);
    const T3dvector mm = unit(m + mdistance * aberrationvector);
    const double c = u * mm;
    w.inmoon = c > cosa ? 1 : 0;
    // Position angle around the Moon's centre, in the true equator of date.
    const T3dvector jv = equatormatrix * mm, kv = equatormatrix * u;
    const T3dvector e1 = unit(jv % T3dvector(0, 1, 0));
    const T3dvector e2 = unit(e1 % jv);
    const double a = e2 * kv, s = e1 * kv;
    if (a != 0 || s != 0) {
      int angle = static_cast<int>(std::atan2(s, a) * 57.29577951308232);
      if (angle < 0) angle += 360;
      w.positionangle = angle;
    }
    if (body == bodysun) {
      const double rsun = bodytable[bodysun].radius[0];
      const double sratio = distance > 0 ? std::min(1.0, rsun / distance) : 1.0;
      const double coss = std::sqrt(1.0 - sratio * sratio);
      const double sins = sratio, sina = ratio;
      w.overlap = c > coss * cosa - sins * sina ? 1 : 0;
      w.inside = c > coss * cosa + sins * sina ? 1 : 0;
    }
  }
  T3dvector d = u;
  switch (pointing_mode) {
    case 1: d = equatormatrix * u; break;
    case 2: d = horizonmatrix * u; break;
    case 3: d = u * skycamera.view; break;
    default: break;
  }
  w.direction[0] = static_cast<float>(d.x);
  w.direction[1] = static_cast<float>(d.y);
  w.direction[2] = static_cast<float>(d.z);
  w.jd = currentjd;
}

namespace {

// Which state of a new sample differs from the previous point, in the order they are handled: 1 the discs'
// overlap, 2 within the Moon (never for the Sun), 3 one disc within the other; 0 none.
int changedstate(const Ttrackpoint& w, const Ttrackpoint& p, int body) {
  if (w.overlap != p.overlap) return 1;
  if (body != bodysun && w.inmoon != p.inmoon) return 2;
  if (w.inside != p.inside) return 3;
  return 0;
}
std::int32_t stateof(const Ttrackpoint& q, int which) {
  return which == 1 ? q.overlap : which == 2 ? q.inmoon : q.inside;
}

}  // namespace

Ttrackresult computetrack(const Object& object, const Ttrackparameters& p,
                          const std::function<bool(double fraction)>& progress) {
  if (!(p.step > 0)) return Ttrackresult::badstep;
  if (std::abs(p.steps) > trackmaxsteps) return Ttrackresult::toomany;
  const double t0 = currentjd;
  const double days0 = days_since_j2000, prevdays0 = prev_days_since_j2000;
  // The partial update leaves the view as it is while the frames move with the samples; it is put back with
  // the frames of t0 before the whole update, which keeps the view in its frame.
  const T3x3matrix view0 = skycamera.view;
  const int body = trackbodyindex(object);
  const int n = std::abs(p.steps) + 2;
  Ttrack track;
  for (int k = 0; k < 7; ++k)
    if (p.labels[k]) track.labelflags |= 1 << k;
  track.points.reserve(static_cast<std::size_t>(n));

  bool cancelled = false;
  int j = 0, inserted = 0;
  Ttrackpoint w;
  while (j < n) {
    const int k = p.steps > 0 ? j - 1 : j - n + 1;
    const double t = t0 + k * p.step;
    settrackclock(t);
    computetrackpoint(w, body, object);
    const int which = j > 0 && inserted < tracksampleinsertions ? changedstate(w, track.points.back(), body) : 0;
    if (which != 0) {
      const Ttrackpoint& previous = track.points.back();
      const std::int32_t before = stateof(previous, which);
      double h = p.step / 2;
      double clock = t - h;
      settrackclock(clock);
      while (h > refinelimit) {
        computetrackpoint(w, body, object);
        h /= 2;
        clock += stateof(w, which) == before ? h : -h;
        settrackclock(clock);
      }
      // The halving ends on an instant within 1e-5 day of the change; the last evaluation may lie twice as far.
      computetrackpoint(w, body, object);
      const std::int32_t after = 1 - before;
      switch (which) {
        case 1:
          w.overlap = after;
          w.contact[before == 0 ? 0 : 3] = 1;
          break;
        case 2:
          w.inmoon = after;
          (before == 0 ? w.ingress : w.egress) = 1;
          break;
        default:
          w.inside = after;
          w.contact[before == 0 ? 1 : 2] = 1;
          break;
      }
      w.label = 1;
      track.points.push_back(w);
      ++inserted;
      continue;
    }
    w.label = p.labelinterval > 0 && (j - 1) % p.labelinterval == 0 ? 1 : 0;
    track.points.push_back(w);
    ++j;
    inserted = 0;
    if (progress && progress(static_cast<double>(j) / n)) {
      cancelled = true;
      break;
    }
  }
  track.name = trackobjectname(object);

  // The clock as it was, and the sky model for it.
  currentjd = t0;
  days_since_j2000 = days0;
  prev_days_since_j2000 = prevdays0;
  centuries_since_j1900 = (t0 - 2415020.0) / 36525.0;
  const int row = partialrow(object, body);
  if (row >= -1 && trackbodyupdate && trackbodyupdate(row)) skycamera.view = view0;
  recompute_requested = 1;
  if (trackskyupdate) trackskyupdate();
  view_dirty = 1;
  if (cancelled) return Ttrackresult::cancelled;
  tracks.push_back(std::move(track));
  return Ttrackresult::done;
}

// ---- Drawing --------------------------------------------------------------------------------------------------------

std::string tracklabeltext(const Ttrackpoint& q, std::int32_t flags) {
  Tdatetime tt, utc, local;
  jdtodate(tt, q.jd);
  tttoutc(utc, tt);
  int daylight = 0;
  utctolocal(local, utc, daylight);
  std::string text;
  const std::int32_t events[6] = {q.ingress, q.egress, q.contact[0], q.contact[1], q.contact[2], q.contact[3]};
  for (int k = 0; k < 6; ++k)
    if (events[k]) {
      text = uistring(ui::trackingress + k);
      break;
    }
  bool any = false;
  char part[64];
  const auto add = [&](const char* separator) {
    if (any) text += separator;
    text += part;
    any = true;
  };
  if (flags & tracklabel_day) std::snprintf(part, sizeof part, "%02d", local.day), add("");
  if (flags & tracklabel_month) std::snprintf(part, sizeof part, "%02d", local.month), add("/");
  if (flags & tracklabel_year) {
    std::snprintf(part, sizeof part, "%d", local.year > 0 ? local.year : -local.year + 1);
    add("/");
    if (local.year <= 0) text += uistring(ui::erabc);
  }
  if (flags & tracklabel_hours) std::snprintf(part, sizeof part, "%02d", local.hour), add(" ");
  if (flags & tracklabel_minutes) std::snprintf(part, sizeof part, "%02d", local.minute), add(":");
  if (flags & tracklabel_seconds) std::snprintf(part, sizeof part, "%02d", local.second), add(":");
  if ((flags & tracklabel_hours) && daylight) text += uistring(ui::info_daylight);
  if (flags & tracklabel_magnitude) std::snprintf(part, sizeof part, "%.1f", q.magnitude / 100.0), add(" ");
  return text;
}

int tracklabelalign(double px, int e) {
  if (px < -6.5) return e > 0 ? 6 : 4;
  if (px < -2) return e > 0 ? 2 : 8;
  if (px < 2) return e > 0 ? 1 : 9;
  if (px < 6.5) return e > 0 ? 0 : 10;
  return e > 0 ? 4 : 6;
}

int trackprintalign(double px, int e) {
  constexpr int right = canvastextright, centre = canvastextcentre, bottom = canvastextbottom,
                baseline = canvastextbaseline;
  if (px < -13.9) return e > 0 ? right | baseline : baseline;
  if (px < -4.3) return e > 0 ? right : bottom;
  if (px < 4.3) return e > 0 ? centre : centre | bottom;
  if (px < 13.9) return e > 0 ? 0 : right | bottom;
  return e > 0 ? baseline : right | baseline;
}

void drawtracks() {
  ChartCanvas* canvas = printmode ? painterstate.printcanvas : nullptr;
  if (printmode && !canvas) return;
  const Tcolourentry& colour = chartcolours[colour_tracks];
  const std::uint32_t trackcolour = colour.rgb();
  if (canvas) {
    canvas->setpen(Tcanvaspen{trackcolour, 2});
    canvas->setfont(printobjects.printlabelfont);
    canvas->settextcolour(trackcolour);
  }
  const std::uint32_t segmentcolour =
      linetype == 0 ? ((((trackcolour >> 16) & 0xFF) * 2 / 3) << 16) | ((((trackcolour >> 8) & 0xFF) * 2 / 3) << 8) |
                          ((trackcolour & 0xFF) * 2 / 3)
                    : trackcolour;
  const unsigned width = static_cast<unsigned>(linethickness > 0 ? linethickness : 1);
  const double ticklength = canvas ? 15.0 : 7.0;
  const T3x3matrix& view = skycamera.view;

  int code = 0;                         // clip code of the point before
  double cx = 0, cy = 0;                // the current point: the last sample in front of the viewer
  double xp = 0, yp = 0;                // the last projected point
  bool projected = false;               // a point was projected in this call
  for (const Ttrack& track : tracks) {
    int e = 1;
    for (std::size_t d = 0; d < track.points.size(); ++d) {
      const Ttrackpoint& q = track.points[d];
      const std::uint32_t tickcolour = (q.overlap || q.inside) ? segmentcolour : trackcolour;
      const T3dvector dir(q.direction[0], q.direction[1], q.direction[2]);
      T3dvector v;
      switch (pointing_mode) {
        case 1: v = (dir * equatormatrix) * view; break;
        case 2: v = (dir * horizonmatrix) * view; break;
        case 3: v = dir; break;
        default: v = dir * view; break;
      }
      const int previouscode = code;
      const double previousx = cx, previousy = cy;
      code = 0;
      clipcode(v, code);
      if (!infront(code) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) continue;
      const Tpixeld s = projectd(v);
      const double x = s.x, y = s.y;
      cx = x, cy = y;
      double px = 0, py = 0;
      bool moved = false;
      double fromx = previousx, fromy = previousy;
      if (d > 0 && projected && (x != xp || y != yp)) {
        px = y - yp, py = xp - x;
        if (py < 0) px = -px, py = -py;
        const double l = std::hypot(px, py);
        px *= ticklength / l, py *= ticklength / l;
        moved = true;
      } else {
        fromx = x, fromy = y;
      }
      xp = x, yp = y;
      projected = true;
      if (d > 0 && code == clipinside && (moved || q.label)) {
        if (!q.label) {
          if (canvas)
            canvas->line(static_cast<float>(x - px / 6), static_cast<float>(y - py / 6), static_cast<float>(x + px / 6),
                         static_cast<float>(y + py / 6));
          else
            drawpointf(static_cast<float>(x), static_cast<float>(y), tickcolour, linetype, width);
        } else {
          e = -e;
          const std::string text = tracklabeltext(q, track.labelflags);
          const int tx = static_cast<int>(x + e * px), ty = static_cast<int>(y + e * py);
          if (canvas) {
            canvas->line(static_cast<float>(x - px), static_cast<float>(y - py), static_cast<float>(x + px),
                         static_cast<float>(y + py));
            canvas->text(static_cast<float>(tx), static_cast<float>(ty), text.c_str(), trackprintalign(px, e));
          } else {
            drawlinef(static_cast<float>(x - px), static_cast<float>(y - py), static_cast<float>(x + px),
                      static_cast<float>(y + py), tickcolour, 1, linetype, width);
            const std::uint32_t flags = tickcolour + (linetype == 0 ? 0x6000000u : 0x4000000u);
            drawtextalign(tracklabelalign(px, e), chartfonts.label, tx, ty, text.c_str(), flags, 1, 10);
          }
        }
      }
      if (d > 1 && infront(previouscode) && (previouscode | code) == clipinside) {
        if (canvas)
          canvas->line(std::trunc(static_cast<float>(fromx)), std::trunc(static_cast<float>(fromy)),
                       std::trunc(static_cast<float>(x)), std::trunc(static_cast<float>(y)));
        else
          drawlinef(static_cast<float>(fromx), static_cast<float>(fromy), static_cast<float>(x), static_cast<float>(y),
                    segmentcolour, 1, linetype, width);
      }
    }
  }
}
