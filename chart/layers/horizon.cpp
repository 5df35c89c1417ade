// The observer's horizon.
//
// Sections: profile; the test; segments; ground on the screen; ground in print; layers.
#include "chart/layers/horizon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "chart/layers/grids.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/base/uistrings.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"

Thorizonstate horizonstate;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double twopi = 2 * std::numbers::pi;
constexpr double tenthdegree = pi / 1800;

}  // namespace

// ---- Profile ------------------------------------------------------------------------------------------------

namespace {

void addnode(double azimuth, double altitude) {
  Thorizonnode n;
  n.azimuth = static_cast<float>(azimuth);
  n.altitude = static_cast<float>(altitude);
  n.direction = polar_f(1, azimuth, altitude);
  horizonprofile.push_back(n);
}

void rememberinputs() {
  horizonstate.built = true;
  horizonstate.builtversion = horizonstate.pointsversion;
  horizonstate.builtrefraction = refraction_on;
  horizonstate.builtpressure = air_pressure;
  horizonstate.builttemperature = air_temperature;
}

}  // namespace

void buildhorizonprofile(int count, const Thorizonpoint* points) {
  freehorizonprofile();
  // A point from a file may lie anywhere: its zenith distance stays between the zenith and the nadir.
  const auto zenithof = [](const Thorizonpoint& p) { return static_cast<double>(std::clamp(p.zenith, 0, 1800)); };
  if (count <= 1 || !points) {
    // Flat: one node a degree, all at one altitude.
    double altitude = (count == 1 && points) ? (900 - zenithof(points[0])) * tenthdegree : 0.0;
    if (refraction_on) altitude = unrefract(altitude);
    horizonprofile.reserve(360);
    for (int a = 0; a < 360; ++a) addnode(a * pi / 180, altitude);
  } else {
    // The user's points, the closing segment (last point to first) first; azimuths never decrease, and a
    // node at least every 10 tenths of a degree along the straight line between points. A point's azimuth
    // counts modulo the full turn, so no segment is longer than a turn; points out of order would wind the
    // profile round again and again, and it ends two turns after its start (a horizon in order takes one).
    const auto azimuthof = [](const Thorizonpoint& p) {
      const std::int32_t a = p.azimuth % 3600;
      return static_cast<double>(a < 0 ? a + 3600 : a);
    };
    struct Tvertex {
      double azimuth, zenith;
    };
    std::vector<Tvertex> line;
    line.push_back({azimuthof(points[count - 1]), zenithof(points[count - 1])});
    const double end = line.front().azimuth + 2 * 3600;
    double length = 0;
    for (int i = 0; i < count; ++i) {
      const Tvertex& previous = line.back();
      double azimuth = azimuthof(points[i]);
      const double zenith = zenithof(points[i]);
      if (azimuth < previous.azimuth) azimuth += 3600 * std::ceil((previous.azimuth - azimuth) / 3600);
      if (azimuth > end) break;
      length += std::hypot(azimuth - previous.azimuth, zenith - previous.zenith);
      line.push_back({azimuth, zenith});
    }
    // However the points swing up and down, the nodes between them are no more than horizonprofilestepsmax in
    // all: the steps grow beyond 10 tenths of a degree only for a line longer than that many degrees.
    const double step = std::max(10.0, length / horizonprofilestepsmax);
    horizonprofile.reserve(line.size() - 1 + static_cast<std::size_t>(length / step) + 1);
    const auto add = [](double azimuth, double zenith) {
      addnode(azimuth * tenthdegree, unrefract((900 - zenith) * tenthdegree));
    };
    for (std::size_t i = 1; i < line.size(); ++i) {
      const Tvertex& a = line[i - 1];
      const Tvertex& b = line[i];
      const double da = b.azimuth - a.azimuth, dz = b.zenith - a.zenith;
      const double distance = std::hypot(da, dz);
      for (double t = step; t < distance; t += step) add(a.azimuth + da * t / distance, a.zenith + dz * t / distance);
      add(b.azimuth, b.zenith);
    }
  }
  rememberinputs();
}

void buildhorizonprofile() {
  buildhorizonprofile(static_cast<int>(horizonpoints.size()), horizonpoints.data());
}

void sethorizonpoints(const std::vector<Thorizonpoint>& points) {
  horizonpoints = points;
  ++horizonstate.pointsversion;
  buildhorizonprofile();
}

void ensurehorizonprofile() {
  const Thorizonstate& s = horizonstate;
  if (s.built && !horizonprofile.empty() && s.builtversion == s.pointsversion && s.builtrefraction == refraction_on &&
      s.builtpressure == air_pressure && s.builttemperature == air_temperature)
    return;
  buildhorizonprofile();
}

void freehorizonprofile() {
  std::vector<Thorizonnode>().swap(horizonprofile);
  horizonstate.built = false;
}

// ---- The test -------------------------------------------------------------------------------------------------

double horizonaltitude(double azimuth) {
  ensurehorizonprofile();
  const std::vector<Thorizonnode>& p = horizonprofile;
  const std::size_t n = p.size();
  if (n == 0) return 0;
  if (n == 1 || !std::isfinite(azimuth)) return p[0].altitude;
  const double first = p[0].azimuth, last = p[n - 1].azimuth;
  // Into [first, first + 2 pi).
  double a = std::fmod(azimuth - first, twopi);
  if (a < 0) a += twopi;
  a += first;
  double az0, az1, h0, h1;
  if (a <= last) {
    // The pair of nodes around a, by bisection (azimuths never decrease along the chain).
    std::size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      (p[mid].azimuth <= a ? lo : hi) = mid;
    }
    az0 = p[lo].azimuth, az1 = p[hi].azimuth, h0 = p[lo].altitude, h1 = p[hi].altitude;
  } else {
    // The closing pair, from the last node to the first one a turn further.
    az0 = last, az1 = first + twopi, h0 = p[n - 1].altitude, h1 = p[0].altitude;
  }
  if (!(az1 - az0 > 1e-12)) return std::max(h0, h1);
  return h0 + (h1 - h0) * (a - az0) / (az1 - az0);
}

int belowhorizon(const T3dvector& direction) {
  const T3dvector v = horizonmatrix * direction;
  const double horizontal = std::hypot(v.x, v.z);
  double azimuth = (v.x == 0 && v.z == 0) ? 0.0 : std::atan2(v.z, v.x);
  if (azimuth < 0) azimuth += twopi;
  const double altitude = (horizontal == 0 && v.y == 0) ? 0.0 : std::atan2(v.y, horizontal);
  return horizonaltitude(azimuth) > altitude ? 1 : 0;
}

// ---- Segments --------------------------------------------------------------------------------------------------

namespace {

// The rectangle the segments are clipped to: the clip rectangle and one pixel more on every side, so that
// the line still crosses the outermost rows and columns where it leaves the screen.
struct Tsegmentrect {
  double left, top, right, bottom;
};
Tsegmentrect segmentrect() {
  return {rasterclip.xmin - 1.0, rasterclip.ymin - 1.0, rasterclip.xmax + 1.0, rasterclip.ymax + 1.0};
}

// Liang-Barsky: clips (x0, y0)-(x1, y1) to the rectangle keeping its direction; false when nothing is left.
bool clipsegment(double& x0, double& y0, double& x1, double& y1, const Tsegmentrect& r) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - r.left, r.right - x0, y0 - r.top, r.bottom - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
  x0 = ax, y0 = ay, x1 = bx, y1 = by;
  return true;
}

}  // namespace

namespace {

// Appends the walk from (ax, ay) to (bx, by) as a segment clipped to the rectangle.
void addsegment(double ax, double ay, double bx, double by, const Tsegmentrect& rect, bool limb) {
  if (!clipsegment(ax, ay, bx, by, rect)) return;
  const float fax = static_cast<float>(ax), fay = static_cast<float>(ay), fbx = static_cast<float>(bx),
              fby = static_cast<float>(by);
  if (fax == fbx && fay == fby) return;
  Thorizonsegment s;
  if (fay <= fby)
    s.x0 = fax, s.y0 = fay, s.x1 = fbx, s.y1 = fby, s.down = 1;
  else
    s.x0 = fbx, s.y0 = fby, s.x1 = fax, s.y1 = fay, s.down = 0;
  s.limb = limb ? 1 : 0;
  horizonsegments.push_back(s);
}

// View coordinates of a node's direction.
T3dvector nodeview(const Thorizonnode& node) { return (T3dvector(node.direction) * horizonmatrix) * skycamera.view; }

// The screen point where the great circle from node a to node b passes the orthographic limb (view z = 0).
void limbpoint(const Thorizonnode& a, const Thorizonnode& b, double& x, double& y) {
  const T3dvector va = nodeview(a), vb = nodeview(b);
  const double t = va.z / (va.z - vb.z);
  T3dvector p = va + (vb - va) * t;
  p.z = 0;
  normalize(p);
  x = chartview.cx + p.x * chartview.sx;
  y = chartview.cy - p.y * chartview.sy;
}

// The limb from one screen point to another, clockwise on the screen (the visible disc on the right, as the
// ground is on the right of the walk), as chords of at most 5 degrees.
void addlimbarc(double x0, double y0, double x1, double y1, const Tsegmentrect& rect) {
  const double cx = chartview.cx, cy = chartview.cy;
  const double a0 = std::atan2(y0 - cy, x0 - cx), a1 = std::atan2(y1 - cy, x1 - cx);
  double sweep = std::fmod(a1 - a0, twopi);
  if (sweep < 0) sweep += twopi;
  const int steps = std::max(1, static_cast<int>(std::ceil(sweep / (5 * pi / 180))));
  double px = x0, py = y0;
  for (int i = 1; i <= steps; ++i) {
    double qx = x1, qy = y1;
    if (i < steps) {
      const double a = a0 + sweep * i / steps;
      qx = cx + std::cos(a) * chartview.sx;
      qy = cy + std::sin(a) * chartview.sy;
    }
    addsegment(px, py, qx, qy, rect, true);
    px = qx, py = qy;
  }
}

}  // namespace

void buildhorizonsegments() {
  ensurehorizonprofile();
  std::vector<Thorizonnode>& nodes = horizonprofile;
  // The nodes on the screen.
  for (Thorizonnode& node : nodes) {
    double x = node.x, y = node.y;
    node.code = directiontoscreend(node.direction, x, y, horizonmatrix);
    node.x = static_cast<float>(x);
    node.y = static_cast<float>(y);
  }
  horizonsegments.clear();
  const std::size_t n = nodes.size();
  if (n < 2) return;
  const bool mirrored = mirror_view != 0;
  const Tsegmentrect rect = segmentrect();
  // In the orthographic projection the visible hemisphere may end inside the screen: where the horizon
  // passes behind, the ground's edge follows the limb to where the horizon comes back.
  const bool limbed = projectionkind == orthographic;
  bool exited = false, entered = false;
  double exitx = 0, exity = 0, firstx = 0, firsty = 0;
  for (std::size_t k = 0; k < n; ++k) {
    // The walk: increasing azimuth from the pair (last, first); decreasing from (first, last) when mirrored.
    std::size_t from, to;
    if (!mirrored)
      from = k == 0 ? n - 1 : k - 1, to = k;
    else
      from = k == 0 ? 0 : n - k, to = k == 0 ? n - 1 : n - k - 1;
    const Thorizonnode &a = nodes[from], &b = nodes[to];
    const bool fa = infront(a.code) != 0, fb = infront(b.code) != 0;
    if (fa && fb) {
      if ((a.code | b.code) == clipinside) addsegment(a.x, a.y, b.x, b.y, rect, false);
      continue;
    }
    if (!limbed || fa == fb) continue;
    double lx = 0, ly = 0;
    limbpoint(a, b, lx, ly);
    if (fa) {  // leaving the visible side
      addsegment(a.x, a.y, lx, ly, rect, false);
      exited = true, exitx = lx, exity = ly;
    } else {  // coming back
      if (exited)
        addlimbarc(exitx, exity, lx, ly, rect);
      else if (!entered)
        entered = true, firstx = lx, firsty = ly;
      exited = false;
      addsegment(lx, ly, b.x, b.y, rect, false);
    }
  }
  // The walk left the visible side after it first came back into it: the closing stretch of limb.
  if (exited && entered) addlimbarc(exitx, exity, firstx, firsty, rect);
}

// ---- Ground on the screen ----------------------------------------------------------------------------------------

namespace {

// The columns of a row that show the sky: all of them, except in the orthographic projection, where only
// the visible disc does. False when the row shows none.
bool visiblecolumns(int row, int& x0, int& x1) {
  x0 = rasterclip.xmin, x1 = rasterclip.xmax;
  if (projectionkind != orthographic) return true;
  const double dy = (row - chartview.cy) / chartview.sy;
  if (std::abs(dy) >= 1) return false;
  const double half = std::sqrt(1 - dy * dy) * chartview.sx;
  x0 = std::max(x0, static_cast<int>(std::ceil(chartview.cx - half)));
  x1 = std::min(x1, static_cast<int>(std::floor(chartview.cx + half)));
  return x0 <= x1;
}

// Ground or sky for a block of rows that no segment crosses: the block lies wholly on one side of the
// line, so the horizon test at its middle row decides; three pixels across vote, so that a pixel where the
// drawn line and the exact horizon part by a fraction of a pixel cannot swing the block.
bool rowsareground(int top, int bottom) {
  int row = top + (bottom - top) / 2, x0 = 0, x1 = 0;
  if (!visiblecolumns(row, x0, x1)) {
    // The middle row misses the orthographic disc: the visible row of the block nearest to it.
    row = (row - chartview.cy) * (top - chartview.cy) <= 0 ? chartview.cy : std::abs(top - chartview.cy) < std::abs(bottom - chartview.cy) ? top : bottom;
    if (!visiblecolumns(row, x0, x1)) return false;
  }
  const int columns[3] = {x0, x0 + (x1 - x0) / 2, x1};
  int votes = 0;
  for (int x : columns) {
    T3dvector d;
    screentovector(d, x, row, identitymatrix);
    votes += belowhorizon(d);
  }
  return votes >= 2;
}

// The first pixel column at or right of a crossing.
int columnafter(double x) {
  const double c = std::ceil(x);
  if (c < -1e9) return -1000000000;
  if (c > 1e9) return 1000000000;
  return static_cast<int>(c);
}

}  // namespace

void fillhorizonground(std::uint32_t colour, bool additive) {
  const int left = rasterclip.xmin, right = rasterclip.xmax, top = rasterclip.ymin, bottom = rasterclip.ymax;
  if (right < left || bottom < top) return;
  const auto rows = [&](int y0, int y1) {
    if (projectionkind == orthographic) {
      for (int y = y0; y <= y1; ++y) {
        int x0 = 0, x1 = 0;
        if (!visiblecolumns(y, x0, x1)) continue;
        if (additive)
          addhline(x0, y, x1, colour);
        else
          hline(x0, y, x1, colour);
      }
    } else if (additive) {
      addfillrect(left, y0, right, y1, colour);
    } else {
      fillrect(left, y0, right, y1, colour);
    }
  };
  // Spans are kept to the columns of their row that show the sky (the orthographic disc).
  int rowleft = left, rowright = right;
  const auto span = [&](int x0, int y, int x1) {
    x0 = std::max(x0, rowleft), x1 = std::min(x1, rowright);
    if (x0 > x1) return;
    if (additive)
      addhline(x0, y, x1, colour);
    else
      hline(x0, y, x1, colour);
  };
  std::vector<Thorizonsegment>& segments = horizonsegments;
  if (std::none_of(segments.begin(), segments.end(), [](const Thorizonsegment& t) { return !t.limb; })) {
    if (rowsareground(top, bottom)) rows(top, bottom);
    return;
  }
  // Segments of the line by their upper end; the active ones cross the current row (y0 <= row < y1), kept in
  // order of their crossings. The orthographic limb is no crossing here: spans end at the disc's edge.
  std::vector<int> order;
  order.reserve(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (!segments[i].limb) order.push_back(static_cast<int>(i));
  std::sort(order.begin(), order.end(), [&](int a, int b) { return segments[static_cast<std::size_t>(a)].y0 < segments[static_cast<std::size_t>(b)].y0; });
  std::vector<int> active;
  // The lower ends, ascending: a segment that crosses no row (horizontal, or between two rows) still parts
  // the rows above it from those below, so a block of rows without crossings ends there.
  std::vector<float> lowerends;
  lowerends.reserve(order.size());
  for (int i : order) lowerends.push_back(segments[static_cast<std::size_t>(i)].y1);
  std::sort(lowerends.begin(), lowerends.end());
  std::size_t nextend = 0;
  // Before b in the row: crossing further left, or at the same place and further left just below the row.
  const auto before = [&](int a, int b) {
    const Thorizonsegment &s = segments[static_cast<std::size_t>(a)], &t = segments[static_cast<std::size_t>(b)];
    if (s.x != t.x) return s.x < t.x;
    const double ds = static_cast<double>(s.x1) - s.x0, es = static_cast<double>(s.y1) - s.y0;
    const double dt = static_cast<double>(t.x1) - t.x0, et = static_cast<double>(t.y1) - t.y0;
    return ds * et < dt * es;
  };
  std::size_t next = 0;
  int gapstart = -1;
  const auto endgap = [&](int last) {
    if (gapstart >= 0 && rowsareground(gapstart, last)) rows(gapstart, last);
    gapstart = -1;
  };
  for (int g = top; g <= bottom; ++g) {
    const double row = g;
    while (next < order.size() && segments[static_cast<std::size_t>(order[next])].y0 <= row) {
      if (segments[static_cast<std::size_t>(order[next])].y1 > row) active.push_back(order[next]);
      ++next;
    }
    std::erase_if(active, [&](int i) { return segments[static_cast<std::size_t>(i)].y1 <= row; });
    bool parted = false;  // a segment ends between the previous row and this one
    for (; nextend < lowerends.size() && lowerends[nextend] <= row; ++nextend) parted |= lowerends[nextend] > row - 1;
    if (active.empty()) {
      if (parted) endgap(g - 1);
      if (gapstart < 0) gapstart = g;
      continue;
    }
    endgap(g - 1);
    if (!visiblecolumns(g, rowleft, rowright)) continue;
    for (int i : active) {
      Thorizonsegment& s = segments[static_cast<std::size_t>(i)];
      s.x = s.x0 + (static_cast<double>(s.x1) - s.x0) * (row - s.y0) / (static_cast<double>(s.y1) - s.y0);
    }
    // Insertion sort: the order changes little from one row to the next.
    for (std::size_t i = 1; i < active.size(); ++i)
      for (std::size_t j = i; j > 0 && before(active[j], active[j - 1]); --j) std::swap(active[j], active[j - 1]);
    // Left of the leftmost crossing is ground when that segment is walked downwards; every crossing toggles.
    bool ground = segments[static_cast<std::size_t>(active.front())].down != 0;
    int from = rowleft;
    for (int i : active) {
      const int at = columnafter(segments[static_cast<std::size_t>(i)].x);
      if (ground) span(from, g, at - 1);
      from = std::max(from, at);
      ground = !ground;
    }
    if (ground) span(from, g, rowright);
  }
  endgap(bottom);
}

// ---- Ground in print ------------------------------------------------------------------------------------------

namespace {

// Position along the border of the clip rectangle, clockwise from the top-left corner (top edge left to
// right, right edge downwards, bottom edge right to left, left edge upwards); a point inside goes to its
// nearest edge.
struct Tborder {
  int left, top, right, bottom;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  double perimeter() const { return 2 * (width() + height()); }
  double along(const Tpolypoint& p) const {
    const int dl = p.x - left, dr = right - p.x, dt = p.y - top, db = bottom - p.y;
    const int m = std::min(std::min(dl, dr), std::min(dt, db));
    if (m == dt) return p.x - left;
    if (m == dr) return width() + (p.y - top);
    if (m == db) return width() + height() + (right - p.x);
    return 2 * width() + height() + (bottom - p.y);
  }
  // Adds the corners passed going clockwise from p to q.
  void travel(const Tpolypoint& p, const Tpolypoint& q, std::vector<Tpolypoint>& out) const {
    const double from = along(p);
    double to = along(q);
    if (to <= from) to += perimeter();
    const Tpolypoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const double at[4] = {0, width(), width() + height(), 2 * width() + height()};
    for (int turn = 0; turn < 2; ++turn)
      for (int c = 0; c < 4; ++c) {
        const double t = at[c] + turn * perimeter();
        if (t > from && t < to) out.push_back(corners[c]);
      }
  }
};

Tpolypoint truncated(float x, float y) { return {static_cast<int>(x), static_cast<int>(y)}; }

// Even-odd test of a pixel against the closed polygon (edges with one end above the row and the other on or
// below it).
bool insidepolygon(const std::vector<Tpolypoint>& poly, int px, int py) {
  bool inside = false;
  const std::size_t n = poly.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Tpolypoint &a = poly[i], &b = poly[j];
    if ((a.y < py) == (b.y < py)) continue;
    const double x = a.x + static_cast<double>(b.x - a.x) * (py - a.y) / static_cast<double>(b.y - a.y);
    if (px < x) inside = !inside;
  }
  return inside;
}

// The first pixel clear of every vertex (two pixels in x or y) and of the line of every edge that spans its
// row (squared distance 4), scanning rows 2 .. H - 3 and columns 2 .. W - 3. False when there is none.
bool probepixel(const std::vector<Tpolypoint>& poly, const Tborder& b, int& px, int& py) {
  const std::size_t n = poly.size();
  for (int y = b.top + 2; y <= b.bottom - 2; ++y) {
    for (int x = b.left + 2; x <= b.right - 2; ++x) {
      bool clear = true;
      for (std::size_t i = 0; clear && i < n; ++i)
        if (std::abs(poly[i].x - x) < 2 && std::abs(poly[i].y - y) < 2) clear = false;
      for (std::size_t i = 0, j = n - 1; clear && i < n; j = i++) {
        const Tpolypoint &a = poly[i], &c = poly[j];
        const double dx = c.x - a.x, dy = c.y - a.y;
        const double length2 = dx * dx + dy * dy;
        if (length2 <= 1 || (a.y < y) == (c.y < y)) continue;
        const double cross = dx * (y - a.y) - dy * (x - a.x);
        if (cross * cross < 4 * length2) clear = false;
      }
      if (clear) {
        px = x, py = y;
        return true;
      }
    }
  }
  return false;
}

// The diamond hatch: lines of slope +1 and -1 every 10 units, clipped to the polygon (or the whole page).
void hatch(ChartCanvas& canvas, const std::vector<Tpolypoint>* polygon, int w, int h) {
  for (int y0 = -w; y0 < h; y0 += 10) {
    if (polygon) {
      drawlineinpolygon(canvas, *polygon, 0, y0, w, y0 + w);
      drawlineinpolygon(canvas, *polygon, w, y0, 0, y0 + w);
    } else {
      canvas.line(0, static_cast<float>(y0), static_cast<float>(w), static_cast<float>(y0 + w));
      canvas.line(static_cast<float>(w), static_cast<float>(y0), 0, static_cast<float>(y0 + w));
    }
  }
}

}  // namespace

std::vector<Tpolypoint> horizongroundpolygon() {
  std::vector<Tpolypoint> poly;
  const std::vector<Thorizonsegment>& segments = horizonsegments;
  if (segments.empty()) return poly;
  const Tborder border{rasterclip.xmin - 1, rasterclip.ymin - 1, rasterclip.xmax + 1, rasterclip.ymax + 1};
  const auto walkstart = [](const Thorizonsegment& s) { return s.down ? truncated(s.x0, s.y0) : truncated(s.x1, s.y1); };
  const auto walkend = [](const Thorizonsegment& s) { return s.down ? truncated(s.x1, s.y1) : truncated(s.x0, s.y0); };
  poly.reserve(2 * segments.size() + 16);
  Tpolypoint previous = walkend(segments.back());
  poly.push_back(previous);
  for (const Thorizonsegment& s : segments) {
    const Tpolypoint start = walkstart(s);
    if (!(start == previous)) border.travel(previous, start, poly);
    poly.push_back(start);
    previous = walkend(s);
    poly.push_back(previous);
  }
  // The side of the polygon against the horizon test at a pixel clear of the line; a ring around the page
  // turns the even-odd fill inside out when they disagree.
  int px = 0, py = 0;
  if (probepixel(poly, border, px, py)) {
    T3dvector d;
    screentovector(d, px, py, identitymatrix);
    if (insidepolygon(poly, px, py) != (belowhorizon(d) != 0)) {
      const Tpolypoint last = poly.back();
      poly.insert(poly.end(), {{border.left, border.top},
                               {border.right, border.top},
                               {border.right, border.bottom},
                               {border.left, border.bottom},
                               {border.left, border.top},
                               last});
    }
  }
  return poly;
}

void drawlineinpolygon(ChartCanvas& canvas, const std::vector<Tpolypoint>& polygon, int x0, int y0, int x1, int y1) {
  if (x0 == x1 && y0 == y1) return;
  const double dx = x1 - x0, dy = y1 - y0;
  const auto side = [&](const Tpolypoint& p) { return (p.x - x0) * dy - dx * (p.y - y0) > 0; };
  std::vector<double> t;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Tpolypoint &a = polygon[j], &b = polygon[i];
    if (side(a) == side(b)) continue;
    // Where the line meets the edge a-b: a + s (b - a) = (x0, y0) + t (dx, dy).
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double denominator = dx * ey - dy * ex;
    if (denominator == 0) continue;
    t.push_back(((a.x - x0) * ey - (a.y - y0) * ex) / denominator);
  }
  if (t.size() % 2 != 0) return;
  std::sort(t.begin(), t.end());
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
    if (std::abs(t[i] - t[i + 1]) < 1e-6) continue;
    canvas.line(static_cast<float>(static_cast<int>(x0 + dx * t[i])), static_cast<float>(static_cast<int>(y0 + dy * t[i])),
                static_cast<float>(static_cast<int>(x0 + dx * t[i + 1])),
                static_cast<float>(static_cast<int>(y0 + dy * t[i + 1])));
  }
}

void printhorizonground(ChartCanvas& canvas, std::uint32_t colour, bool transparent, std::uint32_t background) {
  const int w = rasterclip.xmax, h = rasterclip.ymax;
  // A hatched ground lies on paper of the background's colour: the sky drawn before it (stars, lines, labels)
  // is covered below the horizon as the screen's solid ground covers it.
  const std::uint32_t fill = transparent ? background : colour;
  const bool hatched = transparent && colour != background;
  std::vector<Tpolypoint> poly = horizongroundpolygon();
  if (poly.empty()) {
    T3dvector d;
    screentovector(d, rasterclip.width / 2, rasterclip.height / 2, identitymatrix);
    if (!belowhorizon(d)) return;
    canvas.fillrect(0, 0, w, h, fill);
    if (hatched) {
      canvas.setpen({colour, 1});
      hatch(canvas, nullptr, w, h);
    }
    return;
  }
  // No outline of its own: the pen takes the fill's colour.
  canvas.setpen({fill, 1});
  canvas.setbrush(fill);
  std::vector<Tcanvaspoint> points(poly.size());
  for (std::size_t i = 0; i < poly.size(); ++i)
    points[i] = {static_cast<float>(poly[i].x), static_cast<float>(poly[i].y)};
  canvas.polygon(points.data(), static_cast<int>(points.size()), true);
  if (hatched) {
    canvas.setpen({colour, 1});
    hatch(canvas, &poly, w, h);
  }
}

// ---- Layers --------------------------------------------------------------------------------------------------------

namespace {

ChartCanvas* printcanvas() { return printmode ? painterstate.printcanvas : nullptr; }
unsigned penwidth() { return static_cast<unsigned>(linethickness > 0 ? linethickness : 1); }
bool transparentground() { return chartcolours[colour_horizon].option != 0; }
// Lines of the horizon layer: the user's line mode over a transparent ground, solid over an opaque one.
int linemode() { return transparentground() ? linetype : 1; }
std::uint32_t textflags(const Tcolourentry& c) {
  return c.pixel() | textcoverage | (linetype == 0 ? textadditive : 0u);
}

void drawline() {
  const Tcolourentry& colour = chartcolours[24];
  if (ChartCanvas* canvas = printcanvas()) {
    canvas->setpen({colour.rgb(), 2});
    for (const Thorizonsegment& s : horizonsegments)
      if (!s.limb)
        canvas->line(static_cast<float>(static_cast<int>(s.x0)), static_cast<float>(static_cast<int>(s.y0)),
                   static_cast<float>(static_cast<int>(s.x1)), static_cast<float>(static_cast<int>(s.y1)));
    return;
  }
  for (const Thorizonsegment& s : horizonsegments)
    if (!s.limb) drawlinef(s.x0 - 0.5f, s.y0, s.x1 - 0.5f, s.y1, colour.pixel(), 0, linemode(), penwidth());
}

// The horizon point at azimuth A (degrees) and its upward tangent, in the horizon frame.
void horizonpoint(double azimuthdegrees, T3dvector& p, T3dvector& up) {
  const double a = azimuthdegrees * pi / 180, h = horizonaltitude(a);
  p = {std::cos(a) * std::cos(h), std::sin(h), std::sin(a) * std::cos(h)};
  up = {-std::cos(a) * std::sin(h), std::cos(h), -std::sin(a) * std::sin(h)};
}

int toscreen(const T3dvector& v, double& x, double& y) { return directiontoscreend(tofloat(v), x, y, horizonmatrix); }

// The first multiple of `step` degrees at or after the last node's azimuth.
int firststep(int step) {
  const double last = horizonprofile.empty() ? 0.0 : horizonprofile.back().azimuth * 180 / pi;
  return static_cast<int>(std::ceil(last / step - 1e-9)) * step;
}

}  // namespace

int graduationstep(double halfextent) {
  const double d = 8 * halfextent;
  return d > 25 ? 30 : d > 10 ? 15 : d > 3 ? 5 : d > 1.5 ? 2 : 1;
}

Tuitext cardinaltext(int azimuth) {
  static constexpr Tuitext texts[8] = {ui::compassnorth, ui::compassnortheast, ui::compasseast, ui::compasssoutheast,
                                       ui::compasssouth,  ui::compasssouthwest, ui::compasswest, ui::compassnorthwest};
  int k = ((azimuth + 22) / 45) % 8;
  if (k < 0) k += 8;
  return texts[k];
}

void drawhorizon() {
  buildhorizonsegments();
  const Tcolourentry& ground = chartcolours[colour_horizon];
  if (ChartCanvas* canvas = printcanvas())
    printhorizonground(*canvas, ground.rgb(), transparentground(), chartcolours[colour_background].rgb());
  else
    fillhorizonground(ground.pixel(), transparentground());
  drawline();
}

bool groundmeetsbox(float x0, float y0, float x1, float y1) {
  if (!(x0 < x1) || !(y0 < y1)) return false;
  for (const Thorizonsegment& s : horizonsegments) {
    if (s.limb) continue;
    // The part of the segment inside the box's columns and rows (Liang-Barsky): not empty when it crosses.
    const double dx = static_cast<double>(s.x1) - s.x0, dy = static_cast<double>(s.y1) - s.y0;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x0 - static_cast<double>(x0), static_cast<double>(x1) - s.x0, s.y0 - static_cast<double>(y0),
                         static_cast<double>(y1) - s.y0};
    bool inside = true;
    for (int k = 0; k < 4 && inside; ++k) {
      if (p[k] == 0.0) {
        inside = q[k] >= 0.0;
        continue;
      }
      const double t = q[k] / p[k];
      if (p[k] < 0.0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      inside = t0 <= t1;
    }
    if (inside) return true;
  }
  // No crossing: the box lies wholly on one side, that of its centre.
  T3dvector d;
  screentovector(d, static_cast<int>(0.5f * (x0 + x1)), static_cast<int>(0.5f * (y0 + y1)), identitymatrix);
  return belowhorizon(d) != 0;
}

void queuehorizonlabelobstacles() {
  buildhorizonsegments();
  // Squares of `side` pixels centred on points at most `side` apart along each segment: every point of the line
  // lies in one of them, so a label box that crosses the line meets one.
  constexpr double side = 6.0;
  for (const Thorizonsegment& s : horizonsegments) {
    if (s.limb) continue;  // the edge of the visible disc, not the horizon
    const double dx = static_cast<double>(s.x1) - s.x0, dy = static_cast<double>(s.y1) - s.y0;
    const double length = std::hypot(dx, dy);
    if (!std::isfinite(length)) continue;
    const int n = std::max(1, static_cast<int>(std::ceil(length / side)));
    for (int i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / n;
      const double x = s.x0 + t * dx, y = s.y0 + t * dy;
      queuelabelobstacle(static_cast<float>(x - side / 2), static_cast<float>(y - side / 2), static_cast<float>(side),
                         static_cast<float>(side));
    }
  }
}

void drawhorizonline() {
  buildhorizonsegments();
  drawline();
}

namespace {

// One mark of the azimuth graduation: the tick from its upper end (xa, ya) down to the horizon at (xb, yb), and
// the text "%d°" anchored at the upper end by the alignment flags, in the box [left, left + w) x [top, top + h).
struct Tgraduationmark {
  double xa, ya, xb, yb;
  char label[16];
  int align;
  float left, top;
  int w, h;
};

// Calls f(mark) for every mark of the graduation that the frame shows. A mark whose text or tick would run into a
// grid's scale drawn before it is left out, as two grids' scales leave each other out. In print the label font
// must be the canvas's font.
template <class F>
void eachgraduationmark(ChartCanvas* canvas, F f) {
  const int step = graduationstep(chartview.hx);
  const double field = chartview.field;
  const int first = firststep(step);
  for (int k = 0; k < 360 / step; ++k) {
    const int a = first + k * step;
    T3dvector p, up;
    horizonpoint(a, p, up);
    Tgraduationmark m{};
    const int ca = toscreen(p + up * (0.02 * field), m.xa, m.ya), cb = toscreen(p, m.xb, m.yb);
    if ((ca & cb) != clipinside) continue;
    std::snprintf(m.label, sizeof m.label, "%d\xB0", ((a % 360) + 360) % 360);
    const int dx = static_cast<int>(m.xb - m.xa), dy = static_cast<int>(m.yb - m.ya);
    const int horizontal = std::abs(dy) < dx ? textright : -std::abs(dy) < dx ? textcentrex : 0;
    const int vertical = dy > 0 ? textbottom : 0;
    m.align = horizontal | vertical;
    m.left = static_cast<float>(m.xa), m.top = static_cast<float>(m.ya);
    if (canvas) {
      canvas->measuretext(m.label, m.w, m.h);
      if (m.align & textcentrex) m.left -= static_cast<float>(m.w / 2);
      else if (m.align & textright) m.left -= static_cast<float>(m.w);
      if (m.align & textbottom) m.top -= static_cast<float>(m.h);
    } else {
      m.h = measuretextf(chartfonts.label, m.left, m.top, m.label, 0, m.align);
      m.w = textextent(chartfonts.label, m.label, 0).width;
    }
    if (meetsgridtext(m.left, m.top, static_cast<float>(m.w), static_cast<float>(m.h))) continue;
    const auto x0 = static_cast<float>(std::min(m.xa, m.xb)), y0 = static_cast<float>(std::min(m.ya, m.yb));
    if (meetsgridtext(x0, y0, static_cast<float>(std::abs(m.xb - m.xa)) + 1, static_cast<float>(std::abs(m.yb - m.ya)) + 1))
      continue;
    f(m);
  }
}

}  // namespace

void queuegraduationobstacles() {
  ensurehorizonprofile();
  if (horizonprofile.empty()) return;
  ChartCanvas* canvas = printcanvas();
  if (canvas) canvas->setfont(printobjects.printlabelfont);
  eachgraduationmark(canvas, [](const Tgraduationmark& m) {
    // The tick, a thin line beside which a name may stand.
    const auto x0 = static_cast<float>(std::min(m.xa, m.xb)), y0 = static_cast<float>(std::min(m.ya, m.yb));
    queuelabelobstacle(x0, y0, static_cast<float>(std::abs(m.xb - m.xa)) + 1, static_cast<float>(std::abs(m.yb - m.ya)) + 1,
                       0);
    queuelabelobstacle(m.left, m.top, static_cast<float>(m.w), static_cast<float>(m.h));
  });
}

void drawhorizongraduation() {
  ensurehorizonprofile();
  if (horizonprofile.empty()) return;
  const Tcolourentry& colour = chartcolours[24];
  ChartCanvas* canvas = printcanvas();
  if (canvas) {
    canvas->setpen({colour.rgb(), 1});
    canvas->setfont(printobjects.printlabelfont);
    canvas->settextcolour(colour.rgb());
  }
  eachgraduationmark(canvas, [&](const Tgraduationmark& m) {
    if (canvas) {
      canvas->line(static_cast<float>(static_cast<int>(m.xa)), static_cast<float>(static_cast<int>(m.ya)),
                   static_cast<float>(static_cast<int>(m.xb)), static_cast<float>(static_cast<int>(m.yb)));
      canvas->text(static_cast<float>(m.xa), static_cast<float>(m.ya), m.label, m.align);
    } else {
      drawlinef(static_cast<float>(m.xa), static_cast<float>(m.ya), static_cast<float>(m.xb), static_cast<float>(m.yb),
                colour.pixel(), 1, linemode(), penwidth());
      drawtextalignf(m.align, chartfonts.label, static_cast<float>(m.xa), static_cast<float>(m.ya), m.label,
                     textflags(colour), 0, 10);
    }
  });
}

void drawcardinalpoints() {
  ensurehorizonprofile();
  if (horizonprofile.empty()) return;
  const Tcolourentry& colour = chartcolours[42];
  ChartCanvas* canvas = printcanvas();
  if (canvas) {
    canvas->setpen({colour.rgb(), 1});
    canvas->setbrush(colour.rgb());
    canvas->setfont(printobjects.printlabelfont);
    canvas->settextcolour(colour.rgb());
  }
  const double f = chartview.field;
  const int first = firststep(45);
  for (int k = 0; k < 8; ++k) {
    const int a = first + 45 * k;
    T3dvector p, up;
    horizonpoint(a, p, up);
    double rx = 0, ry = 0, qx = 0, qy = 0;
    const int cr = toscreen(p - up * (0.02 * f), rx, ry), cq = toscreen(p - up * (0.04 * f), qx, qy);
    if (cr != clipinside || cq != clipinside) continue;
    // A triangle pointing at the horizon, its base beyond the apex.
    const double bx = 0.3 * (qy - ry), by = 0.3 * (qx - rx);
    const double xs[3] = {rx, qx - bx, qx + bx}, ys[3] = {ry, qy + by, qy - by};
    const char* text = uistring(cardinaltext(a));
    const int dx = static_cast<int>(rx - qx), dy = static_cast<int>(ry - qy);
    const int horizontal = std::abs(dy) < dx ? textright : -std::abs(dy) < dx ? textcentrex : 0;
    // The letter's box, beyond the triangle's base.
    float left = 0, top = 0;
    int w = 0, h = 0;
    if (canvas) {
      canvas->measuretext(text, w, h);
      left = static_cast<float>(qx) - static_cast<float>(horizontal == textright ? w : horizontal ? w / 2 : 0);
      top = static_cast<float>(qy) - static_cast<float>(dy < 1 ? 0 : h);
    } else {
      const int vertical = std::abs(dx) < dy ? textbottom : -std::abs(dx) < dy ? textcentrey : 0;
      left = static_cast<float>(qx - 0.4 * dx), top = static_cast<float>(qy - 0.4 * dy);
      h = measuretextf(chartfonts.medium, left, top, text, 0, horizontal | vertical);
      w = textextent(chartfonts.medium, text, 0).width;
    }
    // The mark is drawn whole or not at all: a triangle or letter cut at the frame's edge (the south's "S" at
    // the bottom of a field of 186 degrees) is left out, as a name cut there is.
    const auto inside = [](double x, double y) {
      return x >= rasterclip.xmin && x <= rasterclip.xmax + 1 && y >= rasterclip.ymin && y <= rasterclip.ymax + 1;
    };
    if (!inside(left, top) || !inside(left + w, top + h)) continue;
    if (!inside(xs[1], ys[1]) || !inside(xs[2], ys[2])) continue;
    if (canvas) {
      Tcanvaspoint t[3];
      for (int i = 0; i < 3; ++i) t[i] = {static_cast<float>(xs[i]), static_cast<float>(ys[i])};
      canvas->polygon(t, 3, true);
      canvas->text(static_cast<float>(qx), static_cast<float>(qy), text, horizontal | (dy < 1 ? 0 : textbottom));
    } else {
      int ix[3], iy[3];
      for (int i = 0; i < 3; ++i) ix[i] = static_cast<int>(xs[i] + 0.5), iy[i] = static_cast<int>(ys[i] + 0.5);
      fillpolygon(3, ix, iy, colour.pixel(), linetype);
      const int vertical = std::abs(dx) < dy ? textbottom : -std::abs(dx) < dy ? textcentrey : 0;
      drawtextalignf(horizontal | vertical, chartfonts.medium, static_cast<float>(qx - 0.4 * dx),
                     static_cast<float>(qy - 0.4 * dy), text, textflags(colour), 0, 10);
    }
  }
}

void drawbelowhorizonnotice() {
  if (!belowhorizon(T3dvector(viewdirection))) return;
  const Tcolourentry& colour = chartcolours[24];
  const char* text = uistring(ui::objectbelowhorizon);
  const int x = rasterclip.xmin + 1, y = rasterclip.ymin + rasterclip.height - 2;
  if (ChartCanvas* canvas = printcanvas()) {
    canvas->setfont(printobjects.printlargefont);
    canvas->settextcolour(colour.rgb());
    canvas->text(static_cast<float>(x), static_cast<float>(y), text, canvastextleft | canvastextbottom);
    return;
  }
  drawtextalign(textbottom, chartfonts.medium, x, y, text, textflags(colour), 0, 10);
}
