// Bitmap fonts: the font file, the padded glyph layout, text drawing and measuring.
#include "raster/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/base/bytes.h"
#include "core/base/cbuffer.h"
#include "raster/additive.h"
#include "raster/cachefiles.h"
#include "raster/framebuffer.h"

// ---- Font records and files ------------------------------------------------------------------------------

namespace {

constexpr std::size_t palettebytes = 768;

// One glyph found by the first pass: its size and where its unpadded bytes start.
struct Tglyphsource {
  std::uint32_t width;
  std::uint32_t height;
  const std::uint8_t* bytes;  // width * height bytes, row by row
};

// Bytes of the padded layout of one glyph.
std::size_t paddedbytes(std::uint32_t width, std::uint32_t height) {
  return (static_cast<std::size_t>(width) + 1) * (static_cast<std::size_t>(height) + 1);
}

// Checks the sizes, allocates one zeroed block for the glyph array and the padded coverage, and copies
// the glyphs in. 0, -1 (a limit exceeded), -2 (memory). The font is replaced only on success.
int layoutfont(Tbitmapfont& font, const std::vector<Tglyphsource>& sources) {
  if (sources.size() > maxfontglyphs) return -1;
  std::size_t coverage = 0;
  for (const Tglyphsource& g : sources) {
    if (g.width > maxglyphside || g.height > maxglyphside) return -1;
    coverage += paddedbytes(g.width, g.height);
    if (coverage > maxfontbytes) return -1;
  }
  const std::size_t arraybytes = sources.size() * sizeof(Tbitmapglyph);
  std::shared_ptr<void> owner;
  try {
    owner.reset(std::calloc(arraybytes + coverage + 1, 1), Tcfree{});  // the deleter runs if this throws
  } catch (const std::bad_alloc&) {
    return -2;
  }
  if (!owner) return -2;
  auto* block = static_cast<std::uint8_t*>(owner.get());
  auto* glyphs = reinterpret_cast<Tbitmapglyph*>(block);
  std::uint8_t* next = block + arraybytes;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Tglyphsource& g = sources[i];
    Tbitmapglyph* out = new (&glyphs[i]) Tbitmapglyph;
    out->width = g.width;
    out->height = g.height;
    out->bits = next;
    // Each row gets a zero byte after it and a zero row follows (the block is zeroed).
    out->inkx0 = out->inky0 = 1;
    out->inkx1 = out->inky1 = 0;
    bool inked = false;
    if (g.width != 0 && g.height != 0)
      for (std::uint32_t r = 0; r < g.height; ++r) {
        const std::uint8_t* row = g.bytes + r * static_cast<std::size_t>(g.width);
        std::memcpy(next + r * (static_cast<std::size_t>(g.width) + 1), row, g.width);
        for (std::uint32_t k = 0; k < g.width; ++k) {
          if (row[k] == 0) continue;
          const auto x = static_cast<std::uint16_t>(k), y = static_cast<std::uint16_t>(r);
          if (!inked) out->inkx0 = out->inkx1 = x, out->inky0 = y;
          out->inkx0 = std::min(out->inkx0, x);
          out->inkx1 = std::max(out->inkx1, x);
          out->inky1 = y;
          inked = true;
        }
      }
    next += paddedbytes(g.width, g.height);
  }
  freefont(font);
  font.count = static_cast<std::uint32_t>(sources.size());
  font.glyphs = glyphs;
  font.block = std::move(owner);
  return 0;
}

}  // namespace

void freefont(Tbitmapfont& font) { font = Tbitmapfont{}; }

int readfont(Tbitmapfont& font, const std::uint8_t* data, std::size_t size, int kind) {
  if (!data) return -1;
  Tbytereader in(data, size);
  if (kind == fontfilepalette) in.skip(palettebytes);
  const std::uint32_t count = in.u32();
  if (in.bad || count > maxfontglyphs) return -1;
  // First pass: the sizes, checked against what the file holds before anything is allocated.
  std::vector<Tglyphsource> sources;
  sources.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t width = in.u32();
    const std::uint32_t height = in.u32();
    if (in.bad || width > maxglyphside || height > maxglyphside) return -1;
    const std::uint8_t* pixels = in.take(static_cast<std::size_t>(width) * height);
    if (!pixels) return -1;
    sources.push_back({width, height, pixels});
  }
  // Second pass: the padded layout. When memory is short the font is left empty.
  const int result = layoutfont(font, sources);
  if (result == -2) freefont(font);
  return result == 0 ? 0 : -1;
}

int loadfont(Tbitmapfont& font, const char* name, int kind) {
  std::FILE* f = raster::openderivedfile(name);
  if (!f) return -1;
  std::vector<std::uint8_t> bytes;
  const std::size_t limit = maxfontbytes + (maxfontglyphs + 1) * std::size_t{8} + palettebytes;
  const int read = raster::readwholestream(f, limit, bytes);
  std::fclose(f);
  if (read != 0) return -1;
  return readfont(font, bytes.data(), bytes.size(), kind);
}

int makefont(Tbitmapfont& font, const std::vector<Tglyphimage>& glyphs) {
  std::vector<Tglyphsource> sources;
  sources.reserve(glyphs.size());
  for (const Tglyphimage& g : glyphs) {
    if (g.bytes.size() != static_cast<std::size_t>(g.width) * g.height) return -1;
    sources.push_back({g.width, g.height, g.bytes.data()});
  }
  return layoutfont(font, sources);
}

std::string encodefont(const Tbitmapfont& font) {
  std::string out;
  appendu32le(out, font.count);
  for (std::uint32_t i = 0; i < font.count && font.glyphs; ++i) {
    const Tbitmapglyph& g = font.glyphs[i];
    appendu32le(out, g.width);
    appendu32le(out, g.height);
    if (g.width == 0 || g.height == 0) continue;
    for (std::uint32_t r = 0; r < g.height; ++r)
      out.append(reinterpret_cast<const char*>(g.bits + r * (static_cast<std::size_t>(g.width) + 1)), g.width);
  }
  return out;
}

int savefont(const Tbitmapfont& font, const char* name) {
  const std::string bytes = encodefont(font);
  return raster::writecachefile(name, bytes.data(), bytes.size()) ? 0 : -1;
}

// ---- Drawing ---------------------------------------------------------------------------------------------------

namespace {

inline std::uint32_t scalechannels(std::uint32_t colour, int v, int shift) {
  std::uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const int c = static_cast<int>((colour >> s) & 255);
    out |= static_cast<std::uint32_t>(std::min(255, c * v >> shift)) << s;
  }
  return out;
}

// The rows a text is drawn into: the band, or a part of it.
struct Trows {
  long long top, bottom;  // inclusive
};
Trows bandrows() { return {rasterclip.bandtop, rasterclip.bandbottom}; }

// The part of a w x h box at (x, y) inside the clip rectangle's columns and the rows, as offsets into the
// box; false when nothing is left.
struct Tcliprange {
  int k0, k1, r0, r1;  // inclusive
};
bool clipbox(long long x, long long y, long long w, long long h, Trows rows, Tcliprange& out) {
  if (w <= 0 || h <= 0) return false;
  const long long k0 = std::max<long long>(0, rasterclip.xmin - x);
  const long long k1 = std::min<long long>(w - 1, rasterclip.xmax - x);
  const long long r0 = std::max<long long>(0, rows.top - y);
  const long long r1 = std::min<long long>(h - 1, rows.bottom - y);
  if (k0 > k1 || r0 > r1 || !rasterstate.rows) return false;
  out = {static_cast<int>(k0), static_cast<int>(k1), static_cast<int>(r0), static_cast<int>(r1)};
  return true;
}

// The pen advance after a glyph.
inline long long advance(const Tbitmapglyph& g, int spacing) {
  return spacing >= 0 ? static_cast<long long>(g.width) + spacing : -static_cast<long long>(spacing);
}

// One glyph at an integer position by the flags of drawtext (inlined into both text loops, where the
// flag tests are hoisted out of the pixel loop).
[[gnu::always_inline]] inline void drawglyph(const Tbitmapglyph& g, long long x, long long y, std::uint32_t flags,
                                             Trows rows) {
  Tcliprange c;
  if (!g.bits || !clipbox(x, y, g.width, g.height, rows, c)) return;
  const std::size_t pitch = static_cast<std::size_t>(g.width) + 1;
  const std::uint32_t colour = flags & 0xFFFFFFu;
  const bool additive = flags & textadditive;
  const bool coverage = flags & textcoverage;
  // Only the inked part holds non-zero bytes.
  const int r0 = std::max<int>(c.r0, g.inky0), r1 = std::min<int>(c.r1, g.inky1);
  const int k0 = std::max<int>(c.k0, g.inkx0), k1 = std::min<int>(c.k1, g.inkx1);
  for (int r = r0; r <= r1; ++r) {
    const std::uint8_t* src = g.bits + r * pitch;
    const int py = static_cast<int>(y + r);
    auto* row = reinterpret_cast<std::uint32_t*>(rasterstate.rows[py]);
    for (int k = k0; k <= k1; ++k) {
      const int v = src[k];
      if (v == 0) continue;
      const int px = static_cast<int>(x + k);
      if (additive)
        row[px] = raster::addsat(row[px], coverage ? scalechannels(colour, v, 7) : colour);
      else if (coverage)
        pixelwriter.primary(px, py, scalechannels(colour, v, 7) | (flags & 0x1000000u));
      else
        pixelwriter.primary(px, py, flags & textcolourmask);
    }
  }
}

// The linear amounts 4 (c v >> 8) that coverage v adds to the channels blue, green, red of a colour (as
// addgammabytes adds them), for every v; kept per thread for the colour last asked for, as the labels of a
// frame share a few colours.
struct Tcoverageamounts {
  std::uint32_t colour = 0xFFFFFFFFu;
  std::uint16_t amount[256][4];
};
const std::uint16_t (*coverageamounts(std::uint32_t colour))[4] {
  thread_local Tcoverageamounts table;
  if (table.colour != colour) {
    const int channel[3] = {static_cast<int>(colour & 255), static_cast<int>((colour >> 8) & 255),
                            static_cast<int>((colour >> 16) & 255)};
    for (int v = 0; v < 256; ++v) {
      for (int k = 0; k < 3; ++k) table.amount[v][k] = static_cast<std::uint16_t>(4 * (channel[k] * v >> 8));
      table.amount[v][3] = 0;
    }
    table.colour = colour;
  }
  return table.amount;
}

// The coverage of n output pixels from the glyph bytes at top[j - 1], top[j] and the two a row (pitch bytes)
// lower, pen fractions fx, fy in 1/256: min(255, ((a fx + b gx) fy + (c fx + d gx) gy) >> 15) with
// gx = 255 - fx, gy = 255 - fy. A loop without branches, built for the processor's widest vectors where the
// platform chooses among versions.
#if defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void resample(const std::uint8_t* top, long long pitch, long long n, int fx, int fy, std::uint8_t* to) {
  const std::uint8_t* const below = top + pitch;
  const auto ufx = static_cast<std::uint16_t>(fx), ugx = static_cast<std::uint16_t>(255 - fx);
  const auto ufy = static_cast<std::uint32_t>(fy), ugy = static_cast<std::uint32_t>(255 - fy);
  for (long long j = 0; j < n; ++j) {
    const auto upper = static_cast<std::uint32_t>(top[j - 1] * ufx + top[j] * ugx);
    const auto lower = static_cast<std::uint32_t>(below[j - 1] * ufx + below[j] * ugx);
    to[j] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (upper * ufy + lower * ugy) >> 15));
  }
}

// One glyph at a sub-pixel position (pen ix, iy, fractions fx, fy in 1/256) by the flags of drawtextf.
void drawglyphf(const Tbitmapglyph& g, long long ix, long long iy, int fx, int fy, std::uint32_t flags, Trows rows) {
  // Without coverage: whole pixels at every non-zero byte, as drawtext draws them.
  if (!(flags & textcoverage)) {
    drawglyph(g, ix, iy, flags, rows);
    return;
  }
  if (!g.bits) return;
  const std::uint32_t colour = flags & 0xFFFFFFu;
  const bool additive = flags & textadditive;
  const std::size_t pitch = static_cast<std::size_t>(g.width) + 1;
  Tcliprange c;
  // Coverage: one column more than the glyph, resampled from the padded bytes.
  if (!clipbox(ix, iy, static_cast<long long>(g.width) + 1, g.height, rows, c)) return;
  const int gx = 255 - fx, gy = 255 - fy;
  const int red = static_cast<int>((colour >> 16) & 255), green = static_cast<int>((colour >> 8) & 255),
            blue = static_cast<int>(colour & 255);
  // Output row r reads glyph rows r and r + 1, column k columns k - 1 and k: only those that meet the inked
  // part can be non-zero.
  const int r0 = std::max<int>(c.r0, g.inky0 - 1), r1 = std::min<int>(c.r1, g.inky1);
  const int k0 = std::max<int>(c.k0, g.inkx0), k1 = std::min<int>(c.k1, g.inkx1 + 1);
  if (r0 > r1 || k0 > k1) return;
  const std::uint16_t(*amount)[4] = additive ? coverageamounts(colour) : nullptr;
  const int* const lin = startables.gammalin;
  const std::uint8_t* const out = startables.gammaoutwide;
  // The coverage of output pixel (k, r) depends on the bytes at r pitch + k - 1 and r pitch + k and the two
  // a row lower: it is worked out for the glyph's bytes in order, a block at a time (a loop without branches),
  // and then the block's pixels in the box are drawn.
  constexpr long long block = 4096;
  std::uint8_t coverage[block];
  const auto cols = static_cast<long long>(pitch);
  const long long s = r0 * cols + k0, e = r1 * cols + k1;
  const std::uint16_t ugx = static_cast<std::uint16_t>(gx);
  const std::uint32_t ufy = static_cast<std::uint32_t>(fy), ugy = static_cast<std::uint32_t>(gy);
  for (long long start = s; start <= e; start += block) {
    const long long end = std::min(e, start + block - 1);
    long long i = start;
    const std::uint8_t* const bits = g.bits;
    if (i == 0) {  // column -1 of the first row reads nothing
      coverage[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (bits[0] * ugx * ufy + bits[cols] * ugx * ugy) >> 15));
      ++i;
    }
    resample(bits + i, cols, end - i + 1, fx, fy, coverage + (i - start));
    for (long long r = start / cols; r <= end / cols; ++r) {
      const long long base = r * cols;
      const long long kfirst = std::max<long long>(k0, start - base), klast = std::min<long long>(k1, end - base);
      if (kfirst > klast) continue;
      const long long v = base - start;  // coverage index of the row's column 0 (before the block for its first row)
      // The box is clipped: the pixels of the row are written directly.
      std::uint8_t* p = rasterstate.rows[iy + r] + 4 * (ix + kfirst);
      for (long long k = kfirst; k <= klast; ++k, p += 4) {
        const int w = coverage[v + k];
        if (w == 0) continue;  // a gamma round trip is not exact: leave untouched pixels alone
        if (amount) {
          const std::uint16_t* const add = amount[w];
          p[0] = out[lin[p[0]] + add[0]];
          p[1] = out[lin[p[1]] + add[1]];
          p[2] = out[lin[p[2]] + add[2]];
        } else {
          blendgammabytes(p, red, green, blue, w);
        }
      }
    }
  }
}

// The pen's walk through a text that starts at (x, y): glyph(g, penx, peny) for every character the font
// has; line feed moves the pen one line height down, carriage return back to x.
template <class Glyph>
void walktext(const Tbitmapfont& font, long long x, long long y, const char* text, int spacing, int lineheight,
              Glyph glyph) {
  long long penx = x, peny = y;
  for (const char* p = text; *p; ++p) {
    const auto ch = static_cast<unsigned char>(*p);
    if (ch == '\n') {
      peny += lineheight;
    } else if (ch == '\r') {
      penx = x;
    } else if (ch >= 32 && static_cast<unsigned>(ch - 32) < font.count) {
      const Tbitmapglyph& g = font.glyphs[ch - 32];
      glyph(g, penx, peny);
      penx += advance(g, spacing);
    }
  }
}

}  // namespace

void drawtext(const Tbitmapfont& font, int x, int y, const char* text, std::uint32_t flags, int spacing,
              int lineheight) {
  if (!text || !font.glyphs || font.count == 0) return;
  walktext(font, x, y, text, spacing, lineheight,
           [flags, rows = bandrows()](const Tbitmapglyph& g, long long penx, long long peny) {
             drawglyph(g, penx, peny, flags, rows);
           });
}

void drawtextf(const Tbitmapfont& font, float x, float y, const char* text, std::uint32_t flags, int spacing,
               int lineheight) {
  if (!text || !font.glyphs || font.count == 0) return;
  const Trows rows = bandrows();
  const double xd = x, yd = y;
  if (!(std::fabs(xd) < raster::floatlimit) || !(std::fabs(yd) < raster::floatlimit)) return;
  const double fxd = std::floor(xd), fyd = std::floor(yd);
  const long long ix = static_cast<long long>(fxd), iy = static_cast<long long>(fyd);
  const int fx = std::min(255, static_cast<int>((xd - fxd) * 256.0));
  const int fy = std::min(255, static_cast<int>((yd - fyd) * 256.0));
  walktext(font, ix, iy, text, spacing, lineheight, [=](const Tbitmapglyph& g, long long penx, long long peny) {
    drawglyphf(g, penx, peny, fx, fy, flags, rows);
  });
}

// ---- Measuring and alignment ---------------------------------------------------------------------------------------

Ttextextent textextent(const Tbitmapfont& font, const char* text, int spacing) {
  Ttextextent e;
  if (!text || !font.glyphs) return e;
  long long total = 0;
  std::uint32_t height = 0;
  for (const char* p = text; *p; ++p) {
    const auto ch = static_cast<unsigned char>(*p);
    if (ch < 32 || static_cast<unsigned>(ch - 32) >= font.count) continue;
    const Tbitmapglyph& g = font.glyphs[ch - 32];
    total += advance(g, spacing);
    height = std::max(height, g.height);
  }
  e.width = static_cast<int>(std::clamp<long long>(total, 0, 0x7FFFFFFF));
  e.height = static_cast<int>(std::min<std::uint32_t>(height, 0x7FFFFFFF));
  return e;
}

int measuretext(const Tbitmapfont& font, int& x, int& y, const char* text, int spacing, int align) {
  const Ttextextent e = textextent(font, text, spacing);
  if (align & textcentrex)
    x -= e.width >> 1;
  else if (align & textright)
    x -= e.width;
  if (align & textcentrey)
    y -= e.height / 2;
  else if (align & textbottom)
    y -= e.height;
  return e.height;
}

int measuretextf(const Tbitmapfont& font, float& x, float& y, const char* text, int spacing, int align) {
  const Ttextextent e = textextent(font, text, spacing);
  if (align & textcentrex)
    x -= static_cast<float>(e.width) * 0.5f;
  else if (align & textright)
    x -= static_cast<float>(e.width);
  if (align & textcentrey)
    y -= static_cast<float>(e.height) * 0.5f;
  else if (align & textbottom)
    y -= static_cast<float>(e.height);
  return e.height;
}

void drawtextalign(int align, const Tbitmapfont& font, int x, int y, const char* text, std::uint32_t flags,
                   int spacing, int lineheight) {
  measuretext(font, x, y, text, spacing, align);
  drawtext(font, x, y, text, flags, spacing, lineheight);
}

void textoutalign(int align, const Tbitmapfont& font, int x, int y, const char* text, std::uint32_t flags,
                  int spacing, int lineheight) {
  drawtextalign(align, font, x, y, text, flags, spacing, lineheight);
}

void drawtextalignf(int align, const Tbitmapfont& font, float x, float y, const char* text, std::uint32_t flags,
                    int spacing, int lineheight) {
  measuretextf(font, x, y, text, spacing, align);
  drawtextf(font, x, y, text, flags, spacing, lineheight);
}

int halignoffset(int align) {
  if ((align & 3) == 0) return 2;
  if ((align & 3) == 2) return -2;
  return 0;
}

int valignoffset(int align) {
  if ((align & 12) == 0) return 2;
  if (((align >> 2) & 3) == 2) return -2;
  return 0;
}
