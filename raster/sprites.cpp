// Star sprites: the table, the sub-pixel star drawing, the sprite files and the flare.
#include "raster/sprites.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/filenotices.h"
#include "platform/platform.h"
#include "raster/additive.h"
#include "raster/cachefiles.h"
#include "raster/framebuffer.h"

Tstarbitmaps starbitmaps;
constinit Tstarsettings starsettings;
Ttexture flaresprite;

const float spriteclasscolours[starspriteclasses][3] = {
    {0.35f, 0.95f, 1.70f}, {0.50f, 1.00f, 1.50f}, {0.65f, 1.00f, 1.35f}, {0.80f, 1.01f, 1.19f},
    {0.90f, 1.01f, 1.09f}, {0.95f, 1.025f, 1.025f}, {1.00f, 1.00f, 1.00f}, {1.05f, 1.05f, 0.90f},
    {1.10f, 1.10f, 0.80f}, {1.12f, 1.07f, 0.79f}, {1.18f, 1.02f, 0.77f}, {1.28f, 0.97f, 0.75f},
    {1.42f, 0.92f, 0.66f}, {1.57f, 0.87f, 0.56f}, {1.69f, 0.83f, 0.48f}, {1.72f, 0.82f, 0.46f},
    {1.81f, 0.79f, 0.40f}, {1.85f, 0.77f, 0.38f}, {1.93f, 0.73f, 0.34f}, {1.54f, 0.88f, 0.58f},
    {0.70f, 1.05f, 1.25f}};

int starspriterow(int brightness) {
  const double t = brightness * static_cast<double>(starbrightnessscale) + starbrightnessoffset;
  int b = 0;
  if (t >= 255.0)
    b = 255;
  else if (t > 0.0)
    b = static_cast<int>(t);
  return b / 2;
}

int starspriteclass(int cls) { return show_star_colours ? std::clamp(cls, 0, starspriteclasses - 1) : 5; }

// ---- Pixels -----------------------------------------------------------------------------------------------------

namespace {
inline void maxbytes(std::uint8_t* p, int red, int green, int blue) {
  p[0] = static_cast<std::uint8_t>(std::max<int>(p[0], blue));
  p[1] = static_cast<std::uint8_t>(std::max<int>(p[1], green));
  p[2] = static_cast<std::uint8_t>(std::max<int>(p[2], red));
}
}  // namespace

void maxpixel(int x, int y, std::uint32_t colour) {
  if (!raster::inclip(x, y)) return;
  maxbytes(raster::bytesat(x, y), (colour >> 16) & 255, (colour >> 8) & 255, colour & 255);
}

void maxpixelscaled(int x, int y, int intensity, std::uint32_t colour) {
  if (!raster::inclip(x, y)) return;
  const int i = std::clamp(intensity, 0, 255);
  maxbytes(raster::bytesat(x, y), i * static_cast<int>((colour >> 16) & 255) / 255,
           i * static_cast<int>((colour >> 8) & 255) / 255, i * static_cast<int>(colour & 255) / 255);
}

// ---- Stars -----------------------------------------------------------------------------------------------------------

namespace {

// The placement of a sprite: its centre pixel (ix, iy) and the fractions, as drawstarf computes them.
struct Tplacement {
  long long ix, iy;
  int fx, fy;
};
bool place(float x, float y, Tplacement& p) {
  const double xd = static_cast<double>(x) + 1.0, yd = static_cast<double>(y) + 1.0;
  if (!(std::fabs(xd) < raster::floatlimit) || !(std::fabs(yd) < raster::floatlimit)) return false;
  // Integer part by truncation; a negative fraction is made positive (floor, up to the 1/256 step).
  p.ix = static_cast<long long>(xd);
  p.iy = static_cast<long long>(yd);
  p.fx = static_cast<int>((xd - static_cast<double>(p.ix)) * 256.0);
  p.fy = static_cast<int>((yd - static_cast<double>(p.iy)) * 256.0);
  if (p.fx < 0) p.fx += 256, --p.ix;
  if (p.fy < 0) p.fy += 256, --p.iy;
  return true;
}

// The profile pixel at the offsets (u, v), or null outside the profile.
inline const std::uint8_t* profileat(const Tstarsprite& s, long long u, long long v) {
  u = u < 0 ? -u : u;
  v = v < 0 ? -v : v;
  const long long a = std::min(u, v), b = std::max(u, v);
  if (b > s.radius) return nullptr;
  return s.profile + 4 * (b * (b + 1) / 2 + a);
}

// The linear light of the profile cells a sprite draw reads: rows v = i0 .. i1 + 1 and columns u = j0 ..
// j1 + 1 of the clipped box's offsets, `channels` values per cell (blue, green, red or blue alone). Library
// state, as the frame buffer is: one star is drawn at a time.
constexpr int maxpatchside = 2 * maxstarspriteradius + 3;
int spritepatch[maxpatchside * maxpatchside * 3];

// Sprites up to this radius (the stars of every magnitude but the few brightest) keep the linear light of their
// whole square: offsets -R - 1 .. R + 1 each way (the profile and a ring of zeros), made at the sprite's first
// draw, with the columns of each row that hold any light. Each keeps the octant it was made from and is made again
// when the table's sprite holds another (a table read or built again, a profile changed in place). Larger sprites
// have the cells their clipped box reads made at every draw.
constexpr int squareradius = 16;

// A cell of a square with the cell to its right, as the resampling takes them: blue, blue to the right, green,
// green to the right, red, red to the right, 0, 0 (linear light 0..1023; the last column's right is 0).
struct alignas(16) Tcellpair {
  std::int16_t v[8];
};

struct Tlinearsquare {
  std::int32_t radius = -1;
  std::vector<std::uint8_t> octant;  // the profile bytes the square was made from
  std::vector<Tcellpair> pairs;      // side x side, row by row; side = 2R + 3
  std::vector<std::int16_t> lit;     // per row its first and last column with light (first > last: none)
};
std::vector<Tlinearsquare> linearsquares;  // by the sprite's entry in the table

// Whether the octants at a and b (n bytes, a multiple of 4) are the same: a few words for most sprites, compared
// without a call.
inline bool sameoctant(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  if (i < n) {
    std::uint32_t x, y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    if (x != y) return false;
  }
  return true;
}

// The square of a sprite of the table with radius <= squareradius, or null when memory runs out.
const Tlinearsquare* squareof(const Tstarsprite& s) {
  const auto entry = static_cast<std::size_t>(&s - starbitmaps.entries);
  const std::size_t octantbytes = 4 * starspritepixels(s.radius);
  try {
    if (linearsquares.empty()) linearsquares.resize(std::size(starbitmaps.entries));
    Tlinearsquare& q = linearsquares[entry];
    if (q.radius == s.radius && sameoctant(q.octant.data(), s.profile, octantbytes)) return &q;
    q.radius = -1;
    q.octant.assign(s.profile, s.profile + octantbytes);
    const int r = s.radius, side = 2 * r + 3;
    q.pairs.assign(static_cast<std::size_t>(side) * side, Tcellpair{});
    q.lit.assign(2 * static_cast<std::size_t>(side), 0);
    const int* lin = startables.gammalin;
    for (int row = 0; row < side; ++row) {
      int first = side, last = -1;
      Tcellpair* cells = &q.pairs[static_cast<std::size_t>(row) * side];
      for (int column = 0; column < side; ++column) {
        const std::uint8_t* px = profileat(s, column - r - 1, row - r - 1);
        if (!px) continue;
        bool light = false;
        for (int c = 0; c < 3; ++c) {
          const auto v = static_cast<std::int16_t>(lin[px[c]]);
          cells[column].v[2 * c] = v;
          if (column > 0) cells[column - 1].v[2 * c + 1] = v;
          light = light || v != 0;
        }
        if (light) first = std::min(first, column), last = column;
      }
      q.lit[2 * static_cast<std::size_t>(row)] = static_cast<std::int16_t>(first);
      q.lit[2 * static_cast<std::size_t>(row) + 1] = static_cast<std::int16_t>(last);
    }
    q.radius = r;
    return &q;
  } catch (const std::bad_alloc&) {
    std::vector<Tlinearsquare>().swap(linearsquares);
    return nullptr;
  }
}

// Bilinear weights of the samples (j, i), (j + 1, i), (j, i + 1), (j + 1, i + 1).
struct Tweights {
  int ff, gf, fg, gg;
  explicit Tweights(const Tplacement& p) {
    const int gx = 256 - p.fx, gy = 256 - p.fy;
    ff = p.fx * p.fy / 256, gf = gx * p.fy / 256, fg = p.fx * gy / 256, gg = gx * gy / 256;
  }
};

// How a sprite's resampled channels meet the frame: each of blue, green, red by the maximum, or (tinted) the
// blue channel v as (red * v >> 8, green * v >> 8, blue * v >> 8) by the maximum.
struct Tmerge {
  bool tinted = false;
  int red = 0, green = 0, blue = 0;
};

inline void mergepixel(std::uint8_t* d, const int* value, const Tmerge& m) {
  if (m.tinted)
    maxbytes(d, m.red * value[0] >> 8, m.green * value[0] >> 8, m.blue * value[0] >> 8);
  else
    maxbytes(d, value[2], value[1], value[0]);
}

// Pixels d .. d + count - 1 of one row from the pairs `top` (the sample (j, i) of the first pixel and the one to its
// right) and `bottom` (the row below).
void resamplepairs(const Tcellpair* top, const Tcellpair* bottom, std::uint8_t* d, long long count, const Tweights& w,
                   const Tmerge& m) {
  const std::uint8_t* out = startables.gammaout;
#if defined(__SSE2__)
  if (!m.tinted) {
    // Each 32-bit lane of madd(top, top weights) + madd(bottom, bottom weights) is one channel's weighted sum.
    const __m128i wtop = _mm_set_epi16(static_cast<short>(w.gf), static_cast<short>(w.ff), static_cast<short>(w.gf),
                                       static_cast<short>(w.ff), static_cast<short>(w.gf), static_cast<short>(w.ff),
                                       static_cast<short>(w.gf), static_cast<short>(w.ff));
    const __m128i wbottom = _mm_set_epi16(static_cast<short>(w.gg), static_cast<short>(w.fg), static_cast<short>(w.gg),
                                          static_cast<short>(w.fg), static_cast<short>(w.gg), static_cast<short>(w.fg),
                                          static_cast<short>(w.gg), static_cast<short>(w.fg));
    alignas(16) std::int32_t sums[4];
    for (long long n = 0; n < count; ++n, d += 4) {
      const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(top + n));
      const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(bottom + n));
      _mm_store_si128(reinterpret_cast<__m128i*>(sums),
                      _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(t, wtop), _mm_madd_epi16(b, wbottom)), 8));
      const std::uint32_t light = static_cast<std::uint32_t>(out[sums[0]]) |
                                  static_cast<std::uint32_t>(out[sums[1]]) << 8 |
                                  static_cast<std::uint32_t>(out[sums[2]]) << 16;
      std::uint32_t pixel;
      std::memcpy(&pixel, d, 4);
      // The fourth byte of `light` is 0: the maximum leaves the pixel's own.
      pixel = static_cast<std::uint32_t>(
          _mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(pixel)), _mm_cvtsi32_si128(static_cast<int>(light)))));
      std::memcpy(d, &pixel, 4);
    }
    return;
  }
#endif
  for (long long n = 0; n < count; ++n, d += 4) {
    const std::int16_t* t = top[n].v;
    const std::int16_t* b = bottom[n].v;
    int value[3];
    for (int c = 0; c < 3; ++c)
      value[c] = out[(w.ff * t[2 * c] + w.gf * t[2 * c + 1] + w.fg * b[2 * c] + w.gg * b[2 * c + 1]) / 256];
    mergepixel(d, value, m);
  }
}

// The clipped box of a sprite at p: false when nothing of it is on the frame.
struct Tspritebox {
  long long x0, x1, y0, y1;
};
bool spritebox(const Tstarsprite& s, const Tplacement& p, Tspritebox& b) {
  const long long r = std::min<long long>(s.radius, maxstarspriteradius);
  b.x0 = std::max<long long>(p.ix - r - 1, rasterclip.xmin);
  b.x1 = std::min<long long>(p.ix + r, rasterclip.xmax);
  b.y0 = std::max<long long>(p.iy - r - 1, rasterclip.ymin);
  b.y1 = std::min<long long>(p.iy + r, rasterclip.ymax);
  return b.x0 <= b.x1 && b.y0 <= b.y1 && rasterstate.rows;
}

void prefetchbox(long long x0, long long x1, long long y0, long long y1) {
#if defined(__SSE2__)
  for (long long y = y0; y <= y1; ++y) {
    _mm_prefetch(reinterpret_cast<const char*>(rasterstate.rows[y] + 4 * x0), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(rasterstate.rows[y] + 4 * x1), _MM_HINT_T0);
  }
#else
  (void)x0, (void)x1, (void)y0, (void)y1;
#endif
}

// The sprites of a run waiting to be drawn, oldest first from `head`.
struct Tpendingsprite {
  const Tstarsprite* sprite;
  Tplacement placement;
  Tspritebox box;
  Tmerge merge;
};
struct Tstarrun {
  static constexpr int ahead = 8;  // stars between a sprite's call and its drawing
  bool on = false;
  int head = 0, count = 0;
  Tpendingsprite pending[ahead];
};
Tstarrun starrun;

// Resamples the sprite over its clipped box (spritebox; pixel ix + j samples the profile at j + 1 - fx / 256, so
// the profile's reach -R - 1 < u < R + 1 is covered by j = -R - 1 .. R) and merges each pixel's channels, back in 8
// bits, into the frame.
void drawsprite(const Tstarsprite& s, const Tplacement& p, const Tspritebox& box, const Tmerge& m) {
  const long long r = std::min<long long>(s.radius, maxstarspriteradius);
  const long long x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
  // The frame's pixels under a small sprite are asked for at once: a star's rows lie far apart in memory, and the
  // frame is larger than the caches.
  if (r <= squareradius && !starrun.on) prefetchbox(x0, x1, y0, y1);
  const Tweights w(p);
  if (r <= squareradius) {
    if (const Tlinearsquare* q = squareof(s)) {
      // A pixel whose four samples are dark draws 0, which the maximum leaves as it was: only the columns whose
      // samples reach the light of their two rows are drawn.
      const bool skipdark = startables.gammaout[0] == 0;
      const long long side = 2 * r + 3;
      for (long long y = y0; y <= y1; ++y) {
        const long long row = y - p.iy + r + 1;  // the square's row of the samples (j, i)
        long long first = x0, last = x1;
        if (skipdark) {
          const std::int16_t* lit = &q->lit[2 * static_cast<std::size_t>(row)];
          const long long a = std::min(lit[0], lit[2]), b = std::max(lit[1], lit[3]);
          // Pixel x reads the columns x - ix + r + 1 and the one to its right.
          first = std::max(first, a - 1 + p.ix - r - 1);
          last = std::min(last, b + p.ix - r - 1);
          if (first > last) continue;
        }
        const Tcellpair* top = &q->pairs[static_cast<std::size_t>(row * side + first - p.ix + r + 1)];
        resamplepairs(top, top + side, rasterstate.rows[y] + 4 * first, last - first + 1, w, m);
      }
      return;
    }
  }
  // The patch one larger each way than the box: blue, green and red, or blue alone when tinted.
  const long long j0 = x0 - p.ix, i0 = y0 - p.iy;
  const int channels = m.tinted ? 1 : 3;
  const int columns = static_cast<int>(x1 - x0) + 2, rows = static_cast<int>(y1 - y0) + 2;
  const int* lin = startables.gammalin;
  int* cell = spritepatch;
  for (int v = 0; v < rows; ++v)
    for (int u = 0; u < columns; ++u, cell += channels) {
      const std::uint8_t* px = profileat(s, j0 + u, i0 + v);
      for (int c = 0; c < channels; ++c) cell[c] = px ? lin[px[c]] : 0;
    }
  const std::uint8_t* out = startables.gammaout;
  const int stride = columns * channels;
  for (long long y = y0; y <= y1; ++y) {
    const int* top = spritepatch + (y - y0) * stride;
    const int* bottom = top + stride;
    std::uint8_t* d = rasterstate.rows[y] + 4 * x0;
    for (long long x = x0; x <= x1; ++x, top += channels, bottom += channels, d += 4) {
      int value[3];
      for (int c = 0; c < channels; ++c)
        value[c] = out[(w.ff * top[c] + w.gf * top[c + channels] + w.fg * bottom[c] + w.gg * bottom[c + channels]) / 256];
      mergepixel(d, value, m);
    }
  }
}

const Tstarsprite* spritefor(int brightness, int cls) {
  return &starbitmaps.at(starspriterow(brightness), starspriteclass(cls));
}

// Draws the sprite now, or in a run after the next few.
void draworadd(const Tstarsprite& s, const Tplacement& p, const Tmerge& m) {
  Tspritebox box;
  if (!spritebox(s, p, box)) return;
  if (!starrun.on) {
    drawsprite(s, p, box, m);
    return;
  }
  if (s.radius <= squareradius) prefetchbox(box.x0, box.x1, box.y0, box.y1);
  if (starrun.count == Tstarrun::ahead) {
    const Tpendingsprite& oldest = starrun.pending[starrun.head];
    drawsprite(*oldest.sprite, oldest.placement, oldest.box, oldest.merge);
    starrun.head = (starrun.head + 1) % Tstarrun::ahead;
    --starrun.count;
  }
  starrun.pending[(starrun.head + starrun.count) % Tstarrun::ahead] = {&s, p, box, m};
  ++starrun.count;
}

}  // namespace

void beginstarrun() {
  flushstarrun();
  starrun.on = true;
}

void flushstarrun() {
  const bool on = starrun.on;
  starrun.on = false;  // the pending sprites are drawn at once
  for (; starrun.count > 0; --starrun.count, starrun.head = (starrun.head + 1) % Tstarrun::ahead) {
    const Tpendingsprite& next = starrun.pending[starrun.head];
    drawsprite(*next.sprite, next.placement, next.box, next.merge);
  }
  starrun.head = 0;
  starrun.on = on;
}

void endstarrun() {
  flushstarrun();
  starrun.on = false;
}

int drawstarf(float x, float y, int brightness, int cls) {
  const Tstarsprite& s = *spritefor(brightness, cls);
  Tplacement p;
  if (!s.profile || !place(x, y, p)) return s.core;
  draworadd(s, p, Tmerge{});
  return s.core;
}

int drawstarftinted(float x, float y, int brightness, int cls, int red, int green, int blue) {
  const Tstarsprite& s = *spritefor(brightness, cls);
  Tplacement p;
  if (!s.profile || !place(x, y, p)) return s.core;
  draworadd(s, p, Tmerge{true, std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255)});
  return s.core;
}

// The box spans ix - R - 1 .. ix + R with ix within (x, x + 1 + 1/256], and the float x rounds by less than a
// pixel inside the range place() takes.
int starspritereach(int row) {
  int radius = 0;
  for (int c = 0; c < starspriteclasses; ++c)
    radius = std::max(radius, starbitmaps.at(std::clamp(row, 0, starspriterows - 1), c).radius);
  return std::min(radius, maxstarspriteradius) + 3;
}

int starbitmapsize(int brightness, int cls) {
  return starbitmaps.at(std::clamp(brightness, 0, 255) / 2, starspriteclass(cls)).radius;
}

// ---- Sprite files ----------------------------------------------------------------------------------------------

namespace {

constexpr std::size_t headerbytes = std::size_t{starspriterows} * starspriteclasses * 8;  // 21 504

// The largest sprite file: every sprite of the largest radius.
constexpr std::size_t maxstarfilebytes =
    headerbytes + std::size_t{starspriterows} * starspriteclasses * 4 * starspritepixels(maxstarspriteradius) +
    checksumbytes;


}  // namespace

std::string starbitmapfile(int style) {
  char name[32];
  std::snprintf(name, sizeof name, "dati\\star%02d.dat", style);
  return name;
}

std::string encodestarbitmaps() {
  std::string out;
  for (int c = 0; c < starspriteclasses; ++c)
    for (int r = 0; r < starspriterows; ++r) {
      const Tstarsprite& s = starbitmaps.at(r, c);
      appendi32le(out, s.radius);
      appendi32le(out, s.core);
      if (s.profile)
        out.append(reinterpret_cast<const char*>(s.profile), 4 * starspritepixels(s.radius));
      else
        out.append(4 * starspritepixels(s.radius), '\0');
    }
  appendchecksum(out);
  return out;
}

namespace {

// Every radius of a sprite file in range, its pixels present and the checksum after them right (damaged
// pixels would draw as squares of the wrong light).
bool wholestarfile(const std::uint8_t* data, std::size_t size) {
  if (size < headerbytes + checksumbytes || size > maxstarfilebytes) return false;
  Tbytereader in(data, size - checksumbytes);
  for (int k = 0; k < starspriterows * starspriteclasses; ++k) {
    const std::int32_t radius = in.i32();
    in.skip(4);  // the core radius
    if (in.bad || radius < 0 || radius > maxstarspriteradius) return false;
    if (!in.skip(4 * starspritepixels(radius))) return false;
  }
  return in.remaining() == 0 && checksumtrailerok(data, size);
}

// The table from the bytes of a sprite file, which become its pool: the profiles are moved down over the
// entries' heads in place, so the file's bytes are the only copy in memory.
int adoptstarbitmaps(Tspritepool&& bytes, int style) {
  std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  // Every radius in range and the pixels present before the table changes.
  if (!wholestarfile(data, size)) return -1;
  // Each head is read before the pixels that follow it move down (never as far as the next head).
  Tstarsprite entries[starspriterows * starspriteclasses];
  std::size_t pos = 0, poolpos = 0;
  for (int c = 0; c < starspriteclasses; ++c) {
    for (int r = 0; r < starspriterows; ++r) {
      Tstarsprite& s = entries[r * starspriteclasses + c];
      s.radius = loadi32le(data + pos);
      s.core = std::clamp<std::int32_t>(loadi32le(data + pos + 4), 1, maxstarspriteradius);
      pos += 8;
      const std::size_t n = 4 * starspritepixels(s.radius);
      std::memmove(data + poolpos, data + pos, n);
      s.profile = data + poolpos;
      pos += n;
      poolpos += n;
    }
  }
  // Shrinking the size and moving the vector keep its buffer, so the profile pointers stay valid.
  bytes.resize(poolpos);
  starbitmaps.pool = std::move(bytes);
  std::copy(std::begin(entries), std::end(entries), std::begin(starbitmaps.entries));
  starbitmaps.style = style;
  starbitmaps.loaded = true;
  return 0;
}

}  // namespace

int readstarbitmaps(const std::uint8_t* data, std::size_t size, int style) {
  if (!data || size < headerbytes || size > maxstarfilebytes) return -1;
  Tspritepool bytes;
  try {
    bytes.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    return -2;
  }
  return adoptstarbitmaps(std::move(bytes), style);
}

void freestarbitmaps() {
  std::fill(std::begin(starbitmaps.entries), std::end(starbitmaps.entries), Tstarsprite{});
  Tspritepool().swap(starbitmaps.pool);
  std::vector<Tlinearsquare>().swap(linearsquares);
  starbitmaps.style = 0;
  starbitmaps.loaded = false;
}

namespace {

// Reads a sprite file if there is one: 0 read, -1 none or not a sprite file, -2 memory. The file is read
// whole into the table's pool and not mapped: the table lives for the whole run, and a mapped file cut short
// under the running program (a copy over it) would end it with SIGBUS at the next frame.
int readstarfile(const std::string& name, int style) {
  std::FILE* f = raster::openderivedfile(name.c_str());
  if (!f) return -1;
  Tspritepool bytes;
  const int read = raster::readwholestream(f, maxstarfilebytes, bytes);
  std::fclose(f);
  if (read != 0) return read;
  return adoptstarbitmaps(std::move(bytes), style);
}

// Saves the table to the cache folder; false when it cannot be written.
bool savestarfile(const std::string& name) {
  const std::string bytes = encodestarbitmaps();
  return raster::writecachefile(name.c_str(), bytes.data(), bytes.size());
}

}  // namespace

int loadstarbitmaps(std::string* error) {
  if (starbitmaps.loaded && starbitmaps.style == star_style) return 0;
  const std::string name = starbitmapfile(star_style);
  const int read = readstarfile(name, star_style);
  if (read == 0) return 0;
  if (read == -2) {
    if (error) *error = "Memoria insufficiente (loadstarbitmaps 1)";
    return -2;
  }
  const int built = createstarbitmaps(star_style, error);
  if (built != 0) return built;
  if (!savestarfile(name))
    std::fprintf(stderr, "%s\n", platform::cp1252toutf8("Impossibile scrivere " + name).c_str());
  return 0;
}

// ---- Flare --------------------------------------------------------------------------------------------------------

int loadflare() {
  freeflare();
  if (loadtexture(flaresprite, nullptr, "dati\\flare.png", imagepng) != 0) {
    // A missing flare is no reason to stop: the bright objects are drawn without it.
    freeflare();
    return -1;
  }
  return 0;
}

namespace {
bool flarewaits = false;
}  // namespace

void freeflare() {
  freetexture(flaresprite);
  flarewaits = false;
}

void deferflare() {
  freeflare();
  flarewaits = true;
}

int ensureflare() {
  if (!flarewaits) return 0;
  flarewaits = false;
  // The file was there at start-up: told once, as any damaged data file.
  const int result = loadflare();
  if (result != 0) noticefile("dati\\flare.png", platform::Tfileproblem::damaged);
  return result;
}

bool flaredeferred() { return flarewaits; }

void drawflare(int x, int y, int level) {
  ensureflare();
  // The corner, kept inside the int range (a corner that far out draws nothing anyway).
  const auto corner = [](int v) { return static_cast<int>(std::max<long long>(static_cast<long long>(v) - 128, INT_MIN)); };
  blitspritelevel(flaresprite, corner(x), corner(y), level);
}

void blitspritelevel(const Ttexture& sprite, int x, int y, int level) {
  const unsigned log2pitch = sprite.log2pitch & 0xFFFF;
  if (!sprite.pixels || sprite.width == 0 || sprite.height == 0 || log2pitch > 16 || !rasterstate.rows) return;
  const std::size_t pitch = std::size_t{1} << log2pitch;  // pixels
  if (sprite.width > pitch) return;
  const int cut = 255 - std::clamp(level, 0, 255);
  const long long x0 = std::max<long long>(x, rasterclip.xmin);
  const long long x1 = std::min<long long>(static_cast<long long>(x) + sprite.width - 1, rasterclip.xmax);
  const long long y0 = std::max<long long>(y, rasterclip.ymin);
  const long long y1 = std::min<long long>(static_cast<long long>(y) + sprite.height - 1, rasterclip.ymax);
  if (x0 > x1 || y0 > y1) return;
  for (long long py = y0; py <= y1; ++py) {
    const std::uint8_t* src = sprite.pixels + 4 * (static_cast<std::size_t>(py - y) * pitch);
    std::uint8_t* dst = rasterstate.rows[py];
    for (long long px = x0; px <= x1; ++px) {
      const std::uint8_t* s = src + 4 * (px - x);
      std::uint8_t* d = dst + 4 * px;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::min(255, d[c] + std::max(0, s[c] - cut)));
    }
  }
}
