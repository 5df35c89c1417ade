// Images of the body generator.
#include "datagen/bodies/bodyimages.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/base/datafiles.h"
#include "raster/imagefiles.h"

namespace bodygen {

namespace {

constexpr double pi = 3.14159265358979323846;

// Only the characters of s are lowered before the comparison, so tail has to be given in lower
// case: ".png" matches "A.PNG", while a tail of ".PNG" would match nothing.
bool endswith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// Writes through a temporary file renamed over the target.
bool writefile(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  // The folders have to exist before replacefile can create a file in them.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // replacefile reports success as 0, which becomes true here, so the writers below all return
  // true on success.
  return replacefile(path, write) == 0;
}

}  // namespace

Timage makeimage(int width, int height, std::array<float, 4> fill) {
  Timage m;
  m.width = width;
  m.height = height;
  // One factor is widened before the multiplication so that the pixel count of a large map is not
  // computed in int.
  m.pixels.assign(static_cast<std::size_t>(width) * height, fill);
  return m;
}

// The loader is picked by the file name alone: a name ending in .png goes to the PNG loader,
// everything else to the JPEG loader. When loading fails the default Timage comes back, so callers
// have to check for an empty image.
Timage readimage(const std::string& path) {
  Timage m;
  if (endswith(path, ".png")) {
    Tcbuffer<std::uint8_t[]> pixels;
    int w = 0, h = 0;
    if (loadpngfile(path.c_str(), pixels, &w, &h) != 0) return m;
    m = makeimage(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = pixels.get() + 4 * (static_cast<std::size_t>(y) * w + x);
        // The loaded bytes are in blue, green, red order and are swapped to red, green, blue. The
        // fourth byte is inverted: 0 becomes 1.0, which makepalette counts as opaque, and 255
        // becomes 0.
        m.at(x, y) = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, (255 - p[3]) / 255.0f};
      }
    return m;
  }
  Tdib dib;
  if (loadjpegfile(path.c_str(), dib) != 0) return m;
  // A DIB whose rows run from the top down carries a negative biHeight, so the sign is turned to
  // get the row count.
  const int w = dib.header.biWidth, h = -dib.header.biHeight;
  const int components = dib.header.biBitCount / 8;
  // DIB rows are padded to a multiple of four bytes. Five pixels of three bytes take 15 bytes and
  // are stored in 16, so indexing rows by w * components would drift.
  const std::size_t stride = (static_cast<std::size_t>(w) * components + 3) & ~std::size_t{3};
  m = makeimage(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = dib.bits.data() + stride * y + static_cast<std::size_t>(x) * components;
      if (components == 1)
        m.at(x, y) = {p[0] / 255.0f, p[0] / 255.0f, p[0] / 255.0f, 1.0f};
      else
        m.at(x, y) = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1.0f};
    }
  return m;
}

// Replaces dark regions of at most maxarea pixels, plus a rim around them, by colours grown
// inwards from their surroundings; larger dark regions stay as they are. Returns the number of
// pixels replaced, rims included. A lone dark pixel in a large bright area gains 4 pixels in the
// first rim pass and 8 in the second, so it counts as 13.
std::size_t fillholes(Timage& image, float threshold, std::size_t maxarea) {
  const int w = image.width, h = image.height;
  if (w <= 0 || h <= 0) return 0;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
  // 0 bright, 1 dark not yet examined, 2 a hole to fill, 3 a dark region kept.
  std::vector<std::uint8_t> state(n, 0);
  for (std::size_t i = 0; i < n; ++i) state[i] = luminance(image.pixels[i]) < threshold ? 1 : 0;
  std::vector<std::size_t> patch, stack;
  for (std::size_t start = 0; start < n; ++start) {
    if (state[start] != 1) continue;
    patch.clear();
    stack.assign(1, start);
    // Pixels are marked when pushed, not when popped, so none gets onto the stack or into patch
    // twice and patch.size() is the true area. The region counts as kept until its size is known.
    state[start] = 3;
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      patch.push_back(i);
      const int x = static_cast<int>(i % static_cast<std::size_t>(w)), y = static_cast<int>(i / static_cast<std::size_t>(w));
      // Columns wrap, so a region crossing the left and right edges of the map is measured as one;
      // rows do not wrap. Only side neighbours connect, so dark pixels touching at a corner are
      // separate regions.
      const int nx[4] = {(x + 1) % w, (x + w - 1) % w, x, x}, ny[4] = {y, y, y + 1, y - 1};
      for (int k = 0; k < 4; ++k) {
        if (ny[k] < 0 || ny[k] >= h) continue;
        const std::size_t j = index(nx[k], ny[k]);
        if (state[j] == 1) {
          state[j] = 3;
          stack.push_back(j);
        }
      }
    }
    if (patch.size() <= maxarea)
      for (std::size_t i : patch) state[i] = 2;
  }
  // The rims of the holes, blurred by the map's compression, go with them: two pixels around.
  for (int pass = 0; pass < 2; ++pass) {
    // The rim is collected first and marked after the scan. Marking during the scan would let the
    // hole spread along the scan direction by more than one pixel per pass.
    std::vector<std::size_t> rim;
    for (std::size_t i = 0; i < n; ++i) {
      if (state[i] != 0) continue;
      const int x = static_cast<int>(i % static_cast<std::size_t>(w)), y = static_cast<int>(i / static_cast<std::size_t>(w));
      const int nx[4] = {(x + 1) % w, (x + w - 1) % w, x, x}, ny[4] = {y, y, y + 1, y - 1};
      for (int k = 0; k < 4; ++k)
        if (ny[k] >= 0 && ny[k] < h && state[index(nx[k], ny[k])] == 2) {
          rim.push_back(i);
          break;
        }
    }
    for (std::size_t i : rim) state[i] = 2;
  }
  // Ring by ring: every hole pixel with filled neighbours takes their mean, all of one ring at once.
  std::size_t filled = 0;
  std::vector<std::size_t> ring;
  std::vector<std::array<float, 4>> values;
  for (;;) {
    ring.clear();
    values.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if (state[i] != 2) continue;
      const int x = static_cast<int>(i % static_cast<std::size_t>(w)), y = static_cast<int>(i / static_cast<std::size_t>(w));
      std::array<float, 4> sum{};
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = y + dy;
          if ((dx == 0 && dy == 0) || yy < 0 || yy >= h) continue;
          const std::size_t j = index((x + dx + w) % w, yy);
          // Only pixels still waiting to be filled are left out. Kept dark regions count as
          // neighbours too, so a hole beside one takes on some of its darkness.
          if (state[j] == 2) continue;
          for (int c = 0; c < 4; ++c) sum[static_cast<std::size_t>(c)] += image.pixels[j][static_cast<std::size_t>(c)];
          ++count;
        }
      if (count == 0) continue;
      for (float& c : sum) c /= static_cast<float>(count);
      ring.push_back(i);
      values.push_back(sum);
    }
    // An empty ring means that no hole is left, or that the whole image is one hole with nothing
    // to grow from; in that case the image is unchanged and the result is 0.
    if (ring.empty()) break;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      // Pixels and states change only after the scan, so the values of a ring do not depend on the
      // order in which its pixels were visited.
      image.pixels[ring[k]] = values[k];
      state[ring[k]] = 0;
    }
    filled += ring.size();
  }
  return filled;
}

// Bilinear sample at a position in pixels, with pixel centres at half units: x = 0.5 gives column
// 0 exactly, while x = 0 mixes the last column and column 0 equally. Columns wrap and rows are
// clamped to the edge. The image must not be empty, since the wrap divides by its width.
std::array<float, 4> sample(const Timage& image, double x, double y) {
  x -= 0.5;
  y -= 0.5;
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  // The remainder of a negative number is negative in C++, hence the second step: column -1 at
  // width 8 gives -1, then 7.
  const auto wrapx = [&](long long v) { return static_cast<int>(((v % image.width) + image.width) % image.width); };
  const auto clampy = [&](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, image.height - 1)); };
  const int x0 = wrapx(static_cast<long long>(fx)), x1 = wrapx(static_cast<long long>(fx) + 1);
  const int y0 = clampy(static_cast<long long>(fy)), y1 = clampy(static_cast<long long>(fy) + 1);
  std::array<float, 4> out{};
  for (int c = 0; c < 4; ++c) {
    const double top = image.at(x0, y0)[c] * (1 - ax) + image.at(x1, y0)[c] * ax;
    const double bottom = image.at(x0, y1)[c] * (1 - ax) + image.at(x1, y1)[c] * ax;
    out[static_cast<std::size_t>(c)] = static_cast<float>(top * (1 - ay) + bottom * ay);
  }
  return out;
}

// Angles are in radians. Longitude 0 is the middle column and -pi the left edge, latitude pi/2 is
// the top edge. On a 1024 by 512 map, (0, 0) lands on x = 512, y = 256, the corner shared by the
// four central pixels.
std::array<float, 4> samplemap(const Timage& image, double longitude, double latitude) {
  const double x = (longitude / (2 * pi) + 0.5) * image.width;
  const double y = (0.5 - latitude / pi) * image.height;
  return sample(image, x, y);
}

// ---- Palettes ------------------------------------------------------------------------------------------------------

namespace {

using Tcolour = std::array<float, 3>;

// Splits the box with the widest channel range at its median until there are `count` boxes.
std::vector<Tcolour> mediancut(std::vector<Tcolour> colours, int count) {
  struct Tbox {
    std::size_t begin, end;
  };
  std::vector<Tbox> boxes{{0, colours.size()}};
  const auto range = [&](const Tbox& b, int& channel) {
    float best = -1;
    channel = 0;
    for (int c = 0; c < 3; ++c) {
      float lo = 2, hi = -1;
      for (std::size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, colours[i][static_cast<std::size_t>(c)]);
        hi = std::max(hi, colours[i][static_cast<std::size_t>(c)]);
      }
      if (hi - lo > best) {
        best = hi - lo;
        channel = c;
      }
    }
    // The spread is weighted by the square root of the population, so a crowded box can go before
    // a wider one: 0.2 over 10000 colours scores 20, 0.9 over 400 scores 18.
    return best * std::sqrt(static_cast<float>(b.end - b.begin));
  };
  while (static_cast<int>(boxes.size()) < count) {
    int split = -1, channel = 0;
    float widest = 0;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (boxes[k].end - boxes[k].begin < 2) continue;
      int c;
      const float r = range(boxes[k], c);
      // Starting from 0 with a strict comparison leaves out boxes of identical colours, whose
      // score is 0.
      if (r > widest) {
        widest = r;
        split = static_cast<int>(k);
        channel = c;
      }
    }
    if (split < 0) break;
    Tbox& b = boxes[static_cast<std::size_t>(split)];
    // With at least two colours in the box both halves are non-empty: a box from 10 to 15 splits
    // at 12 into two and three colours.
    const std::size_t mid = b.begin + (b.end - b.begin) / 2;
    // A full sort is not needed, only that nothing below mid exceeds anything above it in the
    // chosen channel.
    std::nth_element(colours.begin() + static_cast<std::ptrdiff_t>(b.begin), colours.begin() + static_cast<std::ptrdiff_t>(mid),
                     colours.begin() + static_cast<std::ptrdiff_t>(b.end), [&](const Tcolour& a, const Tcolour& c) {
                       return a[static_cast<std::size_t>(channel)] < c[static_cast<std::size_t>(channel)];
                     });
    // The upper half is copied before b.end is overwritten, and push_back comes last because it
    // may move the boxes and leave b dangling.
    const Tbox upper{mid, b.end};
    b.end = mid;
    boxes.push_back(upper);
  }
  std::vector<Tcolour> out;
  for (const Tbox& b : boxes) {
    Tcolour sum{0, 0, 0};
    for (std::size_t i = b.begin; i < b.end; ++i)
      for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += colours[i][static_cast<std::size_t>(c)];
    const float n = static_cast<float>(std::max<std::size_t>(1, b.end - b.begin));
    out.push_back({sum[0] / n, sum[1] / n, sum[2] / n});
  }
  return out;
}

// Rounds to the nearest byte, so 0.5 gives 128, and clamps values outside 0 to 1 instead of
// letting them wrap.
std::uint8_t tobyte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

}  // namespace

// Builds one palette shared by all the images, filling entries first to last inclusive in order of
// rising brightness. Other entries keep what Tpalette starts with, as does the whole palette when
// no opaque pixel is found.
Tpalette makepalette(const std::vector<const Timage*>& images, int first, int last) {
  std::vector<Tcolour> colours;
  for (const Timage* image : images) {
    const std::size_t n = image->pixels.size();
    // Thins large images to between 300000 and 600000 samples each: 2048 by 1024 pixels give a
    // stride of 6 and about 350000 samples.
    const std::size_t stride = std::max<std::size_t>(1, n / 300000);
    for (std::size_t i = 0; i < n; i += stride) {
      const auto& p = image->pixels[i];
      if (p[3] < 0.5f) continue;
      colours.push_back({p[0], p[1], p[2]});
    }
  }
  Tpalette palette;
  if (colours.empty()) return palette;
  std::vector<Tcolour> cut = mediancut(colours, last - first + 1);
  std::sort(cut.begin(), cut.end(), [](const Tcolour& a, const Tcolour& b) {
    return 0.299f * a[0] + 0.587f * a[1] + 0.114f * a[2] < 0.299f * b[0] + 0.587f * b[1] + 0.114f * b[2];
  });
  // Fewer distinct colours than entries: the brightest fills the rest.
  while (static_cast<int>(cut.size()) < last - first + 1) cut.push_back(cut.back());
  for (int k = first; k <= last; ++k) {
    const Tcolour& c = cut[static_cast<std::size_t>(k - first)];
    palette.colour[static_cast<std::size_t>(k)] = {tobyte(c[0]), tobyte(c[1]), tobyte(c[2])};
  }
  return palette;
}

// Maps each pixel to a near palette entry between first and last. Alpha is not looked at, so
// transparent pixels get an index by their colour as well.
Tindexed quantize(const Timage& image, const Tpalette& palette, int first, int last) {
  Tindexed out;
  out.width = image.width;
  out.height = image.height;
  out.palette = palette;
  out.index.resize(image.pixels.size());
  // One slot per colour cell of six bits a channel, with -1 for a cell not searched yet, which is
  // why the slots are wider than a byte. The first pixel met in a cell decides the index for all
  // 64 byte colours in it.
  std::vector<std::int16_t> memo(1 << 18, -1);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const auto& p = image.pixels[i];
    const int r = tobyte(p[0]), g = tobyte(p[1]), b = tobyte(p[2]);
    std::int16_t& m = memo[static_cast<std::size_t>(((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2))];
    if (m < 0) {
      int best = first;
      long bestd = -1;
      for (int k = first; k <= last; ++k) {
        const auto& c = palette.colour[static_cast<std::size_t>(k)];
        const long d = 3L * (c[0] - r) * (c[0] - r) + 4L * (c[1] - g) * (c[1] - g) + 2L * (c[2] - b) * (c[2] - b);
        // The strict comparison keeps the lowest index among equally distant entries, such as the
        // repeated brightest ones that makepalette may append.
        if (bestd < 0 || d < bestd) {
          bestd = d;
          best = k;
        }
      }
      m = static_cast<std::int16_t>(best);
    }
    out.index[i] = static_cast<std::uint8_t>(m);
  }
  return out;
}

// The palette maps each index to the grey of the same value, so the index bytes are themselves the
// brightness.
Tindexed greyindices(const Timage& image) {
  Tindexed out;
  out.width = image.width;
  out.height = image.height;
  for (int k = 0; k < 256; ++k)
    out.palette.colour[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k),
                                                       static_cast<std::uint8_t>(k)};
  out.index.resize(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) out.index[i] = tobyte(luminance(image.pixels[i]));
  return out;
}

// ---- Writers ---------------------------------------------------------------------------------------------------------

bool writecel(const std::string& path, const Tindexed& image) {
  std::vector<std::uint8_t> b(32, 0);
  b[0] = 0x19;
  b[1] = 0x91;
  b[2] = static_cast<std::uint8_t>(image.width & 0xFF);
  b[3] = static_cast<std::uint8_t>(image.width >> 8);
  b[4] = static_cast<std::uint8_t>(image.height & 0xFF);
  b[5] = static_cast<std::uint8_t>(image.height >> 8);
  for (const auto& c : image.palette.colour) b.insert(b.end(), c.begin(), c.end());
  b.insert(b.end(), image.index.begin(), image.index.end());
  return writefile(path, [&](std::FILE* f) { return std::fwrite(b.data(), 1, b.size(), f) == b.size(); });
}

// The grey vector must hold width * height bytes, top row first; its length is written as it is
// and not compared with the header.
bool writegreytga(const std::string& path, int width, int height, const std::vector<std::uint8_t>& grey) {
  // Type 3 (grey, uncompressed), 8 bits, first row at the top (descriptor bit 5).
  std::uint8_t b[18] = {};
  b[2] = 3;
  b[12] = static_cast<std::uint8_t>(width & 0xFF);
  b[13] = static_cast<std::uint8_t>(width >> 8);
  b[14] = static_cast<std::uint8_t>(height & 0xFF);
  b[15] = static_cast<std::uint8_t>(height >> 8);
  b[16] = 8;
  b[17] = 0x20;
  return writefile(path, [&](std::FILE* f) {
    return std::fwrite(b, 1, sizeof b, f) == sizeof b && std::fwrite(grey.data(), 1, grey.size(), f) == grey.size();
  });
}

// Expects tightly packed rows of four bytes a pixel, top row first, so rgba must hold width *
// height * 4 bytes.
bool writepng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  return writefile(path, [&](std::FILE* f) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
      png_destroy_write_struct(&png, nullptr);
      return false;
    }
    // With no error callbacks given, libpng reports a failure by jumping back here, where setjmp
    // then returns non-zero. It has to be set before the first call that writes. The jump skips
    // destructors, so no object that needs one should be created between here and the end of the
    // writing.
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
      png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * width * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
  });
}

// The text is written byte for byte at its full length, so embedded zeros survive; an empty text
// counts as success, because 0 bytes written equals its size.
bool writetext(const std::string& path, const std::string& text) {
  return writefile(path, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); });
}

}  // namespace bodygen
