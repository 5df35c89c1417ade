// Deferred labels: the queue, the overlap rule and the placement.
#include "raster/labels.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/framebuffer.h"

Tlabelqueue labelqueue;
int printmode = 0;
Tlabeldevice* printdc = nullptr;

namespace {

// The search around an anchor stops after this many one-pixel steps on each side, whatever the anchor's
// size: no label is useful farther out than a frame buffer is wide.
constexpr int maxlabelreach = maxframebufferside;

// A free entry at the end of the queue (the capacity grows by labelqueuegrowth); null when memory is short.
Tlabel* newentry() {
  Tlabelqueue& q = labelqueue;
  if (static_cast<std::size_t>(q.count) >= q.entries.size()) {
    try {
      q.entries.resize(q.entries.size() + labelqueuegrowth);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return &q.entries[static_cast<std::size_t>(q.count)];
}

// std::fmin and std::fmax of floats without the library call: the other operand when one is NaN.
inline float floatmin(float a, float b) { return a < b ? a : b == b ? b : a; }
inline float floatmax(float a, float b) { return a > b ? a : b == b ? b : a; }

bool boxesintersect(float ax, float ay, float aw, float ah, float bx, float by, float bw, float bh) {
  return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

bool anchorblocks(const Tlabel& b) {
  switch (b.kind) {
    case 0:
    case 2:
    case 4:
    case 5:
      return true;
    case 1:
    case 3:
      return b.radiusx < 25 && b.radiusy < 25;
    default:
      return false;
  }
}

// Fills the label's common fields and its box corner beside the anchor.
void placebox(Tlabel& l, float ax, float ay, float rx, float ry, int align, int w, int h) {
  l.align = static_cast<std::uint32_t>(align);
  l.width = w;
  l.height = h;
  l.anchorx = ax;
  l.anchory = ay;
  l.radiusx = rx;
  l.radiusy = ry;
  float x, y;
  if (align & textcentrex)
    x = ax - static_cast<float>(w >> 1);
  else if (align & textright)
    x = ax - (static_cast<float>(w) + rx);
  else
    x = ax + rx;
  if (align == (textcentrex | textcentrey))
    y = ay + ry;  // centred both ways: below the anchor
  else if (align & textcentrey)
    y = ay - static_cast<float>(h >> 1);
  else if (align & textbottom)
    y = ay - (static_cast<float>(h) + ry);
  else
    y = ay + ry;
  l.x = l.x0 = x;
  l.y = l.y0 = y;
}

// A coordinate as a whole pixel for the print output (out-of-range values pinned, NaN as 0).
int wholepixel(float v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}

bool overlapsany(const Tlabel& l, int n, const Tlabel* const* list) {
  for (int i = 0; i < n; ++i)
    if (labeloverlaps(l, *list[i])) return true;
  return false;
}

}  // namespace

int queuelabelfont(int kind, float anchorx, float anchory, float radiusx, float radiusy, int align,
                   const Tbitmapfont& font, const char* text, std::uint32_t flags, int spacing, int lineheight,
                   int extra, float rank, float guard) {
  Tlabel* l = newentry();
  if (!l) return -1;
  const Ttextextent e = textextent(font, text, spacing);
  try {
    l->text.assign(text ? text : "");
  } catch (const std::bad_alloc&) {
    return -1;
  }
  placebox(*l, anchorx, anchory, radiusx, radiusy, align, e.width, e.height);
  l->font = font;
  l->printfont = nullptr;
  l->kind = kind;
  l->colour = flags;
  l->spacing = spacing;
  l->lineheight = lineheight;
  l->extra = extra;
  l->rank = rank;
  l->guard = guard;
  l->shown = true;
  l->obstacle = false;
  ++labelqueue.count;
  return 0;
}

int queuelabel(int kind, float anchorx, float anchory, float radiusx, float radiusy, const void* font, Tlabeldevice* dc,
               const char* text, float rank) {
  if (!dc) return -1;
  Tlabel* l = newentry();
  if (!l) return -1;
  try {
    l->text.assign(text ? text : "");
  } catch (const std::bad_alloc&) {
    return -1;
  }
  int w = 0, h = 0;
  dc->measurelabel(font, l->text, w, h);
  // The device's text alignment as label alignment flags.
  const std::uint32_t v = dc->labelalignment();
  int align = 0;
  if (v & 0x18) align += textcentrey;
  if (v & 8) align += textbottom;
  if (v & 2) align += textright;
  if (v & 6) align += textcentrex;
  // Whole pixels: the anchor's integer part, the corner truncated.
  const auto whole = [](float f) { return std::isfinite(f) ? std::trunc(f) : f; };
  placebox(*l, whole(anchorx), whole(anchory), radiusx, radiusy, align, w, h);
  l->x = l->x0 = whole(l->x);
  l->y = l->y0 = whole(l->y);
  l->font = Tbitmapfont{};
  l->printfont = font;
  l->kind = kind;
  l->colour = dc->labelcolour();
  l->spacing = l->lineheight = l->extra = 0;
  l->rank = rank;
  l->guard = 0;
  l->shown = true;
  l->obstacle = false;
  ++labelqueue.count;
  return 0;
}

int queuelabelobstacle(float x, float y, float width, float height, float gap) {
  Tlabel* l = newentry();
  if (!l) return -1;
  l->text.clear();
  // `gap` pixels kept free left and right (labelgap: as beside a placed label).
  const float rx = width / 2 + gap, ry = height / 2;
  placebox(*l, x + width / 2, y + ry, rx, ry, textcentrex | textcentrey, 0, 0);
  l->font = Tbitmapfont{};
  l->printfont = nullptr;
  l->kind = 0;  // the square always blocks
  l->colour = 0;
  l->spacing = l->lineheight = l->extra = 0;
  l->rank = labelrank_other;
  l->guard = 0;
  l->shown = false;
  l->obstacle = true;
  ++labelqueue.count;
  return 0;
}

int queueboxobstacle(float x, float y, float width, float height, int owner) {
  try {
    labelqueue.boxes.push_back({x, y, x + width, y + height, owner});
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

void queuelineobstacle(float x0, float y0, float x1, float y1, float halfwidth, int owner) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  const float e = std::max(0.0f, halfwidth);
  if (rasterclip.width > 0 && rasterclip.height > 0 &&
      (std::max(x0, x1) + e < static_cast<float>(rasterclip.xmin) ||
       std::min(x0, x1) - e > static_cast<float>(rasterclip.xmax + 1) ||
       std::max(y0, y1) + e < static_cast<float>(rasterclip.ymin) ||
       std::min(y0, y1) - e > static_cast<float>(rasterclip.ymax + 1)))
    return;
  // Pieces whose boxes are at most two pixels across the shorter way.
  const float dx = x1 - x0, dy = y1 - y0;
  const int n = static_cast<int>(std::clamp(std::ceil(std::min(std::fabs(dx), std::fabs(dy)) / 2.0f), 1.0f, 4096.0f));
  for (int i = 0; i < n; ++i) {
    const float t0 = static_cast<float>(i) / static_cast<float>(n), t1 = static_cast<float>(i + 1) / static_cast<float>(n);
    const float ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    const float left = std::min(ax, bx) - e, top = std::min(ay, by) - e;
    if (queueboxobstacle(left, top, std::max(ax, bx) + e - left, std::max(ay, by) + e - top, owner) != 0) return;
  }
}

int labeloverlaps(const Tlabel& a, const Tlabel& b) {
  const auto aw = static_cast<float>(a.width), ah = static_cast<float>(a.height);
  if (boxesintersect(a.x, a.y, aw, ah, b.x, b.y, static_cast<float>(b.width), static_cast<float>(b.height)))
    return 1;
  if (anchorblocks(b) && boxesintersect(a.x, a.y, aw, ah, b.anchorx - b.radiusx - b.guard, b.anchory - b.radiusy,
                                        2 * (b.radiusx + b.guard), 2 * b.radiusy))
    return 1;
  return 0;
}

bool findfreeposition(Tlabel& label, int n, const Tlabel* const* list) {
  const int w = label.width, h = label.height;
  const float ax = label.anchorx, ay = label.anchory, rx = label.radiusx, ry = label.radiusy;
  const float xc = ax - static_cast<float>(w / 2), yc = ay - static_cast<float>(h / 2);
  const float reachx = static_cast<float>(w / 2) + rx, reachy = static_cast<float>(h / 2) + ry;
  const float above = ay - ry - static_cast<float>(h), below = ay + ry;
  const float left = ax - rx - static_cast<float>(w), right = ax + rx;
  // The sides the label may move to.
  bool toabove = true, tobelow = true, toleft = true, toright = true;
  if (label.kind == 5) {
    if (label.align & textcentrex)
      toleft = toright = false;
    else if (label.align & textright)
      toright = false;
    else
      toleft = false;
    if (label.align & textcentrey)
      toabove = tobelow = false;
    else if (label.align & textbottom)
      tobelow = false;
    else
      toabove = false;
  }
  const auto tryat = [&](float x, float y) {
    label.x = x;
    label.y = y;
    return !overlapsany(label, n, list);
  };
  if (toabove || tobelow)
    for (int step = 0; step < maxlabelreach && static_cast<float>(step) < reachx; ++step) {
      const float s = static_cast<float>(step);
      if (toabove && (tryat(xc + s, above) || tryat(xc - s, above))) return true;
      if (tobelow && (tryat(xc + s, below) || tryat(xc - s, below))) return true;
    }
  if (toleft || toright)
    for (int step = 0; step < maxlabelreach && static_cast<float>(step) < reachy; ++step) {
      const float s = static_cast<float>(step);
      if (toleft && (tryat(left, yc + s) || tryat(left, yc - s))) return true;
      if (toright && (tryat(right, yc + s) || tryat(right, yc - s))) return true;
    }
  return false;
}

namespace {

// An obstacle of the placement: a placed label's box or a blocking anchor square, [x0, x1) x [y0, y1), of
// label `owner`. The edges are computed as labeloverlaps computes them, so the tests give the same answers.
struct Tobstacle {
  float x0, y0, x1, y1;
  int owner;
};

// The part of the plane where a label may be placed, [x0, x1) x [y0, y1): the frame buffer on the screen, the
// chart's area on paper. A label's box lies wholly inside it: a name cut at the frame's edge ("able Wedge
// Cluster") reads as another word.
struct Tframe {
  float x0 = -INFINITY, y0 = -INFINITY, x1 = INFINITY, y1 = INFINITY;
  bool holds(float x, float y, float w, float h) const { return x0 <= x && x + w <= x1 && y0 <= y && y + h <= y1; }
};

// The obstacles in a grid of cells over the queued labels, so that a query reads only the obstacles near a
// box. Cell coordinates are clamped to the grid, which keeps two overlapping rectangles in a shared cell
// however far out they lie; a rectangle that would cover more than bigcells cells goes into a list that
// every query reads. A rectangle with a NaN edge overlaps nothing and is not kept. Each cell holds copies of
// its obstacles four side by side, compared at once; a query reports an obstacle in one cell only, the first
// cell (left, top) that both the obstacle and the query cover, so an obstacle spread over several cells is met
// once.
class Tobstaclegrid {
 public:
  // Empties the grid and spans it over [x0, x1] x [y0, y1] (finite), in cells of at least 16 pixels.
  void reset(float x0, float y0, float x1, float y1) {
    origin_[0] = x0, origin_[1] = y0;
    const float span[2] = {x1 - x0, y1 - y0};
    for (int axis = 0; axis < 2; ++axis) {
      cell_[axis] = std::max(16.0f, span[axis] / static_cast<float>(maxside));
      side_[axis] = std::clamp(static_cast<int>(span[axis] / cell_[axis]) + 1, 1, maxside);
    }
    cells_.resize(static_cast<std::size_t>(side_[0]) * static_cast<std::size_t>(side_[1]));
    for (auto& c : cells_) c.quads.clear(), c.count = 0;
    big_.clear();
  }
  // An obstacle of no area still counts: a box that holds it strictly inside overlaps it, as in labeloverlaps.
  void add(const Tobstacle& o) {
    if (std::isnan(o.x0) || std::isnan(o.y0) || std::isnan(o.x1) || std::isnan(o.y1)) return;
    const int cx0 = cellof(std::min(o.x0, o.x1), 0), cx1 = cellof(std::max(o.x0, o.x1), 0);
    const int cy0 = cellof(std::min(o.y0, o.y1), 1), cy1 = cellof(std::max(o.y0, o.y1), 1);
    if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > bigcells) {
      big_.push_back(o);
      return;
    }
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx) {
        Tcell& c = cells_[index(cx, cy)];
        if (c.count % 4 == 0) c.quads.push_back(Tquad{});
        Tquad& q = c.quads.back();
        const int lane = c.count % 4;
        q.x0[lane] = o.x0, q.y0[lane] = o.y0, q.x1[lane] = o.x1, q.y1[lane] = o.y1;
        q.owner[lane] = o.owner, q.cx[lane] = cx0, q.cy[lane] = cy0;
        ++c.count;
      }
  }
  // Whether the box [x, x + w) x [y, y + h) overlaps an obstacle not of label `self` (ends at the first).
  bool blocked(float x, float y, float w, float h, int self) const {
    const float x1 = x + w, y1 = y + h;
    if (std::isnan(x) || std::isnan(y) || std::isnan(x1) || std::isnan(y1)) return false;
    const auto hits = [&](const Tobstacle& o) {
      return o.owner != self && x < o.x1 && o.x0 < x1 && y < o.y1 && o.y0 < y1;
    };
    for (const Tobstacle& o : big_)
      if (hits(o)) return true;
    const int cx0 = cellof(x, 0), cx1 = cellof(x1, 0), cy0 = cellof(y, 1), cy1 = cellof(y1, 1);
    const Tquery query(x, y, x1, y1, self);
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx)
        for (const Tquad& q : cells_[index(cx, cy)].quads)
          if (query.lanes(q, cx, cy, true, true)) return true;
    return false;
  }
  // Calls f once for every obstacle not of label `self` that the box [x, x + w) x [y, y + h) overlaps.
  template <class F>
  void overlapping(float x, float y, float w, float h, int self, F f) const {
    const float x1 = x + w, y1 = y + h;
    if (std::isnan(x) || std::isnan(y) || std::isnan(x1) || std::isnan(y1)) return;
    const auto hits = [&](const Tobstacle& o) {
      return (o.owner != self) & (x < o.x1) & (o.x0 < x1) & (y < o.y1) & (o.y0 < y1);
    };
    for (const Tobstacle& o : big_)
      if (hits(o)) f(o);
    const int cx0 = cellof(x, 0), cx1 = cellof(x1, 0), cy0 = cellof(y, 1), cy1 = cellof(y1, 1);
    const Tquery query(x, y, x1, y1, self);
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx)
        for (const Tquad& q : cells_[index(cx, cy)].quads)
          // The obstacle's first cell shared with the query: its own first cell or the query's first.
          for (unsigned m = query.lanes(q, cx, cy, cx == cx0, cy == cy0); m; m &= m - 1) {
            const int k = __builtin_ctz(m);
            f(Tobstacle{q.x0[k], q.y0[k], q.x1[k], q.y1[k], q.owner[k]});
          }
  }

  static constexpr int bigcells = 64;

 private:
  static constexpr int maxside = 32;
  // Four obstacles of a cell, each with the first cell (column, row) it covers. A lane not in use overlaps
  // nothing (its edges are the wrong way round at infinity).
  struct alignas(16) Tquad {
    float x0[4] = {INFINITY, INFINITY, INFINITY, INFINITY}, y0[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
    float x1[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY}, y1[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
    std::int32_t owner[4] = {-1, -1, -1, -1};
    std::int32_t cx[4] = {0, 0, 0, 0}, cy[4] = {0, 0, 0, 0};
  };
  struct Tcell {
    std::vector<Tquad> quads;
    int count = 0;  // obstacles held
  };
  // A query box [x0, x1) x [y0, y1) of label `self`; lanes gives the bit mask of the four obstacles of a quad
  // in cell (cx, cy) that it overlaps, counting only those whose first cell is that column (unless
  // `anycolumn`) and that row (unless `anyrow`).
  struct Tquery {
#if defined(__SSE2__)
    __m128 qx0, qy0, qx1, qy1;
    __m128i qself;
    Tquery(float x0, float y0, float x1, float y1, int self)
        : qx0(_mm_set1_ps(x0)), qy0(_mm_set1_ps(y0)), qx1(_mm_set1_ps(x1)), qy1(_mm_set1_ps(y1)),
          qself(_mm_set1_epi32(self)) {}
    unsigned lanes(const Tquad& q, int cx, int cy, bool anycolumn, bool anyrow) const {
      // x0 < o.x1, o.x0 < x1, y0 < o.y1, o.y0 < y1 (ordered comparisons: false with NaN, as the scalar ones).
      __m128 hit = _mm_and_ps(_mm_cmplt_ps(qx0, _mm_load_ps(q.x1)), _mm_cmplt_ps(_mm_load_ps(q.x0), qx1));
      hit = _mm_and_ps(hit, _mm_and_ps(_mm_cmplt_ps(qy0, _mm_load_ps(q.y1)), _mm_cmplt_ps(_mm_load_ps(q.y0), qy1)));
      __m128i keep = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(q.owner)), qself),
                                      _mm_castps_si128(hit));
      if (!anycolumn)
        keep = _mm_and_si128(keep, _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(q.cx)), _mm_set1_epi32(cx)));
      if (!anyrow)
        keep = _mm_and_si128(keep, _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(q.cy)), _mm_set1_epi32(cy)));
      return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(keep)));
    }
#else
    float qx0, qy0, qx1, qy1;
    int qself;
    Tquery(float x0, float y0, float x1, float y1, int self) : qx0(x0), qy0(y0), qx1(x1), qy1(y1), qself(self) {}
    unsigned lanes(const Tquad& q, int cx, int cy, bool anycolumn, bool anyrow) const {
      unsigned m = 0;
      for (int k = 0; k < 4; ++k)
        m |= static_cast<unsigned>((q.owner[k] != qself) & (qx0 < q.x1[k]) & (q.x0[k] < qx1) & (qy0 < q.y1[k]) &
                                   (q.y0[k] < qy1) & (anycolumn | (q.cx[k] == cx)) & (anyrow | (q.cy[k] == cy)))
             << k;
      return m;
    }
#endif
  };
  int cellof(float v, int axis) const {
    const float c = (v - origin_[axis]) / cell_[axis];
    if (!(c > 0)) return 0;  // also -inf
    return c >= static_cast<float>(side_[axis] - 1) ? side_[axis] - 1 : static_cast<int>(c);
  }
  std::size_t index(int cx, int cy) const {
    return static_cast<std::size_t>(cy) * static_cast<std::size_t>(side_[0]) + static_cast<std::size_t>(cx);
  }
  float origin_[2] = {0, 0}, cell_[2] = {16, 16};
  int side_[2] = {1, 1};
  std::vector<Tcell> cells_;    // the obstacles each cell holds
  std::vector<Tobstacle> big_;  // obstacles too large for the cells
};

bool finitebox(const Tlabel& l) {
  return std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.x + static_cast<float>(l.width)) &&
         std::isfinite(l.y + static_cast<float>(l.height));
}

// A placed label's box with labelgap pixels left and right of it.
Tobstacle boxobstacle(const Tlabel& l, int owner) {
  constexpr auto gap = static_cast<float>(labelgap);
  return {l.x - gap, l.y, l.x + static_cast<float>(l.width) + gap, l.y + static_cast<float>(l.height), owner};
}
Tobstacle anchorobstacle(const Tlabel& l, int owner) {
  const float x0 = l.anchorx - l.radiusx - l.guard, y0 = l.anchory - l.radiusy;
  return {x0, y0, x0 + 2 * (l.radiusx + l.guard), y0 + 2 * l.radiusy, owner};
}

// An obstacle's extent along the axis a box slides on, [lo, hi), kept for one side of a spot search.
struct Tspan {
  float lo, hi;
};

// The search of findfreeposition against every obstacle of the grid. Along each side the label slides
// one pixel at a time in findfreeposition; here a blocked spot jumps at once by the whole steps that the
// obstacles met there still cover (every step skipped overlaps one of them; the step that may clear them is
// tested), which finds the same first free step of each side. The sides are then compared in
// findfreeposition's order: the smallest step wins, and at equal steps above before below (left before
// right), the step to the right (down) before the one to the left (up).
class Tspotsearch {
 public:
  // `lists` hold the obstacles that each side's box meets across its slide, as their extents along it: above,
  // below, left, right (their memory is reused from label to label).
  Tspotsearch(Tobstaclegrid& grid, const Tframe& frame, const Tlabel& l, int self, std::vector<Tspan> (&lists)[4])
      : grid_(grid), frame_(frame), l_(l), self_(self), lists_(lists) {}

  // The first free spot, as findfreeposition would choose it; false when there is none.
  bool find(float& x, float& y) {
    const int w = l_.width, h = l_.height;
    const float ax = l_.anchorx, ay = l_.anchory, rx = l_.radiusx, ry = l_.radiusy;
    const float xc = ax - static_cast<float>(w / 2), yc = ay - static_cast<float>(h / 2);
    const float reachx = static_cast<float>(w / 2) + rx, reachy = static_cast<float>(h / 2) + ry;
    const float above = ay - ry - static_cast<float>(h), below = ay + ry;
    const float left = ax - rx - static_cast<float>(w), right = ax + rx;
    bool toabove = true, tobelow = true, toleft = true, toright = true;
    if (l_.kind == 5) {
      if (l_.align & textcentrex)
        toleft = toright = false;
      else if (l_.align & textright)
        toright = false;
      else
        toleft = false;
      if (l_.align & textcentrey)
        toabove = tobelow = false;
      else if (l_.align & textbottom)
        tobelow = false;
      else
        toabove = false;
    }
    // Phase 1: above and below, sliding sideways; phase 2: left and right, sliding up and down.
    struct Tside {
      bool allowed;
      float fixed;
      int sign;
    };
    const Tside phase1[4] = {{toabove, above, 1}, {toabove, above, -1}, {tobelow, below, 1}, {tobelow, below, -1}};
    const Tside phase2[4] = {{toleft, left, 1}, {toleft, left, -1}, {toright, right, 1}, {toright, right, -1}};
    // The obstacles of the four sides, gathered at once from the grid, each into the list of every side whose
    // strip it meets (the two directions of a side share its list).
    Tstrip strips[4];
    bool used[4];
    Tstrip all{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int side = 0; side < 4; ++side) {
      const bool horizontal = side < 2;
      const Tside* sides = horizontal ? phase1 : phase2;
      const int k = (side % 2) * 2;
      used[side] = sides[k].allowed || sides[k + 1].allowed;
      strips[side] = stripof(horizontal, sides[k].fixed, horizontal ? xc : yc, horizontal ? reachx : reachy);
      if (!used[side]) continue;
      const Tstrip& t = strips[side];
      all = {floatmin(all.x0, t.x0), floatmin(all.y0, t.y0), floatmax(all.x1, t.x1), floatmax(all.y1, t.y1)};
    }
    std::size_t counts[4] = {0, 0, 0, 0};
    // Every list has room for one more than the obstacles met so far (a side's count never exceeds them).
    std::size_t room = lists_[0].size(), met = 0;
    for (const auto& list : lists_) room = std::min(room, list.size());
    Tspan* to[4] = {lists_[0].data(), lists_[1].data(), lists_[2].data(), lists_[3].data()};
    // A box on a side spans [fixed, fixed + h) across the slide (w for left and right), computed as firstfree
    // computes it: an obstacle it does not meet there is met at no step and is left out.
    const auto wf = static_cast<float>(w), hf = static_cast<float>(h);
    // The strips of above and below span the same columns, those of left and right the same rows; a side not
    // used meets nothing.
    const float across0[2] = {above, above + hf}, across1[2] = {below, below + hf};
    const float across2[2] = {left, left + wf}, across3[2] = {right, right + wf};
    const float* const across[4] = {across0, across1, across2, across3};
    float acrosslo[4], acrosshi[4];
    for (int side = 0; side < 4; ++side)
      acrosslo[side] = used[side] ? across[side][0] : INFINITY, acrosshi[side] = across[side][1];
#if defined(__SSE2__)
    // Per side (lanes above, below, left, right): strip start < far edge, near edge < strip end, along the slide
    // and across it; ordered comparisons, false with NaN as the scalar ones.
    const __m128 alonglo = _mm_setr_ps(strips[0].x0, strips[0].x0, strips[2].y0, strips[2].y0);
    const __m128 alonghi = _mm_setr_ps(strips[0].x1, strips[0].x1, strips[2].y1, strips[2].y1);
    const __m128 crosslo = _mm_loadu_ps(acrosslo), crosshi = _mm_loadu_ps(acrosshi);
    const auto sidesof = [&](const Tobstacle& o) __attribute__((always_inline)) {
      const __m128 e = _mm_loadu_ps(&o.x0);  // x0, y0, x1, y1
      const __m128 far = _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 3, 2, 2)), near = _mm_shuffle_ps(e, e, _MM_SHUFFLE(1, 1, 0, 0));
      const __m128 crossfar = _mm_shuffle_ps(e, e, _MM_SHUFFLE(2, 2, 3, 3)), crossnear = _mm_shuffle_ps(e, e, _MM_SHUFFLE(0, 0, 1, 1));
      const __m128 m = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(alonglo, far), _mm_cmplt_ps(near, alonghi)),
                                  _mm_and_ps(_mm_cmplt_ps(crosslo, crossfar), _mm_cmplt_ps(crossnear, crosshi)));
      return static_cast<unsigned>(_mm_movemask_ps(m));
    };
#else
    const auto sidesof = [&](const Tobstacle& o) {
      const bool columns = (strips[0].x0 < o.x1) & (o.x0 < strips[0].x1);
      const bool rows = (strips[2].y0 < o.y1) & (o.y0 < strips[2].y1);
      return static_cast<unsigned>(columns & (acrosslo[0] < o.y1) & (o.y0 < acrosshi[0])) |
             static_cast<unsigned>(columns & (acrosslo[1] < o.y1) & (o.y0 < acrosshi[1])) << 1 |
             static_cast<unsigned>(rows & (acrosslo[2] < o.x1) & (o.x0 < acrosshi[2])) << 2 |
             static_cast<unsigned>(rows & (acrosslo[3] < o.x1) & (o.x0 < acrosshi[3])) << 3;
    };
#endif
    grid_.overlapping(all.x0, all.y0, all.x1 - all.x0, all.y1 - all.y0, self_, [&](const Tobstacle& o) __attribute__((always_inline)) {
      if (met == room) {
        room = std::max<std::size_t>(64, 2 * room);
        for (int side = 0; side < 4; ++side) {
          if (lists_[side].size() < room) lists_[side].resize(room);
          to[side] = lists_[side].data();
        }
      }
      ++met;
      const unsigned in = sidesof(o);
      const Tspan columns{o.x0, o.x1}, rows{o.y0, o.y1};
      for (int side = 0; side < 4; ++side) {
        to[side][counts[side]] = side < 2 ? columns : rows;
        counts[side] += (in >> side) & 1;
      }
    });
    for (int phase = 0; phase < 2; ++phase) {
      const bool horizontal = phase == 0;
      const Tside* sides = horizontal ? phase1 : phase2;
      int best = -1;
      long long beststep = 0;
      for (int k = 0; k < 4; ++k) {
        if (!sides[k].allowed) continue;
        const float base = horizontal ? xc : yc, reach = horizontal ? reachx : reachy;
        // A later side wins only with a smaller step: its search ends before the best step found so far.
        const float limit = best < 0 ? reach : floatmin(reach, static_cast<float>(beststep));
        const int side = phase * 2 + k / 2;
        const Tspan* const nearby = lists_[side].data();
        const std::size_t count = counts[side];
        const float fixed = sides[k].fixed;
        const long long step = horizontal ? sides[k].sign > 0 ? firstfree<true, 1>(nearby, count, fixed, base, limit)
                                                              : firstfree<true, -1>(nearby, count, fixed, base, limit)
                                          : sides[k].sign > 0 ? firstfree<false, 1>(nearby, count, fixed, base, limit)
                                                              : firstfree<false, -1>(nearby, count, fixed, base, limit);
        if (step >= 0 && (best < 0 || step < beststep)) best = k, beststep = step;
      }
      if (best < 0) continue;
      const float s = static_cast<float>(beststep);
      const float slid = sides[best].sign > 0 ? (horizontal ? xc : yc) + s : (horizontal ? xc : yc) - s;
      x = horizontal ? slid : sides[best].fixed;
      y = horizontal ? sides[best].fixed : slid;
      return true;
    }
    return false;
  }

 private:
  // The first step n (0 <= n < reach, n < maxlabelreach) at which the box at base + sign n along the
  // sliding axis (the other coordinate `fixed`) overlaps none of the `count` obstacles at `nearby`; -1 when
  // none.
  template <bool horizontal, int sign>
  long long firstfree(const Tspan* nearby, std::size_t count, float fixed, float base, float reach) const {
    const auto w = static_cast<float>(l_.width), h = static_cast<float>(l_.height);
    // The frame across the slide: a side that does not lie wholly inside the frame has no spot.
    if (horizontal ? !(frame_.y0 <= fixed && fixed + h <= frame_.y1) : !(frame_.x0 <= fixed && fixed + w <= frame_.x1))
      return -1;
    const float lo = horizontal ? frame_.x0 : frame_.y0, hi = horizontal ? frame_.x1 : frame_.y1;
    const float size = horizontal ? w : h;
    long long n = 0;
    while (n < maxlabelreach && static_cast<float>(n) < reach) {
      const float s = static_cast<float>(n);
      const float at = sign > 0 ? base + s : base - s;
      const float x = horizontal ? at : fixed, y = horizontal ? fixed : at;
      const float x1 = x + w, y1 = y + h;
      // How far the box must slide to clear every obstacle this spot overlaps, and to come wholly into the frame.
      double clear = 0;
      bool blocked = false;
      if (!(lo <= at && at + size <= hi)) {
        if (sign > 0 ? !(at + size <= hi) : !(lo <= at)) return -1;  // over the far edge: it only gets farther
        blocked = true;
        clear = sign > 0 ? static_cast<double>(lo) - at : static_cast<double>(at) + size - hi;
      }
      // Every obstacle of the list meets the box across the slide: only its extent along it is tested.
      const float along0 = horizontal ? x : y, along1 = horizontal ? x1 : y1;
      for (std::size_t i = 0; i < count; ++i) {
        const Tspan& o = nearby[i];
        const bool hit = (along0 < o.hi) & (o.lo < along1);
        const double need = sign > 0 ? static_cast<double>(o.hi) - along0
                                     : static_cast<double>(along0) + (horizontal ? w : h) - o.lo;
        clear = hit && clear < need ? need : clear;
        blocked |= hit;
      }
      if (!blocked) return n;
      // Whole steps short of that distance still overlap (the coordinates are floats: a step that ends within
      // rounding of an obstacle's edge is tested rather than skipped).
      const double jump = std::floor(clear);
      n += jump < 1 ? 1 : jump < maxlabelreach ? static_cast<long long>(jump) : maxlabelreach;
    }
    return -1;
  }

  // The strip of every position a box sliding along one side reaches, widened by a pixel against rounding:
  // [x0, x1) x [y0, y1).
  struct Tstrip {
    float x0, y0, x1, y1;
  };
  Tstrip stripof(bool horizontal, float fixed, float base, float reach) const {
    const auto w = static_cast<float>(l_.width), h = static_cast<float>(l_.height);
    const float r = std::min(reach, static_cast<float>(maxlabelreach));
    const float lo = base - r - 1, hi = base + r + (horizontal ? w : h) + 1;
    if (horizontal) return {lo, fixed - 1, hi, fixed + h + 1};
    return {fixed - 1, lo, fixed + w + 1, hi};
  }
  Tobstaclegrid& grid_;
  const Tframe& frame_;
  const Tlabel& l_;
  int self_;
  std::vector<Tspan> (&lists_)[4];
};

// The box [x0, x1) x [y0, y1) of every spot the label may take (its queued box, and the boxes of the sides
// findfreeposition slides along), widened by a pixel against rounding.
struct Treach {
  float x0, y0, x1, y1;
};
Treach reachof(const Tlabel& l) {
  const auto w = static_cast<float>(l.width), h = static_cast<float>(l.height);
  const float reachx = std::min(static_cast<float>(l.width / 2) + l.radiusx, static_cast<float>(maxlabelreach));
  const float reachy = std::min(static_cast<float>(l.height / 2) + l.radiusy, static_cast<float>(maxlabelreach));
  const float xc = l.anchorx - static_cast<float>(l.width / 2), yc = l.anchory - static_cast<float>(l.height / 2);
  return {floatmin(l.x0, floatmin(xc - reachx, l.anchorx - l.radiusx - w)) - 1,
          floatmin(l.y0, floatmin(yc - reachy, l.anchory - l.radiusy - h)) - 1,
          floatmax(l.x0 + w, floatmax(xc + reachx + w, l.anchorx + l.radiusx + w)) + 1,
          floatmax(l.y0 + h, floatmax(yc + reachy + h, l.anchory + l.radiusy + h)) + 1};
}

// Whether some spot the label may take reaches into the frame.
bool reachesframe(const Tlabel& l, const Tframe& frame) {
  const Treach r = reachof(l);
  return r.x0 < frame.x1 && frame.x0 < r.x1 && r.y0 < frame.y1 && frame.y0 < r.y1;
}

// Kept between frames so that their memory is reused.
Tobstaclegrid obstaclegrid;
std::vector<int> placementorder;

// The obstacles without the box obstacles of the figures, for the names that keep their places
// (labelrank_keptname): made at the first such name of a frame that needs it, from the anchors and the labels
// placed before it, then kept with the placed labels as the frame's grid is.
struct Tnamesonly {
  Tobstaclegrid grid;
  bool made = false;
  float lo[2] = {0, 0}, hi[2] = {0, 0};
  Tframe near;
};
Tnamesonly namesonly;

Tobstaclegrid& namesonlygrid(int self) {
  Tnamesonly& n = namesonly;
  if (n.made) return n.grid;
  n.grid.reset(n.lo[0], n.lo[1], n.hi[0], n.hi[1]);
  const int count = labelqueue.count;
  for (int k = 0; k < count; ++k) {
    const Tlabel& l = labelqueue.entries[static_cast<std::size_t>(k)];
    if (!anchorblocks(l)) continue;
    const Tobstacle o = anchorobstacle(l, k);
    if (o.x0 < n.near.x1 && n.near.x0 < o.x1 && o.y0 < n.near.y1 && n.near.y0 < o.y1) n.grid.add(o);
  }
  for (const int k : placementorder) {
    if (k == self) break;
    const Tlabel& l = labelqueue.entries[static_cast<std::size_t>(k)];
    if (l.shown) n.grid.add(boxobstacle(l, k));
  }
  n.made = true;
  return n.grid;
}
std::vector<Tspan> sideobstacles[4];

// Places one label (the step of arrangelabels).
void placeone(Tlabel& l, int i, const Tframe& frame) {
  l.shown = false;
  if (!finitebox(l) || !reachesframe(l, frame)) return;
  bool free = frame.holds(l.x, l.y, static_cast<float>(l.width), static_cast<float>(l.height)) &&
              !obstaclegrid.blocked(l.x, l.y, static_cast<float>(l.width), static_cast<float>(l.height), i);
  if (!free) {
    float x = 0, y = 0;
    bool found = false;
    try {
      found = Tspotsearch(obstaclegrid, frame, l, i, sideobstacles).find(x, y);
    } catch (const std::bad_alloc&) {
      found = false;  // no memory for the search: the label is not drawn
    }
    if (found && std::isfinite(x) && std::isfinite(y)) {
      l.x = x;
      l.y = y;
      free = finitebox(l);
    }
    // A bright star's or body's name that the figures leave no place: its place among the names alone.
    if (!free && l.rank < labelrank_keptname && !labelqueue.boxes.empty()) {
      try {
        Tobstaclegrid& names = namesonlygrid(i);
        l.x = l.x0;
        l.y = l.y0;
        free = frame.holds(l.x, l.y, static_cast<float>(l.width), static_cast<float>(l.height)) &&
               !names.blocked(l.x, l.y, static_cast<float>(l.width), static_cast<float>(l.height), i);
        if (!free && Tspotsearch(names, frame, l, i, sideobstacles).find(x, y) && std::isfinite(x) && std::isfinite(y)) {
          l.x = x;
          l.y = y;
          free = finitebox(l);
        }
      } catch (const std::bad_alloc&) {
        free = false;
      }
    }
    if (!free) {
      l.x = l.x0;
      l.y = l.y0;
      return;
    }
  }
  try {
    obstaclegrid.add(boxobstacle(l, i));
    if (namesonly.made) namesonly.grid.add(boxobstacle(l, i));
  } catch (const std::bad_alloc&) {
    return;  // a label that cannot be kept as an obstacle is not drawn
  }
  l.shown = true;
}


}  // namespace

void arrangelabels() {
  Tlabelqueue& q = labelqueue;
  const int count = q.count;
  if (count <= 0) return;
  const auto entry = [&](int k) -> Tlabel& { return q.entries[static_cast<std::size_t>(k)]; };
  // Only obstacles: nothing to place.
  if (std::all_of(q.entries.begin(), q.entries.begin() + count, [](const Tlabel& l) { return l.obstacle; })) return;
  // A label is placed only where its box lies inside the frame (the frame buffer, or the chart's area on paper);
  // an obstacle farther from the frame than the largest label reaches then never matters, and is left out.
  Tframe frame;
  float margin = 0;
  if (rasterclip.width > 0 && rasterclip.height > 0) {
    frame = {static_cast<float>(rasterclip.xmin), static_cast<float>(rasterclip.ymin),
             static_cast<float>(rasterclip.xmax + 1), static_cast<float>(rasterclip.ymax + 1)};
    for (int k = 0; k < count; ++k)
      margin = std::max(margin, static_cast<float>(std::max(entry(k).width, entry(k).height)));
    margin += labelgap + 1;
  }
  const Tframe near{frame.x0 - margin, frame.y0 - margin, frame.x1 + margin, frame.y1 + margin};
  try {
    // The grid spans the finite edges of the boxes as queued (on the screen, only as far as the frame and its
    // margin: farther boxes fall into the edge cells).
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    bool any = false;
    for (int k = 0; k < count; ++k) {
      Tlabel& l = entry(k);
      l.x = l.x0;
      l.y = l.y0;
      if (!finitebox(l)) continue;
      const float x0 = std::clamp(l.x, std::max(-1e7f, near.x0), std::min(1e7f, near.x1));
      const float y0 = std::clamp(l.y, std::max(-1e7f, near.y0), std::min(1e7f, near.y1));
      const float x1 = std::clamp(l.x + static_cast<float>(l.width), std::max(-1e7f, near.x0), std::min(1e7f, near.x1));
      const float y1 = std::clamp(l.y + static_cast<float>(l.height), std::max(-1e7f, near.y0), std::min(1e7f, near.y1));
      lo[0] = any ? std::min(lo[0], x0) : x0, lo[1] = any ? std::min(lo[1], y0) : y0;
      hi[0] = any ? std::max(hi[0], x1) : x1, hi[1] = any ? std::max(hi[1], y1) : y1;
      any = true;
    }
    obstaclegrid.reset(lo[0], lo[1], hi[0], hi[1]);
    namesonly.made = false;
    namesonly.lo[0] = lo[0], namesonly.lo[1] = lo[1], namesonly.hi[0] = hi[0], namesonly.hi[1] = hi[1];
    namesonly.near = near;
    // Every blocking anchor is an obstacle from the start, whether its own label finds a place or not.
    for (int k = 0; k < count; ++k) {
      const Tlabel& l = entry(k);
      if (!anchorblocks(l)) continue;
      const Tobstacle o = anchorobstacle(l, k);
      if (o.x0 < near.x1 && near.x0 < o.x1 && o.y0 < near.y1 && near.y0 < o.y1) obstaclegrid.add(o);
    }
    for (const Tlabelbox& b : q.boxes)
      if (b.x0 < near.x1 && near.x0 < b.x1 && b.y0 < near.y1 && near.y0 < b.y1)
        obstaclegrid.add({b.x0, b.y0, b.x1, b.y1, b.owner >= 0 && b.owner < count ? b.owner : -1});
    // The obstacles of queuelabelobstacle are not placed: their squares are in the grid already.
    placementorder.clear();
    for (int k = 0; k < count; ++k)
      if (!entry(k).obstacle) placementorder.push_back(k);
    std::stable_sort(placementorder.begin(), placementorder.end(), [&](int a, int b) {
      const float ra = entry(a).rank, rb = entry(b).rank;
      return ra < rb || (!std::isnan(ra) && std::isnan(rb));  // a NaN rank goes last
    });
  } catch (const std::bad_alloc&) {
    for (int k = 0; k < count; ++k) entry(k).shown = false;  // no placement, so nothing is drawn
    return;
  }
  for (const int i : placementorder) placeone(entry(i), i, frame);
}

void drawlabels() {
  if (!printmode) {
    for (int i = 0; i < labelqueue.count; ++i) {
      const Tlabel& l = labelqueue.entries[static_cast<std::size_t>(i)];
      if (l.shown) drawtextf(l.font, l.x, l.y, l.text.c_str(), l.colour, l.spacing, l.lineheight);
    }
    return;
  }
  if (!printdc) return;
  for (int i = 0; i < labelqueue.count; ++i) {
    const Tlabel& l = labelqueue.entries[static_cast<std::size_t>(i)];
    if (l.shown) printdc->drawlabel(l.printfont, l.colour, wholepixel(l.x), wholepixel(l.y), l.text);
  }
}

void clearlabels() {
  for (int i = 0; i < labelqueue.count; ++i) labelqueue.entries[static_cast<std::size_t>(i)].text.clear();
  labelqueue.count = 0;
  labelqueue.boxes.clear();
}

void placelabels() {
  arrangelabels();
  drawlabels();
  clearlabels();
}
