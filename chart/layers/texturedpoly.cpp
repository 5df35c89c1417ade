// Textured polygons fixed on the sky, their fill and the print image.
#include "chart/layers/texturedpoly.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "core/base/plainvec.h"
#include "core/base/projection.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"

Tprintimage printimage;

namespace {

// A vertex of the clipper: view coordinates, screen coordinates, edge byte and texture coordinates.
struct Tfillvertex {
  double x = 0, y = 0, z = 0;
  double sx = 0, sy = 0;
  std::uint8_t edge = 0;
  std::uint8_t flags = 0;  // band bits: 1 sy >= band top, 2 sy <= band bottom + 1, 4 sx >= xmin, 8 sx <= xmax + 1
  double u = 0, v = 0;
};

using plainvec::dot;

std::uint8_t bandflags(double sx, double sy) {
  std::uint8_t f = 0;
  if (sy >= rasterclip.bandtop) f |= 1;
  if (sy <= rasterclip.bandbottom + 1) f |= 2;
  if (sx >= rasterclip.xmin) f |= 4;
  if (sx <= rasterclip.xmax + 1) f |= 8;
  return f;
}

// One clip stage over a closed list (edges from the previous vertex, starting with the last): keeps the
// vertices inside and adds one where an edge crosses. `inside` tests a vertex; `cut` makes the crossing vertex
// between a (previous) and b.
template <class Inside, class Cut>
std::vector<Tfillvertex> clipstage(const std::vector<Tfillvertex>& in, Inside inside, Cut cut) {
  std::vector<Tfillvertex> out;
  const std::size_t n = in.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Tfillvertex& prev = in[(k + n - 1) % n];
    const Tfillvertex& cur = in[k];
    const bool pin = inside(prev), cin = inside(cur);
    if (pin) out.push_back(prev);
    if (pin != cin) {
      Tfillvertex v = cut(prev, cur);
      v.edge = pin ? 0 : prev.edge;
      out.push_back(v);
    }
  }
  return out;
}

// Texture coordinates of a crossing, truncated as the fill's integers are.
double truncuv(double a, double b, double t) { return std::trunc(a + (b - a) * t); }

// Makes the print image (a quarter of the printed area) when there is none.
bool ensureprintimage() {
  if (printimage.exists) return true;
  const int w = std::max(1, (rasterclip.xmax + 1) / printimage.divisor);
  const int h = std::max(1, (rasterclip.ymax + 1) / printimage.divisor);
  try {
    printimage.pixels.assign(static_cast<std::size_t>(w) * h, printcolours[colour_background].pixel());
  } catch (...) {
    return false;
  }
  printimage.width = w;
  printimage.height = h;
  printimage.exists = true;
  printimage.x0 = printimage.x1 = printimage.y0 = printimage.y1 = -1;
  return true;
}

// Runs the rasterizer on the print image: the frame-buffer description is pointed at it for the call.
void rasterintoprintimage(Trasterpoly& p) {
  if (!ensureprintimage()) return;
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(printimage.height));
  for (int y = 0; y < printimage.height; ++y)
    rows[static_cast<std::size_t>(y)] = reinterpret_cast<std::uint8_t*>(printimage.pixels.data() + static_cast<std::size_t>(y) * printimage.width);
  const Trasterclip clip = rasterclip;
  std::uint8_t** const savedrows = rasterstate.rows;
  // Printed units to print-image pixels; the rectangle grows to hold every vertex.
  for (int j = 0; j < p.count; ++j) {
    Trastervertex& v = p.vertex[j];
    const int px = v.x >> 16, py = v.y >> 16;
    if (printimage.x0 < 0) {
      printimage.x0 = printimage.x1 = px;
      printimage.y0 = printimage.y1 = py;
    }
    printimage.x0 = std::min(printimage.x0, px);
    printimage.x1 = std::max(printimage.x1, px);
    printimage.y0 = std::min(printimage.y0, py);
    printimage.y1 = std::max(printimage.y1, py);
    v.x /= printimage.divisor;
    v.y /= printimage.divisor;
  }
  rasterclip = Trasterclip{printimage.width, printimage.height, 0, 0, printimage.width - 1, printimage.height - 1, 0,
                           printimage.height - 1};
  rasterstate.rows = rows.data();
  rasterpolygon(p);
  rasterstate.rows = savedrows;
  rasterclip = clip;
}

}  // namespace

// ---- The fill ----------------------------------------------------------------------------------------------------

int fillpolygon3d(Ttexturedfill& polygon, const T3x3matrix& matrix, const std::uint8_t* palette) {
  const std::size_t n = polygon.vertices.size();
  if (n < 2 || polygon.uv.size() < n || !polygon.texture) return 0;
  const T3dvector r0{skycamera.view.m[0], skycamera.view.m[1], skycamera.view.m[2]};
  const T3dvector r1{skycamera.view.m[3], skycamera.view.m[4], skycamera.view.m[5]};
  const T3dvector r2{skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]};
  // 1. View coordinates, shifted for aberration.
  std::vector<Tfillvertex> v(n);
  for (std::size_t k = 0; k < n; ++k) {
    const T3fvector& p = polygon.vertices[k];
    T3dvector w = T3dvector{p.x, p.y, p.z} * matrix;
    w += aberrationvector * std::sqrt(dot(w, w));
    v[k].x = dot(w, r0);
    v[k].y = dot(w, r1);
    v[k].z = dot(w, r2);
    v[k].u = polygon.uv[k][0];
    v[k].v = polygon.uv[k][1];
    v[k].edge = k < polygon.edges.size() ? polygon.edges[k] : 0;
  }
  // 2. The near plane.
  double e = cornercos - 0.2;
  if (projectionkind == gnomonic) e = std::max(e, 0.001);
  v = clipstage(v, [&](const Tfillvertex& a) { return a.z > e; },
                [&](const Tfillvertex& a, const Tfillvertex& b) {
                  const double t = (e - a.z) / (b.z - a.z);
                  Tfillvertex c;
                  c.x = a.x + (b.x - a.x) * t;
                  c.y = a.y + (b.y - a.y) * t;
                  c.z = a.z + (b.z - a.z) * t;
                  c.u = truncuv(a.u, b.u, t);
                  c.v = truncuv(a.v, b.v, t);
                  return c;
                });
  if (v.size() < 2) return 0;
  // 3. Projection: vertices not in front are dropped; nothing beyond 2^30 pixels.
  std::vector<Tfillvertex> projected;
  for (Tfillvertex& a : v) {
    int code = 0;
    clipcode(a.x, a.y, a.z, code);
    if (projectionkind == gnomonic) {
      const double limit = 1073741824.0 * a.z;
      if (limit * limit < (a.x * chartview.sx) * (a.x * chartview.sx) || limit * limit < (a.y * chartview.sy) * (a.y * chartview.sy))
        code &= ~clipfront;
    }
    if (!infront(code)) continue;
    const Tpixelf s = projectdf(a.x, a.y, a.z);
    a.sx = s.x;
    a.sy = s.y;
    a.flags = bandflags(a.sx, a.sy);
    projected.push_back(a);
  }
  v.swap(projected);
  if (v.size() < 2) return 0;
  // 4. Trivial tests.
  polygon.onscreen = 0;
  std::uint8_t any = 0, all = 15;
  for (const Tfillvertex& a : v) {
    any |= a.flags;
    all &= a.flags;
  }
  if (any != 15) return 0;
  polygon.onscreen = 1;
  // 5. The band, limit by limit.
  const double top = rasterclip.bandtop, bottom = rasterclip.bandbottom + 1.0;
  const double left = rasterclip.xmin, right = rasterclip.xmax + 1.0;
  for (int limit : {1, 2, 4, 8}) {
    if (all & limit) continue;
    const bool horizontal = limit <= 2;
    const double boundary = limit == 1 ? top : limit == 2 ? bottom : limit == 4 ? left : right;
    v = clipstage(v, [&](const Tfillvertex& a) { return (a.flags & limit) != 0; },
                  [&](const Tfillvertex& a, const Tfillvertex& b) {
                    const double da = horizontal ? a.sy : a.sx, db = horizontal ? b.sy : b.sx;
                    const double t = (boundary - da) / (db - da);
                    Tfillvertex c;
                    if (horizontal) {
                      c.sy = boundary;
                      c.sx = a.sx + (b.sx - a.sx) * t;
                    } else {
                      c.sx = boundary;
                      c.sy = a.sy + (b.sy - a.sy) * t;
                    }
                    c.u = truncuv(a.u, b.u, t);
                    c.v = truncuv(a.v, b.v, t);
                    c.flags = static_cast<std::uint8_t>(bandflags(c.sx, c.sy) | limit);
                    return c;
                  });
    if (v.size() < 2) return 0;
  }
  if (v.size() > static_cast<std::size_t>(maxrastervertices)) return 0;
  // 6. The raster polygon, in reverse order.
  Trasterpoly r;
  r.count = static_cast<int>(v.size());
  const std::size_t m = v.size();
  for (std::size_t k = 0; k < m; ++k) {
    const Tfillvertex& a = v[m - 1 - k];
    Trastervertex& o = r.vertex[k];
    o.x = static_cast<std::int32_t>(std::clamp(a.sx * 65536.0, -2147483648.0, 2147483647.0));
    o.y = static_cast<std::int32_t>(std::clamp(a.sy * 65536.0, -2147483648.0, 2147483647.0));
    o.u = static_cast<std::int32_t>(a.u) >> 1;
    o.v = static_cast<std::int32_t>(a.v) >> 1;
    o.intensity = printmode ? 128 : static_cast<std::int16_t>(polygon.alpha & 0xFFFF);
  }
  // A picture on the sky has no back: whichever order the caller gave its corners in, hand the rasterizer the
  // winding it draws (its front faces turn clockwise on the screen, after its own reversal in a mirrored chart).
  double area = 0;
  for (int k = 0; k < r.count; ++k) {
    const Trastervertex& a = r.vertex[k];
    const Trastervertex& b = r.vertex[(k + 1) % r.count];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if ((mirror_view & 1) ? area < 0 : area > 0) std::reverse(r.vertex, r.vertex + r.count);
  r.flags = polyhollow | polytext | polygoraud | (printmode ? 0u : static_cast<std::uint32_t>(polyluminous));
  if (palette) r.flags |= polypalette | polypalettepointer;
  if (polygon.colourmode & texturedtint) {
    r.flags |= polytinted;
    r.tint = static_cast<std::uint32_t>(polygon.colourmode) & 0xFFFFFFu;
  }
  r.texture = polygon.texture;
  r.palette = palette;
  if (printmode)
    printpolytextured(r);
  else
    guardedrasterpolygon(r);
  return r.count;
}

// ---- Textured quads ------------------------------------------------------------------------------------------------

Ttextured_polygon::Ttextured_polygon() = default;

Ttextured_polygon::~Ttextured_polygon() {
  if (owns_) freetexture(texture);
}

int Ttextured_polygon::Load(const char* name, int kind) {
  if (owns_) {
    freetexture(texture);
    owns_ = false;
  }
  polygon.vertices.assign(4, T3fvector{0, 0, 0});
  polygon.edges.assign(4, 0);
  polygon.uv.assign(4, {0, 0});
  if (loadtexture(texture, palette, name, kind) != 0 || !texture.pixels || texture.texelbytes != 1) {
    freetexture(texture);
    polygon.texture = nullptr;
    return -1;
  }
  for (int i = 0; i < 256; ++i) {
    const float c = i / 255.0f;
    const auto g = static_cast<std::uint8_t>(180.0f * (c + c * c * c) / 2.0f);
    palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = palette[4 * i + 3] = g;
  }
  const std::int32_t P = 1 << (texture.log2pitch & 0xFFFF), H = static_cast<std::int32_t>(texture.height);
  polygon.uv = {{0, 0}, {(P - 1) * 256 - 1, 0}, {(P - 1) * 256 - 1, (H - 1) * 256 - 1}, {0, (H - 1) * 256 - 1}};
  polygon.colourmode = texturedownmode;
  polygon.alpha = 2;
  polygon.texture = &texture;
  owns_ = true;
  return 0;
}

void Ttextured_polygon::SetCorners(const T3fvector corners[4]) {
  polygon.vertices.assign(corners, corners + 4);
  if (polygon.edges.size() != 4) polygon.edges.assign(4, 0);
  if (polygon.uv.size() != 4) polygon.uv.assign(4, {0, 0});
}

int Ttextured_polygon::Draw(const T3x3matrix& matrix, const std::uint8_t* pal) {
  if (!owns_) return 0;
  return fillpolygon3d(polygon, matrix, pal ? pal : palette);
}

namespace {
Ttextured_polygon& lazyquad(Ttextured_polygon& q, bool& tried, const char* name) {
  if (!tried) {
    tried = true;
    q.Load(name, imagetga);
  }
  return q;
}
}  // namespace

Ttextured_polygon& galaxypolygon() {
  static Ttextured_polygon q;
  static bool tried = false;
  return lazyquad(q, tried, "dati\\galaxy.tga");
}
Ttextured_polygon& planetarypolygon() {
  static Ttextured_polygon q;
  static bool tried = false;
  return lazyquad(q, tried, "dati\\planetary.tga");
}
Ttextured_polygon& nebulapolygon() {
  static Ttextured_polygon q;
  static bool tried = false;
  return lazyquad(q, tried, "dati\\nebula.tga");
}

// ---- Print image ---------------------------------------------------------------------------------------------------

void printpolytextured(Trasterpoly& polygon) { rasterintoprintimage(polygon); }

void printpolyflat(Trasterpoly& polygon) {
  Trasterpoly p = polygon;
  p.flags = polyshadow;
  rasterintoprintimage(p);
}

void flushprintimage(ChartCanvas* canvas, int gammapercent) {
  if (!printimage.exists) return;
  if (canvas && printimage.x0 >= 0) {
    const double e = std::pow(2.0, gammapercent / 100.0);
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
      const int boosted = std::min(255, i + printimage.brightness);
      table[i] = static_cast<std::uint8_t>(std::trunc(255.0 * std::pow(boosted / 255.0, e) + 0.5));
    }
    std::vector<std::uint32_t> out(printimage.pixels.size());
    for (std::size_t k = 0; k < out.size(); ++k) {
      const std::uint32_t p = printimage.pixels[k];
      out[k] = table[p & 0xFF] | (table[(p >> 8) & 0xFF] << 8) | (table[(p >> 16) & 0xFF] << 16);
    }
    const int d = printimage.divisor;
    const int sx = std::clamp(printimage.x0 / d, 0, printimage.width - 1), sy = std::clamp(printimage.y0 / d, 0, printimage.height - 1);
    const int sw = std::clamp((printimage.x1 - printimage.x0) / d + 1, 1, printimage.width - sx);
    const int sh = std::clamp((printimage.y1 - printimage.y0) / d + 1, 1, printimage.height - sy);
    canvas->image(sx * d, sy * d, sw * d, sh * d,
                  reinterpret_cast<const std::uint8_t*>(out.data() + static_cast<std::size_t>(sy) * printimage.width + sx), sw,
                  sh, printimage.width * 4);
  }
  printimage.reset();
}
