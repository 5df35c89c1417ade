// Textured polygons fixed on the sky, their fill and the print image.
#include "chart/layers/texturedpoly.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/framestate.h"
#include "core/base/plainvec.h"
#include "core/base/projection.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"

// Projects textured polygons from the sky to the screen, clips them and hands them to the
// rasterizer. On the screen they go straight to the frame; in print they collect in one reduced
// picture, made when the first polygon needs it, which flushprintimage puts on the canvas in a
// single transfer and then resets. The flush therefore has to follow the last polygon of the
// print. Drawing into a picture borrows the rasterizer's global clip and row table for the length
// of the call.
Tprintimage printimage;

namespace {

// A vertex of the clipper: view coordinates, screen coordinates, edge byte and texture coordinates.
struct Tfillvertex {
  double x = 0, y = 0, z = 0;
  double sx = 0, sy = 0;
  // Belongs to the edge that leaves this vertex towards the next one.
  std::uint8_t edge = 0;
  std::uint8_t flags = 0;  // band bits: 1 sy >= band top, 2 sy <= band bottom + 1, 4 sx >= xmin, 8 sx <= xmax + 1
  double u = 0, v = 0;
};

using plainvec::dot;

// The bottom and right limits are inclusive pixel indexes, so 1 is added to reach the far side of
// the last pixel. A vertex exactly on a limit counts as inside.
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
    // Pushing the previous vertex rather than the current one keeps the cyclic order, with a
    // crossing following the vertex its edge started from. A square with one corner outside comes
    // out with five vertices: three kept and two crossings.
    if (pin) out.push_back(prev);
    if (pin != cin) {
      Tfillvertex v = cut(prev, cur);
      // On the way out the crossing starts a new edge along the limit, which gets 0; on the way in
      // it starts the remainder of the old edge and inherits that edge's byte.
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
  // One picture serves every polygon until the flush. When the allocation fails, `exists` stays
  // false, the polygon is skipped and the next one tries again.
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
  // -1 marks the rectangle of touched units as empty; flushprintimage transfers nothing while x0
  // is negative.
  printimage.x0 = printimage.x1 = printimage.y0 = printimage.y1 = -1;
  return true;
}

// Runs the rasterizer into a picture of width x height pixels (rows apart by `width`) for the call.
void rasterinto(Trasterpoly& p, std::uint32_t* pixels, int width, int height) {
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = reinterpret_cast<std::uint8_t*>(pixels + static_cast<std::size_t>(y) * width);
  // The rasterizer takes its target from globals, so both are saved and put back. The row table is
  // local to this call: leaving rasterstate.rows on it would make the next polygon write through a
  // dead pointer.
  const Trasterclip clip = rasterclip;
  std::uint8_t** const savedrows = rasterstate.rows;
  rasterclip = Trasterclip{width, height, 0, 0, width - 1, height - 1, 0, height - 1};
  rasterstate.rows = rows.data();
  rasterpolygon(p);
  rasterstate.rows = savedrows;
  rasterclip = clip;
}

// An additive polygon as ink on the print image: its texels are drawn on black into a picture of the polygon's
// box, and each pixel they lit is combined with the print image's (see printpolytextured).
void inkintoprintimage(Trasterpoly& p) {
  // Starts as an inverted box, which the vertices open. After limiting to the picture, a polygon
  // wholly outside leaves x1 < x0 or y1 < y0 and is dropped.
  int x0 = printimage.width, y0 = printimage.height, x1 = -1, y1 = -1;
  for (int j = 0; j < p.count; ++j) {
    x0 = std::min(x0, p.vertex[j].x >> 16), x1 = std::max(x1, (p.vertex[j].x >> 16) + 1);
    y0 = std::min(y0, p.vertex[j].y >> 16), y1 = std::max(y1, (p.vertex[j].y >> 16) + 1);
  }
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, printimage.width - 1), y1 = std::min(y1, printimage.height - 1);
  if (x1 < x0 || y1 < y0) return;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::vector<std::uint32_t> ink;
  try {
    ink.assign(static_cast<std::size_t>(w) * h, 0);
  } catch (...) {
    return;
  }
  const bool tinted = (p.flags & polytinted) != 0;
  const std::uint32_t tint = p.tint;
  Trasterpoly q = p;
  // The tint is taken off here and applied in the combining step below, where the untinted texel
  // serves as the amount of ink.
  q.flags &= ~static_cast<std::uint32_t>(polytinted);
  for (int j = 0; j < q.count; ++j) {
    // Moves the corner of the box to the origin of the ink picture; x0 and y0 are whole pixels,
    // the vertices 16.16 fixed point.
    q.vertex[j].x -= x0 * 65536;
    q.vertex[j].y -= y0 * 65536;
  }
  rasterinto(q, ink.data(), w, h);
  const Tcolourentry& paper = printcolours[colour_background];
  const bool light = paper.red + paper.green + paper.blue >= 384;
  const int tr = static_cast<int>((tint >> 16) & 0xFF), tg = static_cast<int>((tint >> 8) & 0xFF),
            tb = static_cast<int>(tint & 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t t = ink[static_cast<std::size_t>(y) * w + x];
      // Black means that nothing was lit here, so the paper or earlier ink stays as it is.
      if ((t & 0xFFFFFF) == 0) continue;
      std::uint32_t& d = printimage.pixels[static_cast<std::size_t>(y + y0) * printimage.width + (x + x0)];
      const int r = static_cast<int>((t >> 16) & 0xFF), g = static_cast<int>((t >> 8) & 0xFF),
                b = static_cast<int>(t & 0xFF);
      int dr = static_cast<int>((d >> 16) & 0xFF), dg = static_cast<int>((d >> 8) & 0xFF),
          db = static_cast<int>(d & 0xFF);
      if (tinted) {
        // The texel's brightness l, with green counted twice, is the share of the tint: l = 100
        // with a tint component of 0 on paper 255 gives 255 x 155 >> 8 = 154.
        const int l = (r + 2 * g + b) >> 2;
        dr = (dr * (255 - l) + tr * l) >> 8;
        dg = (dg * (255 - l) + tg * l) >> 8;
        db = (db * (255 - l) + tb * l) >> 8;
      } else if (light) {
        // Light paper cannot be lit further, so each component is darkened by the other two. A
        // texel of pure red 200 on white takes 50 from green and from blue and leaves red at 255,
        // which shows as pale red.
        db = std::max(0, db - ((g + r) >> 2));
        dg = std::max(0, dg - ((r + b) >> 2));
        dr = std::max(0, dr - ((g + b) >> 2));
      } else {
        // Dark paper has room for light, so half the texel is added, up to 255.
        db = std::min(255, db + (b >> 1));
        dg = std::min(255, dg + (g >> 1));
        dr = std::min(255, dr + (r >> 1));
      }
      d = (d & 0xFF000000u) | static_cast<std::uint32_t>(dr << 16 | dg << 8 | db);
    }
}

// Draws a polygon of printed units into the print image: its outline joins the clip of the transfer, its
// vertices go to print-image pixels, the rectangle grows to hold them.
void rasterintoprintimage(Trasterpoly& p) {
  // The outline and the rectangle are taken in printed units before the vertices are divided down
  // to picture pixels. That division happens in the caller's polygon, so its coordinates are no
  // longer printed units afterwards.
  if (!ensureprintimage()) return;
  std::vector<Tcanvaspoint> outline;
  outline.reserve(static_cast<std::size_t>(p.count));
  for (int j = 0; j < p.count; ++j) {
    Trastervertex& v = p.vertex[j];
    const int px = v.x >> 16, py = v.y >> 16;
    outline.push_back({static_cast<float>(px), static_cast<float>(py)});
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
  if (p.count >= 3) printimage.outlines.push_back(std::move(outline));
  // Additive polygons, which include those of fillpolygon3d, must be combined as ink; the others
  // overwrite the picture directly.
  if ((p.flags & polyhollow) && !(p.flags & polyshadow))
    inkintoprintimage(p);
  else
    rasterinto(p, printimage.pixels.data(), printimage.width, printimage.height);
}

}  // namespace

// ---- The fill ----------------------------------------------------------------------------------------------------

int fillpolygon3d(Ttexturedfill& polygon, const T3x3matrix& matrix, const std::uint8_t* palette) {
  // Returns the vertex count handed on, or 0 when nothing was drawn. Each vertex needs its texture
  // coordinates, while missing edge bytes count as 0.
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
    // The shift is scaled by the vector's length, so the change of direction does not depend on
    // how far away the vertex is.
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
                  // One end has z > e and the other does not, so the divisor cannot be 0.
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
      // Tests |x sx / z| > 2^30 without dividing; squaring takes care of the sign. A vertex
      // dropped in this loop gets no crossing in its place: its neighbours are simply joined.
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
  // `any` collects the limits that at least one vertex meets, `all` those that every vertex meets.
  // A bit missing from `any` means the whole polygon lies beyond that limit. Vertices with flags
  // 11 and 15 give any = 15 and all = 11, so only the left limit (4) needs clipping.
  std::uint8_t any = 0, all = 15;
  for (const Tfillvertex& a : v) {
    any |= a.flags;
    all &= a.flags;
  }
  if (any != 15) return 0;
  // Says only that no single limit excludes the polygon; the clipping below may still leave
  // nothing to draw.
  polygon.onscreen = 1;
  // 5. The band, limit by limit.
  const double top = rasterclip.bandtop, bottom = rasterclip.bandbottom + 1.0;
  const double left = rasterclip.xmin, right = rasterclip.xmax + 1.0;
  for (int limit : {1, 2, 4, 8}) {
    // Crossings lie between existing vertices, so a limit that all the vertices met at the start
    // still holds after the earlier stages.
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
                    // The crossing lies on this limit and is marked as inside it whatever rounding
                    // does; the other bits are worked out afresh for the stages to come.
                    c.flags = static_cast<std::uint8_t>(bandflags(c.sx, c.sy) | limit);
                    return c;
                  });
    if (v.size() < 2) return 0;
  }
  // Each stage can add vertices, and the raster polygon has room for maxrastervertices, so a
  // larger result is not drawn at all. This test must come before the copy.
  if (v.size() > static_cast<std::size_t>(maxrastervertices)) return 0;
  // 6. The raster polygon, in reverse order.
  Trasterpoly r;
  r.count = static_cast<int>(v.size());
  const std::size_t m = v.size();
  for (std::size_t k = 0; k < m; ++k) {
    const Tfillvertex& a = v[m - 1 - k];
    Trastervertex& o = r.vertex[k];
    // 16.16 fixed point: 100.5 becomes 6586368. The clamp keeps a distant coordinate from
    // overflowing the 32-bit integer.
    o.x = static_cast<std::int32_t>(std::clamp(a.sx * 65536.0, -2147483648.0, 2147483647.0));
    o.y = static_cast<std::int32_t>(std::clamp(a.sy * 65536.0, -2147483648.0, 2147483647.0));
    // The rasterizer gets half the polygon's units: 65279, the far edge of a picture 256 texels
    // wide, becomes 32639.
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

// A failed Load has already freed its texture and left owns_ false, so nothing is freed twice.
Ttextured_polygon::~Ttextured_polygon() {
  if (owns_) freetexture(texture);
}

// Puts the corners back to zero, so SetCorners has to come after it. Returns -1 when the file
// cannot be used or its texels are not one byte each; Draw then returns 0.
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
    // Replaces the palette read from the file with a grey ramp that holds back the middle tones:
    // 255 gives 180, while 128 gives 56.
    const auto g = static_cast<std::uint8_t>(180.0f * (c + c * c * c) / 2.0f);
    palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = palette[4 * i + 3] = g;
  }
  const std::int32_t P = 1 << (texture.log2pitch & 0xFFFF), H = static_cast<std::int32_t>(texture.height);
  // The corners run along the first row, then back along the last, and SetCorners must give its
  // points in that order. With a pitch of 256 the far u is 255 x 256 - 1 = 65279.
  polygon.uv = {{0, 0}, {(P - 1) * 256 - 1, 0}, {(P - 1) * 256 - 1, (H - 1) * 256 - 1}, {0, (H - 1) * 256 - 1}};
  polygon.colourmode = texturedownmode;
  polygon.alpha = 2;
  // Points into this object itself, so a copied or moved quad would still refer to the texture of
  // the old one.
  polygon.texture = &texture;
  owns_ = true;
  return 0;
}

void Ttextured_polygon::SetCorners(const T3fvector corners[4]) {
  polygon.vertices.assign(corners, corners + 4);
  if (polygon.edges.size() != 4) polygon.edges.assign(4, 0);
  // Only a wrong size is repaired: the texture coordinates set by Load survive, and fillpolygon3d
  // finds one pair per corner.
  if (polygon.uv.size() != 4) polygon.uv.assign(4, {0, 0});
}

// A null `pal` selects the grey ramp built by Load.
int Ttextured_polygon::Draw(const T3x3matrix& matrix, const std::uint8_t* pal) {
  if (!owns_) return 0;
  return fillpolygon3d(polygon, matrix, pal ? pal : palette);
}

namespace {
Ttextured_polygon& lazyquad(Ttextured_polygon& q, bool& tried, const char* name) {
  if (!tried) {
    // Set before the attempt, so a file that fails to load is not read again on every call; the
    // caller still gets a quad, one that draws nothing.
    tried = true;
    q.Load(name, imagetga);
  }
  return q;
}
}  // namespace

// The quad lives until the program ends and is shared by every caller, so corners must be set anew
// before each Draw.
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
  // Works on a copy, because the flags are replaced and the vertices get scaled. With polyshadow
  // alone the polygon takes the direct path, not the ink path.
  Trasterpoly p = polygon;
  p.flags = polyshadow;
  rasterintoprintimage(p);
}

// A null canvas discards the collected picture; in either case the print image is reset, so the
// next polygon starts from blank paper.
void flushprintimage(ChartCanvas* canvas, int gammapercent) {
  if (!printimage.exists) return;
  if (canvas && printimage.x0 >= 0) {
    // 0 gives exponent 1 (no change), 100 gives 2 and -100 gives 0.5. With exponent 2 and no added
    // brightness, 128 becomes 64.
    const double e = std::pow(2.0, gammapercent / 100.0);
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
      const int boosted = std::min(255, i + printimage.brightness);
      table[i] = static_cast<std::uint8_t>(std::trunc(255.0 * std::pow(boosted / 255.0, e) + 0.5));
    }
    std::vector<std::uint32_t> out(printimage.pixels.size());
    const bool grey = painterstate.printgrey != 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
      const std::uint32_t p = printimage.pixels[k];
      if (grey) {
        // Weights 1, 2, 1 over 4 keep the index within 0..255; the curve is applied after the
        // averaging.
        const std::uint32_t g = table[((p & 0xFF) + 2 * ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 4];
        out[k] = g | g << 8 | g << 16;
      } else {
        out[k] = table[p & 0xFF] | (table[(p >> 8) & 0xFF] << 8) | (table[(p >> 16) & 0xFF] << 16);
      }
    }
    const int d = printimage.divisor;
    // Turns the touched rectangle from printed units into picture pixels, at least one and never
    // past the edge. With divisor 2, x from 10 to 21 gives sx = 5 and sw = 6, which covers units
    // 10 to 21.
    const int sx = std::clamp(printimage.x0 / d, 0, printimage.width - 1), sy = std::clamp(printimage.y0 / d, 0, printimage.height - 1);
    const int sw = std::clamp((printimage.x1 - printimage.x0) / d + 1, 1, printimage.width - sx);
    const int sh = std::clamp((printimage.y1 - printimage.y0) / d + 1, 1, printimage.height - sy);
    // The rectangle also holds untouched paper between the polygons; clipping to their outlines
    // keeps it from covering what is already on the page.
    canvas->clip(printimage.outlines);
    // The source starts inside the full picture, so the row step stays that of the whole width,
    // not of sw.
    canvas->image(sx * d, sy * d, sw * d, sh * d,
                  reinterpret_cast<const std::uint8_t*>(out.data() + static_cast<std::size_t>(sy) * printimage.width + sx), sw,
                  sh, printimage.width * 4);
    canvas->clip({});
  }
  printimage.reset();
}
