// Building the star sprites.
//
// Every sprite is sampled from two radial profile tables of 512 x 512 floats, index [x][y] for x, y =
// 0..511 with a = sqrt(x^2 + y^2) / 512 (both 0 where a >= 1): a core and a halo. The diffuse and cross
// styles use core (1 - a)^2 and halo (1 - t^2)^2 with t = ((a - 1)^2 - 1)^2; the sharp style a core of 1
// inside the unit circle and no halo. A sprite pixel at row k, column l (0 <= l <= k <= 63) averages the
// tables over a box around (l f, k f) for a scale f that shrinks as the star gets brighter, so brighter
// stars are wider; the cross style adds arms along the axes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "raster/sprites.h"

namespace {

constexpr int profileside = 512;
constexpr int scratchside = 64;  // the largest sprite is 64 rows (radius 63)

enum : int { stylediffuse = 0, stylesharp = 1, stylecross = 2 };
int stylekind(int style) { return style == 1 ? stylesharp : style == 2 ? stylecross : stylediffuse; }

// The profile tables of the last buildstarprofiles, and the style they were built for.
std::vector<float> coreprofile, haloprofile;
int profilestyle = -1;

// The box sampler: with half-width w = 0 the table value at (x, y) (0 outside); otherwise the mean over
// the grid (x + i, y + j), i and j from -w to w in steps of s (1 for w < 8, else w / 4), points beyond the
// table counting as 0. The profiles are radial, so a point at negative coordinates reads the table at
// (|x|, |y|): the boxes of the pixels on the sprite's axes reach across them.
double boxsample(const std::vector<float>& table, int x, int y, int w) {
  if (table.empty()) return 0.0;
  const auto inside = [](long long v) { return v > -profileside && v < profileside; };
  const auto at = [&](long long px, long long py) {
    return table[static_cast<std::size_t>(px < 0 ? -px : px) * profileside + static_cast<std::size_t>(py < 0 ? -py : py)];
  };
  if (w <= 0) return inside(x) && inside(y) ? at(x, y) : 0.0;
  if (std::abs(y) - w >= profileside || std::abs(x) - w >= profileside) return 0.0;
  const int step = w < 8 ? 1 : w / 4;
  const long long points = 2LL * w / step + 1;
  // The point of the box nearest to the centre: when it lies at a >= 1 every point reads 0.
  const auto nearest = [](long long v, long long half) { return v - half > 0 ? v - half : v + half < 0 ? -(v + half) : 0; };
  const long long nx = nearest(x, w), ny = nearest(y, w);
  if (nx * nx + ny * ny >= static_cast<long long>(profileside) * profileside) return 0.0;
  double sum = 0.0;
  for (long long a = 0; a < points; ++a) {
    const long long px = x - static_cast<long long>(w) + a * step;
    if (!inside(px)) continue;
    for (long long b = 0; b < points; ++b) {
      const long long py = y - static_cast<long long>(w) + b * step;
      if (inside(py)) sum += at(px, py);
    }
  }
  return sum / static_cast<double>(points * points);
}

// The sampler at coordinates and half-width truncated to integers.
double sampleat(const std::vector<float>& table, double x, double y, double w) {
  return boxsample(table, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w));
}

int tobyte(double v) {
  const int i = static_cast<int>(std::min(v, 255.0));
  return i < 4 ? 0 : i;
}

}  // namespace

void buildstarprofiles(int style) {
  const int kind = stylekind(style);
  if (profilestyle == kind && !coreprofile.empty()) return;
  coreprofile.assign(static_cast<std::size_t>(profileside) * profileside, 0.0f);
  haloprofile.assign(kind == stylesharp ? 0 : static_cast<std::size_t>(profileside) * profileside, 0.0f);
  for (int x = 0; x < profileside; ++x)
    for (int y = 0; y < profileside; ++y) {
      const double a = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y) / profileside;
      if (a >= 1.0) continue;
      const std::size_t at = static_cast<std::size_t>(x) * profileside + y;
      if (kind == stylesharp) {
        coreprofile[at] = 1.0f;
      } else {
        const double t = ((a - 1) * (a - 1) - 1) * ((a - 1) * (a - 1) - 1);
        coreprofile[at] = static_cast<float>((1 - a) * (1 - a));
        haloprofile[at] = static_cast<float>((1 - t * t) * (1 - t * t));
      }
    }
  profilestyle = kind;
}

Tbuiltsprite buildstarsprite(int style, int row, const float factors[3]) {
  buildstarprofiles(style);
  const int kind = stylekind(style);
  const int i = std::clamp(row, 0, starspriterows - 1);
  // Scales: f of the core, h of each channel's halo.
  const bool small = 2 * i <= 32;
  const int n = small ? 2 * i + 1 : 4 * i - 31;
  double f = kind == stylecross ? 8192.0 / n : 4096.0 / n;
  if (kind == stylesharp) f = 4096.0 / (i + 3);
  double halo[3];
  for (int c = 0; c < 3; ++c) halo[c] = small ? 16384.0 / (n * factors[c]) : 16384.0 / (33.0 * factors[c]);

  // Pixels of the octant, row by row: scratch[k][l] = {blue, green, red, 0}.
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(scratchside) * scratchside * 4, 0);
  Tbuiltsprite out;
  out.radius = scratchside - 1;
  out.core = 1;
  for (int k = 0; k < scratchside; ++k) {
    for (int l = 0; l <= k; ++l) {
      const bool centre = k == 0 && l == 0;
      double c;
      if (kind == stylesharp) {
        c = std::trunc(255.0 * sampleat(coreprofile, l * f, k * f, f) + (centre ? 15.0 * i + 50.0 : 0.0));
      } else {
        c = std::trunc(150.0 * sampleat(coreprofile, l * f, k * f, f));
        if (kind == stylecross && (l == 0 || k == 0))
          c = std::trunc(200.0 * sampleat(coreprofile, l * f / 2, k * f / 2, f / 2) + c);
      }
      std::uint8_t* px = &scratch[(static_cast<std::size_t>(k) * scratchside + l) * 4];
      // factors are red, green, blue; the pixel's bytes blue, green, red.
      for (int ch = 0; ch < 3; ++ch) {
        const double factor = factors[ch];
        double v = c > 0 ? std::trunc(c * std::max(0.0, (factor - 1.0) * 1.5 + 1.0)) : 0.0;
        if (kind != stylesharp) {
          v += std::trunc(300.0 * sampleat(haloprofile, l * halo[ch], k * halo[ch], halo[ch]));
          if (centre) v = std::trunc(v + (6.0 * i + 50.0) * factor);
        }
        px[2 - ch] = static_cast<std::uint8_t>(tobyte(v));
      }
    }
    // The axis pixel of the row decides the core radius and the end of the sprite.
    const std::uint8_t* axis = &scratch[static_cast<std::size_t>(k) * scratchside * 4];
    const int sum = axis[0] + axis[1] + axis[2];
    if (k > 1 && sum >= 200) out.core = k;
    if (sum == 0) {
      out.radius = std::max(0, k - 1);
      break;
    }
  }
  out.pixels.reserve(4 * starspritepixels(out.radius));
  for (int k = 0; k <= out.radius; ++k) {
    const std::uint8_t* src = &scratch[static_cast<std::size_t>(k) * scratchside * 4];
    out.pixels.insert(out.pixels.end(), src, src + 4 * (k + 1));
  }
  return out;
}

int createstarbitmaps(int style, std::string* error) {
  const auto fail = [&](const char* text) {
    if (error) *error = text;
    return -2;
  };
  std::vector<Tbuiltsprite> sprites;
  try {
    buildstarprofiles(style);
    sprites.resize(static_cast<std::size_t>(starspriterows) * starspriteclasses);
  } catch (const std::bad_alloc&) {
    return fail("Memoria insufficiente (createstarbitmaps 1)");
  }
  std::size_t total = 0;
  try {
    for (int c = 0; c < starspriteclasses; ++c) {
      for (int r = 0; r < starspriterows; ++r) {
        Tbuiltsprite& s = sprites[static_cast<std::size_t>(r) * starspriteclasses + c];
        s = buildstarsprite(style, r, spriteclasscolours[c]);
        total += s.pixels.size();
      }
    }
  } catch (const std::bad_alloc&) {
    return fail("Memoria insufficiente (createstarbitmaps 2)");
  }
  // One pool for all profiles, in file order (class-major), as a loaded table has it.
  Tspritepool pool;
  try {
    pool.resize(total);
  } catch (const std::bad_alloc&) {
    return fail("Memoria insufficiente (createstarbitmaps 2)");
  }
  Tstarsprite entries[starspriterows * starspriteclasses];
  std::size_t at = 0;
  for (int c = 0; c < starspriteclasses; ++c)
    for (int r = 0; r < starspriterows; ++r) {
      const std::size_t k = static_cast<std::size_t>(r) * starspriteclasses + c;
      const Tbuiltsprite& s = sprites[k];
      std::copy(s.pixels.begin(), s.pixels.end(), pool.begin() + static_cast<std::ptrdiff_t>(at));
      entries[k] = {s.radius, s.core, pool.data() + at};
      at += s.pixels.size();
    }
  starbitmaps.pool = std::move(pool);
  std::copy(std::begin(entries), std::end(entries), std::begin(starbitmaps.entries));
  starbitmaps.style = style;
  starbitmaps.loaded = true;
  return 0;
}
