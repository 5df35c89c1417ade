// Additive, gamma-correct and anti-aliased drawing.
//
// Sections: gamma tables; helpers; saturating adds; gamma-correct pixels; anti-aliased shapes (64-bit
// cores); pixel-unit wrappers; dispatchers.
#include "raster/additive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "raster/framebuffer.h"

// ---- Gamma tables -----------------------------------------------------------------------------------------

namespace {
Tstartables makestartables() {
  Tstartables t{};
  for (int i = 0; i < 256; ++i)
    t.gammalin[i] = std::min(1023, static_cast<int>(std::pow(i / 256.0, 2.2) * 1024.0));
  t.gammalin[256] = 1023;
  for (int i = 0; i < 1024; ++i)
    t.gammaout[i] = static_cast<std::uint8_t>(std::min(255.0, std::pow(i / 1024.0, 1.0 / 2.2) * 256.0));
  t.gammaout[1024] = 255;
  for (int i = 0; i < 2048; ++i) t.gammaoutwide[i] = t.gammaout[std::min(1024, i)];
  return t;
}
}  // namespace

const Tstartables startables = makestartables();

// ---- Helpers ----------------------------------------------------------------------------------------------

namespace {

using raster::addsat;
using raster::bytesat;
using raster::floatlimit;
using raster::packrgb;

constexpr long long fixone = 65536;

int byte(int v) { return std::clamp(v, 0, 255); }
int redof(std::uint32_t c) { return static_cast<int>((c >> 16) & 255); }
int greenof(std::uint32_t c) { return static_cast<int>((c >> 8) & 255); }
int blueof(std::uint32_t c) { return static_cast<int>(c & 255); }

// A float pixel coordinate in 16.16, truncated; false when not finite or too far out.
bool tofix(float v, long long& out) {
  if (!(std::fabs(v) <= floatlimit)) return false;
  out = static_cast<long long>(static_cast<double>(v) * 65536.0);
  return true;
}
// A float pixel coordinate truncated to an integer; false when not finite or too far out.
bool totrunc(double v, long long& out) {
  if (!(std::fabs(v) <= floatlimit)) return false;
  out = static_cast<long long>(v);
  return true;
}

// The gamma-correct operations on the bytes blue, green, red of one pixel; amounts already in 0..255 and
// alpha in 0..256.
inline void gammaaddbytes(std::uint8_t* p, int red, int green, int blue) { addgammabytes(p, red, green, blue); }
inline void gammablendbytes(std::uint8_t* p, int red, int green, int blue, int alpha) {
  blendgammabytes(p, red, green, blue, alpha);
}

}  // namespace

// ---- Saturating adds --------------------------------------------------------------------------------------

void addpixelnoclip(int x, int y, std::uint32_t colour) {
  if (!raster::inbuffer(x, y)) return;
  std::uint32_t* p = raster::pixelat(x, y);
  *p = addsat(*p, colour & 0xFFFFFFu);
}
void addpixel(int x, int y, std::uint32_t colour) {
  if (raster::inclip(x, y)) addpixelnoclip(x, y, colour);
}
void addpixelrgb(int x, int y, int red, int green, int blue) { addpixel(x, y, packrgb(red, green, blue)); }
void addpixelrgbnoclip(int x, int y, int red, int green, int blue) {
  addpixelnoclip(x, y, packrgb(red, green, blue));
}

void addhline(int x0, int y, int x1, std::uint32_t colour) {
  if (y < rasterclip.bandtop || y > rasterclip.bandbottom) return;
  x0 = std::max(x0, rasterclip.xmin);
  x1 = std::min(x1, rasterclip.xmax);
  if (x0 > x1) return;
  const std::uint32_t c = colour & 0xFFFFFFu;
  std::uint32_t* p = raster::pixelat(x0, y);
  const int n = x1 - x0 + 1;
  for (int i = 0; i < n; ++i) p[i] = addsat(p[i], c);
}
void addhlinergb(int x0, int y, int x1, int red, int green, int blue) {
  addhline(x0, y, x1, packrgb(red, green, blue));
}

namespace {
void addhline64(long long x0, long long y, long long x1, std::uint32_t colour) {
  if (y < rasterclip.bandtop || y > rasterclip.bandbottom) return;
  x0 = std::max<long long>(x0, rasterclip.xmin);
  x1 = std::min<long long>(x1, rasterclip.xmax);
  if (x0 <= x1) addhline(static_cast<int>(x0), static_cast<int>(y), static_cast<int>(x1), colour);
}
void addpixel64(long long x, long long y, std::uint32_t colour) {
  if (raster::inclip(x, y)) addpixelnoclip(static_cast<int>(x), static_cast<int>(y), colour);
}
}  // namespace

void addrect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  raster::rectoutline(
      x0, y0, x1, y1, [colour](int a, int y, int b) { addhline(a, y, b, colour); },
      [colour](int x, int y) { addpixelnoclip(x, y, colour); });
}
void addrectrgb(int x0, int y0, int x1, int y1, int red, int green, int blue) {
  addrect(x0, y0, x1, y1, packrgb(red, green, blue));
}

void addfillrect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  raster::fillrectrows(x0, y0, x1, y1, [colour](int a, int y, int b) { addhline(a, y, b, colour); });
}
void addfillrectrgb(int x0, int y0, int x1, int y1, int red, int green, int blue) {
  addfillrect(x0, y0, x1, y1, packrgb(red, green, blue));
}

void addfilldisc(int cx, int cy, int rx, int ry, std::uint32_t colour) {
  if (ry < 0) return;
  long long lo, hi;
  raster::ellipserows(cy, ry, 0, 0, lo, hi);
  for (long long i = lo; i <= hi; ++i) {
    const long long w = raster::ellipsehalfwidth(std::llabs(rx), ry, i);
    addhline64(cx - w, cy - i, cx + w, colour);
    if (i > 0) addhline64(cx - w, cy + i, cx + w, colour);
  }
}
void addfilldiscrgb(int cx, int cy, int rx, int ry, int red, int green, int blue) {
  addfilldisc(cx, cy, rx, ry, packrgb(red, green, blue));
}

void addellipse(int cx, int cy, int rx, int ry, std::uint32_t colour) {
  if (rx < 0 || ry < 0) return;
  if (ry == 0) {
    addhline64(static_cast<long long>(cx) - rx, cy, static_cast<long long>(cx) + rx, colour);
    return;
  }
  raster::ellipseoutline(
      cx, cy, rx, ry, 0, 0, [colour](long long x, long long y) { addpixel64(x, y, colour); },
      [colour](long long x0, long long y, long long x1) { addhline64(x0, y, x1, colour); });
}
void addellipsergb(int cx, int cy, int rx, int ry, int red, int green, int blue) {
  addellipse(cx, cy, rx, ry, packrgb(red, green, blue));
}

namespace {
int addpolygon(int n, const int* xs, const int* ys, std::uint32_t colour, bool farvertical) {
  if (n <= 0) return -1;
  if (n == 1) {
    addpixel(xs[0], ys[0], colour);
    return -1;
  }
  if (n == 2) {
    drawlineaa(xs[0], ys[0], xs[1], ys[1], colour, 1);
    return -1;
  }
  const raster::Tvertices v(n, xs, ys);
  return raster::fillconvex(
      n, v.x(), v.y(),
      [](long long x0, long long row, long long x1, const void* c) {
        addhline64(x0, row, x1, *static_cast<const std::uint32_t*>(c));
      },
      &colour, farvertical);
}
}  // namespace

int addfillpolygon(int n, const int* xs, const int* ys, std::uint32_t colour) {
  return addpolygon(n, xs, ys, colour, false);
}
int addfillpolygonrgb(int n, const int* xs, const int* ys, int red, int green, int blue) {
  return addpolygon(n, xs, ys, packrgb(red, green, blue), true);
}

// ---- Gamma-correct pixels ---------------------------------------------------------------------------------

void addpixelgammargb(int x, int y, int red, int green, int blue) {
  if (raster::inclip(x, y)) gammaaddbytes(bytesat(x, y), byte(red), byte(green), byte(blue));
}
void addpixelgamma(int x, int y, std::uint32_t colour) {
  addpixelgammargb(x, y, redof(colour), greenof(colour), blueof(colour));
}

void blendpixelgammargb(int x, int y, int red, int green, int blue, int alpha) {
  if (raster::inclip(x, y))
    gammablendbytes(bytesat(x, y), byte(red), byte(green), byte(blue), std::clamp(alpha, 0, 256));
}
void blendpixelgamma(int x, int y, std::uint32_t colour, int alpha) {
  blendpixelgammargb(x, y, redof(colour), greenof(colour), blueof(colour), alpha);
}

// ---- Anti-aliased shapes ------------------------------------------------------------------------------------

namespace {

// A colour linearised for the lines and rings (each channel lin[c] >> 2) and the pixel operation with a
// weight 0..256 (lines) or 0..65536 (rings, `shift` 16).
// The rows a line may write: the band.
struct Trows {
  long long top, bottom;
};
Trows bandrows() { return {rasterclip.bandtop, rasterclip.bandbottom}; }

struct Tlinearcolour {
  int r, g, b;
  bool blend;
  Trows rows;
  Tlinearcolour(int red, int green, int blue, bool blending)
      : r(startables.gammalin[byte(red)] >> 2),
        g(startables.gammalin[byte(green)] >> 2),
        b(startables.gammalin[byte(blue)] >> 2),
        blend(blending),
        rows(bandrows()) {}
  // Line weight 0..256, in the clip's columns and the colour's rows (unchecked: the caller knows the pixel
  // lies there).
  template <bool checked = true>
  void plot(long long x, long long y, long long w) const {
    if (checked && (x < rasterclip.xmin || x > rasterclip.xmax || y < rows.top || y > rows.bottom)) return;
    const int wi = static_cast<int>(w);
    if (blend)
      gammablendbytes(bytesat(x, y), r, g, b, wi);
    else
      gammaaddbytes(bytesat(x, y), r * wi >> 8, g * wi >> 8, b * wi >> 8);
  }
  // Ring weight 0..65536.
  void plotring(long long x, long long y, long long w) const {
    if (!raster::inclip(x, y)) return;
    if (blend)
      gammablendbytes(bytesat(x, y), r, g, b, static_cast<int>(w >> 8));
    else
      gammaaddbytes(bytesat(x, y), static_cast<int>(r * w >> 16), static_cast<int>(g * w >> 16),
                    static_cast<int>(b * w >> 16));
  }
};

// The interior columns of a Wu line: u from first to last, the minor coordinate v (16.16) stepping by
// gradient, pixels written only where the minor axis lies in [vlo, vhi].
struct Tspan {
  long long first, last, v, gradient, vlo, vhi;
};
// The span's two pixels per column, added (gammaaddbytes) or blended (gammablendbytes) with the weights of
// plot; the loop keeps the row table and the gamma tables in registers (the pixel stores could alias them).
// Unchecked: every pixel of the span lies in [vlo, vhi].
template <bool xmajor, bool blend, bool checked>
void wuspan(const Tspan& s, const Tlinearcolour& colour) {
  std::uint8_t* const* const rowtable = rasterstate.rows;
  const int* const lin = startables.gammalin;
  const std::uint8_t* const out = startables.gammaoutwide;
  const int r = colour.r, g = colour.g, b = colour.b;
  const long long vlo = s.vlo, vhi = s.vhi, gradient = s.gradient;
  const auto put = [&](std::uint8_t* p, int w) {
    if constexpr (blend) {
      const int keep = 256 - w;
      p[0] = out[(4 * b * w + lin[p[0]] * keep) >> 8];
      p[1] = out[(4 * g * w + lin[p[1]] * keep) >> 8];
      p[2] = out[(4 * r * w + lin[p[2]] * keep) >> 8];
    } else {
      p[0] = out[lin[p[0]] + 4 * (b * w >> 8)];
      p[1] = out[lin[p[1]] + 4 * (g * w >> 8)];
      p[2] = out[lin[p[2]] + 4 * (r * w >> 8)];
    }
  };
  long long v = s.v;
  for (long long u = s.first; u <= s.last; ++u, v += gradient) {
    const long long vv = v >> 16;
    const int w1 = static_cast<int>((v & 0xFFFF) >> 8), w0 = static_cast<int>((fixone - (v & 0xFFFF)) >> 8);
    if (!checked || (vv >= vlo && vv <= vhi)) put(xmajor ? rowtable[vv] + 4 * u : rowtable[u] + 4 * vv, w0);
    if (!checked || (vv + 1 >= vlo && vv + 1 <= vhi))
      put(xmajor ? rowtable[vv + 1] + 4 * u : rowtable[u] + 4 * (vv + 1), w1);
  }
}

// The Wu line on 64-bit 16.16 coordinates (|v| <= 2^40). Unchecked: both ends lie two pixels or more inside
// the clip's columns and the rows, so that every pixel the line touches (within a pixel and a half of its
// ends' box) does.
template <bool checked = true>
void wuline(long long x0, long long y0, long long x1, long long y1, const Tlinearcolour& colour, int drawzero) {
  // 1. Nothing for a zero-length line unless asked.
  if (!drawzero && x0 == x1 && y0 == y1) return;
  const Trows rows = colour.rows;
  // 3. Major axis u, minor axis v; plot maps back to (x, y).
  const bool xmajor = std::llabs(x1 - x0) > std::llabs(y1 - y0);
  if (!xmajor) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  auto plot = [&](long long u, long long v, long long w) {
    if (xmajor)
      colour.plot<checked>(u, v, w);
    else
      colour.plot<checked>(v, u, w);
  };
  // 4. Ends in order along u; the slope in 16.16, rounded to nearest.
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const long long du = x1 - x0, dv = y1 - y0;
  long long gradient = 0;
  if (du != 0) {
    const long long q = dv * fixone;
    gradient = (q >= 0 ? q + du / 2 : q - du / 2) / du;
  }
  auto frac = [](long long v) { return v & 0xFFFF; };
  // 5. The two ends, moved to the nearest pixel boundary along u.
  const long long ue0 = (x0 + 32768) & ~0xFFFFLL, ve0 = y0 + ((gradient * (ue0 - x0)) >> 16);
  const long long ue1 = (x1 + 32768) & ~0xFFFFLL, ve1 = y1 + ((gradient * (ue1 - x1)) >> 16);
  const long long pu0 = ue0 >> 16, pv0 = ve0 >> 16, pu1 = ue1 >> 16, pv1 = ve1 >> 16;
  // 6. The whole line in one pixel column.
  if (pu0 == pu1) {
    plot(pu0, pv0, (du * (fixone - frac(ve0))) >> 24);
    plot(pu0, pv0 + 1, (du * frac(ve1)) >> 24);
    return;
  }
  // 7. End pixels weighted by the covered part of their column.
  long long gap = fixone - ((x0 + 32768) & 0xFFFF);
  plot(pu0, pv0, (gap * (fixone - frac(ve0))) >> 24);
  plot(pu0, pv0 + 1, (gap * frac(ve0)) >> 24);
  gap = (x1 - 32768) & 0xFFFF;
  plot(pu1, pv1, (gap * (fixone - frac(ve1))) >> 24);
  plot(pu1, pv1 + 1, (gap * frac(ve1)) >> 24);
  // 8. Interior columns; only those that can reach the clip rectangle are visited (v at column u is
  // ve0 + gradient (u - pu0), the same as stepping).
  const long long lo = xmajor ? rasterclip.xmin : rows.top;
  const long long hi = xmajor ? rasterclip.xmax : rows.bottom;
  const long long ufirst = std::max(pu0 + 1, lo), ulast = std::min(pu1 - 1, hi);
  long long v = ve0 + gradient * (ufirst - pu0);
  if (ufirst > ulast) return;
  // The columns lie inside the clip rectangle along u: only the minor axis is tested, against the band (rows)
  // or the clip's columns. The same pixels and weights as plot.
  const Tspan span{ufirst, ulast, v, gradient, xmajor ? rows.top : rasterclip.xmin,
                   xmajor ? rows.bottom : rasterclip.xmax};
  if (xmajor)
    colour.blend ? wuspan<true, true, checked>(span, colour) : wuspan<true, false, checked>(span, colour);
  else
    colour.blend ? wuspan<false, true, checked>(span, colour) : wuspan<false, false, checked>(span, colour);
}

// 2. The colour linearised once for the line.
template <bool checked = true>
void wuline(long long x0, long long y0, long long x1, long long y1, int red, int green, int blue, int drawzero,
            bool blend) {
  if (!drawzero && x0 == x1 && y0 == y1) return;
  wuline<checked>(x0, y0, x1, y1, Tlinearcolour(red, green, blue, blend), drawzero);
}

// Round-to-nearest division of a 128-bit numerator by a positive denominator.
long long rounddiv(__int128 num, long long den) {
  const __int128 half = den / 2;
  return static_cast<long long>((num >= 0 ? num + half : num - half) / den);
}

long long rounddiv64(long long num, long long den) {
  const long long half = den / 2;
  return (num >= 0 ? num + half : num - half) / den;
}

// The anti-aliased ring on 64-bit 16.16 values (|v| <= 2^40).
void ring(long long cx, long long cy, long long r, int red, int green, int blue, bool blend) {
  // Radii beyond 2^24 pixels and centres beyond 2^26 pixels cannot be drawn in 64-bit squares; such a ring
  // cannot reach the screen from there anyway.
  constexpr long long rlimit = 1LL << 40, climit = 1LL << 42;
  if (r < 0 || r > rlimit || std::llabs(cx) > climit || std::llabs(cy) > climit || !rasterstate.rows) return;
  // 1. Linear colour.
  const Tlinearcolour colour(red, green, blue, blend);
  // 2. Rows of the ring, limited to the band.
  const long long R = (r + fixone) >> 16, icx = cx >> 16, icy = cy >> 16;
  long long ytop = icy - R, ybottom = icy + R + 1;
  if (rasterclip.bandbottom <= ytop || rasterclip.bandtop >= ybottom) return;
  ytop = std::max<long long>(ytop, rasterclip.bandtop);
  ybottom = std::min<long long>(ybottom, rasterclip.bandbottom);
  const long long r2 = static_cast<long long>((static_cast<unsigned __int128>(r) * r) >> 24);
  const long long denominator = 2 * r + fixone;
  // 3.-4. Weight of pixel x on the row: a tent of width two pixels around distance r, 0 outside it.
  // Returns -1 when the pixel lies more than one pixel inside the ring.
  auto weight = [&](long long x, long long dy2) -> long long {
    const __int128 dx = static_cast<__int128>(x) * fixone - cx;
    const long long dx2 = static_cast<long long>(static_cast<unsigned __int128>(dx * dx) >> 24);
    const long long d = dx2 + dy2 - r2;  // squared-distance excess, 1/256 pixel^2
    // d * 2^24 in 64 bits whenever it fits (every ring that fits on a screen), else in 128.
    constexpr long long small = 1LL << 38;
    const long long s = d > -small && d < small ? rounddiv64(d * 256 * fixone, denominator)
                                                 : rounddiv(static_cast<__int128>(d) * 256 * fixone, denominator);
    if (s + fixone < 0) return -1;
    return std::max(0LL, std::min(fixone - s, s + fixone));
  };
  for (long long y = ytop; y <= ybottom; ++y) {
    const long long oy = y - icy;
    const long long half = raster::isqrt(static_cast<unsigned __int128>(std::max<long long>((R + 1) * (R + 1) - oy * oy, 0)));
    const __int128 dy = static_cast<__int128>(y) * fixone - cy;
    const long long dy2 = static_cast<long long>(static_cast<unsigned __int128>(dy * dy) >> 24);
    // 5. Left side rightwards from the row's chord end; pixels left of the clip rectangle cannot show, so
    // the scan starts at xmin at the latest.
    const long long right = std::min<long long>(icx + half, rasterclip.xmax);
    long long stopped = std::numeric_limits<long long>::min();
    for (long long x = std::max<long long>(icx - half, rasterclip.xmin); x <= right; ++x) {
      const long long w = weight(x, dy2);
      if (w < 0) {
        stopped = x;
        break;
      }
      if (w > 0) colour.plotring(x, y, w);
    }
    if (stopped == std::numeric_limits<long long>::min()) continue;
    // Right side leftwards, down to the column after the one where the left scan stopped.
    for (long long x = right; x > stopped; --x) {
      const long long w = weight(x, dy2);
      if (w < 0) break;
      if (w > 0) colour.plotring(x, y, w);
    }
  }
}

void subpixelpoint(long long x, long long y, int red, int green, int blue) {
  const long long ix = x >> 16, iy = y >> 16, fx = x & 0xFFFF, fy = y & 0xFFFF;
  const long long w[4] = {((fixone - fx) * (fixone - fy)) >> 24, (fx * (fixone - fy)) >> 24,
                          ((fixone - fx) * fy) >> 24, (fx * fy) >> 24};
  const long long px[4] = {ix, ix + 1, ix, ix + 1}, py[4] = {iy, iy, iy + 1, iy + 1};
  const int r = byte(red), g = byte(green), b = byte(blue);
  for (int k = 0; k < 4; ++k)
    if (raster::inclip(px[k], py[k])) {
      const int wk = static_cast<int>(w[k]);
      gammaaddbytes(bytesat(px[k], py[k]), r * wk >> 8, g * wk >> 8, b * wk >> 8);
    }
}

}  // namespace

void addpointsubpixel(int x, int y, int red, int green, int blue) { subpixelpoint(x, y, red, green, blue); }

void drawlinewu(int x0, int y0, int x1, int y1, int red, int green, int blue, int drawzero) {
  wuline(x0, y0, x1, y1, red, green, blue, drawzero, false);
}
void drawlinewublend(int x0, int y0, int x1, int y1, int red, int green, int blue, int drawzero) {
  wuline(x0, y0, x1, y1, red, green, blue, drawzero, true);
}
void drawringaa(int cx, int cy, int r, int red, int green, int blue) { ring(cx, cy, r, red, green, blue, false); }
void drawringaablend(int cx, int cy, int r, int red, int green, int blue) {
  ring(cx, cy, r, red, green, blue, true);
}

// ---- Pixel-unit wrappers --------------------------------------------------------------------------------------

void drawlineaargb(int x0, int y0, int x1, int y1, int red, int green, int blue, int drawzero) {
  int flag = drawzero;
  if (clipline(&x0, &y0, &x1, &y1, &flag)) return;
  wuline(x0 * fixone, y0 * fixone, x1 * fixone, y1 * fixone, red, green, blue, flag, false);
}
void drawlineaa(int x0, int y0, int x1, int y1, std::uint32_t colour, int drawzero) {
  drawlineaargb(x0, y0, x1, y1, redof(colour), greenof(colour), blueof(colour), drawzero);
}

namespace {
void floatline(float x0, float y0, float x1, float y1, int red, int green, int blue, int drawzero, bool blend) {
  // Most lines lie two pixels or more inside the clip rectangle and the rows: cliplinef would leave them and
  // the flag as they are, and no pixel needs its own test.
  const Trows rows = bandrows();
  const double left = rasterclip.xmin + 2.0, right = rasterclip.xmax - 2.0;
  const double top = static_cast<double>(std::max<long long>(rows.top, rasterclip.ymin)) + 2;
  const double bottom = static_cast<double>(std::min<long long>(rows.bottom, rasterclip.ymax)) - 2;
  const double p0 = x0, q0 = y0, p1 = x1, q1 = y1;
  if ((p0 >= left) & (p0 <= right) & (p1 >= left) & (p1 <= right) & (q0 >= top) & (q0 <= bottom) & (q1 >= top) &
      (q1 <= bottom)) {
    wuline<false>(static_cast<long long>(p0 * 65536.0), static_cast<long long>(q0 * 65536.0),
                  static_cast<long long>(p1 * 65536.0), static_cast<long long>(q1 * 65536.0), red, green, blue,
                  drawzero, blend);
    return;
  }
  int flag = drawzero;
  if (cliplinef(&x0, &y0, &x1, &y1, &flag)) return;
  long long a, b, c, d;
  if (!tofix(x0, a) || !tofix(y0, b) || !tofix(x1, c) || !tofix(y1, d)) return;
  wuline(a, b, c, d, red, green, blue, flag, blend);
}
}  // namespace

void drawlineaafrgb(float x0, float y0, float x1, float y1, int red, int green, int blue, int drawzero) {
  floatline(x0, y0, x1, y1, red, green, blue, drawzero, false);
}
void drawlineaaf(float x0, float y0, float x1, float y1, std::uint32_t colour, int drawzero) {
  floatline(x0, y0, x1, y1, redof(colour), greenof(colour), blueof(colour), drawzero, false);
}
void drawlineaablendfrgb(float x0, float y0, float x1, float y1, int red, int green, int blue, int drawzero) {
  floatline(x0, y0, x1, y1, red, green, blue, drawzero, true);
}
void drawlineaablendf(float x0, float y0, float x1, float y1, std::uint32_t colour, int drawzero) {
  floatline(x0, y0, x1, y1, redof(colour), greenof(colour), blueof(colour), drawzero, true);
}

void drawcircleaargb(int cx, int cy, int r, int red, int green, int blue) {
  ring(cx * fixone, cy * fixone, r * fixone, red, green, blue, false);
}
void drawcircleaa(int cx, int cy, int r, std::uint32_t colour) {
  drawcircleaargb(cx, cy, r, redof(colour), greenof(colour), blueof(colour));
}
void drawcircleaafixrgb(int cx, int cy, int r, int red, int green, int blue) {
  ring(cx, cy, r, red, green, blue, false);
}
void drawcircleaafix(int cx, int cy, int r, std::uint32_t colour) {
  ring(cx, cy, r, redof(colour), greenof(colour), blueof(colour), false);
}

// ---- Dispatchers ----------------------------------------------------------------------------------------------

namespace {
struct Tpen {
  long long half, half2;
  explicit Tpen(unsigned width) : half(width >> 1), half2((std::max(width, 1u) - 1) >> 1) {}
};

// Truncates a float segment for the solid thick line; a segment reaching beyond the float limit is first
// cut to the box of that size so that its direction is kept. False when nothing of it is left or it
// holds a value that is not finite.
bool truncsegment(float fx0, float fy0, float fx1, float fy1, int& x0, int& y0, int& x1, int& y1) {
  double a[2] = {fx0, fy0}, b[2] = {fx1, fy1};
  for (double v : {a[0], a[1], b[0], b[1]})
    if (!std::isfinite(v)) return false;
  // Liang-Barsky against [-limit, limit]^2.
  double t0 = 0, t1 = 1;
  for (int axis = 0; axis < 2; ++axis) {
    const double d = b[axis] - a[axis];
    for (double bound : {-floatlimit, floatlimit}) {
      const bool lower = bound < 0;
      const double inside = lower ? a[axis] - bound : bound - a[axis];  // >= 0 when a is inside
      const double rate = lower ? -d : d;
      if (rate == 0) {
        if (inside < 0) return false;
        continue;
      }
      const double t = inside / rate;
      if (rate > 0)
        t1 = std::min(t1, t);
      else
        t0 = std::max(t0, t);
    }
  }
  if (t0 > t1) return false;
  auto at = [&](int axis, double t) {
    return static_cast<int>(std::clamp(a[axis] + t * (b[axis] - a[axis]), -floatlimit, floatlimit));
  };
  x0 = at(0, t0), y0 = at(1, t0), x1 = at(0, t1), y1 = at(1, t1);
  return true;
}

int clampedint(double v) {
  return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}
}  // namespace

void drawpointi(int x, int y, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0) {
    addpixel(x, y, colour);
  } else if (width < 2) {
    putpixel(x, y, colour);
  } else {
    const Tpen pen(width);
    raster::fillrect64(x - pen.half, y - pen.half, x + pen.half2, y + pen.half2, colour);
  }
}
void drawpointirgb(int x, int y, int red, int green, int blue, int flag, unsigned width) {
  drawpointi(x, y, packrgb(red, green, blue), flag, width);
}

void drawpointf(float x, float y, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0) {
    long long fx, fy;
    if (tofix(x, fx) && tofix(y, fy)) subpixelpoint(fx, fy, redof(colour), greenof(colour), blueof(colour));
  } else if (width < 2) {
    long long ix, iy;
    if (totrunc(x, ix) && totrunc(y, iy)) raster::putpixel64(ix, iy, colour);
  } else {
    const Tpen pen(width);
    const float h = static_cast<float>(pen.half), h2 = static_cast<float>(pen.half2);
    long long a, b, c, d;
    if (totrunc(x - h, a) && totrunc(y - h, b) && totrunc(x + h2, c) && totrunc(y + h2, d))
      raster::fillrect64(a, b, c, d, colour);
  }
}
void drawpointfrgb(float x, float y, int red, int green, int blue, int flag, unsigned width) {
  drawpointf(x, y, packrgb(red, green, blue), flag, width);
}

void drawlinei(int x0, int y0, int x1, int y1, std::uint32_t colour, int drawzero, int flag, unsigned width) {
  if (flag == 0)
    drawlineaa(x0, y0, x1, y1, colour, drawzero);
  else if (width < 2)
    drawline(x0, y0, x1, y1, colour);
  else
    drawthickline(x0, y0, x1, y1, colour, width);
}
void drawlineirgb(int x0, int y0, int x1, int y1, int red, int green, int blue, int drawzero, int flag,
                  unsigned width) {
  drawlinei(x0, y0, x1, y1, packrgb(red, green, blue), drawzero, flag, width);
}

void drawlinef(float x0, float y0, float x1, float y1, std::uint32_t colour, int drawzero, int flag,
               unsigned width) {
  if (flag == 0) {
    drawlineaaf(x0, y0, x1, y1, colour, drawzero);
  } else if (width < 2) {
    drawlineaablendf(x0, y0, x1, y1, colour, drawzero);
  } else {
    int a, b, c, d;
    if (truncsegment(x0, y0, x1, y1, a, b, c, d)) drawthickline(a, b, c, d, colour, width);
  }
}
void drawlinefrgb(float x0, float y0, float x1, float y1, int red, int green, int blue, int drawzero, int flag,
                  unsigned width) {
  drawlinef(x0, y0, x1, y1, packrgb(red, green, blue), drawzero, flag, width);
}

void drawpolylinef(const float* xy, int n, std::uint32_t colour, int drawzero, int flag, unsigned width) {
  if (n < 2 || !xy) return;
  if (flag == 0 || width < 2) {
    // The thin lines of a polyline that lies two pixels or more inside the clip rectangle and the band (as
    // floatline tests each line) share their colour and need no clipping.
    const Trows rows = bandrows();
    const double left = rasterclip.xmin + 2.0, right = rasterclip.xmax - 2.0;
    const double top = static_cast<double>(std::max<long long>(rows.top, rasterclip.ymin)) + 2;
    const double bottom = static_cast<double>(std::min<long long>(rows.bottom, rasterclip.ymax)) - 2;
    bool inside = true;
    double xlo = right, xhi = left, ylo = bottom, yhi = top;
    for (int i = 0; i < n; ++i) {
      const double p = xy[2 * i], q = xy[2 * i + 1];
      inside &= (p >= left) & (p <= right) & (q >= top) & (q <= bottom);
      xlo = std::min(xlo, p), xhi = std::max(xhi, p), ylo = std::min(ylo, q), yhi = std::max(yhi, q);
    }
    if (inside) {
      // The pixels of a small figure are fetched from memory all at once before they are drawn (a symbol's
      // rows are far apart in the frame buffer, and a line reaches its pixels one row after another).
      const auto px0 = static_cast<long long>(xlo) - 1, px1 = static_cast<long long>(xhi) + 2;
      const auto py0 = static_cast<long long>(ylo) - 1, py1 = static_cast<long long>(yhi) + 2;
      if ((px1 - px0) * (py1 - py0) <= 4096)
        for (long long y = py0; y <= py1; ++y)
          for (long long x = px0 & ~15LL; x <= px1; x += 16) __builtin_prefetch(bytesat(x, y), 1);
      const Tlinearcolour linear(redof(colour), greenof(colour), blueof(colour), flag != 0);
      auto fixed = [](float v) { return static_cast<long long>(static_cast<double>(v) * 65536.0); };
      long long x0 = fixed(xy[0]), y0 = fixed(xy[1]);
      for (int i = 1; i < n; ++i) {
        const long long x1 = fixed(xy[2 * i]), y1 = fixed(xy[2 * i + 1]);
        wuline<false>(x0, y0, x1, y1, linear, drawzero);
        x0 = x1;
        y0 = y1;
      }
      return;
    }
  }
  for (int i = 1; i < n; ++i)
    drawlinef(xy[2 * i - 2], xy[2 * i - 1], xy[2 * i], xy[2 * i + 1], colour, drawzero, flag, width);
}

void drawhlinew(int x0, int y, int x1, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0) {
    addhline(x0, y, x1, colour);
  } else if (width < 2) {
    hline(x0, y, x1, colour);
  } else {
    const Tpen pen(width);
    raster::fillrect64(x0 - pen.half, y - pen.half, x1 + pen.half2, y + pen.half2, colour);
  }
}
void drawhlinewrgb(int x0, int y, int x1, int red, int green, int blue, int flag, unsigned width) {
  drawhlinew(x0, y, x1, packrgb(red, green, blue), flag, width);
}

void drawrectw(int x0, int y0, int x1, int y1, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0) {
    addrect(x0, y0, x1, y1, colour);
  } else if (width < 2) {
    drawrect(x0, y0, x1, y1, colour);
  } else {
    const Tpen pen(width);
    const long long h = pen.half, h2 = pen.half2;
    raster::fillrect64(x0 - h, y0 - h, x1 + h2, y0 + h2, colour);  // top
    raster::fillrect64(x0 - h, y1 - h, x1 + h2, y1 + h2, colour);  // bottom
    raster::fillrect64(x0 - h, y0 + h2, x0 + h2, y1 - h, colour);  // left
    raster::fillrect64(x1 - h, y0 + h2, x1 + h2, y1 - h, colour);  // right
  }
}
void drawrectwrgb(int x0, int y0, int x1, int y1, int red, int green, int blue, int flag, unsigned width) {
  drawrectw(x0, y0, x1, y1, packrgb(red, green, blue), flag, width);
}

void fillrectw(int x0, int y0, int x1, int y1, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0) {
    addfillrect(x0, y0, x1, y1, colour);
  } else if (width < 2) {
    fillrect(x0, y0, x1, y1, colour);
  } else {
    const Tpen pen(width);
    raster::fillrect64(x0 - pen.half, y0 - pen.half, x1 + pen.half2, y1 + pen.half2, colour);
  }
}
void fillrectrgb(int x0, int y0, int x1, int y1, int red, int green, int blue, int flag, unsigned width) {
  fillrectw(x0, y0, x1, y1, packrgb(red, green, blue), flag, width);
}

void drawcirclei(int cx, int cy, int r, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0)
    drawcircleaa(cx, cy, r, colour);
  else if (width < 2)
    ring(cx * fixone, cy * fixone, r * fixone, redof(colour), greenof(colour), blueof(colour), true);
  else
    drawthickellipse(cx, cy, r, r, colour, width);
}
void drawcircleirgb(int cx, int cy, int r, int red, int green, int blue, int flag, unsigned width) {
  drawcirclei(cx, cy, r, packrgb(red, green, blue), flag, width);
}

void drawcirclef(float cx, float cy, float r, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0 || width < 2) {
    long long x, y, radius;
    if (tofix(cx, x) && tofix(cy, y) && tofix(r, radius))
      ring(x, y, radius, redof(colour), greenof(colour), blueof(colour), flag != 0);
  } else {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
    drawthickellipse(clampedint(cx), clampedint(cy), clampedint(r), clampedint(r), colour, width);
  }
}
void drawcirclefrgb(float cx, float cy, float r, int red, int green, int blue, int flag, unsigned width) {
  drawcirclef(cx, cy, r, packrgb(red, green, blue), flag, width);
}

void filldiscw(int cx, int cy, int rx, int ry, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0) {
    addfilldisc(cx, cy, rx, ry, colour);
    return;
  }
  if (rx < 0) return;  // the solid disc takes an unsigned radius
  const long long grow = width < 2 ? 0 : (static_cast<long long>(width) + 1) >> 1;
  const long long gx = std::min<long long>(rx + grow, std::numeric_limits<unsigned>::max());
  const long long gy = std::min<long long>(static_cast<long long>(ry) + grow, std::numeric_limits<int>::max());
  filldisc(cx, cy, static_cast<unsigned>(gx), static_cast<int>(gy), colour);
}
void filldiscwrgb(int cx, int cy, int rx, int ry, int red, int green, int blue, int flag, unsigned width) {
  filldiscw(cx, cy, rx, ry, packrgb(red, green, blue), flag, width);
}

void drawellipsew(int cx, int cy, int rx, int ry, std::uint32_t colour, int flag, unsigned width) {
  if (flag == 0)
    addellipse(cx, cy, rx, ry, colour);
  else if (width < 2)
    drawellipse(cx, cy, rx, ry, colour);
  else
    drawthickellipse(cx, cy, rx, ry, colour, width);
}
void drawellipsewrgb(int cx, int cy, int rx, int ry, int red, int green, int blue, int flag, unsigned width) {
  drawellipsew(cx, cy, rx, ry, packrgb(red, green, blue), flag, width);
}

namespace {
// Cosine and sine of the whole degrees 0..360, single precision.
struct Tdegreetables {
  float c[361], s[361];
  Tdegreetables() {
    for (int i = 0; i <= 360; ++i) {
      c[i] = static_cast<float>(std::cos(i * 3.14159265358979323846 / 180.0));
      s[i] = static_cast<float>(std::sin(i * 3.14159265358979323846 / 180.0));
    }
  }
};
const Tdegreetables degrees;
}  // namespace

void drawellipsepoly(float cx, float cy, float rx, float ry, std::uint32_t colour, int flag, unsigned width) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) return;
  const double stepd = 57.0 / (std::fabs(static_cast<double>(rx)) + std::fabs(static_cast<double>(ry))) + 1.0;
  const int step = static_cast<int>(std::min(stepd, 360.0));  // infinite for a point: one step
  // At most 362 points: the start and one per step from 0 to 360 degrees.
  float xy[2 * 362];
  int n = 1;
  xy[0] = cx + rx;
  xy[1] = cy;
  for (int t = 0;; t = std::min(t + step, 360)) {
    xy[2 * n] = cx + rx * degrees.c[t];
    xy[2 * n + 1] = cy + ry * degrees.s[t];
    ++n;
    if (t == 360) break;
  }
  drawpolylinef(xy, n, colour, 0, flag, width);
}
void drawellipsepolyrgb(float cx, float cy, float rx, float ry, int red, int green, int blue, int flag,
                        unsigned width) {
  drawellipsepoly(cx, cy, rx, ry, packrgb(red, green, blue), flag, width);
}

int fillpolygon(int n, const int* xs, const int* ys, std::uint32_t colour, int flag) {
  return flag == 0 ? addfillpolygon(n, xs, ys, colour) : fillpolygonflat(n, xs, ys, colour);
}
int fillpolygonrgb(int n, const int* xs, const int* ys, int red, int green, int blue, int flag) {
  return fillpolygon(n, xs, ys, packrgb(red, green, blue), flag);
}
