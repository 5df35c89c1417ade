// Dashed lines and the flat polygon fill.
#include "chart/view/primitives.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "chart/view/canvas.h"
#include "core/model/view.h"
#include "raster/additive.h"
#include "raster/framebuffer.h"

double dashphase = 0.0;

namespace {

constexpr double longestdashedline = 16777216.0;  // 2^24 pixels

// Runs the dashes of a segment of length `length` with dash `dash` and period `period`; draw(t0, t1) gets
// the distances along the segment where a dash starts and ends (t1 = -1 for the segment's end).
template <class Draw>
void dashes(double length, double dash, double period, Draw draw) {
  if (!(length >= 0) || length > longestdashedline) return;
  for (double t = -dashphase; t < length; t += period)
    if (t + dash > 0) draw(t < 0 ? 0.0 : t, t + dash > length ? -1.0 : t + dash);
  dashphase = std::fmod(dashphase + length, period);
}

}  // namespace

void resetdashphase() { dashphase = 0.0; }

void dashedlinegdi(ChartCanvas& canvas, int x1, int y1, int x2, int y2) {
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  // A point at distance t along the segment, truncated toward zero; t < 0 stands for the end point.
  auto at = [&](double t, float& x, float& y) {
    if (t < 0) {
      x = static_cast<float>(x2), y = static_cast<float>(y2);
    } else {
      x = static_cast<float>(std::trunc(x1 + dx * t / length));
      y = static_cast<float>(std::trunc(y1 + dy * t / length));
    }
  };
  dashes(length, 10.0, 15.0, [&](double t0, double t1) {
    float ax, ay, bx, by;
    at(t0, ax, ay);
    at(t1, bx, by);
    canvas.line(ax, ay, bx, by);
  });
}

void dashedlinef(float x1, float y1, float x2, float y2, std::uint32_t colour, int flag, int linetype, int width) {
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  const double tx = std::trunc(dx), ty = std::trunc(dy);
  const double length = std::sqrt(tx * tx + ty * ty);
  const bool wide = linetype != 0 && width > 1;
  auto at = [&](double t, float& x, float& y) {
    if (t < 0) {
      x = x2, y = y2;
    } else {
      x = static_cast<float>(x1 + dx * t / length);
      y = static_cast<float>(y1 + dy * t / length);
    }
  };
  dashes(length, wide ? 9.0 : 5.0, wide ? 16.0 : 8.0, [&](double t0, double t1) {
    float ax, ay, bx, by;
    at(t0, ax, ay);
    at(t1, bx, by);
    drawlinef(ax, ay, bx, by, colour, flag, linetype, static_cast<unsigned>(std::max(width, 0)));
  });
}

// ---- Flat polygon fill ---------------------------------------------------------------------------------------------

namespace {

// One side of a chain, 16.16 in the coordinates shifted by half a pixel.
struct Tedge {
  long long y0, y1, x;  // rows y0..y1; x at the current row
  long long dxdy;       // x step per row
};

// Windows' MulDiv: a * b / c rounded to the nearest, in 64 bits.
long long muldiv(long long a, long long b, long long c) {
  const long long p = a * b;
  return (p >= 0 ? p + c / 2 : p - c / 2) / c;
}

// The sides from vertex `from` to vertex `to` walking by `step` (+1 or -1, wrapping), those with height.
int buildchain(const Tflatpolygon& poly, int from, int to, int step, Tedge* out) {
  int count = 0;
  for (int a = from; a != to;) {
    const int b = (a + step + poly.n) % poly.n;
    const Tscreenvertex& va = *poly.vertices[a];
    const Tscreenvertex& vb = *poly.vertices[b];
    const long long y0 = static_cast<long long>(va.y) + 0x8000, y1 = static_cast<long long>(vb.y) + 0x8000;
    const long long dy = y1 - y0;
    if (dy > 0) {
      const long long x0 = static_cast<long long>(va.x) + 0x8000, x1 = static_cast<long long>(vb.x) + 0x8000;
      const float reciprocal = 65536.0f / static_cast<float>(dy);
      Tedge& e = out[count++];
      e.y0 = y0;
      e.y1 = y1;
      e.dxdy = static_cast<long long>(static_cast<double>(x1 - x0) * reciprocal);
      e.x = x0 + muldiv(x1 - x0, (65536 - y0) & 0xFFFF, dy);
    }
    a = b;
  }
  return count;
}

}  // namespace

void fillpolygon24(Tflatpolygon& poly) {
  const int n = poly.n;
  if (n < 2 || n > maxflatvertices) return;
  for (int i = 0; i < n; ++i)
    if (!poly.vertices[i]) return;
  if (mirror_view & 1) {
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
      std::swap(poly.vertices[i], poly.vertices[j]);
      std::swap(poly.data[i], poly.data[j]);
      std::swap(poly.value[i], poly.value[j]);
      std::swap(poly.pair[i][0], poly.pair[j][0]);
      std::swap(poly.pair[i][1], poly.pair[j][1]);
    }
  }
  int top = 0, bottom = 0;
  for (int i = 1; i < n; ++i) {
    if (poly.vertices[i]->y < poly.vertices[top]->y) top = i;
    if (poly.vertices[i]->y > poly.vertices[bottom]->y) bottom = i;
  }
  if (top == bottom) return;

  Tedge left[maxflatvertices], right[maxflatvertices];
  const int nl = buildchain(poly, top, bottom, 1, left);
  const int nr = buildchain(poly, top, bottom, -1, right);
  if (nl == 0 || nr == 0 || !rasterstate.rows) return;

  const long long firstrow = (static_cast<long long>(poly.vertices[top]->y) + 0x8000) >> 16;
  const long long lastrow = (static_cast<long long>(poly.vertices[bottom]->y) + 0x8000) >> 16;  // not filled
  const long long endrow = std::min<long long>(lastrow, static_cast<long long>(rasterclip.bandbottom) + 1);
  const long long xmin = std::max(rasterclip.xmin, 0);
  const long long xmax = std::min(rasterclip.xmax, backbuffer.width - 1);
  int li = 0, ri = 0;
  for (long long row = firstrow; row < endrow; ++row) {
    while (li < nl - 1 && (left[li].y1 >> 16) == row) ++li;
    while (ri < nr - 1 && (right[ri].y1 >> 16) == row) ++ri;
    if (row >= rasterclip.bandtop && row >= 0 && row < backbuffer.height) {
      const long long xl = std::max(std::max(left[li].x >> 16, 0LL), xmin);
      const long long xr = std::min(right[ri].x >> 16, xmax + 1);
      if (xl < xr) {
        std::uint32_t* p = reinterpret_cast<std::uint32_t*>(rasterstate.rows[row]);
        std::fill(p + xl, p + xr, poly.fill);
      }
    }
    left[li].x += left[li].dxdy;
    right[ri].x += right[ri].dxdy;
  }
}
