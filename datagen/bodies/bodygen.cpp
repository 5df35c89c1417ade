// The body part of the data folder: the scene's shape list "dati\shapes.dat", the shape files of the Sun, the
// planets and their satellites (ellipsoids of the bodies' radii at several levels of detail), the Milky Way
// sphere, the ring meshes per Sun elevation, the body textures and their palettes (".cel"), the Moon's relief
// maps, the Milky Way and zodiacal-light maps, the horizon panorama, the synthetic Sun's images and the
// deep-sky, corona and comet textures.
//
// Maps come from Debian's stellarium-data (planets, satellites, rings, the Milky Way, the Moon's normal map) and
// marble-qt-data (the Earth and the Moon); ATTRIBUTION.md credits them. Without the packages every map is a
// plain stand-in of the body's colour and the rest is written as usual. Everything else is drawn here.
//
// Texture layout: a body map is wrapped on its mesh as the renderer's sphere builder wraps a texture
// (raster/bodyshapes.h): texel column u at the mesh longitude phi = 2 pi (W - u) / W and row v at the polar angle
// theta = pi v / H from the south pole (W, H the texture's size minus one). Each texel here is filled from the
// source map at the body-fixed longitude and latitude that its mesh point has once the scene placement has
// turned the mesh into the body's axes (core/solarsystem/scene.h), so maps show the bodies the right way round.
//
// Usage: bodygen --out DIR [--stellarium DIR] [--marble DIR]   (DIRs: the packages' usr/share folders)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/base/frames.h"
#include "core/solarsystem/bodies.h"
#include "datagen/bodies/bodyimages.h"
#include "datagen/bodies/bodymeshes.h"
#include "raster/sunsurface.h"

namespace {

using namespace bodygen;

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180;

struct Toptions {
  std::string out, stellarium, marble;
};
Toptions options;
int failures = 0;

std::string outpath(const std::string& name) { return options.out + "/" + name; }
void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "bodygen: cannot write %s\n", what.c_str());
    ++failures;
  }
}

// A colour or grey value in 0..255 units as a byte, rounded and clamped.
std::uint8_t tobyte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// ---- The bodies ------------------------------------------------------------------------------------------------

// How a texel's mesh direction d becomes the body-fixed direction: the planets' meshes are placed with their x and
// z axes turned round (scene.h), the Moon's as they are, the Milky Way sphere inside out in the galactic frame.
enum Tmapping { planetmap, moonmap };

struct Tbodydef {
  int scene;              // scene body (line of shapes.dat)
  int body;               // bodytable index
  const char* code;       // file code of the shapes and textures
  int slot;               // texture slot
  int palette;            // palette number, -1: none (grey indices through the back buffer's palette)
  const char* map;        // source map (stellarium textures), "" for none
  const char* keywords;   // polygon keywords besides "goraud" (the shadows that fall on the body)
  int width;              // texture size (height = width / 2)
  int finest;             // segments per half turn of the finest level
};

// Scene bodies 1..32 with maps (the Sun, the Moon and the Milky Way are made apart). Slots and palette numbers
// follow the renderer's lists (raster/bodytextures.h).
const Tbodydef bodydefs[] = {
    {1, 1, "mer", 0, 19, "mercury.png", "", 1024, 48},
    {2, 2, "ven", 1, 14, "venus.png", "", 1024, 48},
    {3, 3, "ear", 2, 23, "", "mixed moonshadow", 2048, 48},
    {4, 4, "mar", 3, 0, "mars.png", "", 1024, 48},
    {5, 5, "jup", 4, 1, "jupiter.png", "", 1024, 48},
    {6, 6, "sat", 5, 4, "saturn.png", "", 1024, 48},
    {7, 7, "ura", 6, 5, "uranus.png", "", 1024, 48},
    {8, 8, "nep", 7, 6, "neptune.png", "", 1024, 48},
    {9, 9, "plu", 8, -1, "pluto.png", "charonshadow", 512, 32},
    {12, 12, "mim", 13, 7, "mimas.png", "saturnshadow", 512, 24},
    {13, 13, "enc", 14, -1, "enceladus.png", "saturnshadow", 512, 24},
    {14, 14, "tet", 15, -1, "tethys.png", "saturnshadow", 512, 24},
    {15, 15, "dio", 16, -1, "dione.png", "saturnshadow", 512, 24},
    {16, 16, "rhe", 17, -1, "rhea.png", "saturnshadow", 512, 24},
    {17, 17, "tit", 18, 8, "titan.png", "saturnshadow", 512, 32},
    {18, 19, "iap", 19, -1, "iapetus.png", "saturnshadow", 512, 24},
    {19, 20, "mir", 20, -1, "miranda.png", "uranusshadow", 512, 24},
    {20, 21, "ari", 21, -1, "ariel.png", "uranusshadow", 512, 24},
    {21, 22, "umb", 22, -1, "umbriel.png", "uranusshadow", 512, 24},
    {22, 23, "ttn", 23, -1, "titania.png", "uranusshadow", 512, 24},
    {23, 24, "obe", 24, -1, "oberon.png", "uranusshadow", 512, 24},
    {24, 25, "cha", 25, -1, "charon.png", "plutoshadow", 512, 24},
    {25, 26, "io_", 26, 10, "io.png", "jupitershadow", 512, 32},
    {26, 27, "eur", 27, 11, "europa.png", "jupitershadow", 512, 32},
    {27, 28, "gan", 28, 12, "ganymede.png", "jupitershadow", 512, 32},
    {28, 29, "cal", 29, 13, "callisto.png", "jupitershadow", 512, 32},
    {29, 30, "pho", 32, 15, "phobos.png", "marsshadow", 512, 16},
    {30, 31, "dei", 33, 16, "deimos.png", "marsshadow", 512, 16},
    {31, 32, "tri", 34, 17, "triton.png", "neptuneshadow", 512, 24},
    {32, 33, "ner", 35, 18, "nereid.png", "neptuneshadow", 512, 16},
};

// The Great Red Spot's east longitude in Jupiter's map as shipped, and where the program's meshes want it: at
// west longitude 88 degrees of System II, so that the scene placement's turn by (spot longitude - 88) puts it at
// the longitude the user sets.
constexpr double redspotinmap = -50.0 * degree;
constexpr double redspotwanted = -88.0 * degree;

// ---- Texture layout --------------------------------------------------------------------------------------------

// The mesh direction of texel (x, y) of a width x height body texture.
T3dvector texeldirection(int x, int y, int width, int height) {
  const double W = width - 1, H = height - 1;
  const double phi = 2 * pi * (W - (x + 0.5)) / W;
  const double theta = std::clamp(pi * (y + 0.5) / H, 0.0, pi);
  return {std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi)};
}

// The body-fixed east longitude and latitude of a mesh direction.
void bodyangles(const T3dvector& d, Tmapping mapping, double& longitude, double& latitude) {
  const T3dvector b = mapping == moonmap ? d : T3dvector{-d.x, d.y, -d.z};
  latitude = std::asin(std::clamp(b.y, -1.0, 1.0));
  longitude = std::atan2(b.z, b.x);
}

// A body texture from an equirectangular map (longitude shifted by `shift` radians).
Timage bodytexture(const Timage& map, int width, Tmapping mapping, double shift = 0) {
  const int height = width / 2;
  Timage t = makeimage(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double longitude, latitude;
      bodyangles(texeldirection(x, y, width, height), mapping, longitude, latitude);
      t.at(x, y) = samplemap(map, longitude - shift, latitude);
    }
  return t;
}

// A plain stand-in map of the body's colour factors.
Timage standinmap(int body) {
  const Tbody& b = bodytable[body];
  return makeimage(16, 8, {static_cast<float>(std::min(1.0, 0.6 * b.colour[0] / 1000.0)),
                           static_cast<float>(std::min(1.0, 0.6 * b.colour[1] / 1000.0)),
                           static_cast<float>(std::min(1.0, 0.6 * b.colour[2] / 1000.0)), 1.0f});
}

Timage readmap(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty()) return {};
  Timage m = readimage(folder + "/" + name);
  if (m.empty()) std::fprintf(stderr, "bodygen: %s/%s not read; a plain map stands in\n", folder.c_str(), name.c_str());
  return m;
}

// ---- Shapes ----------------------------------------------------------------------------------------------------

std::string shapelist;  // the lines of shapes.dat

// Writes a body's levels of detail as <code>0.shp, <code>1.shp, ... (level k's mesh from `mesh(k)`) and adds the
// body's line to shapes.dat: level k is used while the body of radius R (metres) is at least `pixels[k]` pixels
// in radius, that is while the distance in metres per pixel is below R / pixels[k]; the last level always (-1).
void addlevels(const std::string& code, double radius, const std::vector<double>& pixels,
               const std::function<Tmesh(std::size_t)>& mesh) {
  std::string line;
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    const std::string name = code + std::to_string(k) + ".shp";
    check(writetext(outpath(name), meshtext(mesh(k))), name);
    char threshold[64];
    std::snprintf(threshold, sizeof threshold, "%.6g", k + 1 == pixels.size() ? -1.0 : radius / pixels[k]);
    line += (k ? "," : "") + std::string("dati\\") + name + "," + threshold;
  }
  shapelist += line + "\n";
}

// The levels of a body with a map: a = finest, finest / 2, ... down to 6, at most four.
void bodylevels(const std::string& code, double rx, double ry, double rz, int finest, int width, int slot, int palette,
                const std::string& keywords) {
  std::vector<int> levels;
  for (int a = finest; a >= 6 && levels.size() < 4; a /= 2) levels.push_back(a);
  if (levels.empty()) levels.push_back(6);
  static const double levelpixels[4] = {120, 30, 8, 0};
  const std::vector<double> pixels(levelpixels, levelpixels + levels.size());
  addlevels(code, std::max({rx, ry, rz}), pixels, [&](std::size_t k) {
    return ellipsoid(rx, ry, rz, levels[k], width, width / 2, slot, palette, keywords, false);
  });
}

// ---- Maps ----------------------------------------------------------------------------------------------------------

void writebodymap(const Tbodydef& d) {
  Timage map;
  if (std::strcmp(d.code, "ear") == 0)
    map = readmap(options.marble, "marble/data/maps/earth/bluemarble/bluemarble.jpg");
  else
    map = readmap(options.stellarium, std::string("stellarium/textures/") + d.map);
  if (map.empty()) map = standinmap(d.body);
  const double shift = std::strcmp(d.code, "jup") == 0 ? redspotinmap - redspotwanted : 0.0;
  Timage t = bodytexture(map, d.width, planetmap, shift);
  Tindexed cel;
  if (d.palette < 0) {
    cel = greyindices(t);
  } else if (std::strcmp(d.code, "ear") == 0) {
    // Water takes index 243, the one the specular highlight of "mixed" polygons lights.
    std::vector<bool> water(t.pixels.size());
    Timage land = t;
    std::array<float, 3> sea{0, 0, 0};
    int seas = 0;
    for (std::size_t i = 0; i < t.pixels.size(); ++i) {
      const auto& p = t.pixels[i];
      water[i] = p[2] > p[0] + 0.06f && p[2] > p[1] && p[0] < 0.25f && p[1] < 0.35f;
      if (water[i]) {
        for (int c = 0; c < 3; ++c) sea[static_cast<std::size_t>(c)] += p[static_cast<std::size_t>(c)];
        ++seas;
        land.pixels[i][3] = 0;  // not in the land palette
      }
    }
    Tpalette palette = makepalette({&land}, 0, 242);
    for (int k = 244; k < 256; ++k) palette.colour[static_cast<std::size_t>(k)] = palette.colour[242];
    for (int c = 0; c < 3; ++c)
      palette.colour[243][static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>(std::lround(255.0f * (seas ? sea[static_cast<std::size_t>(c)] / seas : 0.1f)));
    cel = quantize(t, palette, 0, 242);
    for (std::size_t i = 0; i < t.pixels.size(); ++i)
      if (water[i]) cel.index[i] = 243;
  } else if (std::strcmp(d.code, "sat") == 0) {
    return;  // with the rings (one palette for both)
  } else {
    cel = quantize(t, makepalette({&t}, 0, 255), 0, 255);
  }
  check(writecel(outpath(std::string(d.code) + "_map.cel"), cel), d.code);
}

// The rings: strips of the ring maps from inner to outer radius (stellarium's ring files), Saturn's quantized
// with the planet's map into one palette (palette 4), the others with their own (20, 21). Index 0 is see-through.
struct Tringdef {
  int planet;
  const char* code;     // mesh file prefix
  const char* map;      // ring strip map
  const char* texture;  // texture file
  int slot, palette;
  double t0, t1;        // strip radii, metres
  double r0, r1;        // mesh radii, metres
  int meshes;           // one per elevation step
  double step;          // elevation step, radians
  int bands;
};
const Tringdef ringdefs[] = {
    {6, "sat_r", "saturn_rings_radial.png", "rng_map.cel", 11, 4, 74510e3, 140390e3, 74510e3, 140390e3, 60, 0.5 * degree, 8},
    {7, "ura_r", "uranus_rings.png", "urg_map.cel", 36, 20, 26840e3, 97700e3, 38000e3, 52000e3, 45, 1.0 * degree, 3},
    {8, "nep_r", "neptune_rings.png", "nrg_map.cel", 41, 21, 40900e3, 62932e3, 40900e3, 62932e3, 31, 1.0 * degree, 3},
};
constexpr int ringwidth = 512, ringheight = 4;

// A ring strip image of ringwidth x ringheight covering radii t0..t1 from the map's inner..outer columns; the
// mesh radii r0..r1 of a narrower mesh take the strip's part between them.
Timage ringstrip(const Timage& map) {
  Timage strip = makeimage(ringwidth, ringheight, {0, 0, 0, 0});
  for (int x = 0; x < ringwidth; ++x) {
    std::array<float, 4> c{0, 0, 0, 0};
    if (!map.empty()) {
      // The source strip's own columns, averaged over its rows.
      for (int row = 0; row < map.height; ++row) {
        const auto s = sample(map, (x + 0.5) * map.width / ringwidth, row + 0.5);
        for (int k = 0; k < 4; ++k) c[static_cast<std::size_t>(k)] += s[static_cast<std::size_t>(k)] / map.height;
      }
      // Grey maps with alpha: their colour is the ring's brightness.
    } else {
      c = {0.6f, 0.55f, 0.45f, (x % 64 < 40) ? 0.9f : 0.0f};
    }
    for (int y = 0; y < ringheight; ++y) strip.at(x, y) = c;
  }
  return strip;
}

void writerings(const Timage& saturnmap) {
  for (const Tringdef& r : ringdefs) {
    const Timage map = readmap(options.stellarium, std::string("stellarium/textures/") + r.map);
    const Timage strip = ringstrip(map);
    // Opaque enough texels keep their colour (darkened by their transparency), the others are see-through.
    Timage visible = strip;
    for (auto& p : visible.pixels) {
      for (int k = 0; k < 3; ++k) p[static_cast<std::size_t>(k)] *= std::min(1.0f, 0.4f + p[3]);
      if (p[3] < 0.25f) p[3] = 0;
      else p[3] = 1;
    }
    Tindexed cel;
    if (r.planet == 6) {
      // One palette for Saturn's map (entries 1..255) and the rings.
      const Timage body = bodytexture(saturnmap, 1024, planetmap);
      const Tpalette palette = makepalette({&body, &visible, &visible, &visible}, 1, 255);
      Tindexed planet = quantize(body, palette, 1, 255);
      check(writecel(outpath("sat_map.cel"), planet), "sat_map.cel");
      cel = quantize(visible, palette, 1, 255);
    } else {
      cel = quantize(visible, makepalette({&visible}, 1, 255), 1, 255);
    }
    for (std::size_t i = 0; i < visible.pixels.size(); ++i)
      if (visible.pixels[i][3] == 0) cel.index[i] = 0;
    check(writecel(outpath(r.texture), cel), r.texture);
    const Tbody& planet = bodytable[r.planet];
    for (int k = 0; k < r.meshes; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%02d.shp", r.code, k);
      const Tmesh m = ringmesh(planet.radius[0], planet.radius[1], r.r0, r.r1, k * r.step, r.bands, 96, r.t0, r.t1,
                               ringwidth, ringheight, r.slot, r.palette);
      check(writetext(outpath(name), meshtext(m)), name);
    }
  }
}

// ---- The Moon ----------------------------------------------------------------------------------------------------

// The relief texture (32-bit, blue and green the lit window of the Sun's direction angle, red the albedo): a
// texel at east longitude L whose surface leans by delta towards the east is lit while the sub-solar longitude
// lies within 90 degrees of L + delta, that is while the direction angle S = 180 deg - sub-solar longitude lies
// in (90 - L - delta, 270 - L - delta) degrees.
void writemoonrelief(const Timage& albedo, const Timage& normals, int width, const std::string& name) {
  const int height = width / 2;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double longitude, latitude;
      bodyangles(texeldirection(x, y, width, height), moonmap, longitude, latitude);
      const float grey = luminance(samplemap(albedo, longitude, latitude));
      double lean = 0;
      if (!normals.empty()) {
        const auto n = samplemap(normals, longitude, latitude);
        lean = std::atan2(2.0 * n[0] - 1.0, std::max(0.05, 2.0 * n[2] - 1.0));
      }
      const double units = 65536.0 / 360.0;
      const double start = (90.0 - longitude / degree - lean / degree) * units;
      const double end = (270.0 - longitude / degree - lean / degree) * units;
      const auto byte = [](double v) { return static_cast<std::uint8_t>(static_cast<long long>(std::floor(v)) & 0xFF); };
      std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * width + x)];
      p[0] = tobyte(255.0 * std::pow(grey, 0.8));  // red: albedo
      p[1] = byte(std::lround(end + 3072) / 256.0);   // green: end of the window
      p[2] = byte(std::lround(start - 3072) / 256.0); // blue: start of the window
      p[3] = 255;                                      // opaque
    }
  check(writepng(outpath(name), width, height, rgba), name);
}

// The 25 pictures of the lunar calendar, side by side in one 2500 x 100 strip: picture i = 5 (K + 2) + (L + 2)
// (K, L in -2..2) shows the full Moon as seen from a point over selenographic east longitude -3K degrees and
// latitude 3L degrees (the libration steps of the calendar), north at the top and east (Mare Crisium) on the
// right, its disc filling the 100 x 100 square; outside the disc black. Four samples per pixel.
void writelunario(const Timage& albedo) {
  constexpr int side = 100, count = 25;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * count * side * 4);
  for (int i = 0; i < count; ++i) {
    const int K = i / 5 - 2, L = i % 5 - 2;
    const double l0 = -3.0 * K * degree, b0 = 3.0 * L * degree;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        double sum = 0;
        for (int sy = 0; sy < 2; ++sy)
          for (int sx = 0; sx < 2; ++sx) {
            const double u = (x + 0.25 + 0.5 * sx - 50.0) / 50.0, v = (50.0 - (y + 0.25 + 0.5 * sy)) / 50.0;
            const double rr = u * u + v * v;
            if (rr >= 1) continue;
            const double w = std::sqrt(1 - rr);  // towards the observer
            const double latitude = std::asin(std::clamp(w * std::sin(b0) + v * std::cos(b0), -1.0, 1.0));
            const double longitude = l0 + std::atan2(u, w * std::cos(b0) - v * std::sin(b0));
            sum += std::pow(luminance(samplemap(albedo, longitude, latitude)), 0.8);
          }
        std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * side * count + static_cast<std::size_t>(i) * side + x)];
        p[0] = p[1] = p[2] = tobyte(255.0 * sum / 4);
        p[3] = 255;
      }
  }
  check(writepng(outpath("lunario.png"), side * count, side, rgba), "lunario.png");
}

void writemoon() {
  Timage albedo = readmap(options.marble, "marble/data/maps/moon/clementine/clementine.jpg");
  if (albedo.empty()) albedo = makeimage(16, 8, {0.5f, 0.5f, 0.5f, 1});
  // The mosaic has small holes without data (black): fill them from their surroundings, so that they do not
  // show as black spots on the lit Moon. Patches up to 1/5000 of the map (about a hundred kilometres across)
  // count as holes; the large dark areas near the poles are real and stay.
  fillholes(albedo, 0.06f, albedo.pixels.size() / 5000);
  const Timage normals = readmap(options.stellarium, "stellarium/textures/moon_normals.png");
  writemoonrelief(albedo, normals, 2048, "moo_maph.png");
  writemoonrelief(albedo, normals, 1024, "moo_mapl.png");
  writelunario(albedo);
  const Timage t = bodytexture(albedo, 1024, moonmap);
  check(writecel(outpath("moo_map.cel"), quantize(t, makepalette({&t}, 0, 255), 0, 255)), "moo_map.cel");
  // Levels: the high-resolution relief, the low-resolution relief, the 8-bit map; the Earth's shadow on all.
  struct Tlevel {
    int a, width, slot, palette;
    const char* keywords;
  };
  static const Tlevel levels[] = {{64, 2048, 39, -1, "goraud 32bit bumpmap earthshadow"},
                                  {32, 1024, 10, -1, "goraud 32bit bumpmap earthshadow"},
                                  {16, 1024, 40, 2, "goraud earthshadow"},
                                  {8, 1024, 40, 2, "goraud earthshadow"}};
  const double r = bodytable[bodymoon].radius[0];
  addlevels("moo", r, {250, 40, 10, 0}, [&](std::size_t k) {
    const Tlevel& l = levels[k];
    return ellipsoid(r, r, r, l.a, l.width, l.width / 2, l.slot, l.palette, l.keywords, false);
  });
}

// ---- The Sun ------------------------------------------------------------------------------------------------------

void writesun() {
  // The palette of the synthetic map (palette 9): 255 the photosphere, lower values the spots' penumbra and umbra.
  Tindexed cel;
  cel.width = cel.height = 1;
  cel.index = {255};
  for (int k = 0; k < 256; ++k) {
    const double t = k / 255.0;
    const double r = std::pow(t, 0.6), g = std::pow(t, 0.9), b = std::pow(t, 1.5);
    cel.palette.colour[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(std::lround(40 + 215 * r)),
                                                       static_cast<std::uint8_t>(std::lround(18 + 222 * g)),
                                                       static_cast<std::uint8_t>(std::lround(4 + 206 * b))};
  }
  check(writecel(outpath("sun_map.cel"), cel), "sun_map.cel");
  // The loader rebuilds the first two levels as spheres on the synthetic map; the third is the smallest.
  const double r = bodytable[0].radius[0];
  static const int as[3] = {32, 8, 6};
  addlevels("sun", r, {30, 4, 0},
            [&](std::size_t k) { return ellipsoid(r, r, r, as[k], 2048, 1024, 9, 9, "luminous", false); });

  // The butterfly diagram: activity by cycle phase (column) and latitude band (row, 64 the equator; the rows run
  // evenly in latitude, 180/128 degrees each, as the rows of the Sun's map do). Spots appear near 28 degrees of
  // latitude at the start of a cycle and drift to 6 degrees at its end (Sporer's law); activity rises to its
  // maximum some 4 years into the cycle and fades more slowly; the next cycle's first groups overlap the end of
  // the old one at high latitudes. The map reads activity as value / 750 and a band carries a group when a peak
  // of the spot sequence stands above 1 - activity: the strongest bands (210, activity 0.28) carry a group
  // about half of the time, most of them full ones, which gives some ten groups round the Sun at maximum.
  std::vector<std::uint8_t> butterfly(128 * 128);
  constexpr double peakphase = 0.38, strongest = 210.0;
  const auto amplitude = [](double phase) {
    if (phase < 0) return 0.25 * (1 + phase / 0.15);  // the next cycle's first groups
    const double x = phase / peakphase;
    return phase < peakphase ? x * x * std::exp(2 * (1 - x))
                             : std::exp(-1.5 * std::pow((phase - peakphase) / 0.45, 2));
  };
  for (int row = 0; row < 128; ++row) {
    const double latitude = (64.0 - row) * 180.0 / 128.0;
    for (int column = 0; column < 128; ++column) {
      double v = 0;
      for (double phase : {column / 128.0, column / 128.0 - 1.0, column / 128.0 + 1.0}) {
        if (phase < -0.15 || phase > 1.0) continue;
        const double centre = 28.0 - 22.0 * std::max(phase, 0.0);
        v += amplitude(phase) * std::exp(-std::pow((std::fabs(latitude) - centre) / 8.0, 2));
      }
      butterfly[static_cast<std::size_t>(row) * 128 + column] = tobyte(strongest * std::min(1.0, v));
    }
  }
  check(writegreytga(outpath("butterfly.tga"), 128, 128, butterfly), "butterfly.tga");
  // Penumbra and umbra: dark discs on white, the penumbra with a soft fibrous edge.
  for (int kind = 0; kind < 2; ++kind) {
    std::vector<std::uint8_t> spot(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const double dx = (x + 0.5 - 32) / 32, dy = (y + 0.5 - 32) / 32, r = std::hypot(dx, dy);
        const double angle = std::atan2(dy, dx);
        double v;
        if (kind == 0) {
          const double edge = 0.85 + 0.08 * std::sin(23 * angle) * std::sin(7 * angle);
          v = r < edge ? 165 + 40 * std::pow(r / edge, 3) : (r < 1 ? 205 + 50 * (r - edge) / (1 - edge) : 255);
        } else {
          v = r < 0.8 ? 35 + 25 * r : (r < 1 ? 55 + 200 * (r - 0.8) / 0.2 : 255);
        }
        spot[static_cast<std::size_t>(y) * 64 + x] = tobyte(v);
      }
    check(writegreytga(outpath(kind == 0 ? "penumbra.tga" : "umbra.tga"), 64, 64, spot), "spot images");
  }
}

// ---- The Milky Way -------------------------------------------------------------------------------------------------

// The galactic map: the sphere of scene body 11 seen from inside, its axes the galactic frame's with x and z
// turned round (the chart loader's placement). Index 0 is the brightest Milky Way, 255 the background (the
// chart's colour ramp, palette 3, runs that way).
void writemilkyway() {
  const Timage sky = readmap(options.stellarium, "stellarium/textures/milkyway.png");
  const int width = 2048, height = 1024;
  Tindexed cel;
  cel.width = width;
  cel.height = height;
  cel.index.resize(static_cast<std::size_t>(width) * height);
  for (int k = 0; k < 256; ++k)
    cel.palette.colour[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(255 - k), static_cast<std::uint8_t>(255 - k),
                                                       static_cast<std::uint8_t>(255 - k)};
  const T3x3matrix& g = galacticmatrix;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Inside out: the point seen is at -d; in galactic axes (d.x, -d.y, d.z).
      const T3dvector d = texeldirection(x, y, width, height);
      const T3dvector gal{d.x, -d.y, d.z};
      double brightness;
      if (sky.empty()) {
        const double b = std::asin(std::clamp(gal.y, -1.0, 1.0)), l = std::atan2(gal.z, gal.x);
        brightness = std::exp(-std::pow(b / (8 * degree), 2)) * (0.5 + 0.5 * std::cos(l));
      } else {
        // Galactic to scene (frame axes as columns), then right ascension and declination.
        const T3dvector s = gal * g;
        const double ra = std::atan2(s.z, s.x), dec = std::asin(std::clamp(s.y, -1.0, 1.0));
        double u = (90 * degree - ra) / (2 * pi);
        u -= std::floor(u);
        const auto c = sample(sky, u * sky.width, (0.5 - dec / pi) * sky.height);
        brightness = std::max(0.0, (luminance(c) - 0.035) / 0.55);
      }
      const double v = std::pow(std::min(1.0, brightness), 0.75);
      cel.index[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(255 - std::lround(255 * v));
    }
  check(writecel(outpath("mkw_map.cel"), cel), "mkw_map.cel");
  // Scene body 11: a sphere beyond every body of the solar system, seen from inside, always at this one level.
  const Tmesh m = ellipsoid(1e18, 1e18, 1e18, 32, width, height, 12, 3, "luminous", true);
  check(writetext(outpath("mkw0.shp"), meshtext(m)), "mkw0.shp");
  shapelist += "dati\\mkw0.shp,-1\n";
}

// ---- Zodiacal light ----------------------------------------------------------------------------------------------

// The band of +-22.5 degrees about the ecliptic seen from inside, its first axis the anti-solar direction: texel
// columns run from the Sun (both edges) to the anti-solar point (the middle), rows from +22.5 to -22.5 degrees of
// ecliptic latitude. Values are the brightness (palette 22 runs from black to the zodiacal light's colour): a
// smooth fit of the published sky brightness of the zodiacal light (S10 units: about 3500 at 30 degrees from the
// Sun in the ecliptic, 280 at 90, a minimum near 140 and the gegenschein at 180), narrowing with latitude, faded
// to nothing at the band's edges.
void writezodiacal() {
  const int width = 512, height = 128;
  Tindexed cel;
  cel.width = width;
  cel.height = height;
  cel.index.resize(static_cast<std::size_t>(width) * height);
  for (int k = 0; k < 256; ++k)
    cel.palette.colour[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k),
                                                       static_cast<std::uint8_t>(k)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double W = width - 1;
      double phi = 2 * pi * (W - (x + 0.5)) / W;  // from the Sun
      if (phi > pi) phi = 2 * pi - phi;
      const double elongation = std::max(phi / degree, 12.0);
      const double beta = 22.5 - 45.0 * (y + 0.5) / height;  // degrees
      double ecliptic = 3500 * std::pow(elongation / 30.0, -2.3);
      if (elongation > 100) ecliptic = std::max(ecliptic, 170.0);
      ecliptic += 70 * std::exp(-std::pow((elongation - 180) / 12.0, 2));  // gegenschein
      const double width_deg = 6 + 14 * std::min(1.0, elongation / 100.0);
      const double s10 = 60 + (ecliptic - 60) * std::exp(-std::fabs(beta) / width_deg);
      const double edge = std::clamp((22.5 - std::fabs(beta)) / 6.0, 0.0, 1.0);
      const double v = std::clamp(std::log(s10 / 150.0) / std::log(4000.0 / 150.0), 0.0, 1.0) * edge * edge;
      cel.index[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(std::lround(255 * v));
    }
  check(writecel(outpath("zodiacal.cel"), cel), "zodiacal.cel");
}

// ---- The horizon panorama -------------------------------------------------------------------------------------------

double hash2(int x, int y) {
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0;
}
// Smooth value noise of period `period` cells along x (it wraps round the panorama).
double valuenoise(double x, double y, int period) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const auto s = [](double t) { return t * t * (3 - 2 * t); };
  const auto h = [&](int i, int j) { return hash2(((i % period) + period) % period, j); };
  const double a = h(x0, y0) + (h(x0 + 1, y0) - h(x0, y0)) * s(fx);
  const double b = h(x0, y0 + 1) + (h(x0 + 1, y0 + 1) - h(x0, y0 + 1)) * s(fx);
  return a + (b - a) * s(fy);
}

// A 1024 x 200 landscape around the horizon: column x at azimuth 360 x / 1024 from north through east, rows from
// +35 to -35 degrees of altitude (the renderer pads the picture to 2:1 around the horizon). Above the skyline
// the pixels are transparent. Rolling hills with a darker nearer ridge, trees and a few houses, fields below.
void writehorizon() {
  const int width = 1024, height = 200;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
  const auto altitude = [&](int y) { return 90.0 - 180.0 * (156 + y + 0.5) / 512.0; };
  for (int x = 0; x < width; ++x) {
    const double az = 360.0 * (x + 0.5) / width;
    double far = 0.6, near = -0.2;
    for (int o = 0; o < 5; ++o) {
      const double f = (2 << o);
      far += 2.2 / (1 << o) * valuenoise(az / 360.0 * f * 3, 1.5, static_cast<int>(f * 3));
      near += 1.6 / (1 << o) * valuenoise(az / 360.0 * f * 5, 7.5, static_cast<int>(f * 5));
    }
    near -= 0.8;
    // Trees on the near ridge: narrow bumps where the noise allows.
    const double treecell = az * 2.2;
    const int tree = static_cast<int>(std::floor(treecell));
    const double tx = treecell - tree;
    double trees = 0;
    if (hash2(tree, 11) > 0.45) trees = (0.6 + 0.9 * hash2(tree, 12)) * std::max(0.0, 1 - std::pow((tx - 0.5) / 0.35, 2));
    // A few houses: flat blocks.
    double house = 0;
    const int block = static_cast<int>(std::floor(az / 4));
    if (hash2(block, 21) > 0.93 && std::fmod(az, 4.0) > 1.0 && std::fmod(az, 4.0) < 2.6) house = 0.5 + 0.3 * hash2(block, 22);
    const double nearline = std::max(near + trees, near + house);
    for (int y = 0; y < height; ++y) {
      const double alt = altitude(y);
      std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * width + x)];
      double r, g, b;
      if (alt > std::max(far, nearline)) continue;  // sky: transparent
      const double grain = 0.85 + 0.3 * hash2(x, y);
      if (alt > nearline) {  // distant hills, bluish with the air
        const double t = std::clamp((far - alt) / 3.0, 0.0, 1.0);
        r = 0.30 - 0.08 * t;
        g = 0.38 - 0.06 * t;
        b = 0.42 - 0.04 * t;
      } else if (house > 0 && alt > near && alt <= near + house && trees < house) {
        r = 0.55;
        g = 0.48;
        b = 0.40;
      } else if (alt > near) {  // trees
        r = 0.10;
        g = 0.20;
        b = 0.08;
      } else {  // fields, darker and greener towards the foot of the picture
        const double depth = std::clamp((near - alt) / 30.0, 0.0, 1.0);
        const double stripe = 0.5 + 0.5 * std::sin((az + 3 * std::sin(az * 0.05)) * 0.7 + depth * 12);
        r = 0.22 + 0.06 * stripe - 0.08 * depth;
        g = 0.30 + 0.08 * stripe - 0.08 * depth;
        b = 0.12 - 0.03 * depth;
      }
      p[0] = tobyte(255 * r * grain);
      p[1] = tobyte(255 * g * grain);
      p[2] = tobyte(255 * b * grain);
      p[3] = 255;
    }
  }
  check(writepng(outpath("horizon.png"), width, height, rgba), "horizon.png");
}

// ---- Deep-sky, corona and comet textures ---------------------------------------------------------------------------

void writegrey(const std::string& name, int width, int height, double (*f)(double, double)) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width * 2 - 1, v = (y + 0.5) / height * 2 - 1;  // -1..1 across the picture
      grey[static_cast<std::size_t>(y) * width + x] = tobyte(255 * f(u, v));
    }
  check(writegreytga(outpath(name), width, height, grey), name);
}

double fbm(double x, double y) {
  double v = 0, a = 0.5;
  for (int o = 0; o < 5; ++o, a *= 0.5, x *= 2, y *= 2) v += a * (0.5 + 0.5 * perlinnoise(x, y, 0.37));
  return v;
}

// A spiral galaxy face on: an exponential disc and bulge with two arms, fading at the quad's edge.
double galaxy(double u, double v) {
  const double r = std::hypot(u, v), a = std::atan2(v, u);
  if (r >= 1) return 0;
  const double arms = 0.5 + 0.5 * std::cos(2 * (a - 3.2 * std::log(r + 0.08)));
  const double disc = std::exp(-r / 0.28) * (0.55 + 0.45 * arms);
  const double bulge = std::exp(-std::pow(r / 0.12, 2));
  return std::min(1.0, (0.8 * disc + 0.9 * bulge) * (1 - r * r));
}
// A planetary nebula: a bright rim round a fainter shell and a faint halo.
double planetary(double u, double v) {
  const double r = std::hypot(u, v);
  if (r >= 1) return 0;
  const double rim = std::exp(-std::pow((r - 0.55) / 0.12, 2));
  return std::min(1.0, 0.9 * rim + 0.35 * std::exp(-std::pow(r / 0.5, 2)) + 0.1 * (1 - r));
}
// A diffuse nebula: turbulent clouds under a soft round window.
double nebula(double u, double v) {
  const double r = std::hypot(u, v);
  if (r >= 1) return 0;
  const double clouds = fbm(u * 2.5 + 5, v * 2.5 + 3);
  return std::clamp((clouds - 0.35) * 2.2, 0.0, 1.0) * std::pow(1 - r * r, 1.5);
}
// The corona over +-10 solar radii: brightness falling as r^-3 from the limb, with streamers along the solar
// equator and fine polar plumes.
double corona(double u, double v) {
  const double r = std::hypot(u, v) * 10, a = std::atan2(v, u);
  if (r < 1 || r >= 10) return r < 1 ? 1.0 : 0.0;
  const double streamers = 1 + 1.6 * std::pow(std::fabs(std::cos(a)), 6) + 0.4 * std::pow(0.5 + 0.5 * std::cos(9 * a), 4);
  return std::min(1.0, streamers * std::pow(r, -3.0) * (1 - std::pow(r / 10, 2)));
}
// A comet's coma: a bright centre and a broad glow.
double coma(double u, double v) {
  const double r = std::hypot(u, v);
  if (r >= 1) return 0;
  return std::min(1.0, 0.8 * std::exp(-std::pow(r / 0.12, 2)) + 0.5 * std::exp(-r / 0.3) * (1 - r));
}
// A comet's tail: brightest at the head (left edge), widening and fading along the picture, with streaks.
double tail(double u, double v) {
  const double t = (u + 1) / 2;  // 0 at the head, 1 at the end
  const double width = 0.15 + 0.8 * t;
  const double across = std::exp(-std::pow(v / width, 2));
  const double streaks = 0.8 + 0.2 * std::cos(v / width * 9 + t * 3);
  return std::clamp(across * streaks * std::pow(1 - t, 1.3) * (1 - std::exp(-t * 40)), 0.0, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  for (int k = 1; k + 1 < argc; k += 2) {
    const std::string key = argv[k], value = argv[k + 1];
    if (key == "--out") options.out = value;
    else if (key == "--stellarium") options.stellarium = value;
    else if (key == "--marble") options.marble = value;
    else {
      std::fprintf(stderr, "bodygen: unknown argument %s\n", key.c_str());
      return 2;
    }
  }
  if (options.out.empty()) {
    std::fprintf(stderr, "usage: bodygen --out DIR [--stellarium DIR] [--marble DIR]\n");
    return 2;
  }
  std::filesystem::create_directories(options.out);

  // Scene bodies 0 to 32 in order: the Sun, the planets and Pluto, the Moon, the Milky Way sphere (in the
  // barycentre's place), then the satellites.
  writesun();
  for (int scene = 1; scene <= 32; ++scene) {
    if (scene == 10) {
      writemoon();
      continue;
    }
    if (scene == 11) {
      writemilkyway();
      continue;
    }
    for (const Tbodydef& d : bodydefs) {
      if (d.scene != scene) continue;
      writebodymap(d);
      const Tbody& b = bodytable[d.body];
      bodylevels(d.code, b.radius[0], b.radius[1], b.radius[2], d.finest, d.width, d.slot, d.palette,
                 std::string("goraud ") + d.keywords);
    }
  }
  Timage saturnmap = readmap(options.stellarium, "stellarium/textures/saturn.png");
  if (saturnmap.empty()) saturnmap = standinmap(6);
  shapelist += "end\n";
  check(writetext(outpath("shapes.dat"), shapelist), "shapes.dat");
  writerings(saturnmap);
  writezodiacal();
  writehorizon();
  writegrey("galaxy.tga", 128, 128, galaxy);
  writegrey("planetary.tga", 128, 128, planetary);
  writegrey("nebula.tga", 128, 128, nebula);
  writegrey("corona.tga", 256, 256, corona);
  writegrey("comatext.tga", 128, 128, coma);
  writegrey("tailtext.tga", 256, 64, tail);
  const std::string sources = "stellarium " + (options.stellarium.empty() ? std::string("-") : options.stellarium) +
                              "\nmarble " + (options.marble.empty() ? std::string("-") : options.marble) + "\n";
  check(writetext(outpath("bodydata.txt"), sources), "bodydata.txt");
  return failures ? 1 : 0;
}
