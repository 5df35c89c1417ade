// The sky's colour.
//
// Sections: palettes; per-frame tables; sampling; the fill; the layer.
#include "chart/layers/atmosphere.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chart/layers/skylight.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/datafiles.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "raster/framebuffer.h"

Tatmospherestate atmospherestate;

const char* const skypalettefiles[skypalettesets][skypalettesteps] = {
    {"dati\\sole-18.raw", "dati\\sole-12.raw", "dati\\sole-8.raw", "dati\\sole-4.raw", "dati\\sole-0.raw",
     "dati\\sole4.raw", "dati\\sole8.raw"},
    {"dati\\sole-18m.raw", "dati\\sole-12m.raw", "dati\\sole-8m.raw", "dati\\sole-4m.raw", "dati\\sole-0m.raw",
     "dati\\sole4m.raw", "dati\\sole8m.raw"},
    {"dati\\sole-18w.raw", "dati\\sole-12w.raw", "dati\\sole-8w.raw", "dati\\sole-4w.raw", "dati\\sole-0w.raw",
     "dati\\sole4w.raw", "dati\\sole8w.raw"},
};
const char* const eclipsepalettefile = "dati\\eclipse.raw";
const float skypalettethresholds[skypalettesteps] = {-0.3f, -0.2f, -0.12f, -0.06f, 0.0f, 0.06f, 0.12f};

namespace {

constexpr std::size_t palettebytes = 768;

// Channels of a pixel word (blue lowest) and back.
int channel(std::uint32_t pixel, int c) { return static_cast<int>((pixel >> (16 - 8 * c)) & 255u); }  // 0 red
std::uint32_t pixelof(int red, int green, int blue) {
  auto b = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return b(red) << 16 | b(green) << 8 | b(blue);
}

}  // namespace

void Tatmospherestate::reset() {
  for (auto& set : source)
    for (Tskypalette& p : set) p = Tskypalette{};
  sourceeclipse = Tskypalette{};
  for (Tskypalette& p : working) p = Tskypalette{};
  workingeclipse = Tskypalette{};
  std::fill(std::begin(sodiumramp), std::end(sodiumramp), 0u);
  std::fill(std::begin(mercuryramp), std::end(mercuryramp), 0u);
  std::fill(std::begin(sunglow), std::end(sunglow), 0u);
  std::fill(std::begin(moonglow), std::end(moonglow), std::uint8_t{0});
  std::fill(std::begin(skyramp), std::end(skyramp), 0u);
  loaded = 0;
}

// ---- Palettes --------------------------------------------------------------------------------------------------------

void decodeskypalette(const std::uint8_t bytes[768], Tskypalette& palette) {
  for (int i = 0; i < 256; ++i) palette.colour[i] = pixelof(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
}

int loadskypalette(Tskypalette& palette, const char* name, float threshold) {
  palette.threshold = threshold;
  std::FILE* f = openoptionaldatafile(name);
  if (!f) return -1;
  std::uint8_t bytes[palettebytes + 1];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (got != palettebytes) return -1;  // short or long: not a palette
  decodeskypalette(bytes, palette);
  return 0;
}

void scaleskypalette(Tskypalette& dst, const Tskypalette& src, double factor) {
  dst.threshold = src.threshold;
  for (int i = 0; i < 256; ++i) {
    int c[3];
    for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(channel(src.colour[i], k) * factor);
    dst.colour[i] = pixelof(c[0], c[1], c[2]);
  }
}

int skypaletteset(int body) {
  if (body == bodyearth) return 0;
  if (body == bodymars || body == bodytitan) return 1;
  return 2;
}

void blendskypalettes() {
  Tatmospherestate& a = atmospherestate;
  const double surface =
      observer_body >= 0 && observer_body < bodycount ? bodytable[observer_body].surfacepressure : 0.0;
  double f = surface != 0.0 ? air_pressure / surface : 0.0;
  f = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
  scaleskypalette(a.workingeclipse, a.sourceeclipse, f);
  const int set = skypaletteset(observer_body);
  for (int k = 0; k < skypalettesteps; ++k) scaleskypalette(a.working[k], a.source[set][k], f);
}

int loadskypalettes() {
  Tatmospherestate& a = atmospherestate;
  int read = loadskypalette(a.sourceeclipse, eclipsepalettefile, 0.0f) == 0;
  for (int s = 0; s < skypalettesets; ++s)
    for (int k = 0; k < skypalettesteps; ++k)
      read += loadskypalette(a.source[s][k], skypalettefiles[s][k], skypalettethresholds[k]) == 0;
  for (int i = 0; i < 256; ++i) {
    a.sodiumramp[i] = pixelof(128 + i / 2, 64 + i / 2, 0);
    a.mercuryramp[i] = pixelof(64 + i / 4, 64 + i / 2, 128 + i / 2);
  }
  a.loaded = read;
  blendskypalettes();
  return read;
}

// ---- Per-frame tables --------------------------------------------------------------------------------------------------

namespace {

// Strength of the glows: thin air and narrow fields (zoom step 150 on) show none.
double glowstrength() {
  double p = std::clamp(air_pressure * 0.001, 0.0, 1.0);
  p = zoomstep < 150 ? std::min(1.0, (150 - zoomstep) / 60.0 * p) : 0.0;
  return std::isfinite(p) ? p : 0.0;
}

}  // namespace

void buildsunglow() {
  const double p = glowstrength();
  const double e = eclipsefraction;
  for (int j = 0; j < 512; ++j) {
    const double t = std::clamp(32.0 * j / 511.0 - 31.0 - 1.1 * e, 0.0, 1.0);
    int r = 0, g = 0, b = 0;
    if (observer_body == bodyearth) {
      r = g = static_cast<int>(128.0 * t * t * t * p);
      b = static_cast<int>(64.0 * t * t * p);
    } else if (observer_body == bodymars) {
      r = g = static_cast<int>(64.0 * t * t * t * p);
      b = static_cast<int>(128.0 * t * t * t * p);
    }
    atmospherestate.sunglow[j] = pixelof(r, g, b);
  }
}

void buildmoonglow() {
  double p = glowstrength();
  const double s = sunmoonview.sunaltitude;
  if (s >= 0.0)
    p = 0.0;
  else if (s > -0.12)
    p *= -s * 8.333333333333334;
  // The glow goes with the Moon's light: little near new Moon, and next to none while the Earth's shadow covers it.
  const double q = std::clamp((0.995 - sunmoonview.cosine) * 5.0, 0.0, 1.0) * p * moonlight;
  for (int j = 0; j < 512; ++j) {
    const double t = std::clamp(16.0 * j / 511.0 - 15.0, 0.0, 1.0);
    atmospherestate.moonglow[j] =
        observer_body == bodyearth ? static_cast<std::uint8_t>(std::min(255.0, 90.0 * t * t * t * q)) : 0;
  }
}

void buildskyramp() {
  Tatmospherestate& a = atmospherestate;
  const float s = sunmoonview.sunaltitude;
  int k = 0;
  while (k < skypalettesteps && !(a.working[k].threshold >= s)) ++k;
  int w = static_cast<int>(std::clamp((eclipsefraction - 0.5) * 131072.0, 0.0, 65536.0));
  const double sodium = 0.005 * lightpollution_sodium, mercury = 0.005 * lightpollution_mercury;
  double g = 0.0;
  if (k > 0 && k < skypalettesteps) {
    const double lo = a.working[k - 1].threshold, hi = a.working[k].threshold;
    g = hi > lo ? (s - lo) / (hi - lo) : 1.0;
  }
  for (int j = 0; j < 512; ++j) {
    const int i = std::min(511 - j, 255);
    int c[3];
    if (k == 0 || k == skypalettesteps) {
      const std::uint32_t v = a.working[k == 0 ? 0 : skypalettesteps - 1].colour[i];
      for (int n = 0; n < 3; ++n) c[n] = channel(v, n);
    } else {
      const std::uint32_t lo = a.working[k - 1].colour[i], hi = a.working[k].colour[i];
      for (int n = 0; n < 3; ++n)
        c[n] = static_cast<int>(channel(lo, n) + (channel(hi, n) - channel(lo, n)) * g);
    }
    for (int n = 0; n < 3; ++n)
      c[n] = std::max(c[n], static_cast<int>(sodium * channel(a.sodiumramp[i], n) +
                                             mercury * channel(a.mercuryramp[i], n)));
    if (w > 0) {
      const std::uint32_t e = a.workingeclipse.colour[i];
      for (int n = 0; n < 3; ++n) c[n] = (c[n] * (65536 - w) + channel(e, n) * w) >> 16;
    }
    a.skyramp[j] = pixelof(c[0], c[1], c[2]);
  }
}

// ---- Sampling -----------------------------------------------------------------------------------------------------------

namespace {

// Table position of a cosine: n and the 8-bit fraction t.
struct Tlookup {
  int n, t;
};
Tlookup lookupof(double cosine) {
  double x = (cosine + 1.0) * 65408.0;
  if (!(x > 0.0)) x = 0.0;  // also NaN
  const int j = static_cast<int>(std::min(x, 130816.0));
  return {j >> 8, j & 255};
}

// A channel of a table in 8.8 fixed point.
template <typename F>
int interpolate(const Tlookup& l, F value) {
  if (l.n >= 511) return value(511) * 256;
  return value(l.n) * (256 - l.t) + value(l.n + 1) * l.t;
}

double dot(const float d[3], const T3fvector& v) {
  return static_cast<double>(d[0]) * v.x + static_cast<double>(d[1]) * v.y + static_cast<double>(d[2]) * v.z;
}

}  // namespace

void skysample(const float d[3], int out[3]) {
  const Tatmospherestate& a = atmospherestate;
  const Tsunmoonview& v = sunmoonview;
  const Tlookup sun = lookupof(dot(d, v.sun)), zenith = lookupof(dot(d, v.zenith));
  int moon = 0;
  if (observer_body == bodyearth && v.sunaltitude < 0.0f)
    moon = interpolate(lookupof(dot(d, v.moon)), [&](int n) { return static_cast<int>(a.moonglow[n]); });
  const Tcolourentry& background = chartcolours[colour_background];
  const int bg[3] = {background.red, background.green, background.blue};
  for (int c = 0; c < 3; ++c) {
    int x = interpolate(sun, [&](int n) { return channel(a.sunglow[n], c); }) + moon +
            interpolate(zenith, [&](int n) { return channel(a.skyramp[n], c); }) - 256 * bg[c];
    out[c] = std::clamp(x, 0, 65280) + 127;
  }
}

// ---- The fill ------------------------------------------------------------------------------------------------------------

void addskyrun(std::uint8_t* pixels, int count, const int value[3], const int step[3]) {
  if (count <= 0) return;
  int k = 0;
#if defined(__SSE2__)
  // Four pixels at a time in 16-bit lanes (blue, green, red, 0 of two pixels per register) when every value of
  // the run lies in 0..65535: a lane then holds the value itself (its sums wrap modulo 65536 back into the
  // range), the shift by 8 is the same, and adding bytes with saturation is the sum capped at 255.
  bool inrange = true;
  for (int c = 0; c < 3; ++c) {
    const long long last = value[c] + static_cast<long long>(count - 1) * step[c];
    inrange = inrange && value[c] >= 0 && value[c] <= 65535 && last >= 0 && last <= 65535;
  }
  if (inrange && count >= 4) {
    const auto lane = [](long long v) { return static_cast<short>(static_cast<std::uint16_t>(v & 0xFFFF)); };
    const auto pair = [&](int first) {  // the values of pixels first and first + 1
      long long v[2][3];
      for (int n = 0; n < 2; ++n)
        for (int c = 0; c < 3; ++c) v[n][c] = value[c] + static_cast<long long>(first + n) * step[c];
      return _mm_setr_epi16(lane(v[0][0]), lane(v[0][1]), lane(v[0][2]), 0, lane(v[1][0]), lane(v[1][1]),
                            lane(v[1][2]), 0);
    };
    const __m128i four = _mm_setr_epi16(lane(4LL * step[0]), lane(4LL * step[1]), lane(4LL * step[2]), 0,
                                        lane(4LL * step[0]), lane(4LL * step[1]), lane(4LL * step[2]), 0);
    __m128i lo = pair(0), hi = pair(2);
    for (; k + 4 <= count; k += 4) {
      std::uint8_t* p = pixels + 4 * k;
      const __m128i add = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), add));
      lo = _mm_add_epi16(lo, four);
      hi = _mm_add_epi16(hi, four);
    }
  }
#endif
  // Pixel by pixel: the rest of the run, or all of it.
  int v[3];
  for (int c = 0; c < 3; ++c) v[c] = value[c] + k * step[c];
  for (std::uint8_t* p = pixels + 4 * k; k < count; ++k, p += 4) {
    for (int c = 0; c < 3; ++c) {
      const int s = p[c] + (v[c] >> 8);
      p[c] = static_cast<std::uint8_t>(s > 255 ? 255 : s);
      v[c] += step[c];
    }
  }
}

namespace {

constexpr int gridcells = 60;
constexpr int gridpoints = gridcells + 1;

struct Tsample {
  int c[3];  // blue, green, red: the order of the pixel bytes
};

// The increment per pixel of a difference over a cell side: difference x (65536 / side) / 65536, rounded
// towards minus infinity.
int step(int difference, int perpixel) {
  return static_cast<int>((static_cast<std::int64_t>(difference) * perpixel) >> 16);
}

// Adds the interpolated colours of one cell to the frame buffer.
void fillcell(const Tsample& tl, const Tsample& tr, const Tsample& bl, const Tsample& br, int x0, int y0, int cw,
              int ch, int width, int height) {
  const int stepy = 65536 / ch, stepx = 65536 / cw;
  int left[3], right[3], dleft[3], dright[3];
  for (int c = 0; c < 3; ++c) {
    left[c] = tl.c[c], right[c] = tr.c[c];
    dleft[c] = step(bl.c[c] - tl.c[c], stepy);
    dright[c] = step(br.c[c] - tr.c[c], stepy);
  }
  const int x1 = std::min(x0 + cw, width), y1 = std::min(y0 + ch, height);
  for (int y = y0; y < y1; ++y) {
    int v[3], dv[3];
    bool none = true;
    for (int c = 0; c < 3; ++c) {
      v[c] = left[c];
      dv[c] = step(right[c] - left[c], stepx);
      none = none && v[c] < 256 && dv[c] == 0;
    }
    if (!none) addskyrun(rasterstate.rows[y] + 4 * x0, x1 - x0, v, dv);
    for (int c = 0; c < 3; ++c) left[c] += dleft[c], right[c] += dright[c];
  }
}

}  // namespace

void drawatmosphere() {
  const int width = backbuffer.width, height = backbuffer.height;
  if (!rasterstate.rows || width <= 0 || height <= 0) return;
  buildsunglow();
  if (observer_body == bodyearth) buildmoonglow();
  buildskyramp();
  const int cw = width / gridcells + 1, ch = height / gridcells + 1;
  static Tsample grid[gridpoints][gridpoints];
  for (int r = 0; r < gridpoints; ++r)
    for (int c = 0; c < gridpoints; ++c) {
      T3fvector d = unprojectf(c * cw, r * ch);
      normalize(d);
      const float v[3] = {d.x, d.y, d.z};
      int rgb[3];
      skysample(v, rgb);
      grid[r][c] = Tsample{{rgb[2], rgb[1], rgb[0]}};
    }
  for (int r = 0; r < gridcells; ++r) {
    if (r * ch >= height) break;
    for (int c = 0; c < gridcells; ++c) {
      if (c * cw >= width) break;
      fillcell(grid[r][c], grid[r][c + 1], grid[r + 1][c], grid[r + 1][c + 1], c * cw, r * ch, cw, ch, width, height);
    }
  }
}

void atmospherestage(int) { drawatmosphere(); }
