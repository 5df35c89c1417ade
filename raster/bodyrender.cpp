// The 3-D body pipeline.
//
// Sections: small vector helpers; positions; shadows; clipping; projection; light; sorting and drawing; the
// two entry points.
#include "raster/bodyrender.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <new>
#include <numeric>

#include "core/base/frames.h"
#include "core/base/plainvec.h"
#include "core/base/projection.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "raster/bodyshapes.h"
#include "raster/bodytextures.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"

Trenderframe renderframe;
Trenderinputs renderinputs;

namespace {

constexpr double pi = 3.14159265358979323846;

// ---- Small vector helpers (plain doubles: these run per vertex) --------------------------------------------------

using plainvec::cross;
using plainvec::dot;
using plainvec::unit;
// The camera's rows (right, up, forward) as vectors.
inline T3dvector camerarow(int i) {
  const T3x3matrix& v = skycamera.view;
  return {v.m[3 * i], v.m[3 * i + 1], v.m[3 * i + 2]};
}
// A scene-frame offset in camera axes.
inline T3dvector tocamera(const T3dvector& d) {
  return {dot(d, camerarow(0)), dot(d, camerarow(1)), dot(d, camerarow(2))};
}
// A scene vector in a body's axes (O's columns are the body axes in the scene frame).
inline T3dvector tobody(const T3x3matrix& o, const T3dvector& v) {
  return {o.m[0] * v.x + o.m[3] * v.y + o.m[6] * v.z, o.m[1] * v.x + o.m[4] * v.y + o.m[7] * v.z,
          o.m[2] * v.x + o.m[5] * v.y + o.m[8] * v.z};
}
inline T3dvector toscene(const T3x3matrix& o, const T3dvector& v) {
  return {o.m[0] * v.x + o.m[1] * v.y + o.m[2] * v.z, o.m[3] * v.x + o.m[4] * v.y + o.m[5] * v.z,
          o.m[6] * v.x + o.m[7] * v.y + o.m[8] * v.z};
}

std::int64_t nowns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- Positions ------------------------------------------------------------------------------------------------------

// The level of a body for this frame: the first whose threshold is negative or not below the distance in
// projection units per pixel; -1 when none.
int chooselevel(const Tbody3d& b) {
  const double value = length(skycamera.position - b.origin) / chartview.sx;
  for (int k = 0; k < b.levels; ++k)
    if (b.threshold[k] < 0 || b.threshold[k] >= value) return k;
  return -1;
}

// The bounding sphere of radius r at camera-frame o lies at least partly inside the four side planes.
bool infrustum(const T3dvector& o, double r) {
  const double kx = renderframe.kx, ky = renderframe.ky;
  const double rx = -r * std::sqrt(kx * kx + 1), ry = -r * std::sqrt(ky * ky + 1);
  return o.z * kx - o.x >= rx && o.z * kx + o.x >= rx && o.z * ky - o.y >= ry && o.z * ky + o.y >= ry;
}

// Where the current projection shows a camera-frame point, as a point of the gnomonic frame at the same
// distance (points behind the observer are kept as they are).
T3dvector remap(const T3dvector& v) {
  int code = 0;
  clipcode(v.x, v.y, v.z, code);
  if (!infront(code)) return v;
  const Tpixeld p = projectd(v.x, v.y, v.z);
  const T3dvector g = gnomonicunprojectd(p.x, p.y);
  const double lg = std::sqrt(dot(g, g)), lv = std::sqrt(dot(v, v));
  return lg > 0 ? g * (lv / lg) : v;
}

// Transforms body `index` into the frame buffers; `projected` remaps for the non-gnomonic projections.
void placebody(int index, bool projected) {
  Trenderframe& f = renderframe;
  Tbody3d& b = bodyscene.bodies[static_cast<std::size_t>(index)];
  if (!b.visible) return;
  const int level = chooselevel(b);
  if (level < 0) return;
  const int shapeindex = b.shape[level];
  const T3dvector origin = tocamera(b.origin - skycamera.position);
  if (shapeindex != 0) {
    // The radius is known before the mesh is read: a body out of view never reads its mesh.
    const double radius = bodyscene.shapes[static_cast<std::size_t>(shapeindex)].radius;
    const T3dvector test = projected ? remap(origin) : origin;
    if (!infrustum(test, radius * (b.enlargement > 0 ? b.enlargement : 1.0))) {
      b.visible = 0;
      return;
    }
  }
  const Tshape& s = residentshape(shapeindex);
  if (f.vertices.size() + s.vertices.size() > static_cast<std::size_t>(maxframevertices) ||
      f.normals.size() + s.normals.size() > static_cast<std::size_t>(maxframenormals)) {
    ++f.refused;
    return;
  }
  // M[k][l] = axis k . camera row l.
  double m[3][3];
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) m[k][l] = dot(b.axes[k], camerarow(l));
  const double scale = b.enlargement;
  const int vbase = static_cast<int>(f.vertices.size()), nbase = static_cast<int>(f.normals.size());
  for (const T3dvector& p : s.vertices) {
    Tcameravertex v;
    v.p = {(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0]) * scale + origin.x,
           (p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1]) * scale + origin.y,
           (p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]) * scale + origin.z};
    if (projected && shapeindex != 0) v.p = remap(v.p);
    f.vertices.push_back(v);
  }
  for (const T3dvector& n : s.normals)
    f.normals.push_back({n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0], n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1],
                         n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2]});
  const double mirror = (mirror_view & 1) ? 1.0 : -1.0;
  for (const Tshapepoly& sp : s.polys) {
    if (sp.flags & polylight) {
      if (f.lights.size() >= static_cast<std::size_t>(maxframelights)) {
        ++f.refused;
        continue;
      }
      Tlightsource l;
      l.vertex = vbase + sp.vertex[0];
      l.normal = (sp.flags & polyluminous) ? nbase + sp.normal[0] : -1;
      l.flags = sp.flags;
      l.strength = sp.facenormal * 0.001;
      f.lights.push_back(l);
      continue;
    }
    if (sp.n < 3) continue;
    // Facing: from the face normal, or from the remapped geometry in the other projections.
    const T3dvector& v0 = f.vertices[static_cast<std::size_t>(vbase + sp.vertex[0])].p;
    bool facing;
    if (projected) {
      const T3dvector& v1 = f.vertices[static_cast<std::size_t>(vbase + sp.vertex[1])].p;
      const T3dvector& v2 = f.vertices[static_cast<std::size_t>(vbase + sp.vertex[2])].p;
      facing = mirror * dot(cross(v2 - v0, v0 - v1), v0) <= 0;
    } else {
      facing = dot(f.normals[static_cast<std::size_t>(nbase + sp.facenormal)], v0) <= 0;
    }
    if (!facing) continue;
    if (f.polys.size() >= static_cast<std::size_t>(maxframepolys)) {
      ++f.refused;
      continue;
    }
    Tframepoly q;
    q.n = sp.n;
    for (int j = 0; j < sp.n; ++j) {
      q.vertex[j] = vbase + sp.vertex[j];
      q.normal[j] = nbase + sp.normal[j];
      q.uv[j][0] = sp.uv[j][0];
      q.uv[j][1] = sp.uv[j][1];
    }
    q.facenormal = nbase + sp.facenormal;
    const T3dvector& c = sp.centroid;
    q.centroid = {c.x * m[0][0] + c.y * m[1][0] + c.z * m[2][0] + origin.x,
                  c.x * m[0][1] + c.y * m[1][1] + c.z * m[2][1] + origin.y,
                  c.x * m[0][2] + c.y * m[1][2] + c.z * m[2][2] + origin.z};
    q.textureslot = (sp.flags & polytext) ? sp.textureslot : -1;
    q.flags = sp.flags | polyfacing;
    q.palette = sp.palette;
    q.edgecolour = sp.edgecolour;
    q.terminatorcolour = sp.terminatorcolour;
    q.body = s.convex && !projected ? index : -1;
    f.polys.push_back(q);
  }
}

void startframe() {
  Trenderframe& f = renderframe;
  if (f.vertices.capacity() == 0) initrenderframe();
  f.vertices.clear();
  f.normals.clear();
  f.polys.clear();
  f.lights.clear();
  f.drawlist.clear();
  f.refused = 0;
  f.kx = chartview.hx;
  f.ky = chartview.hy;
}

// ---- Shadows -------------------------------------------------------------------------------------------------------

// The common last step of every shadow point (scene frame): relative to the camera, shifted for aberration,
// in camera axes.
int shadowvertex(const T3dvector& x) {
  Trenderframe& f = renderframe;
  if (f.vertices.size() >= static_cast<std::size_t>(maxframevertices)) return -1;
  T3dvector q = x - skycamera.position;
  q += aberrationvector * std::sqrt(dot(q, q));
  Tcameravertex v;
  v.p = tocamera(q);
  f.vertices.push_back(v);
  return static_cast<int>(f.vertices.size()) - 1;
}

// Appends a shadow quad over four frame vertices with its sort key.
void shadowquad(const int (&v)[4], double key) {
  Trenderframe& f = renderframe;
  if (f.polys.size() >= static_cast<std::size_t>(maxframepolys) || f.normals.empty()) {
    ++f.refused;
    return;
  }
  Tframepoly q;
  q.n = 4;
  for (int j = 0; j < 4; ++j) {
    q.vertex[j] = v[j];
    q.normal[j] = 0;
  }
  q.facenormal = 0;
  q.flags = polyshadow | polyfacing | polyluminous;
  q.palette = 0;
  q.sortkey = key;
  f.polys.push_back(q);
}

double shadowkey(double z, double r0) {
  double u = z - r0;
  if (!(u > 1)) u = 1;
  return 1.0 / u;
}

// The planet's scene body is drawn this frame.
bool planetdrawn(int planet) {
  const int k = bodymodelindex(planet);
  return k >= 0 && static_cast<std::size_t>(k) < bodyscene.bodies.size() &&
         bodyscene.bodies[static_cast<std::size_t>(k)].visible;
}

// ---- Clipping -------------------------------------------------------------------------------------------------------

int outcodeof(const T3dvector& p, double kx, double ky) {
  int c = 0;
  if (p.z >= nearplane) c |= 1;
  if (p.y <= ky * p.z) c |= 2;
  if (p.y >= -ky * p.z) c |= 4;
  if (p.x <= kx * p.z) c |= 8;
  if (p.x >= -kx * p.z) c |= 16;
  return c;
}

// The signed distance-like value of a point for clip plane `plane` (inside when >= 0).
double planevalue(int plane, const T3dvector& p, double kx, double ky) {
  switch (plane) {
    case 1: return p.z - nearplane;
    case 2: return ky * p.z - p.y;
    case 4: return p.y + ky * p.z;
    case 8: return kx * p.z - p.x;
    default: return p.x + kx * p.z;
  }
}

// Clips polygon q against one plane (Sutherland-Hodgman, each edge from the previous vertex, starting with the
// last). False when the frame buffers are full.
bool clipplane(Tframepoly& q, int plane, double kx, double ky) {
  Trenderframe& f = renderframe;
  Tframepoly out = q;
  out.n = 0;
  for (int j = 0; j < q.n; ++j) {
    const int jp = (j + q.n - 1) % q.n;
    const int a = q.vertex[jp], b = q.vertex[j];
    const Tcameravertex va = f.vertices[static_cast<std::size_t>(a)], vb = f.vertices[static_cast<std::size_t>(b)];
    const bool ina = (va.outcode & plane) != 0, inb = (vb.outcode & plane) != 0;
    if (ina != inb) {
      if (out.n >= maxrastervertices || f.vertices.size() >= static_cast<std::size_t>(maxframevertices) ||
          f.normals.size() >= static_cast<std::size_t>(maxframenormals))
        return false;
      const double fa = planevalue(plane, va.p, kx, ky), fb = planevalue(plane, vb.p, kx, ky);
      const double t = fa / (fa - fb);
      Tcameravertex v;
      v.p = va.p + (vb.p - va.p) * t;
      // On the plane: inside it; and inside every plane that holds both ends (a point between two inside points
      // is inside, whatever the rounding says: a corner point of two planes must not fall out of the first).
      v.outcode = outcodeof(v.p, kx, ky) | plane | (va.outcode & vb.outcode);
      f.vertices.push_back(v);
      const T3dvector na = f.normals[static_cast<std::size_t>(q.normal[jp])];
      const T3dvector nb = f.normals[static_cast<std::size_t>(q.normal[j])];
      f.normals.push_back(na + (nb - na) * t);
      out.vertex[out.n] = static_cast<int>(f.vertices.size()) - 1;
      out.normal[out.n] = static_cast<int>(f.normals.size()) - 1;
      out.uv[out.n][0] = static_cast<std::int32_t>(q.uv[jp][0] + (q.uv[j][0] - q.uv[jp][0]) * t);
      out.uv[out.n][1] = static_cast<std::int32_t>(q.uv[jp][1] + (q.uv[j][1] - q.uv[jp][1]) * t);
      ++out.n;
    }
    if (inb) {
      if (out.n >= maxrastervertices) return false;
      out.vertex[out.n] = b;
      out.normal[out.n] = q.normal[j];
      out.uv[out.n][0] = q.uv[j][0];
      out.uv[out.n][1] = q.uv[j][1];
      ++out.n;
    }
  }
  q = out;
  return true;
}

// ---- Light -------------------------------------------------------------------------------------------------------------

// The cone test of an eclipse shadow: a darkened towards m inside the penumbra, m inside the umbra.
int coneshadow(const Tshadowcone& c, const T3dvector& p, int a, int m) {
  const T3dvector d = p - c.centre;
  const double g = dot(d, c.axis);
  if (g < 0) return a;
  const T3dvector r = d - c.axis * g;
  const double rho2 = dot(r, r);
  const double pen = (c.k5 * g + c.k6) * (c.k5 * g + c.k6), umb = (c.k3 * g + c.k4) * (c.k3 * g + c.k4);
  if (!(rho2 < pen)) return a;
  if (rho2 < umb) return m;
  return static_cast<int>(m + (a - m) * std::sqrt((rho2 - umb) / (pen - umb)));
}

// The cylinder test of a planet's or satellite's shadow frame.
bool incylinder(const Tplanetshadow& s, const T3dvector& p) {
  const T3dvector q = (p - s.position) * s.normalise;
  const double g = dot(s.sundir, q);
  return g > 0 && g * g - dot(q, q) + 1 > 0;
}

// ---- Sorting and drawing ---------------------------------------------------------------------------------------------

double sortkeyof(const Tframepoly& q) {
  if (q.flags & polyshadow) return q.sortkey;
  return renderframe.vertices[static_cast<std::size_t>(q.vertex[0])].rz;
}

void timed(int counter, void (*stage)()) {
  const std::int64_t t0 = nowns();
  stage();
  renderinputs.stagens[counter] = nowns() - t0;
}

}  // namespace

// ---- Set-up ----------------------------------------------------------------------------------------------------------

void initrenderframe() {
  Trenderframe& f = renderframe;
  f.vertices.reserve(maxframevertices);
  f.normals.reserve(maxframenormals);
  f.polys.reserve(maxframepolys);
  f.lights.reserve(maxframelights);
  f.drawlist.reserve(maxframepolys);
}

void freerenderframe() { renderframe = Trenderframe{}; }

// ---- Positions ------------------------------------------------------------------------------------------------------

void calcpositions() {
  startframe();
  for (std::size_t k = 0; k < bodyscene.bodies.size(); ++k) placebody(static_cast<int>(k), false);
}

void projectbodyvertices() {
  startframe();
  for (std::size_t k = 0; k < bodyscene.bodies.size(); ++k) placebody(static_cast<int>(k), true);
}

// ---- Shadows -------------------------------------------------------------------------------------------------------

void shadowbybody(int caster, int planet) {
  if (caster < 0 || caster >= bodycount || planet < 0 || planet >= bodycount) return;
  const Tbody& c = bodytable[caster];
  const Tbody& pl = bodytable[planet];
  const T3dvector r = *c.position, p = *pl.position;
  if (dot(r, r) > dot(p, p)) return;  // the caster lies beyond the planet from the Sun
  const T3x3matrix& o = *pl.orientation;
  const double R0 = pl.radius[0], R1 = pl.radius[1], R2 = pl.radius[2];
  if (!(R0 > 0 && R1 > 0 && R2 > 0)) return;
  // Scene -> the planet's axes scaled so that the planet is the unit sphere, and back.
  const auto N = [&](const T3dvector& v) {
    const T3dvector b = tobody(o, v);
    return T3dvector{b.x / R0, b.y / R1, b.z / R2};
  };
  const auto Nback = [&](const T3dvector& v) { return toscene(o, T3dvector{v.x * R0, v.y * R1, v.z * R2}); };
  const double k = c.radius[0] / R1;
  const T3dvector B = N(r), C = N(p);
  const double e = -dot(B, C), fterm = dot(C, C) - (1 + k) * (1 + k);
  if (e * e - dot(B, B) * fterm <= 0) return;  // the shadow passes beside the planet
  T3dvector H = unit(cross({0, 1, 0}, r)), I = unit(cross(H, r));
  H = H * c.radius[0];
  I = I * c.radius[0];
  const T3dvector J = N(H), K = N(I);
  const double bb = dot(B, B);
  if (!(bb > 0)) return;
  int m[20];
  for (int i = 0; i < 20; ++i) {
    const double phi = i * 18.0 * pi / 180.0;
    const double cp = std::cos(phi), sp = std::sin(phi);
    const T3dvector L = J * cp + K * sp;
    const T3dvector D = L - C;
    const double E = dot(B, D);
    const double disc = E * E - bb * (dot(D, D) - 1);
    T3dvector point;
    if (disc >= 0) {
      const double t = (-std::sqrt(disc) - E) / bb;
      point = H * cp + I * sp + r * t;
    } else {
      const double t = -E / bb;
      T3dvector Y = B * t + L;
      Y = unit(Y - C) + C;
      point = Nback(Y);
    }
    m[i] = shadowvertex(point);
    if (m[i] < 0) {
      ++renderframe.refused;
      return;
    }
  }
  static constexpr int quads[9][4] = {{3, 2, 1, 0},     {19, 4, 3, 0},    {18, 5, 4, 19},
                                      {17, 6, 5, 18},   {16, 7, 6, 17},   {15, 8, 7, 16},
                                      {14, 9, 8, 15},   {13, 10, 9, 14},  {12, 11, 10, 13}};
  for (const auto& q : quads) {
    const int v[4] = {m[q[0]], m[q[1]], m[q[2]], m[q[3]]};
    shadowquad(v, shadowkey(renderframe.vertices[static_cast<std::size_t>(v[0])].p.z, R0));
  }
}

void shadowbyring(int planet, double inner, double outer) {
  if (planet < 0 || planet >= bodycount) return;
  const Tbody& pl = bodytable[planet];
  const T3dvector p = *pl.position;
  const T3x3matrix& o = *pl.orientation;
  const double R0 = pl.radius[0], R1 = pl.radius[1], R2 = pl.radius[2];
  if (!(R0 > 0 && R1 > 0 && R2 > 0)) return;
  const T3dvector fsun = unit(tobody(o, -p));  // the Sun's direction in the planet's axes
  const T3dvector l = unit(skycamera.position - p);
  T3dvector w = unit({-fsun.x, 0, -fsun.z});
  if (!(dot(w, w) > 0)) return;
  int first[91], second[91];
  double facing[2][91];
  for (int ring = 0; ring < 2; ++ring) {
    const double rho = ring == 0 ? inner : outer;
    for (int i = 0; i < 91; ++i) {
      const double phi = (90 + 2 * i) * pi / 180.0;
      const double cp = std::cos(phi), sp = std::sin(phi);
      const T3dvector P{rho * (w.x * cp + w.z * sp), 0, rho * (w.z * cp - w.x * sp)};
      // Cast P away from the Sun onto the planet; when the ray misses, the surface point towards the closest
      // approach.
      T3dvector hit;
      if (!rayellipsoid(R0, R1, R2, P, -fsun, hit)) {
        // From the centre along minus the closest approach, the smaller root lies behind the origin: the
        // surface point in the closest approach's direction.
        const T3dvector closest = hit;
        rayellipsoid(R0, R1, R2, {0, 0, 0}, -closest, hit);
      }
      const T3dvector E = toscene(o, hit * 1.004);
      facing[ring][i] = dot(l, E);
      const int v = shadowvertex(p + E);
      if (v < 0) {
        ++renderframe.refused;
        return;
      }
      (ring == 0 ? first : second)[i] = v;
    }
  }
  // The Sun north of the ring plane: the inner list first; else the outer list.
  const bool innerfirst = fsun.y > 0;
  const int* a = innerfirst ? first : second;
  const int* b = innerfirst ? second : first;
  const double* fa = innerfirst ? facing[0] : facing[1];
  const double* fb = innerfirst ? facing[1] : facing[0];
  for (int j = 0; j < 90; ++j) {
    if (fa[j] < 0 && fa[j + 1] < 0 && fb[j + 1] < 0 && fb[j] < 0) continue;
    const int v[4] = {a[j], a[j + 1], b[j + 1], b[j]};
    const double z0 = renderframe.vertices[static_cast<std::size_t>(v[0])].p.z;
    shadowquad(v, shadowkey(z0, 0.8 * (R0 - 0.9 * fa[j])));
  }
}

void calcshadow() {
  if (planetdrawn(5))
    for (int c = 26; c <= 29; ++c) shadowbybody(c, 5);
  if (planetdrawn(6)) {
    for (int c = 12; c <= 19; ++c) shadowbybody(c, 6);
    for (const auto& annulus : saturnannuli) shadowbyring(6, annulus[0], annulus[1]);
  }
  if (planetdrawn(7))
    for (int c = 20; c <= 24; ++c) shadowbybody(c, 7);
  if (planetdrawn(9)) shadowbybody(25, 9);
}

// ---- Clipping -------------------------------------------------------------------------------------------------------

void clippolys() {
  Trenderframe& f = renderframe;
  // The frustum widened by a pixel on every side, so that a surface reaching the frame's edge covers its last
  // column and row; the fillers clamp their spans and rows to the clip, and the vertices stay within a pixel of it.
  const double w = std::max(2, rasterclip.xmax - rasterclip.xmin + 1), h = std::max(2, rasterclip.ymax - rasterclip.ymin + 1);
  const double kx = f.kx * (w + 2) / w, ky = f.ky * (h + 2) / h;
  for (Tcameravertex& v : f.vertices) v.outcode = outcodeof(v.p, kx, ky);
  for (Tframepoly& q : f.polys) {
    if (!(q.flags & polyfacing)) continue;
    q.flags &= ~polyfacing;
    int all = 31, any = 0;
    for (int j = 0; j < q.n; ++j) {
      const int c = f.vertices[static_cast<std::size_t>(q.vertex[j])].outcode;
      all &= c;
      any |= c;
    }
    if (any != 31) continue;  // some plane has no vertex inside
    bool ok = true;
    if (all != 31)
      for (int plane : {1, 2, 4, 8, 16})
        if (!(all & plane) && !(ok = clipplane(q, plane, kx, ky))) break;
    if (!ok) {
      ++f.refused;
      continue;
    }
    if (q.n >= 3) q.flags |= polyfacing;
  }
}

// ---- Projection -----------------------------------------------------------------------------------------------------

void projectvertices() {
  const double cx = chartview.cx, cy = chartview.cy, sx = chartview.sx, sy = chartview.sy;
  for (Tcameravertex& v : renderframe.vertices) {
    if (v.outcode != 31) continue;
    v.rz = 1.0 / v.p.z;
    const double x = 65536.0 * (cx + v.p.x * v.rz * sx), y = 65536.0 * (cy - v.p.y * v.rz * sy);
    v.sx = static_cast<std::int32_t>(std::clamp(x, -2147483648.0, 2147483647.0));
    v.sy = static_cast<std::int32_t>(std::clamp(y, -2147483648.0, 2147483647.0));
  }
}

// ---- Light -------------------------------------------------------------------------------------------------------------

int lightvertex(std::uint32_t flags, const T3dvector& p, const T3dvector& n) {
  int a;
  if (flags & polydaylight) {
    a = renderinputs.daylightlevel;
  } else if (flags & polyluminous) {
    a = 128;
  } else {
    double s = (flags & polyambient) ? 0.3 : 0.0;
    const Trenderframe& f = renderframe;
    for (const Tlightsource& light : f.lights) {
      const T3dvector D = f.vertices[static_cast<std::size_t>(light.vertex)].p - p;
      const double d = std::sqrt(dot(D, D));
      const T3dvector L = d > 0 ? D * (1.0 / d) : D;
      const double h = dot(L, n);
      const double smooth = 1 - (1 - h) * (1 - h);
      double profile = smooth;
      if (flags & polysoftshadow)
        profile = h;
      else if (flags & polyhardshadow)
        profile = h + 0.1 > 0.2 ? 1.0 : 5 * (h + 0.1);
      if (light.flags & polyambient)
        s += (flags & (polysoftshadow | polyhardshadow)) ? profile * d * light.strength * 10000 : smooth * light.strength;
      else
        s += profile * light.strength;
      if (flags & (polyphong | polymixed)) {
        const T3dvector R = L - n * (2 * dot(n, L));
        const double lp = std::sqrt(dot(p, p));
        const double u = lp > 0 ? dot(R, p) / lp : 0;
        if (u > 0) s += 0.7 * u * u * u;
      }
      if (s >= 2) s = 2;
    }
    a = static_cast<int>(128 * s);
  }
  // Eclipse cones of the Earth and the Moon.
  if (flags & polyearthshadow) a = coneshadow(earthshadow, p, a, a >> 2);
  if (flags & polymoonshadow) a = coneshadow(moonshadow, p, a, a >> 4);
  // Shadow cylinders: Mars, Jupiter, Saturn, Uranus, Neptune, Pluto, Charon, then the Galilean satellites.
  static constexpr std::uint32_t cylinderflags[] = {polymarsshadow,    polyjupitershadow, polysaturnshadow,
                                                   polyuranusshadow,  polyneptuneshadow, polyplutoshadow,
                                                   polycharonshadow};
  constexpr int cylinders = static_cast<int>(std::size(cylinderflags));
  static_assert(planetshadowbodies[cylinders] == bodyio && planetshadowbodies[planetshadowcount - 1] == bodycallisto,
                "the Galilean satellites' shadows follow the flagged ones");
  for (int k = 0; k < cylinders; ++k) {
    const int shift = planetshadowbodies[k] == bodysaturn ? 3 : 4;  // Saturn's shadow is lighter
    if ((flags & cylinderflags[k]) && incylinder(planetshadows[k], p)) a >>= shift;
  }
  if (flags & polyjupsatshadow)
    for (int k = cylinders; k < planetshadowcount; ++k)
      if (incylinder(planetshadows[k], p)) a >>= 4;
  if (a > 255) a = 255;
  if (a < -254) a = -255;
  return a;
}

int edgelight(std::uint32_t, const T3dvector& p, const T3dvector& n) {
  const double l = std::sqrt(dot(p, p));
  if (!(l > 0)) return 0;
  return static_cast<int>(256 * std::max(0.0, -dot(p, n) / l));
}

void lightpolys() {
  Trenderframe& f = renderframe;
  for (Tframepoly& q : f.polys) {
    if (!(q.flags & polyfacing) || (q.flags & polyshadow)) continue;
    if (q.flags & polygoraud) {
      for (int j = 0; j < q.n; ++j)
        q.intensity[j] = lightvertex(q.flags, f.vertices[static_cast<std::size_t>(q.vertex[j])].p,
                                     f.normals[static_cast<std::size_t>(q.normal[j])]);
      if (q.flags & polycolorededge)
        for (int j = 0; j < q.n; ++j)
          q.edge[j] = edgelight(q.flags, f.vertices[static_cast<std::size_t>(q.vertex[j])].p,
                                f.normals[static_cast<std::size_t>(q.normal[j])]);
    }
    if (q.flags & polydaylight)
      q.flat = static_cast<std::int32_t>(renderinputs.daylighttint & 0xFFFFFF);
    else if (!(q.flags & polygoraud))
      q.flat = lightvertex(q.flags, q.centroid, f.normals[static_cast<std::size_t>(q.facenormal)]);
  }
}

// ---- Sorting and drawing ---------------------------------------------------------------------------------------------

void sortpolys() {
  Trenderframe& f = renderframe;
  f.drawlist.clear();
  for (std::size_t k = 0; k < f.polys.size(); ++k)
    if (f.polys[k].flags & polyfacing) f.drawlist.push_back(static_cast<int>(k));
  // Far to near; equal keys keep the buffer order, so that nothing flickers from frame to frame.
  std::stable_sort(f.drawlist.begin(), f.drawlist.end(), [&](int a, int b) {
    return sortkeyof(f.polys[static_cast<std::size_t>(a)]) < sortkeyof(f.polys[static_cast<std::size_t>(b)]);
  });
  // A run of one convex body's polygons with nothing of another in between is drawn in mesh order instead:
  // those polygons never overlap, so the picture is the same, and neighbours drawn one after the other read
  // the same stretch of texture (the depth order scatters them around the body).
  const auto bodyof = [&](int k) { return f.polys[static_cast<std::size_t>(k)].body; };
  for (auto a = f.drawlist.begin(); a != f.drawlist.end();) {
    auto b = a + 1;
    if (bodyof(*a) >= 0)
      while (b != f.drawlist.end() && bodyof(*b) == bodyof(*a)) ++b;
    std::sort(a, b);
    a = b;
  }
}

void drawpolys() {
  Trenderframe& f = renderframe;
  f.polygonsdrawn = 0;
  f.printed.clear();
  // Which palettes are affine ramps (the Milky Way's), found at a palette's first use in this pass.
  std::array<Tpaletteramp, bodypalettecount> ramps{};
  std::array<bool, bodypalettecount> rampknown{};
  // The frame's shadow quads (a ring's annuli, a satellite's fan) meet along shared sides: one layer, so that
  // a pixel they share is darkened by their joint coverage.
  newshadowlayer();
  for (int index : f.drawlist) {
    const Tframepoly& q = f.polys[static_cast<std::size_t>(index)];
    if (q.n < 2) continue;
    Trasterpoly r;
    r.count = q.n;
    for (int j = 0; j < q.n; ++j) {
      const Tcameravertex& v = f.vertices[static_cast<std::size_t>(q.vertex[j])];
      Trastervertex& o = r.vertex[j];
      o.x = v.sx;
      o.y = v.sy;
      o.u = q.uv[j][0];
      o.v = q.uv[j][1];
      o.intensity = q.intensity[j];
      o.edge = q.edge[j];
    }
    r.flags = q.flags;
    r.flatintensity = q.flat;
    r.edgecolour = q.edgecolour;
    r.terminatorcolour = q.terminatorcolour;
    r.tint = (q.flags & polyshadow) ? 0 : q.edgecolour;
    if (q.textureslot >= 0 && q.textureslot < texturecount) {
      r.texture = &bodytextures.slots[static_cast<std::size_t>(q.textureslot)];
      r.textureslot = q.textureslot;
    }
    if (q.flags & polypalette) {
      r.palette = bodypalette(q.palette);
      if (r.palette) {
        const auto k = static_cast<std::size_t>(q.palette);
        if (!rampknown[k]) ramps[k] = paletteramp(r.palette);
        rampknown[k] = true;
        r.ramp = ramps[k];
      }
    }
    // A transparent polygon reading one texel row (a ring annulus along its radial profile) is filtered by
    // radius with coverage.
    if ((q.flags & (polytransparent | poly32bit)) == polytransparent) {
      r.profile = true;
      for (int j = 1; j < q.n; ++j) r.profile = r.profile && q.uv[j][1] == q.uv[0][1];
    }
    if (printmode) {
      if (r.flags & polyluminous && !(r.flags & polyshadow)) {
        r.flags = (r.flags & ~polyluminous) | polygoraud;
        for (int j = 0; j < r.count; ++j) r.vertex[j].intensity = 128;
      }
      try {
        f.printed.push_back(r);
      } catch (const std::bad_alloc&) {
        ++f.refused;
      }
    } else {
      rasterpolygon(r);
    }
    ++f.polygonsdrawn;
  }
}

// ---- Entry points --------------------------------------------------------------------------------------------------

void renderbodies() {
  timed(1, calcpositions);
  timed(2, calcshadow);
  timed(3, clippolys);
  projectvertices();
  lightpolys();
  timed(4, sortpolys);
  timed(0, drawpolys);
}

void renderbodiesprojected() {
  timed(1, projectbodyvertices);
  timed(3, clippolys);
  projectvertices();
  lightpolys();
  timed(4, sortpolys);
  timed(0, drawpolys);
}

void setmoonrelief(const T3x3matrix& orientation, const T3dvector& moonposition, const T3dvector& camera) {
  const T3dvector w = tobody(orientation, moonposition);
  double angle = std::atan2(-w.z, w.x) * 65536.0 / (2 * pi);
  rasterpolystate.moonsunangle = static_cast<std::uint16_t>(static_cast<long long>(angle) & 0xFFFF);
  const T3dvector a = unit(moonposition), b = unit(moonposition - camera);
  const double c = 800 * (dot(a, b) - 0.92);
  const long long s = c > 0 ? static_cast<long long>(c * c) & 0xFFFF : 0;
  rasterpolystate.reliefendword = static_cast<std::uint16_t>((s - 3072) & 0xFFFF);
  rasterpolystate.reliefstartword = static_cast<std::uint16_t>((3072 - s) & 0xFFFF);
}
