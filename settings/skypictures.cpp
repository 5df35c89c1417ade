// The pictures of the settings windows (see settings/skypictures.h).
//
// Sections: the private picture; projection previews; the overview; the legend; the about box.
#include "settings/skypictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart/layers/comets.h"
#include "chart/layers/constellations.h"
#include "chart/layers/deepsky.h"
#include "chart/view/colours.h"
#include "core/base/projection.h"
#include "raster/additive.h"
#include "raster/framebuffer.h"
#include "raster/sprites.h"
#include "sky/records.h"
#include "sky/sectors.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double degree = pi / 180.0;
constexpr int maxpictureside = 4096;

// The colour a night-vision picture shows for a colour: its brightness in the red channel only.
std::uint32_t nightcolour(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const int level = std::min(255, (30 * r + 50 * g + 20 * b) / 100);
  return static_cast<std::uint32_t>(level) << 16;
}

std::uint32_t pick(bool night, std::uint32_t rgb) { return night ? nightcolour(rgb) : rgb; }

// A star sprite at (x, y), white or red; the sprite table is loaded first when the chart has not done so yet.
// Returns the sprite's core radius, or draws a small disc when no table can be had.
int drawsprite(double x, double y, int brightness, bool night) {
  if (!starbitmaps.loaded && loadstarbitmaps() != 0) {
    const int r = brightness > 60 ? 2 : brightness > 20 ? 1 : 0;
    filldisc(static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(r), r, night ? 0xFF0000u : 0xFFFFFFu);
    return r;
  }
  if (night) return drawstarftinted(static_cast<float>(x), static_cast<float>(y), brightness, 6, 255, 0, 0);
  return drawstarf(static_cast<float>(x), static_cast<float>(y), brightness, 6);
}

// The sprite brightness of a star of magnitude m (1/100 mag) against a limit, as the legend's scale grows it.
int spritebrightness(int magnitude, int limit) {
  const double d = (magnitude - limit) * -0.006;
  return static_cast<int>(d * (0.5 * d + 2.0) * 5.0 + 1.0);
}

}  // namespace

// ---- The private picture ------------------------------------------------------------------------------------------------

Tskypicture drawskypicture(int width, int height, std::uint32_t background, const std::function<void()>& draw) {
  Tskypicture picture;
  if (width < 1 || height < 1 || width > maxpictureside || height > maxpictureside) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
  // The chart's frame buffer, clip, writers and projection, given back below.
  const Tbackbuffer chartbuffer = backbuffer;
  std::uint8_t* const chartbits = rasterstate.bits;
  const Trasterclip chartclip = rasterclip;
  const Tpixelwriter chartwriter = pixelwriter;
  const Tprojectionstate chartprojection = projectionstate;
  backbuffer = {width, 4 * width, height};
  rasterstate.bits = reinterpret_cast<std::uint8_t*>(picture.pixels.data());
  if (setupframebuffer() == 0) {
    draw();
  } else {
    picture = Tskypicture{};
  }
  backbuffer = chartbuffer;
  rasterstate.bits = chartbits;
  setupframebuffer();  // the chart's row table again (an empty clip when the chart has no buffer yet)
  rasterclip = chartclip;
  pixelwriter = chartwriter;
  projectionstate = chartprojection;
  return picture;
}

// ---- Projection previews --------------------------------------------------------------------------------------------------

Tskypicture projectionpreview(int choice, bool night, int width, int height) {
  const int kind = choice == 4 ? azimuthalequidistant : std::clamp(choice, 0, 3);
  const std::uint32_t sky = pick(night, 0x000A28), grid = pick(night, 0x2E5AA8), equator = pick(night, 0xD8C040),
                      limb = pick(night, 0x7090D0), zone = pick(night, 0x40C060), star = pick(night, 0xFFFFFF);
  return drawskypicture(width, height, sky, [&] {
    // 140 degrees across the longer side, whatever the projection.
    const double half = 70.0 * degree;
    const double unit = kind == gnomonic        ? std::tan(half)
                        : kind == stereographic ? 2.0 * std::tan(half / 2.0)
                        : kind == orthographic  ? std::sin(half)
                                                : half;
    projectionkind = kind;
    Tchartview& v = chartview;
    const int longer = std::max(width, height);
    v.cx = (width - 1) / 2;
    v.cy = (height - 1) / 2;
    v.hx = unit * width / longer;
    v.hy = unit * height / longer;
    v.sx = v.sy = 0.5 * longer / unit;
    v.ux = v.uy = 1.0 / v.sx;
    v.field = unit;
    initprojection();
    // The view looks at right ascension 0, 30 degrees above the equator, with the pole up.
    const double c = std::cos(30.0 * degree), s = std::sin(30.0 * degree);
    const T3dvector forward(c, s, 0.0), up(-s, c, 0.0), right(0.0, 0.0, 1.0);
    const auto view = [&](double lon, double lat) {
      const T3dvector p(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
      return T3dvector(p * right, p * up, p * forward);
    };
    // How far behind the centre each projection is still drawn (the gnomonic plane ends before 90 degrees).
    const double zmin = kind == gnomonic ? 0.25 : kind == stereographic ? -0.5 : kind == orthographic ? 0.0 : -0.9;
    const auto polyline = [&](auto point, int steps, std::uint32_t colour) {
      T3dvector previous = point(0);
      for (int i = 1; i <= steps; ++i) {
        const T3dvector next = point(i);
        if (previous.z > zmin && next.z > zmin) {
          const Tpixeld a = projectd(previous), b = projectd(next);
          drawlinef(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y),
                    colour, 0, 0, 1);
        }
        previous = next;
      }
    };
    for (int lat = -75; lat <= 75; lat += 15)
      polyline([&](int i) { return view(i * 3.0 * degree, lat * degree); }, 120, lat == 0 ? equator : grid);
    for (int lon = 0; lon < 360; lon += 30)
      polyline([&](int i) { return view(lon * degree, (-90.0 + i * 3.0) * degree); }, 60, grid);
    if (kind == orthographic) {
      // The limb: the directions 90 degrees from the centre.
      polyline([&](int i) {
        const double a = i * 3.0 * degree;
        const T3dvector d = right * std::cos(a) + up * std::sin(a);
        return T3dvector(d * right, d * up, 1e-6);
      }, 120, limb);
    }
    if (choice == 4) {
      // The automatic choice turns gnomonic inside a field of 0.25 (half the longer side).
      const double hx = 0.25 * v.sx * width / longer, hy = 0.25 * v.sx * height / longer;
      drawrectw(static_cast<int>(v.cx - hx), static_cast<int>(v.cy - hy), static_cast<int>(v.cx + hx),
                static_cast<int>(v.cy + hy), zone, 1, 1);
    }
    // A few bright stars: Orion's belt and shoulders, Sirius, Aldebaran, Procyon (J2000, degrees).
    const double stars[][3] = {{83.0, -0.3, 3}, {84.1, -1.2, 3}, {85.2, -1.9, 3}, {88.8, 7.4, 4}, {81.3, 6.3, 3},
                               {78.6, -8.2, 4}, {101.3, -16.7, 5}, {69.0, 16.5, 3}, {114.8, 5.2, 4}};
    for (const auto& st : stars) {
      const T3dvector d = view(st[0] * degree, st[1] * degree);
      if (d.z <= zmin) continue;
      const Tpixeld p = projectd(d);
      const unsigned r = st[2] >= 5 ? 2u : st[2] >= 4 ? 1u : 0u;
      filldisc(static_cast<int>(p.x), static_cast<int>(p.y), r, static_cast<int>(r), star);
    }
  });
}

// ---- The overview -----------------------------------------------------------------------------------------------------------

void directionradec(const T3dvector& v, double& ra, double& dec) {
  if (v.x == 0.0 && v.z == 0.0) {
    ra = pi;
  } else {
    ra = std::atan2(v.z, v.x);
    if (ra < 0) ra += 2.0 * pi;
  }
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  dec = n > 0 ? std::asin(std::clamp(v.y / n, -1.0, 1.0)) : 0.0;
}

void overviewpoint(const T3dvector& v, int width, int height, double& x, double& y) {
  double ra = 0, dec = 0;
  directionradec(v, ra, dec);
  x = (2.0 * pi - ra) * width / (2.0 * pi);
  y = (pi / 2.0 - dec) * height / pi;
}

bool overviewradec(int x, int y, int width, int height, double& ra, double& dec) {
  if (width <= 0 || height <= 0) return false;
  ra = std::clamp(2.0 * pi - x * 2.0 * pi / width, 0.0, 2.0 * pi);
  dec = std::clamp(pi / 2.0 - y * pi / height, -pi / 2.0, pi / 2.0);
  return true;
}

namespace {

// The J2000 direction of a star of the store by sector and offset (its sector loaded as the figures load it);
// false when the sector does not hold a star there.
bool storedstar(std::int32_t sector, std::int32_t offset, T3dvector& direction) {
  if (sector < 0 || sector >= static_cast<int>(sectorstore.headers.size()) || offset < 0) return false;
  ensuresector(sector, sectorlevelcount - 1, 0);
  const std::span<const std::uint8_t> block = sectorstars(sector);
  if (static_cast<std::size_t>(offset) >= block.size()) return false;
  const std::uint8_t* record = block.data() + offset;
  if (starrecordlength(record, block.data() + block.size()) <= 0) return false;
  direction = T3dvector(recordposition(record));
  return norm2(direction) > 0;
}

}  // namespace

Tskypicture overviewmap(bool night) {
  const int W = overviewwidth, H = overviewheight;
  const std::uint32_t sky = pick(night, 0x000C30), grid = pick(night, 0x1C2C64), figures = pick(night, 0x3C78C8);
  return drawskypicture(W, H, sky, [&] {
    // The grid: every 2 hours of right ascension and every 30 degrees of declination.
    for (int h = 0; h < 24; h += 2) {
      const float x = static_cast<float>((24 - h) * W / 24.0);
      drawlinef(x, 0, x, static_cast<float>(H - 1), grid, 0, 0, 1);
    }
    for (int d = -60; d <= 60; d += 30) {
      const float y = static_cast<float>((90 - d) * H / 180.0);
      drawlinef(0, y, static_cast<float>(W - 1), y, grid, 0, 0, 1);
    }
    // The constellation figures; a segment across the map's edge is drawn on both sides.
    for (const Tconline& l : conlines) {
      T3dvector a, b;
      if (!storedstar(l.sectora, l.offseta, a) || !storedstar(l.sectorb, l.offsetb, b)) continue;
      double xa, ya, xb, yb;
      overviewpoint(a, W, H, xa, ya);
      overviewpoint(b, W, H, xb, yb);
      if (std::fabs(xb - xa) > W / 2.0) {
        const double shift = xb > xa ? -W : W;
        drawlinef(static_cast<float>(xa), static_cast<float>(ya), static_cast<float>(xb + shift),
                  static_cast<float>(yb), figures, 0, 0, 1);
        drawlinef(static_cast<float>(xa - shift), static_cast<float>(ya), static_cast<float>(xb),
                  static_cast<float>(yb), figures, 0, 0, 1);
      } else {
        drawlinef(static_cast<float>(xa), static_cast<float>(ya), static_cast<float>(xb), static_cast<float>(yb),
                  figures, 0, 0, 1);
      }
    }
    // The stars to magnitude 6: the sectors of depth 0 hold exactly those.
    const int depthzero = std::min(sectordepthstart[1], static_cast<int>(sectorstore.headers.size()));
    for (int s = 0; s < depthzero; ++s) {
      ensuresector(s, sectorlevelcount - 1, 0);
      const std::span<const std::uint8_t> block = sectorstars(s);
      const std::uint8_t* end = block.data() + block.size();
      for (const std::uint8_t* p = block.data(); p < end;) {
        const std::ptrdiff_t length = starrecordlength(p, end);
        if (length <= 0) break;
        const int magnitude = starrecordmagnitude(p);
        const T3dvector d(recordposition(p));
        p += length;
        if (magnitude > sectordepthmag[0] || !(norm2(d) > 0)) continue;
        double x, y;
        overviewpoint(d, W, H, x, y);
        drawsprite(x, y, std::max(1, spritebrightness(magnitude, 700) / 3), night);
      }
    }
  });
}

// ---- The legend ---------------------------------------------------------------------------------------------------------------

namespace {

// The rows of the legend's symbols: the deep-sky type whose symbol and colour item it shows (-1 comets, -2
// asteroids).
constexpr int legendtypes[] = {5, 13, 1, 2, 6, 3, 16, 22, -1, -2};

}  // namespace

const std::vector<Tlegendrow>& legendrows() {
  static const std::vector<Tlegendrow> rows = [] {
    // The names: the deep-sky type groups' names (up to their NUL) and the print legend's minor bodies.
    const Tuitext groups = ui::deepskytypegroups;
    const Tuitext texts[] = {groups + 4, groups + 2, groups + 0,        groups + 1,         groups + 3,
                             groups + 6, groups + 5, groups + 9, ui::legendcomets, ui::legendasteroids};
    std::vector<Tlegendrow> r;
    for (int k = 0; k < 10; ++k) r.push_back({texts[k], 16 + 24 * k});
    return r;
  }();
  return rows;
}

std::vector<Tlegendstar> legendstarscale(int limit, const std::function<int(int brightness)>& spritesize) {
  std::vector<Tlegendstar> steps;
  int x = legendscalex, y = legendscaley;
  int m = limit / 100;
  for (int k = 0; k < 10; ++k, --m) {
    Tlegendstar step;
    step.magnitude = m;
    step.brightness = spritebrightness(100 * m, limit);
    step.x = x;
    step.y = y;
    steps.push_back(step);
    const int s = spritesize ? spritesize(step.brightness) : 0;
    y += std::max(2 * s, 16);
    if (y >= legendscalebottom) {
      x = legendscalecolumn2;
      y = legendscaley;
    }
  }
  return steps;
}

Tskypicture legendpicture(bool night) {
  return drawskypicture(legendwidth, legendheight, 0x000000, [&] {
    const std::vector<Tlegendrow>& rows = legendrows();
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const int type = legendtypes[k];
      const int x = 16, y = rows[k].y;
      if (type >= 0) {
        drawdeepskysymbol(deepskysymboloftype(type), x, y, 6,
                          pick(night, screencolours[static_cast<std::size_t>(deepskycolouroftype(type))].rgb()));
        continue;
      }
      Tcolourentry colour = screencolours[type == -1 ? 28u : 26u];
      if (night) {
        const std::uint32_t red = nightcolour(colour.rgb());
        colour.red = static_cast<std::uint8_t>(red >> 16), colour.green = 0, colour.blue = 0;
      }
      if (type == -1) {
        // The comet's diamond with a short tail away from its name.
        drawcometsymbol(x, y, colour);
        const Tcolourentry& tail = screencolours[30];
        drawlinei(x - 5, y + 5, x - 12, y + 10, pick(night, tail.rgb()), 0, 0, 1);
      } else {
        drawasteroidsymbol(x, y, colour);
      }
    }
  });
}

Tskypicture legendwithstars(bool night, int limit, std::vector<Tlegendstar>& steps) {
  Tskypicture picture = legendpicture(night);
  if (picture.empty()) return picture;
  if (!starbitmaps.loaded) loadstarbitmaps();
  const bool sprites = starbitmaps.loaded;
  steps = legendstarscale(limit, [sprites](int b) { return sprites ? starbitmapsize(b, 6) : 2; });
  // The stars drawn over the picture just made (the same library state, a second drawing into it).
  Tskypicture withstars = drawskypicture(picture.width, picture.height, 0, [&] {
    std::copy(picture.pixels.begin(), picture.pixels.end(), reinterpret_cast<std::uint32_t*>(rasterstate.bits));
    for (Tlegendstar& step : steps) step.extent = drawsprite(step.x, step.y, step.brightness, night);
  });
  return withstars;
}

// ---- The about box --------------------------------------------------------------------------------------------------------------

Tskypicture aboutpicture() {
  const int W = aboutwidth, H = aboutheight;
  return drawskypicture(W, H, 0, [&] {
    // The sky from deep blue at the top to the glow over the hills.
    for (int y = 0; y < H; ++y) {
      const double t = static_cast<double>(y) / (H - 1);
      const int r = static_cast<int>(4 + 40 * t * t), g = static_cast<int>(8 + 46 * t * t), b = static_cast<int>(36 + 80 * t);
      hline(0, y, W - 1, static_cast<std::uint32_t>((r << 16) | (g << 8) | b));
    }
    // Stars: a fixed scatter, brighter ones rarer.
    std::uint32_t seed = 20260101u;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    for (int k = 0; k < 220; ++k) {
      const int x = static_cast<int>(next() % W), y = static_cast<int>(next() % (H * 3 / 4));
      const int m = static_cast<int>(next() % 600);  // 1/100 mag
      drawsprite(x, y, spritebrightness(m, 650) / 2 + 1, false);
    }
    // A thin Moon.
    filldisc(290, 52, 16, 16, 0xF0E8C8);
    filldisc(282, 46, 16, 16, 0x060A2A);
    // The hills and a telescope on a tripod.
    const int hillx[] = {0, 60, 130, 200, 270, 359, 359, 0};
    const int hilly[] = {250, 232, 244, 226, 240, 230, 296, 296};
    for (int k = 0; k + 2 < 8; ++k) {
      const int xs[3] = {hillx[0], hillx[k + 1], hillx[k + 2]};
      const int ys[3] = {296, hilly[k + 1], hilly[k + 2]};
      fillpolygonflat(3, xs, ys, 0x080A10);
    }
    fillrect(0, 246, W - 1, H - 1, 0x080A10);
    const std::uint32_t metal = 0x50586A;
    drawthickline(96, 240, 110, 200, metal, 2);
    drawthickline(124, 240, 110, 200, metal, 2);
    drawthickline(110, 242, 110, 200, metal, 2);
    drawthickline(92, 214, 142, 172, 0xB0B8C8, 6);
    drawthickline(142, 172, 148, 167, 0x303440, 7);
  });
}
