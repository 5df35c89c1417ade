// The frame buffer, its clip record and the solid primitives.
//
// Sections: state; set-up and the back buffer; writers and pixels; spans and rectangles; line clipping;
// lines; polygons; ellipses; masks; start-up and exit.
#include "raster/framebuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/base/cbuffer.h"
#include "platform/platform.h"
#include "raster/palette.h"

// ---- State ------------------------------------------------------------------------------------------------

namespace {

// The 64-step grey ramp the main palette holds until a palette file is loaded (setdefaultpalette).
constexpr std::array<std::uint8_t, 1024> greyramp() {
  std::array<std::uint8_t, 1024> palette{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i >> 2);
    palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = v;
    palette[4 * i + 3] = 0;
  }
  return palette;
}

// The main palette and the scratch buffer live for the whole run; static storage cannot fail.
alignas(16) constinit std::array<std::uint8_t, 1024> mainpalettestore = greyramp();
alignas(16) constinit std::uint8_t scratchstore[rasterscratchbytes] = {};

}  // namespace

// The library starts ready: the palette and the scratch buffer in place, nothing to draw on.
constinit Tbackbuffer backbuffer;
constinit Trasterstate rasterstate = {nullptr, nullptr, 0, mainpalettestore.data(), scratchstore};
constinit Trasterclip rasterclip;
constinit Tpixelwriter pixelwriter = {copypixelwriter, copypixelwriter};
constinit Tbitmapinfoheader backbufferheader;

namespace {

// The back buffer when this library owns it (setbackbuffersize), and the row table rasterstate.rows points
// into.
constinit Tcbuffer<std::uint32_t[]> ownedbackbuffer;
constinit std::size_t ownedbytes = 0;  // its allocation
constinit Tcbuffer<std::uint8_t*[]> rowtable;

// Drops the row table.
void freerows() {
  rowtable.reset();
  rasterstate.rows = nullptr;
  rasterstate.size = 0;
}

constexpr long long intmin = std::numeric_limits<int>::min();
constexpr long long intmax = std::numeric_limits<int>::max();

// Clamps a 64-bit coordinate into int range (values outside are off any buffer anyway).
int clampint(long long v) { return static_cast<int>(std::clamp(v, intmin, intmax)); }

void emptyclip() { rasterclip = Trasterclip{}; }

}  // namespace

// ---- Set-up and the back buffer -------------------------------------------------------------------------

int setupframebuffer() {
  freerows();
  emptyclip();
  setcopymode();
  const Tbackbuffer b = backbuffer;
  if (!rasterstate.bits || b.width < 1 || b.height < 1 || b.width > maxframebufferside ||
      b.height > maxframebufferside || b.stride < 4 * b.width)
    return -1;
  Tcbuffer<std::uint8_t*[]> rows = cmalloc<std::uint8_t*>(static_cast<std::size_t>(b.height));
  if (!rows) return -1;
  for (int i = 0; i < b.height; ++i) rows[i] = rasterstate.bits + static_cast<std::size_t>(i) * b.stride;
  rowtable = std::move(rows);
  rasterstate.rows = rowtable.get();
  rasterstate.size = static_cast<std::size_t>(b.stride) * b.height;
  rasterclip = {b.width, b.height, 0, 0, b.width - 1, b.height - 1, 0, b.height - 1};
  return 0;
}

int setbackbuffersize(int width, int height) {
  if (width < 1 || height < 1 || width > maxframebufferside || height > maxframebufferside) return -1;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // 64-byte alignment lets the compiler's vector stores run at full width; the size is rounded up to it. A buffer
  // of a large page or more is aligned to large pages, rounded up to whole ones and asks for them: a window-sized
  // buffer is then faulted in a few pages at its first clearing instead of some two thousand (its last part too,
  // which in small pages alone would be some five hundred).
  // A buffer owned already that holds the new size and is no more than twice as large is cleared and kept: its
  // pages are in memory (one made ahead for the screen serves the window's first size so).
  if (ownedbackbuffer && ownedbytes >= bytes && ownedbytes / 2 <= bytes) {
    std::memset(ownedbackbuffer.get(), 0, bytes);
  } else {
    const std::size_t alignment = platform::largeblockalignment(bytes);
    const std::size_t allocated = (bytes + alignment - 1) / alignment * alignment;
    Tcbuffer<std::uint32_t[]> pixels(static_cast<std::uint32_t*>(platform::allocatelargeblock(allocated)));
    if (!pixels) return -1;
    std::memset(pixels.get(), 0, bytes);
    ownedbackbuffer = std::move(pixels);
    ownedbytes = allocated;
  }
  backbuffer = {width, 4 * width, height};
  rasterstate.bits = reinterpret_cast<std::uint8_t*>(ownedbackbuffer.get());
  backbufferheader = Tbitmapinfoheader{};
  backbufferheader.biWidth = width;
  backbufferheader.biHeight = -height;
  backbufferheader.biSizeImage = static_cast<std::uint32_t>(bytes);
  return setupframebuffer();
}

int cropbackbuffer(int width, int height) {
  if (!rasterstate.bits || width < 1 || height < 1 || width > backbuffer.width || height > backbuffer.height) return -1;
  backbuffer.width = width;
  backbuffer.height = height;
  backbufferheader.biWidth = width;
  backbufferheader.biHeight = backbufferheader.biHeight < 0 ? -height : height;
  backbufferheader.biSizeImage = static_cast<std::uint32_t>(4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  return setupframebuffer();
}

int createbackbuffer(int clientwidth, int clientheight) {
  return setbackbuffersize(clientwidth + 2, clientheight + 2);
}

bool ownbackbufferis(int width, int height) {
  return ownedbackbuffer && rasterstate.bits == reinterpret_cast<std::uint8_t*>(ownedbackbuffer.get()) &&
         backbuffer.width == width && backbuffer.height == height && backbuffer.stride == 4 * width &&
         rasterstate.rows != nullptr;
}

void freebackbuffer() {
  if (ownedbackbuffer && rasterstate.bits == reinterpret_cast<std::uint8_t*>(ownedbackbuffer.get())) {
    rasterstate.bits = nullptr;
    backbuffer = {};
    freerows();
    emptyclip();
  }
  ownedbackbuffer.reset();
  ownedbytes = 0;
}

// ---- Writers and pixels -----------------------------------------------------------------------------------

void copypixelwriter(int x, int y, std::uint32_t value) { *raster::pixelat(x, y) = value; }
void xorpixelwriter(int x, int y, std::uint32_t value) { *raster::pixelat(x, y) ^= value; }

void setcopymode() { pixelwriter = {copypixelwriter, copypixelwriter}; }
void setxormode() { pixelwriter.primary = xorpixelwriter; }

void putpixel(int x, int y, std::uint32_t colour) {
  if (raster::inclip(x, y)) pixelwriter.primary(x, y, colour);
}

void putpixelrgbnoclip(int x, int y, int blue, int green, int red) {
  if (!raster::inbuffer(x, y)) return;
  std::uint8_t* p = raster::bytesat(x, y);
  p[0] = static_cast<std::uint8_t>(blue);
  p[1] = static_cast<std::uint8_t>(green);
  p[2] = static_cast<std::uint8_t>(red);
}

void clearframebuffer(std::uint32_t value) {
  if (!rasterstate.rows) return;
  const std::size_t w = static_cast<std::size_t>(backbuffer.width);
  // The C library's memset and wmemset pick the widest stores the processor has (a plain loop is built
  // for the baseline instruction set); wchar_t is a 32-bit unit here.
  static_assert(sizeof(wchar_t) == 4);
  const bool bytewise = value == (value & 0xFF) * 0x01010101u;
  auto fillrow = [&](std::uint8_t* p, std::size_t pixels) {
    if (bytewise)
      std::memset(p, static_cast<int>(value & 0xFF), 4 * pixels);
    else
      std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(value), pixels);
  };
  if (backbuffer.stride == 4 * backbuffer.width) {
    fillrow(rasterstate.bits, w * static_cast<std::size_t>(backbuffer.height));  // one contiguous block
    return;
  }
  for (int y = 0; y < backbuffer.height; ++y) fillrow(rasterstate.rows[y], w);
}

// ---- Spans and rectangles -------------------------------------------------------------------------------

void hline(int x0, int y, int x1, std::uint32_t colour) {
  if (y < rasterclip.bandtop || y > rasterclip.bandbottom) return;
  if (x0 > x1) std::swap(x0, x1);
  if (x0 > rasterclip.xmax || x1 < rasterclip.xmin) return;
  x0 = std::max(x0, rasterclip.xmin);
  x1 = std::min(x1, rasterclip.xmax);
  std::fill(raster::pixelat(x0, y), raster::pixelat(x1, y) + 1, colour);
}

void vline(int x, int y0, int y1, std::uint32_t colour) {
  if (x < rasterclip.xmin || x > rasterclip.xmax) return;
  if (y0 > y1) std::swap(y0, y1);
  if (y0 > rasterclip.bandbottom || y1 < rasterclip.bandtop) return;
  y0 = std::max(y0, rasterclip.bandtop);
  y1 = std::min(y1, rasterclip.bandbottom);
  for (int y = y0; y <= y1; ++y) pixelwriter.primary(x, y, colour);
}

void fillrect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  raster::fillrectrows(x0, y0, x1, y1, [colour](int a, int y, int b) { hline(a, y, b, colour); });
}

void drawrect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  raster::rectoutline(
      x0, y0, x1, y1, [colour](int a, int y, int b) { hline(a, y, b, colour); },
      [colour](int x, int y) { pixelwriter.primary(x, y, colour); });
}

namespace raster {

void hline64(long long x0, long long y, long long x1, std::uint32_t colour) {
  if (y < rasterclip.bandtop || y > rasterclip.bandbottom) return;
  hline(clampint(x0), static_cast<int>(y), clampint(x1), colour);
}

void fillrect64(long long x0, long long y0, long long x1, long long y1, std::uint32_t colour) {
  fillrect(clampint(x0), clampint(y0), clampint(x1), clampint(y1), colour);
}

void putpixel64(long long x, long long y, std::uint32_t colour) {
  if (inclip(x, y)) pixelwriter.primary(static_cast<int>(x), static_cast<int>(y), colour);
}

long long isqrt(unsigned __int128 v) {
  long long s = static_cast<long long>(std::sqrt(static_cast<long double>(v)));
  while (s > 0 && static_cast<unsigned __int128>(s) * static_cast<unsigned __int128>(s) > v) --s;
  while (static_cast<unsigned __int128>(s + 1) * static_cast<unsigned __int128>(s + 1) <= v) ++s;
  return s;
}

}  // namespace raster

// ---- Line clipping ---------------------------------------------------------------------------------------

namespace {

// The clipping steps shared by the int and float clippers. For ints, T is long long and the products
// are formed in 128 bits, the quotients truncated toward zero; for floats T is double.
template <class T>
T scaled(T a, T b, T c) {  // a * b / c
  if constexpr (std::is_integral_v<T>)
    return static_cast<T>(static_cast<__int128>(a) * static_cast<__int128>(b) / static_cast<__int128>(c));
  else
    return a * b / c;
}

template <class T>
int clipsegment(T& x0, T& y0, T& x1, T& y1, int* flag) {
  const T xmin = rasterclip.xmin, xmax = rasterclip.xmax, ymin = rasterclip.ymin, ymax = rasterclip.ymax;
  if (xmax < xmin || ymax < ymin) return 1;  // no clip rectangle yet
  // 1. Note an end point outside the rectangle.
  if (x1 < xmin || x1 > xmax || y1 < ymin || y1 > ymax) *flag |= 1;
  // 2. Left to right.
  bool swapped = false;
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    swapped = true;
  }
  // 3.-5. Clip in x.
  T dx = x1 - x0, dy = y1 - y0;
  if (x1 < xmin || x0 > xmax) return 1;
  if (x0 < xmin) {
    y0 += scaled(xmin - x0, dy, dx);
    x0 = xmin;
  }
  if (x1 > xmax) {
    y1 = y0 + scaled(xmax - x0, dy, dx);
    x1 = xmax;
  }
  // 6.-8. Top to bottom, clip in y.
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    swapped = !swapped;
  }
  dx = x1 - x0;
  dy = y1 - y0;
  if (y1 < ymin || y0 > ymax) return 1;
  if (y0 < ymin) {
    x0 += scaled(ymin - y0, dx, dy);
    y0 = ymin;
  }
  if (y1 > ymax) {
    x1 = x0 + scaled(ymax - y0, dx, dy);
    y1 = ymax;
  }
  // 9. Back to the caller's direction.
  if (swapped) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  return 0;
}

}  // namespace

int clipline(int* x0, int* y0, int* x1, int* y1, int* flag) {
  long long a = *x0, b = *y0, c = *x1, d = *y1;
  if (clipsegment<long long>(a, b, c, d, flag)) return 1;
  // The clipped points lie inside the rectangle, so they fit in an int.
  *x0 = static_cast<int>(a);
  *y0 = static_cast<int>(b);
  *x1 = static_cast<int>(c);
  *y1 = static_cast<int>(d);
  return 0;
}

int cliplinef(float* x0, float* y0, float* x1, float* y1, int* flag) {
  if (!std::isfinite(*x0) || !std::isfinite(*y0) || !std::isfinite(*x1) || !std::isfinite(*y1)) return 1;
  // Most segments lie wholly inside the rectangle: clipsegment would leave them and the flag as they are.
  double a = *x0, b = *y0, c = *x1, d = *y1;
  const double xmin = rasterclip.xmin, xmax = rasterclip.xmax, ymin = rasterclip.ymin, ymax = rasterclip.ymax;
  if ((xmin <= xmax) & (ymin <= ymax) & (a >= xmin) & (a <= xmax) & (c >= xmin) & (c <= xmax) & (b >= ymin) &
      (b <= ymax) & (d >= ymin) & (d <= ymax))
    return 0;
  if (clipsegment<double>(a, b, c, d, flag)) return 1;
  *x0 = static_cast<float>(a);
  *y0 = static_cast<float>(b);
  *x1 = static_cast<float>(c);
  *y1 = static_cast<float>(d);
  return 0;
}

// ---- Lines ----------------------------------------------------------------------------------------------------

namespace {

// Bresenham stepping over a clipped line; plot(x, y) for every point including both ends.
template <class Plot>
void bresenham(int x0, int y0, int x1, int y1, Plot plot) {
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  if (dx > dy) {
    int err = dx >> 1;
    while (x0 != x1) {
      plot(x0, y0);
      err += dy;
      if (err > dx) {
        err -= dx;
        y0 += sy;
      }
      x0 += sx;
    }
  } else {
    int err = dy >> 1;
    while (y0 != y1) {
      plot(x0, y0);
      err += dx;
      if (err > dy) {
        err -= dy;
        x0 += sx;
      }
      y0 += sy;
    }
  }
  plot(x0, y0);
}

}  // namespace

void drawline(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  int flag = 1;
  if (clipline(&x0, &y0, &x1, &y1, &flag)) return;
  bresenham(x0, y0, x1, y1, [colour](int x, int y) { putpixel(x, y, colour); });
}

void drawthickline(int x0, int y0, int x1, int y1, std::uint32_t colour, unsigned width) {
  int flag = 0;
  if (clipline(&x0, &y0, &x1, &y1, &flag)) return;
  if (width == 0) width = 1;  // a zero pen would wrap the unsigned half-width to 2^31
  const long long half = width >> 1, half2 = (width - 1) >> 1;
  // A pen square that covers the whole clip rectangle already draws everything the line can.
  if (x0 - half <= rasterclip.xmin && x0 + half2 >= rasterclip.xmax && y0 - half <= rasterclip.bandtop &&
      y0 + half2 >= rasterclip.bandbottom) {
    fillrect(rasterclip.xmin, rasterclip.bandtop, rasterclip.xmax, rasterclip.bandbottom, colour);
    return;
  }
  bresenham(x0, y0, x1, y1,
            [=](int x, int y) { raster::fillrect64(x - half, y - half, x + half2, y + half2, colour); });
}

void drawlinergb(int x0, int y0, int x1, int y1, int red, int green, int blue) {
  drawline(x0, y0, x1, y1, raster::packrgb(red, green, blue));
}

void drawthicklinergb(int x0, int y0, int x1, int y1, int red, int green, int blue, unsigned width) {
  drawthickline(x0, y0, x1, y1, raster::packrgb(red, green, blue), width);
}

// ---- Polygons -----------------------------------------------------------------------------------------------

namespace raster {

int fillconvex(int n, const long long* xs, const long long* ys, Tspanfn span, const void* context,
               bool farvertical) {
  // 2. Top vertex (first on ties) and the lowest row.
  int top = 0;
  long long maxy = ys[0];
  for (int i = 1; i < n; ++i) {
    if (ys[i] < ys[top]) top = i;
    maxy = std::max(maxy, ys[i]);
  }
  if (ys[top] == maxy) return 0;
  const long long bandtop = rasterclip.bandtop;
  const long long bottom = std::min<long long>(maxy, rasterclip.bandbottom);
  if (bandtop > bottom) return 0;

  // 3.-4. Two chains from the top vertex: left walks backwards through the list, right forwards. Each
  // holds x in 16.16 (64-bit) and the step per row. x is kept within +-2^62 so that stepping cannot
  // overflow; a span that far out is clamped away anyway.
  constexpr long long xlimit = 1LL << 62;
  struct Chain {
    int dir;
    int vertex = 0;  // lower end of the current edge
    long long x = 0, step = 0, yend = 0;
  };
  auto next = [n](int i, int dir) { return dir > 0 ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1); };
  auto setedge = [&](Chain& c, int i, int j) {
    c.vertex = j;
    c.x = xs[i] * 65536;
    c.step = (xs[j] - xs[i]) * 65536 / (ys[j] - ys[i]);
    c.yend = ys[j];
    if (farvertical && std::max(xs[i], xs[j]) < rasterclip.xmin) {
      c.x = static_cast<long long>(rasterclip.xmin) * 65536;
      c.step = 0;
    } else if (farvertical && std::min(xs[i], xs[j]) > rasterclip.xmax) {
      c.x = static_cast<long long>(rasterclip.xmax) * 65536;
      c.step = 0;
    }
  };
  Chain chains[2] = {{-1}, {+1}};
  for (Chain& c : chains) {
    int i = top;
    bool found = false;
    for (int k = 0; k < n && !found; ++k) {
      const int j = next(i, c.dir);
      if (ys[j] > ys[i] && ys[j] > bandtop) {
        setedge(c, i, j);
        found = true;
      } else {
        i = j;
        if (i == top) break;
      }
    }
    if (!found) return 0;
  }

  // 5. Start at the band top when the polygon begins above it.
  long long y = ys[top];
  if (y < bandtop) {
    for (Chain& c : chains) {
      const long long ystart = ys[next(c.vertex, -c.dir)];
      const __int128 advance = static_cast<__int128>(bandtop - ystart) * c.step;
      c.x = static_cast<long long>(std::clamp<__int128>(c.x + advance, -xlimit, xlimit));
    }
    y = bandtop;
  }

  // 6. One span per row; chains move on at the lower end of their edge.
  for (; y <= bottom; ++y) {
    const long long a = chains[0].x >> 16, b = chains[1].x >> 16;
    span(std::min(a, b), y, std::max(a, b), context);
    for (Chain& c : chains) {
      c.x = std::clamp(c.x + c.step, -xlimit, xlimit);
      if (y + 1 < c.yend) continue;
      // Skip edges whose lower end lies on the same row, then restart at the new edge's upper vertex.
      int i = c.vertex;
      for (int k = 0; k < n && ys[next(i, c.dir)] == ys[i]; ++k) i = next(i, c.dir);
      const int j = next(i, c.dir);
      if (ys[j] > ys[i]) {
        setedge(c, i, j);
      } else {  // the bottom: no further edge on this side
        c.vertex = i;
        c.x = xs[i] * 65536;
        c.step = 0;
        c.yend = std::numeric_limits<long long>::max();
      }
    }
  }
  return 0;
}

}  // namespace raster

int fillpolygonflat(int n, const int* xs, const int* ys, std::uint32_t colour) {
  if (n <= 0) return -1;
  if (n == 1) {
    putpixel(xs[0], ys[0], colour);
    return -1;
  }
  if (n == 2) {
    drawline(xs[0], ys[0], xs[1], ys[1], colour);
    return -1;
  }
  const raster::Tvertices v(n, xs, ys);
  return raster::fillconvex(
      n, v.x(), v.y(),
      [](long long x0, long long row, long long x1, const void* c) {
        raster::hline64(x0, row, x1, *static_cast<const std::uint32_t*>(c));
      },
      &colour);
}

int fillpolygonflatrgb(int n, const int* xs, const int* ys, int red, int green, int blue) {
  return fillpolygonflat(n, xs, ys, raster::packrgb(red, green, blue));
}

// ---- Ellipses -------------------------------------------------------------------------------------------------

namespace raster {

void ellipserows(long long cy, long long r, long long above, long long below, long long& lo, long long& hi) {
  const long long bt = rasterclip.bandtop - below, bb = rasterclip.bandbottom + above;
  lo = std::numeric_limits<long long>::max();
  hi = std::numeric_limits<long long>::min();
  const long long ranges[2][2] = {{cy - bb, cy - bt}, {bt - cy, bb - cy}};  // rows cy - i, cy + i
  for (const auto& range : ranges) {
    const long long a = std::max<long long>(range[0], 0), b = std::min(range[1], r);
    if (a <= b) {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
  }
}

long long ellipsehalfwidth(long long rx, long long ry, long long i) {
  if (ry == 0) return rx;
  const __int128 rx2 = static_cast<__int128>(rx) * rx;
  const __int128 q = rx2 * i * i / (static_cast<__int128>(ry) * ry);
  return isqrt(static_cast<unsigned __int128>(std::max<__int128>(rx2 - q, 0)));
}

}  // namespace raster

void filldisc(int cx, int cy, unsigned rx, int ry, std::uint32_t colour) {
  const long long r = rx;
  if (ry == 0) {
    raster::hline64(cx - r, cy, cx + r, colour);
    return;
  }
  if (rx == 0) {
    const long long top = std::max<long long>(static_cast<long long>(cy) - std::abs(static_cast<long long>(ry)),
                                              rasterclip.bandtop);
    const long long bottom = std::min<long long>(static_cast<long long>(cy) + std::abs(static_cast<long long>(ry)),
                                                 rasterclip.bandbottom);
    if (top <= bottom) vline(cx, static_cast<int>(top), static_cast<int>(bottom), colour);
    return;
  }
  if (ry < 0) return;
  // Half-width of row dy is rx sqrt(1 - (|dy| / ry)^2), the ratio stepped in 16.16; dy = -i.
  const long long e0 = r * 65536, step = e0 / ry;
  long long lo, hi;
  raster::ellipserows(cy, ry, 0, 0, lo, hi);
  for (long long i = hi; i >= lo; --i) {  // dy = -i from -ry up to 0
    const long long e = e0 - (ry - i) * step;
    const long long k = e >> 16;
    const __int128 r2 = static_cast<__int128>(r) * r, k2 = static_cast<__int128>(k) * k;
    const long long w = raster::isqrt(static_cast<unsigned __int128>(std::max<__int128>(r2 - k2, 0)));
    raster::hline64(cx - w, static_cast<long long>(cy) - i, cx + w, colour);
    raster::hline64(cx - w, static_cast<long long>(cy) + i, cx + w, colour);
  }
}

void drawellipse(int cx, int cy, int rx, int ry, std::uint32_t colour) {
  if (rx < 0 || ry < 0) return;
  if (ry == 0) {  // flat: the whole span (the row formula would divide by zero)
    raster::hline64(static_cast<long long>(cx) - rx, cy, static_cast<long long>(cx) + rx, colour);
    return;
  }
  raster::ellipseoutline(
      cx, cy, rx, ry, 0, 0, [colour](long long x, long long y) { raster::putpixel64(x, y, colour); },
      [colour](long long x0, long long y, long long x1) { raster::hline64(x0, y, x1, colour); });
}

void drawthickellipse(int cx, int cy, int rx, int ry, std::uint32_t colour, unsigned width) {
  if (rx < 0 || ry < 0) return;
  // A zero pen would wrap the unsigned half-width; pens are limited so that the rows they reach stay few.
  width = std::clamp(width, 1u, maxpenwidth);
  const long long half = width >> 1, half2 = (width - 1) >> 1;
  auto rect = [=](long long x0, long long y, long long x1) {
    raster::fillrect64(x0 - half, y - half, x1 + half2, y + half2, colour);
  };
  if (ry == 0) {
    rect(static_cast<long long>(cx) - rx, cy, static_cast<long long>(cx) + rx);
    return;
  }
  raster::ellipseoutline(
      cx, cy, rx, ry, half, half2, [&](long long x, long long y) { rect(x, y, x); }, rect);
}

// ---- Masks -----------------------------------------------------------------------------------------------------

void drawmask(int align, const std::uint8_t* mask, int w, int h, int x, int y, std::uint32_t colour) {
  if (!mask || w <= 0 || h <= 0) return;
  long long ax = x, ay = y;
  if (align & maskcentrex)
    ax -= w >> 1;
  else if (align & maskright)
    ax -= w;
  if (align & maskcentrey)
    ay -= h >> 1;
  else if (align & maskbottom)
    ay -= h;
  // Only the rows and columns that can land in the clip rectangle.
  const long long r0 = std::max<long long>(0, rasterclip.bandtop - ay);
  const long long r1 = std::min<long long>(h - 1, rasterclip.bandbottom - ay);
  const long long c0 = std::max<long long>(0, rasterclip.xmin - ax);
  const long long c1 = std::min<long long>(w - 1, rasterclip.xmax - ax);
  for (long long r = r0; r <= r1; ++r)
    for (long long c = c0; c <= c1; ++c)
      if (mask[r * w + c]) raster::putpixel64(ax + c, ay + r, colour);
}

// ---- Start-up and exit --------------------------------------------------------------------------------------

void initrasterlib() {
  if (!rasterstate.mainpalette) {
    rasterstate.mainpalette = mainpalettestore.data();
    rasterstate.scratch = scratchstore;
    setdefaultpalette(rasterstate.mainpalette);
  }
}

void freerasterlib() {
  freeblendtables();
  freebackbuffer();
  freerows();
  rasterstate.bits = nullptr;
  backbuffer = {};
  emptyclip();
  rasterstate.mainpalette = nullptr;
  rasterstate.scratch = nullptr;
}

