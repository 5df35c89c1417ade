// The 32-bit frame buffer and its solid primitives.
//
// Every pixel of the chart is drawn by this library into one 32-bit frame buffer in memory. A pixel is
// four bytes in memory order blue, green, red and an unused fourth byte; a colour is passed as the word
// 0xRRGGBB, which, stored little-endian, lands as blue, green, red, top byte. Plain writes store the
// whole word (the caller's top byte lands in the fourth byte). Rows run top-down: row 0 is the top.
//
// Pixel-centre convention: pixel (x, y) covers [x, x + 1) x [y, y + 1); integer coordinates name pixels,
// and the 16.16 coordinates of the anti-aliased code (additive.h) put the pixel's top-left corner at
// x * 65536.
//
// The frame-buffer description is library-wide state (one chart, one UI thread): `backbuffer`,
// `rasterstate`, `rasterclip` and `pixelwriter` below. Nothing here is thread-safe.
//
// Clipping: every primitive clips, whatever its coordinates, to the clip record; bounds are inclusive.
// No primitive writes outside the buffer, even the "noclip" ones (they skip the clip rectangle but still
// check the buffer's bounds). Coordinate arithmetic is done in 64 bits so that huge inputs cannot
// overflow into the buffer.
//
// Sections: frame-buffer records; set-up and the back buffer; pixels and writers; spans and rectangles;
// lines; polygons; ellipses; masks; start-up and exit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/model/view.h"

// ---- Frame-buffer records ------------------------------------------------------------------------------

// Size of the pixel memory, written by the owner of the memory (setbackbuffersize below, printing,
// export) before it calls setupframebuffer.
struct Tbackbuffer {
  int width = 0;   // pixels per row
  int stride = 0;  // bytes per row (4 * width for the back buffer)
  int height = 0;  // rows
};
extern Tbackbuffer backbuffer;

// Library-wide state.
struct Trasterstate {
  std::uint8_t* bits = nullptr;     // first byte of row 0; set by the owner of the pixel memory
  std::uint8_t** rows = nullptr;    // height row addresses, rows[y] = bits + y * stride; owned here
  std::size_t size = 0;             // bytes covered by the rows in use (stride * height)
  std::uint8_t* mainpalette;        // 1024 bytes: 256 entries blue, green, red, 0 with 6-bit channels
  std::uint8_t* scratch;            // 32768 bytes of conversion work; the painter's text buffer too
};
extern Trasterstate rasterstate;
constexpr std::size_t rasterscratchbytes = 32768;

// The clip record (eight ints in this order). All bounds are inclusive. The plain primitives clip x to
// xmin..xmax and y to bandtop..bandbottom; the line clippers to xmin..xmax, ymin..ymax. setupframebuffer
// sets the band to ymin..ymax and nothing narrows it. Before the first set-up the record is empty
// (xmax < xmin), so nothing draws.
struct Trasterclip {
  int width = 0;
  int height = 0;
  int xmin = 0;
  int ymin = 0;
  int xmax = -1;
  int ymax = -1;
  int bandtop = 0;
  int bandbottom = -1;
};
extern Trasterclip rasterclip;

// Pixel writers: each writes one already-clipped pixel. Single pixels, vertical spans, rectangle
// sides, Bresenham lines, ellipse outline points and mask pixels go through the primary writer; spans,
// rectangles and fills store directly.
using Tpixelwritefn = void (*)(int x, int y, std::uint32_t value);
struct Tpixelwriter {
  Tpixelwritefn primary;
  Tpixelwritefn secondary;
};
extern Tpixelwriter pixelwriter;

// The largest frame buffer accepted, in pixels per side: coordinates of the 16.16 code must fit in an
// int after multiplication by 65536.
constexpr int maxframebufferside = 32000;

// The Windows BITMAPINFOHEADER fields, the header of the back buffer (owned by the sky view) and of the
// images the JPEG reader produces. Written to files field by field, never as a struct.
struct Tbitmapinfoheader {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // negative: rows top-down
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 32;
  std::uint32_t biCompression = 0;  // BI_RGB
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 1;
  std::int32_t biYPelsPerMeter = 1;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
// Header of the 32-bit back buffer: biHeight = -height for the window's top-down buffer; the export
// commands set it to +height before they call the image writers. Set by setbackbuffersize.
extern Tbitmapinfoheader backbufferheader;

// ---- Set-up and the back buffer ------------------------------------------------------------------------

// After the owner has set backbuffer and rasterstate.bits: rebuilds the row table, sets size, resets the
// clip record to the whole buffer (band = ymin..ymax) and selects copy mode. 0 on success; -1 when the
// description is unusable (no bits, width or height outside 1..maxframebufferside, stride < 4 * width)
// or the row table cannot be allocated: the clip record is then left empty and nothing draws.
int setupframebuffer();

// The sky view's back buffer, owned here: width x height 32-bit pixels (zeroed), in the memory owned already
// when that holds them and is no more than twice their size, else in a new allocation; sets backbuffer (stride
// 4 * width), rasterstate.bits and backbufferheader (top-down), then calls setupframebuffer. 0 on success, -1
// when the size is out of range or memory is short (the old buffer is then kept).
int setbackbuffersize(int width, int height);
// Keeps the top-left width x height pixels of the buffer (the rows keep their stride) and sets up the frame
// buffer for that size: the export commands drop the buffer's spare columns and rows before writing it. 0, or
// -1 when there is no buffer or the size is not within the current one (nothing changes then).
int cropbackbuffer(int width, int height);
// The back buffer for a window client area: two pixels larger than the client in each direction.
int createbackbuffer(int clientwidth, int clientheight);
// True when the buffer owned here is the current one, whole (not cropped) and width x height: a window whose
// client area keeps its size keeps it, pixels and all, instead of faulting in a new one.
bool ownbackbufferis(int width, int height);
// Frees the back buffer owned here and empties the description.
void freebackbuffer();

// ---- Pixels and writers ----------------------------------------------------------------------------------

void setcopymode();  // both writers := copy
void setxormode();   // primary writer := XOR; the secondary keeps its writer
void copypixelwriter(int x, int y, std::uint32_t value);  // rows[y][x] = value
void xorpixelwriter(int x, int y, std::uint32_t value);   // rows[y][x] ^= value

// Clipped write through the primary writer.
void putpixel(int x, int y, std::uint32_t colour);
// Stores blue, green, red (fourth byte untouched) without the clip rectangle (buffer bounds checked).
void putpixelrgbnoclip(int x, int y, int blue, int green, int red);
// Stores the value into every pixel of the buffer, ignoring the clip record.
void clearframebuffer(std::uint32_t value);

// ---- Spans and rectangles --------------------------------------------------------------------------------

void hline(int x0, int y, int x1, std::uint32_t colour);  // ends in any order, stored directly
void vline(int x, int y0, int y1, std::uint32_t colour);  // ends in any order, primary writer
void fillrect(int x0, int y0, int x1, int y1, std::uint32_t colour);  // corners in any order
void drawrect(int x0, int y0, int x1, int y1, std::uint32_t colour);  // outline

// ---- Lines ---------------------------------------------------------------------------------------------------

// Clips the line in place to xmin..xmax x ymin..ymax. Sets bit 1 of *flag when (x1, y1) lies outside
// before clipping (never clears it). Returns 1 when nothing is left, 0 otherwise; the end points keep
// the caller's direction.
int clipline(int* x0, int* y0, int* x1, int* y1, int* flag);
// Float twin. Non-finite coordinates leave nothing (returns 1).
int cliplinef(float* x0, float* y0, float* x1, float* y1, int* flag);

// Clipped Bresenham line through putpixel; both end points drawn.
void drawline(int x0, int y0, int x1, int y1, std::uint32_t colour);
// Line of width x width squares (x - half .. x + half2 with half = width >> 1, half2 = (width - 1) >> 1),
// stored directly.
void drawthickline(int x0, int y0, int x1, int y1, std::uint32_t colour, unsigned width);
void drawlinergb(int x0, int y0, int x1, int y1, int red, int green, int blue);
void drawthicklinergb(int x0, int y0, int x1, int y1, int red, int green, int blue, unsigned width);

// ---- Polygons ------------------------------------------------------------------------------------------------

// Filled convex polygon with 16.16 edges (64-bit, so any int vertex is safe). n <= 0: nothing, -1;
// n = 1: one pixel, -1; n = 2: drawline, -1; otherwise 0.
int fillpolygonflat(int n, const int* xs, const int* ys, std::uint32_t colour);
int fillpolygonflatrgb(int n, const int* xs, const int* ys, int red, int green, int blue);

// ---- Ellipses ------------------------------------------------------------------------------------------------

// Filled axis-aligned ellipse; ry = 0 gives the span cx - rx .. cx + rx, rx = 0 the column.
void filldisc(int cx, int cy, unsigned rx, int ry, std::uint32_t colour);
// One-pixel outline. Negative radii draw nothing; ry = 0 draws the span cx - rx .. cx + rx.
void drawellipse(int cx, int cy, int rx, int ry, std::uint32_t colour);
// Outline with width x width pen squares (widths 0 and above maxpenwidth are taken as 1 and maxpenwidth).
constexpr unsigned maxpenwidth = 65535;
void drawthickellipse(int cx, int cy, int rx, int ry, std::uint32_t colour, unsigned width);

// ---- Masks -------------------------------------------------------------------------------------------------------

// Align flags of drawmask: anchor moved left by w / 2 (1) or w (2), up by h / 2 (4) or h (8).
enum : int { maskcentrex = 1, maskright = 2, maskcentrey = 4, maskbottom = 8 };
// w x h bytes, row by row; every non-zero byte plots (x + c, y + r) with putpixel.
void drawmask(int align, const std::uint8_t* mask, int w, int h, int x, int y, std::uint32_t colour);

// ---- Start-up and exit ---------------------------------------------------------------------------------------

// The library starts with the main palette (a 64-step grey ramp until a palette file is loaded) and the scratch
// buffer in place, without code running before main. initrasterlib puts them back after freerasterlib
// (idempotent).
void initrasterlib();
// Exit: frees the blend tables and the row table, empties the clip record and the description.
void freerasterlib();

// Puts the raster library back to its start-up state, for tests and for a start from scratch: frees what it
// holds (row table, owned back buffer, blend tables, star sprites, flare, chart fonts, queued labels) and
// resets its records: backbuffer, rasterstate, rasterclip, pixelwriter, backbufferheader (here),
// starsettings (raster/sprites.h), font_size (raster/fonts.h) and printmode (raster/labels.h).
void resetrasterstate();

// ---- Helpers shared by the raster modules ---------------------------------------------------------------
namespace raster {
// Float pixel coordinates beyond this many pixels draw nothing (their 16.16 products would overflow).
constexpr double floatlimit = 16777216.0;
// The colour word 0xRRGGBB of three channels (each taken modulo 256).
inline std::uint32_t packrgb(int red, int green, int blue) {
  return (static_cast<std::uint32_t>(red & 255) << 16) | (static_cast<std::uint32_t>(green & 255) << 8) |
         static_cast<std::uint32_t>(blue & 255);
}
// The 32-bit pixel at (x, y); the caller has clipped.
inline std::uint32_t* pixelat(int x, int y) {
  return reinterpret_cast<std::uint32_t*>(rasterstate.rows[y]) + x;
}
// The bytes blue, green, red, fourth of the pixel at (x, y); the caller has clipped.
inline std::uint8_t* bytesat(long long x, long long y) {
  return rasterstate.rows[y] + 4 * static_cast<std::size_t>(x);
}
// Saturating add of the 0x00RRGGBB word c to the pixel word d, byte by byte (c's fourth byte is 0, so the
// pixel's fourth byte is kept). Plain word arithmetic that vectorises.
inline std::uint32_t addsat(std::uint32_t d, std::uint32_t c) {
  const std::uint32_t low = (d & 0x7F7F7F7Fu) + (c & 0x7F7F7F7Fu);
  const std::uint32_t sum = low ^ ((d ^ c) & 0x80808080u);
  const std::uint32_t carry = ((d & c) | ((d | c) & ~sum)) & 0x80808080u;
  return sum | ((carry >> 7) * 0xFFu);
}
// True when (x, y) lies in the clip rectangle and the band.
inline bool inclip(long long x, long long y) {
  return x >= rasterclip.xmin && x <= rasterclip.xmax && y >= rasterclip.bandtop && y <= rasterclip.bandbottom;
}
// True when (x, y) lies in the buffer.
inline bool inbuffer(long long x, long long y) {
  return rasterstate.rows && x >= 0 && y >= 0 && x < backbuffer.width && y < backbuffer.height;
}
// The rectangle with corners (x0, y0) and (x1, y1), in either order, as rows: row(x0, y, x1) for every row
// of it in the band (the row clips its ends to xmin..xmax). Nothing when the rectangle misses the clip.
template <class Trow>
void fillrectrows(int x0, int y0, int x1, int y1, Trow row) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (y1 < rasterclip.bandtop || y0 > rasterclip.bandbottom || x1 < rasterclip.xmin || x0 > rasterclip.xmax) return;
  y0 = std::max(y0, rasterclip.bandtop);
  y1 = std::min(y1, rasterclip.bandbottom);
  for (int y = y0; y <= y1; ++y) row(x0, y, x1);
}
// Its outline: row(x0, y, x1) for the top and bottom rows when they lie in the band, pixel(x, y) for the
// side pixels of the rows strictly between that lie in the clip rectangle and the band.
template <class Trow, class Tpixel>
void rectoutline(int x0, int y0, int x1, int y1, Trow row, Tpixel pixel) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (y1 < rasterclip.bandtop || y0 > rasterclip.bandbottom || x1 < rasterclip.xmin || x0 > rasterclip.xmax) return;
  if (y0 >= rasterclip.bandtop) row(x0, y0, x1);
  if (y1 <= rasterclip.bandbottom) row(x0, y1, x1);
  // Side pixels on the rows strictly between, limited to the band (64-bit: y0 + 1 may overflow an int).
  const long long top = std::max<long long>(static_cast<long long>(y0) + 1, rasterclip.bandtop);
  const long long bottom = std::min<long long>(static_cast<long long>(y1) - 1, rasterclip.bandbottom);
  for (long long y = top; y <= bottom; ++y) {
    if (x0 >= rasterclip.xmin) pixel(x0, static_cast<int>(y));
    if (x1 <= rasterclip.xmax) pixel(x1, static_cast<int>(y));
  }
}
// 64-bit span/rectangle/point forms used by the shape code: clamp first, then the int primitives.
void hline64(long long x0, long long y, long long x1, std::uint32_t colour);
void fillrect64(long long x0, long long y0, long long x1, long long y1, std::uint32_t colour);
void putpixel64(long long x, long long y, std::uint32_t colour);
// floor(sqrt(v)) exactly, for 0 <= v < 2^126.
long long isqrt(unsigned __int128 v);
// Convex fill with 16.16 edge stepping over n >= 3 vertices; `span` receives (x0, y, x1, context) for
// every row in the band, x0 <= x1, unclamped. With `farvertical`, an edge whose two vertices both lie
// left of xmin (right of xmax) is taken as a vertical edge at xmin (xmax). Returns 0.
using Tspanfn = void (*)(long long x0, long long y, long long x1, const void* context);
int fillconvex(int n, const long long* xs, const long long* ys, Tspanfn span, const void* context,
               bool farvertical = false);
// Polygon vertices widened to 64 bits, on the stack for up to 16 vertices.
class Tvertices {
 public:
  Tvertices(int n, const int* xs, const int* ys) {
    long long* p = small_;
    if (n > 16) {
      big_.resize(2 * static_cast<std::size_t>(n));
      p = big_.data();
    }
    x_ = p;
    y_ = p + n;
    for (int i = 0; i < n; ++i) {
      x_[i] = xs[i];
      y_[i] = ys[i];
    }
  }
  Tvertices(const Tvertices&) = delete;
  Tvertices& operator=(const Tvertices&) = delete;
  const long long* x() const { return x_; }
  const long long* y() const { return y_; }

 private:
  long long small_[32];
  std::vector<long long> big_;
  long long* x_;
  long long* y_;
};
// The rows of an ellipse: the range lo..hi of i in 0..r for which row cy - i or cy + i lies in the band
// widened by `above` rows downwards and `below` rows upwards (pen squares reach beyond their row).
void ellipserows(long long cy, long long r, long long above, long long below, long long& lo, long long& hi);
// trunc(sqrt(rx^2 - rx^2 i^2 / ry^2)), exact for any radius; rx when ry = 0.
long long ellipsehalfwidth(long long rx, long long ry, long long i);
// The outline rule of drawellipse, drawthickellipse and addellipse (ry > 0): for each row pair cy -+ i, either
// the points point(cx -+ w, y) or the spans span(x0, y, x1) joining the previous half-width; the centre row
// and every pixel are visited once (an XOR writer would otherwise undo them, an additive one double them). Rows as ellipserows with `above` and `below`.
template <class Point, class Span>
void ellipseoutline(long long cx, long long cy, long long rx, long long ry, long long above, long long below,
                    Point point, Span span) {
  long long lo, hi;
  ellipserows(cy, ry, above, below, lo, hi);
  if (lo > hi) return;
  long long prev = lo == 0 ? rx : ellipsehalfwidth(rx, ry, lo - 1);
  for (long long i = lo; i <= hi; ++i) {
    const long long w = ellipsehalfwidth(rx, ry, i);
    const long long rows[2] = {cy - i, cy + i};
    for (int k = 0; k < (i > 0 ? 2 : 1); ++k) {
      const long long y = rows[k];
      if (w == prev) {
        point(cx - w, y);
        if (w > 0) point(cx + w, y);  // a zero half-width is one pixel, written once
      } else if (w == 0) {
        span(cx - prev, y, cx);
        span(cx + 1, y, cx + prev);
      } else {
        span(cx - prev, y, cx - w - 1);
        span(cx + w + 1, y, cx + prev);
      }
    }
    prev = w;
  }
}
}  // namespace raster
