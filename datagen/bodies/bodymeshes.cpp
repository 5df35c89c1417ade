// Meshes of the body generator.
#include "datagen/bodies/bodymeshes.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "core/base/plainvec.h"

namespace bodygen {

namespace {

constexpr double pi = 3.14159265358979323846;

using plainvec::cross;
using plainvec::dot;
T3dvector unit(const T3dvector& v) {
  const double l = std::sqrt(dot(v, v));
  return l > 0 ? T3dvector{v.x / l, v.y / l, v.z / l} : v;
}

// The face normal the renderer's sphere builder gives a polygon: unit((v2 - v0) x (v1 - v0)), outwards for its
// front faces.
T3dvector facenormal(const Tmesh& m, const Tmeshpoly& p) {
  const T3dvector& v0 = m.vertices[static_cast<std::size_t>(p.vertex[0])];
  const T3dvector& v1 = m.vertices[static_cast<std::size_t>(p.vertex[1])];
  const T3dvector& v2 = m.vertices[static_cast<std::size_t>(p.vertex[2])];
  return unit(cross({v2.x - v0.x, v2.y - v0.y, v2.z - v0.z}, {v1.x - v0.x, v1.y - v0.y, v1.z - v0.z}));
}

void addface(Tmesh& m, Tmeshpoly p) {
  p.facenormal = static_cast<int>(m.normals.size());
  m.normals.push_back(facenormal(m, p));
  m.polys.push_back(p);
}

}  // namespace

std::string meshtext(const Tmesh& m) {
  std::string s;
  char line[256];
  std::snprintf(line, sizeof line, "%zu\n", m.vertices.size());
  s += line;
  for (const T3dvector& v : m.vertices) {
    std::snprintf(line, sizeof line, "%.9g, %.9g, %.9g\n", v.x, v.y, v.z);
    s += line;
  }
  std::snprintf(line, sizeof line, "%zu\n", m.normals.size());
  s += line;
  for (const T3dvector& v : m.normals) {
    std::snprintf(line, sizeof line, "%.7f, %.7f, %.7f\n", v.x, v.y, v.z);
    s += line;
  }
  std::snprintf(line, sizeof line, "%zu\n", m.polys.size());
  s += line;
  for (const Tmeshpoly& p : m.polys) {
    std::string l = std::to_string(p.n);
    for (int j = 0; j < p.n; ++j) l += ", " + std::to_string(p.vertex[j]);
    for (int j = 0; j < p.n; ++j) l += ", " + std::to_string(p.normal[j]);
    l += ", " + std::to_string(p.facenormal) + ", " + std::to_string(p.texture);
    if (!p.keywords.empty()) l += " " + p.keywords;
    if (p.textured) {
      l += " text";
      for (int j = 0; j < p.n; ++j) l += " " + std::to_string(p.uv[j][0]) + " " + std::to_string(p.uv[j][1]);
    }
    if (p.palette >= 0) l += " palette " + std::to_string(p.palette);
    s += l + "\n";
  }
  return s;
}

Tmesh ellipsoid(double rx, double ry, double rz, int a, int width, int height, int slot, int palette,
                const std::string& keywords, bool inside) {
  Tmesh m;
  const int W = width - 1, H = height - 1, ring = 2 * a;
  const double s = inside ? -1.0 : 1.0;
  const auto point = [&](double theta, double phi) {
    const T3dvector d{std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi)};
    m.vertices.push_back({s * rx * d.x, s * ry * d.y, s * rz * d.z});
    // The ellipsoid's outward normal (that of the sphere when the radii are equal).
    m.normals.push_back(unit({d.x / rx, d.y / ry, d.z / rz}));
  };
  point(0, 0);
  for (int i = 1; i < a; ++i)
    for (int j = 0; j < ring; ++j) point(pi * i / a, pi * j / a);
  point(pi, 0);
  const int last = static_cast<int>(m.vertices.size()) - 1;
  const auto U = [&](int k) { return 128 * (W - static_cast<int>(std::floor(static_cast<double>(W) * k / ring))); };
  const auto V = [&](int i) { return static_cast<int>(std::floor(128.0 * H * i / a)); };
  const auto poly = [&](std::initializer_list<int> v, std::initializer_list<std::array<int, 2>> uv) {
    Tmeshpoly p;
    p.n = static_cast<int>(v.size());
    int j = 0;
    for (int k : v) p.vertex[j] = p.normal[j] = k, ++j;
    j = 0;
    for (const auto& t : uv) p.uv[j][0] = t[0], p.uv[j][1] = t[1], ++j;
    p.texture = slot;
    p.keywords = keywords;
    p.palette = palette;
    p.textured = slot >= 0;
    addface(m, p);
  };
  for (int k = 0; k < ring; ++k) poly({0, (k + 1) % ring + 1, k + 1}, {{U(k), 0}, {U(k + 1), V(1)}, {U(k), V(1)}});
  for (int l = 1; l <= a - 2; ++l) {
    const int M = ring * (l - 1), P = ring * l;
    for (int n = 0; n < ring; ++n) {
      const int n1 = (n + 1) % ring;
      poly({M + n + 1, M + n1 + 1, P + n1 + 1, P + n + 1},
           {{U(n), V(l)}, {U(n + 1), V(l)}, {U(n + 1), V(l + 1)}, {U(n), V(l + 1)}});
    }
  }
  const int M = ring * (a - 2);
  for (int n = 0; n < ring; ++n)
    poly({M + n + 1, M + (n + 1) % ring + 1, last}, {{U(n), V(a - 1)}, {U(n + 1), V(a - 1)}, {U(n + 1), 128 * H}});
  return m;
}

double ringshadowangle(double re, double rp, double r, double elevation) {
  // A ring point (r sin psi, 0, r cos psi), psi from the anti-solar direction +z, is in shadow when the ray from
  // it towards the Sun, direction -(0, sin e, cos e), meets the planet (x^2 + z^2) / re^2 + y^2 / rp^2 = 1.
  const double sb = std::sin(elevation), cb = std::cos(elevation);
  const auto shadowed = [&](double psi) {
    const T3dvector o{r * std::sin(psi) / re, 0, r * std::cos(psi) / re};  // scaled: the planet is the unit sphere
    const T3dvector d{0, -sb / rp, -cb / re};
    const double b = dot(o, d), c = dot(o, o) - 1, aa = dot(d, d);
    const double disc = b * b - aa * c;
    if (disc < 0) return false;
    return (-b + std::sqrt(disc)) / aa > 0 && (-b - std::sqrt(disc)) / aa > 0;  // both roots ahead: it meets the planet
  };
  if (!shadowed(0)) return 0;
  double lo = 0, hi = pi / 2;
  for (int k = 0; k < 60; ++k) {
    const double mid = 0.5 * (lo + hi);
    (shadowed(mid) ? lo : hi) = mid;
  }
  return lo;
}

Tmesh ringmesh(double re, double rp, double r0, double r1, double elevation, int bands, int slots, double t0,
               double t1, int width, int height, int slot, int palette) {
  Tmesh m;
  // Lighting normals: turned from each face towards the Sun's side of the ring plane (lit) or away from it (in
  // the planet's shadow); the face that looks away from the Sun gets less light, the more so the higher the
  // Sun stands over the rings.
  const int litup = 0, shadowup = 1, litdown = 2, shadowdown = 3;
  m.normals = {unit({0, 2, -1}), unit({0, 2, 1}), unit({0, -2, -1}), unit({0, -2, 1})};
  const int shadowslots = 8;
  const int vcoord = 128 * (height - 1) / 2 + 64;
  const auto ucoord = [&](double r) {
    const double f = std::fmin(1.0, std::fmax(0.0, (r - t0) / (t1 - t0)));
    return static_cast<int>(128.0 * (width - 1) * f);
  };
  for (int band = 0; band < bands; ++band) {
    const double ra = r0 + (r1 - r0) * band / bands, rb = r0 + (r1 - r0) * (band + 1) / bands;
    const double aa = ringshadowangle(re, rp, ra, elevation), ab = ringshadowangle(re, rp, rb, elevation);
    const bool shadow = aa > 0 || ab > 0;
    // Slot boundaries: the shadow from -alpha to +alpha about +z, then the lit part around.
    std::vector<std::pair<double, double>> angles;  // (inner, outer) per boundary
    const int lit = shadow ? slots - shadowslots : slots;
    if (shadow) {
      for (int k = 0; k < shadowslots; ++k)
        angles.push_back({-aa + 2 * aa * k / shadowslots, -ab + 2 * ab * k / shadowslots});
    }
    for (int k = 0; k < lit; ++k)
      angles.push_back({aa + (2 * pi - 2 * aa) * k / lit, ab + (2 * pi - 2 * ab) * k / lit});
    const int count = static_cast<int>(angles.size());
    const int base = static_cast<int>(m.vertices.size());
    for (const auto& [inner, outer] : angles) {
      // psi from +z (the anti-solar direction): (r sin psi, 0, r cos psi).
      m.vertices.push_back({ra * std::sin(inner), 0, ra * std::cos(inner)});
      m.vertices.push_back({rb * std::sin(outer), 0, rb * std::cos(outer)});
    }
    for (int k = 0; k < count; ++k) {
      const int k1 = (k + 1) % count;
      const bool inshadow = shadow && k < shadowslots;
      const int ia = base + 2 * k, oa = base + 2 * k + 1, ib = base + 2 * k1, ob = base + 2 * k1 + 1;
      for (int face = 0; face < 2; ++face) {
        Tmeshpoly p;
        p.n = 4;
        // Order the quad so that its face normal (the sphere builder's rule) points up for the top face.
        const int order[2][4] = {{ia, oa, ob, ib}, {ia, ib, ob, oa}};
        for (int j = 0; j < 4; ++j) p.vertex[j] = order[0][j];
        Tmeshpoly probe = p;
        const T3dvector f = facenormal(m, probe);
        const bool upfirst = f.y > 0;
        const int* chosen = (face == 0) == upfirst ? order[0] : order[1];
        const int normal = face == 0 ? (inshadow ? shadowup : litup) : (inshadow ? shadowdown : litdown);
        for (int j = 0; j < 4; ++j) {
          p.vertex[j] = chosen[j];
          p.normal[j] = normal;
          const bool outer = (chosen[j] - base) % 2 == 1;
          p.uv[j][0] = ucoord(outer ? rb : ra);
          p.uv[j][1] = vcoord;
        }
        p.texture = slot;
        p.keywords = "goraud transparent";
        p.palette = palette;
        addface(m, p);
      }
    }
  }
  return m;
}

}  // namespace bodygen
