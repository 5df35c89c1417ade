// The synthetic Sun.
//
// Sections: noise; the spot sequence and the butterfly; one group; the map.
#include "raster/sunsurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// ---- Noise ---------------------------------------------------------------------------------------------------------

// The reference permutation of improved gradient noise, repeated to 512 entries.
constexpr std::uint8_t permutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

inline int perm(int i) { return permutation[i & 255]; }

// The gradient of a hash: the low four bits choose x or y (bit 3), y, x or z (values 0-3, 12 and 14, others),
// signs by bits 0 and 1.
template <class T>
T grad(int hash, T x, T y, T z) {
  const int h = hash & 15;
  const T u = h < 8 ? x : y;
  const T v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The integer gradient without branches: the hash's coefficients of x, y and z (each -1, 0 or 1) from a table,
// the same values as grad.
struct Tgradient {
  std::int8_t x, y, z;
};
constexpr Tgradient gradientof(int h) {
  const int u = h < 8 ? 0 : 1;                                 // 0: x, 1: y
  const int v = h < 4 ? 1 : (h == 12 || h == 14 ? 0 : 2);      // 0: x, 1: y, 2: z
  const int su = (h & 1) == 0 ? 1 : -1, sv = (h & 2) == 0 ? 1 : -1;
  std::int8_t c[3] = {0, 0, 0};
  c[u] = static_cast<std::int8_t>(c[u] + su);
  c[v] = static_cast<std::int8_t>(c[v] + sv);
  return {c[0], c[1], c[2]};
}
constexpr auto gradienttable = [] {
  std::array<Tgradient, 16> t{};
  for (int h = 0; h < 16; ++h) t[static_cast<std::size_t>(h)] = gradientof(h);
  return t;
}();
inline int gradint(int hash, int x, int y, int z) {
  const Tgradient& g = gradienttable[static_cast<std::size_t>(hash & 15)];
  return g.x * x + g.y * y + g.z * z;
}

// ---- Private generator ----------------------------------------------------------------------------------------------
// A 32-bit linear congruential generator (s = s 22695477 + 1, yielding bits 16..30), started from a fixed state for
// every set-up, so that the spot sequence never depends on what else the program draws.
struct Tspotgenerator {
  std::uint32_t state = 1;
  int next() {
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

// ---- Module state -------------------------------------------------------------------------------------------------------

constexpr int worksize = 256;
constexpr int rowfirst = 48, rowlast = 207, colfirst = 16, collast = 239;
constexpr int fieldrows = rowlast - rowfirst + 1, fieldcols = collast - colfirst + 1;
constexpr double cycledays = 4017.75;
constexpr double cellsteps = 210.17757;  // sequence cells per cycle
constexpr double pi = 3.14159265358979323846;
// Sequence positions beyond this have no fractional part left (and would not fit the cell index): no group.
constexpr double positionlimit = 4503599627370496.0;  // 2^52

struct Tspotsprite {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows packed
};

struct Tsunsurface {
  bool ready = false;
  std::vector<int> sequence;                 // 65536: a permutation of 0..32767, twice
  Tspotsprite butterfly, penumbra, umbra;    // 8-bit images (empty when missing)
  std::vector<std::uint8_t> a, b;            // the two work squares
  // Turbulence cache: two fields of (x, y) over the distortion area, for gains 76 and 256.
  bool turbulenceready = false;
  std::vector<std::array<int, 2>> field[2];
};
Tsunsurface sun;

// An 8-bit image from a TGA data file into packed rows (indices kept; a grey image's values).
bool loadsprite(const char* name, Tspotsprite& out) {
  out = Tspotsprite{};
  Ttexture t;
  std::uint8_t palette[1024];
  if (loadtexture(t, palette, name, imagetga) != 0 || !t.pixels || t.texelbytes != 1) {
    freetexture(t);
    return false;
  }
  out.width = static_cast<int>(t.width);
  out.height = static_cast<int>(t.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  const std::size_t pitch = std::size_t{1} << (t.log2pitch & 0xFFFF);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width, t.pixels + pitch * y,
                static_cast<std::size_t>(out.width));
  freetexture(t);
  return true;
}

void setup() {
  if (sun.ready) return;
  sun.ready = true;
  // The spot sequence: a shuffle of 0..32767 by the private generator, then repeated.
  sun.sequence.assign(65536, 0);
  for (int i = 0; i < 32768; ++i) sun.sequence[static_cast<std::size_t>(i)] = i;
  Tspotgenerator g;
  for (int i = 32767; i >= 1; --i) {
    unsigned mask = 1;
    while (mask < static_cast<unsigned>(i)) mask = (mask << 1) | 1;
    int index;
    do index = g.next() & static_cast<int>(mask);
    while (index >= i);
    std::swap(sun.sequence[static_cast<std::size_t>(i)], sun.sequence[static_cast<std::size_t>(index)]);
  }
  std::copy(sun.sequence.begin(), sun.sequence.begin() + 32768, sun.sequence.begin() + 32768);
  loadsprite("dati\\butterfly.tga", sun.butterfly);
  loadsprite("dati\\penumbra.tga", sun.penumbra);
  loadsprite("dati\\umbra.tga", sun.umbra);
  sun.a.assign(worksize * worksize, 255);
  sun.b.assign(worksize * worksize, 255);
}

int sequenceat(long long c) { return sun.sequence[static_cast<std::size_t>(c & 0xFFFF)]; }

// Whether T[c] is a local maximum of the sequence.
bool peakat(long long c) {
  const int t = sequenceat(c);
  return sequenceat(c - 1) < t && t > sequenceat(c + 1);
}

// The spot life profiles (see sunsurface.h).
double f1(double x) {
  if (x < 0 || x >= 1) return 0;
  const double d = std::min({std::fabs(x), std::fabs(x - 0.5), std::fabs(x - 1.0)});
  return 1 - std::sqrt(std::max(0.0, 1 - 16 * d * d));
}
double f2(double x) {
  if (x < 0 || x >= 1) return 0;
  if (x < 0.25) return 16 * x * x * (3 - 8 * x);
  if (x < 0.75) return 1;
  return 16 * (1 - x) * (1 - x) * (8 * x - 5);
}
double f3(double x) { return 0.75 * f2(x) + 0.25 * f1(x); }

// The two-component fractal noise at (x, y): sum over octaves of amplitude gain^k at frequency 2^k.
void fractal2(double x, double y, int octaves, double gain, double& nx, double& ny) {
  nx = ny = 0;
  double amplitude = 1, frequency = 1;
  for (int k = 0; k < octaves; ++k) {
    nx += amplitude * perlinnoise(x * frequency, y * frequency, 0);
    ny += amplitude * perlinnoise(x * frequency, y * frequency, 1);
    amplitude *= gain;
    frequency *= 2;
  }
}

void buildturbulence() {
  if (sun.turbulenceready) return;
  sun.turbulenceready = true;
  const int gains[2] = {76, 256};  // trunc(0.3 x 256) and 1.0
  for (auto& field : sun.field) field.assign(static_cast<std::size_t>(fieldrows) * fieldcols, {0, 0});
  for (int i = rowfirst; i <= rowlast; ++i)
    for (int j = colfirst; j <= collast; ++j) {
      const int m = ((j * 1024) >> 8) - 512, l = ((i * 1024) >> 8) - 512;
      // The integer twin of fractal2 at (2m, 2l): two octaves, the second with amplitude gain/256 (1/256 units,
      // truncating shifts); both fields share their four noise values.
      const int x0 = perlinnoiseint(2 * m, 2 * l, 0), x1 = perlinnoiseint(4 * m, 4 * l, 0);
      const int y0 = perlinnoiseint(2 * m, 2 * l, 256), y1 = perlinnoiseint(4 * m, 4 * l, 256);
      for (int f = 0; f < 2; ++f) {
        const int dx = x0 + ((gains[f] * x1) >> 8), dy = y0 + ((gains[f] * y1) >> 8);
        sun.field[f][static_cast<std::size_t>(i - rowfirst) * fieldcols + (j - colfirst)] = {m + dx / 5, l + dy / 5};
      }
    }
}

// Draws `sprite` scaled to the square of half-size `half` pixels around (cx, cy) into the work square A,
// keeping the minimum (nearest sample).
void stamp(const Tspotsprite& sprite, double cx, double cy, double half) {
  if (sprite.pixels.empty() || !(half > 0) || half > 4 * worksize) return;
  const int x0 = static_cast<int>(std::floor(cx - half)), x1 = static_cast<int>(std::ceil(cx + half));
  const int y0 = static_cast<int>(std::floor(cy - half)), y1 = static_cast<int>(std::ceil(cy + half));
  for (int y = std::max(y0, 0); y < std::min(y1, worksize); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, worksize); ++x) {
      const int sx = static_cast<int>((x + 0.5 - (cx - half)) / (2 * half) * sprite.width);
      const int sy = static_cast<int>((y + 0.5 - (cy - half)) / (2 * half) * sprite.height);
      if (sx < 0 || sy < 0 || sx >= sprite.width || sy >= sprite.height) continue;
      std::uint8_t& d = sun.a[static_cast<std::size_t>(y) * worksize + x];
      d = std::min(d, sprite.pixels[static_cast<std::size_t>(sy) * sprite.width + sx]);
    }
}

// One group at (column, row) of the map.
void drawgroup(Ttexture& map, int column, int row, double phase, double strength, double seed) {
  const double gain = 0.3 + 0.7 * phase, size = 0.05 * phase + 0.06;
  // The group's shape interpolates between a weak group (0) and a full one (1); a peak that stands higher above
  // its threshold draws a full group, not a larger one, which would spill out of the work square and be cut
  // along its straight edges.
  strength = std::clamp(strength, 0.0, 1.0);
  std::fill(sun.a.begin(), sun.a.end(), std::uint8_t{255});
  for (int i = 0; i < 20; ++i) {
    const double u = 0.05 * i;
    double r = 0;
    if (phase < 0) r = 0;
    else if (phase < 0.25) r = f1(u) - (1 - 4 * phase);
    else if (phase < 0.5) r = f3(u) * (4 * phase - 1) + f1(u);
    else if (phase < 0.75) r = f1(u) * (3 - 4 * phase) + f3(u);
    else if (phase < 1) r = f3(u) - (4 * phase - 3);
    r += 0.5 * perlinnoise(3.0, 10 * u, seed) - 0.25 - (1 - strength);
    r = std::max(r, 0.0) * size;
    const double basex = 0.1 * i - 1, basey = 0;
    double nx, ny;
    fractal2(basex + 1, basey + seed, 3, gain, nx, ny);
    const double px = basex * (0.9 * strength + 0.1) + nx * (0.5 * strength + 0.5);
    const double py = basey * (0.9 * strength + 0.1) + ny * (0.5 * strength + 0.5);
    if (r <= 0) continue;
    const double cx = 128 + 64 * px, cy = 128 + 64 * py;
    stamp(sun.penumbra, cx, cy, 64 * r * (phase + 1.5));
    stamp(sun.umbra, cx, cy, 64 * r);
  }
  // Distortion by the turbulence field, blended between its two gains.
  buildturbulence();
  const int k = static_cast<int>((gain - 0.3) / (1.0 - 0.3) * 256);
  for (int i = rowfirst; i <= rowlast; ++i)
    for (int j = colfirst; j <= collast; ++j) {
      const std::size_t f = static_cast<std::size_t>(i - rowfirst) * fieldcols + (j - colfirst);
      const auto& p0 = sun.field[0][f];
      const auto& p1 = sun.field[1][f];
      const int x = p0[0] + (p1[0] - p0[0]) * k / 256, y = p0[1] + (p1[1] - p0[1]) * k / 256;
      const int sc = std::clamp(128 + ((256 * x) >> 10), 0, worksize - 1);
      const int sr = std::clamp(128 + ((256 * y) >> 10), 0, worksize - 1);
      sun.b[static_cast<std::size_t>(i) * worksize + j] = sun.a[static_cast<std::size_t>(sr) * worksize + sc];
    }
  // Merge into the map, the work square's centre at (column, row); columns wrap, rows outside are skipped.
  const int width = static_cast<int>(map.width), height = static_cast<int>(map.height);
  const std::size_t pitch = std::size_t{1} << (map.log2pitch & 0xFFFF);
  for (int i = rowfirst; i <= rowlast; ++i) {
    const int y = row + i - 128;
    if (y < 0 || y >= height) continue;
    std::uint8_t* out = map.pixels + pitch * static_cast<std::size_t>(y);
    for (int j = colfirst; j <= collast; ++j) {
      const int x = ((column + j - 128) % width + width) % width;
      out[x] = std::min(out[x], sun.b[static_cast<std::size_t>(i) * worksize + j]);
    }
  }
}

}  // namespace

// ---- Noise -------------------------------------------------------------------------------------------------------------

double perlinnoise(double x, double y, double z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  // The lattice cell modulo the table's 256 entries (exact for any finite double).
  const auto cell = [](double f) { return static_cast<int>(f - 256 * std::floor(f / 256)) & 255; };
  const int X = cell(fx), Y = cell(fy), Z = cell(fz);
  x -= fx;
  y -= fy;
  z -= fz;
  const auto fade = [](double t) { return t * t * (3 - 2 * t); };
  const double u = fade(x), v = fade(y), w = fade(z);
  const int A = perm(X) + Y, AA = perm(A) + Z, AB = perm(A + 1) + Z;
  const int B = perm(X + 1) + Y, BA = perm(B) + Z, BB = perm(B + 1) + Z;
  const auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
  return lerp(w,
              lerp(v, lerp(u, grad(perm(AA), x, y, z), grad(perm(BA), x - 1, y, z)),
                   lerp(u, grad(perm(AB), x, y - 1, z), grad(perm(BB), x - 1, y - 1, z))),
              lerp(v, lerp(u, grad(perm(AA + 1), x, y, z - 1), grad(perm(BA + 1), x - 1, y, z - 1)),
                   lerp(u, grad(perm(AB + 1), x, y - 1, z - 1), grad(perm(BB + 1), x - 1, y - 1, z - 1))));
}

int perlinnoiseint(int x, int y, int z) {
  const int X = (x >> 8) & 255, Y = (y >> 8) & 255, Z = (z >> 8) & 255;
  const int fx = x & 255, fy = y & 255, fz = z & 255;
  const auto fade = [](int f) { return ((768 - 2 * f) * f * f) >> 16; };
  const int u = fade(fx), v = fade(fy), w = fade(fz);
  const int A = perm(X) + Y, AA = perm(A) + Z, AB = perm(A + 1) + Z;
  const int B = perm(X + 1) + Y, BA = perm(B) + Z, BB = perm(B + 1) + Z;
  const auto lerp = [](int t, int a, int b) { return a + (((b - a) * t) >> 8); };
  return lerp(w,
              lerp(v, lerp(u, gradint(perm(AA), fx, fy, fz), gradint(perm(BA), fx - 256, fy, fz)),
                   lerp(u, gradint(perm(AB), fx, fy - 256, fz), gradint(perm(BB), fx - 256, fy - 256, fz))),
              lerp(v, lerp(u, gradint(perm(AA + 1), fx, fy, fz - 256), gradint(perm(BA + 1), fx - 256, fy, fz - 256)),
                   lerp(u, gradint(perm(AB + 1), fx, fy - 256, fz - 256),
                        gradint(perm(BB + 1), fx - 256, fy - 256, fz - 256))));
}

// ---- The spot sequence and the butterfly -------------------------------------------------------------------------

double butterflyactivity(double cycles, int band) {
  setup();
  const Tspotsprite& img = sun.butterfly;
  if (img.pixels.empty() || band < 0 || band >= img.height) return 0;
  double frac = cycles - std::floor(cycles);
  const double p = frac * 128;
  const int i = std::min(static_cast<int>(std::floor(p)), 127);
  const auto at = [&](int column) {
    return column < img.width ? img.pixels[static_cast<std::size_t>(band) * img.width + column] : 0;
  };
  const double a = at(i), b = at((i + 1) % 128);
  return ((1 - (p - i)) * a + (p - i) * b) / 750.0;
}

double sunspotpeak(double position, double threshold) {
  setup();
  if (!(std::fabs(position) < positionlimit)) return 0;
  const long long c = static_cast<long long>(std::floor(position));
  double height = 0;
  if (peakat(c))
    height = sequenceat(c) / 32767.0 - threshold;
  else if (peakat(c + 1))
    height = sequenceat(c + 1) / 32767.0 - threshold;
  return std::max(0.0, height) / 0.1;
}

double sunspotphase(double position) {
  setup();
  if (!(std::fabs(position) < positionlimit)) return 0;
  const double fc = std::floor(position);
  const long long c = static_cast<long long>(fc);
  const double q = position - fc;
  if (peakat(c)) return 0.5 + q / 2;
  if (peakat(c + 1)) return q / 2;
  return 0;
}

// ---- The map -----------------------------------------------------------------------------------------------------

int makesuntexture(Ttexture& texture, double jd) {
  setup();
  if (!texture.pixels) {
    texture = Ttexture{};
    if (!texture.allocatepixels(std::size_t{2048} * 1024)) return -1;
    texture.log2pitch = 11;
    texture.width = 2048;
    texture.height = 1024;
    texture.texelbytes = 1;
  }
  const std::size_t pitch = std::size_t{1} << (texture.log2pitch & 0xFFFF);
  for (std::uint32_t y = 0; y < texture.height; ++y) std::memset(texture.pixels + pitch * y, 255, texture.width);
  if (!std::isfinite(jd)) return 0;
  const double cycles = jd / cycledays;
  for (int h = 16; h <= 112; ++h) {
    const double activity = butterflyactivity(cycles, h);
    const double position = (60.0 * h + cycles) * cellsteps;
    const double strength = sunspotpeak(position, 1 - activity);
    if (strength <= 0) continue;
    // The band's latitude is the one of its row: the map's rows run evenly in latitude, 64 the equator.
    const double cosphi = std::cos((64 - h) * pi / 128);
    const int row = static_cast<int>((static_cast<long long>(h) * texture.height) >> 7);
    const double phase = sunspotphase(position);
    const double age = phase * 2 * cycledays / cellsteps;  // days
    double longitude = 0.118 * h - (1.4230704 * cosphi + 13.111764 - 14.1844) * age / 360.0;
    longitude -= std::floor(longitude);
    const int column = static_cast<int>(texture.width * longitude);
    drawgroup(texture, column, row, phase, strength, jd * 0.001 + h);
  }
  return 0;
}

void freesunsurface() { sun = Tsunsurface{}; }
