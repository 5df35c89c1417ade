// The four sky projections: forward and inverse members in double and float, scale, clip codes, set-up.
#include "core/base/projection.h"

#include <cmath>

constinit Tprojectionstate projectionstate;

namespace {

constexpr double conemargin = 0.025;   // cosine units subtracted from the corner cosine (non-gnomonic)
constexpr double stereofloor = -0.9;   // stereographic zmin never below this
constexpr double frontepsilon = 1e-7;  // z (gnomonic) or z/n (orthographic) counted as in front

template <class T>
struct Tplane {
  T X, Y;
};

// Forward members: view-space vector -> projection-plane point. The centre (0, 0) where a projection has
// no image (stereographic antipode) or the direction is the view axis itself.
template <class T>
inline Tplane<T> gnomonicforward(T x, T y, T z) {
  const T w = T(1) / z;
  return {x * w, y * w};
}

template <class T>
inline Tplane<T> stereographicforward(T x, T y, T z) {
  const T f = z + std::sqrt(x * x + y * y + z * z);
  if (!(f > T(0))) return {T(0), T(0)};
  const T w = T(2) / f;
  return {x * w, y * w};
}

// The exact angle from the view direction along the direction's azimuth, in every part of the sky.
template <class T>
inline Tplane<T> azimuthalequidistantforward(T x, T y, T z) {
  const T g = x * x + y * y;
  if (g == T(0)) return {T(0), T(0)};
  const T r = std::sqrt(g);
  const T w = std::atan2(r, z) / r;
  return {x * w, y * w};
}

template <class T>
inline Tplane<T> orthographicforward(T x, T y, T z) {
  const T w = T(1) / std::sqrt(x * x + y * y + z * z);
  return {x * w, y * w};
}

// Dispatch; false for an unknown kind.
template <class T>
inline bool forward(T x, T y, T z, Tplane<T>& p) {
  switch (projectionkind) {
    case gnomonic: p = gnomonicforward(x, y, z); return true;
    case stereographic: p = stereographicforward(x, y, z); return true;
    case azimuthalequidistant: p = azimuthalequidistantforward(x, y, z); return true;
    case orthographic: p = orthographicforward(x, y, z); return true;
    default: return false;
  }
}

// Inverse members: projection-plane point -> view-space direction.
template <class T>
inline bool inverse(int kind, T X, T Y, T& x, T& y, T& z) {
  switch (kind) {
    case gnomonic:
      x = X, y = Y, z = T(1);
      return true;
    case stereographic: {
      const T h = T(4) / (X * X + Y * Y + T(4));
      x = X * h, y = Y * h, z = T(2) * h - T(1);
      return true;
    }
    case azimuthalequidistant: {
      const T rho = std::sqrt(X * X + Y * Y);
      if (rho == T(0)) {
        x = T(0), y = T(0), z = T(1);
      } else {
        const T s = std::sin(rho);
        x = X * s, y = Y * s, z = rho * std::cos(rho);
      }
      return true;
    }
    case orthographic: {
      const T q = T(1) - X * X - Y * Y;
      x = X, y = Y, z = q > T(0) ? std::sqrt(q) : T(0);
      return true;
    }
    default: return false;
  }
}

// A pixel coordinate truncated towards zero, clamped so that far points and NaN stay in int range.
inline int topixel(double v) {
  if (v >= pixelclamp) return pixelclamp;
  if (!(v > -pixelclamp)) return -pixelclamp;
  return static_cast<int>(v);
}

template <class T>
inline int clipbits(T x, T y, T z) {
  switch (projectionkind) {
    case gnomonic: {
      const T hx = static_cast<T>(chartview.hx), hy = static_cast<T>(chartview.hy);
      int code = 0;
      if (y < hy * z) code |= 1;
      if (y > -hy * z) code |= 2;
      if (x < hx * z) code |= 4;
      if (x > -hx * z) code |= 8;
      if (z > static_cast<T>(frontepsilon)) code |= 16;
      return code;
    }
    case stereographic: {
      const T n = std::sqrt(x * x + y * y + z * z);
      return z > static_cast<T>(frontlimit) * n ? clipinside : 0;
    }
    case azimuthalequidistant: {
      const T n = std::sqrt(x * x + y * y + z * z);
      if (z >= static_cast<T>(frontlimit) * n) return clipinside;
      return z >= T(-0.5) * n ? clipfront : 0;
    }
    case orthographic: {
      const T n = std::sqrt(x * x + y * y + z * z);
      int code = z > static_cast<T>(frontlimit) * n ? 15 : 0;
      if (z > static_cast<T>(frontepsilon) * n) code |= clipfront;
      return code;
    }
    default: return 0;
  }
}

}  // namespace

Tpixel project(double x, double y, double z) {
  Tplane<double> p;
  if (!forward(x, y, z, p)) return {0, 0};
  return {topixel(chartview.cx + p.X * chartview.sx), topixel(chartview.cy - p.Y * chartview.sy)};
}

Tpixeld projectd(double x, double y, double z) {
  Tplane<double> p;
  if (!forward(x, y, z, p)) return {0.0, 0.0};
  return {chartview.cx + p.X * chartview.sx, chartview.cy - p.Y * chartview.sy};
}

// The pixel is (cx + x w sx, cy - y w sy) with w = theta / r >= 3 / (2 n + z) (theta (2 + cos) - 3 sin grows from 0
// on 0..pi): a coordinate whose bound already lies past an edge lies past it.
bool maylandwithin(const T3dvector& v, double x0, double y0, double x1, double y1) {
  if (projectionkind != azimuthalequidistant || !(chartview.sx > 0) || !(chartview.sy > 0)) return true;
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // 3 |x| sx against the edge's distance from the centre times 2 n + z (positive), with room for rounding.
  const double d = (2 * n + v.z) * (1 + 1e-9);
  const double dx = v.x > 0 ? x1 - chartview.cx : chartview.cx - x0;
  const double dy = v.y > 0 ? chartview.cy - y0 : y1 - chartview.cy;
  return !(dx >= 0 && 3 * std::fabs(v.x) * chartview.sx > dx * d) && !(dy >= 0 && 3 * std::fabs(v.y) * chartview.sy > dy * d);
}

Tpixelf projectdf(double x, double y, double z) {
  const Tpixeld p = projectd(x, y, z);
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

Tpixel projectf(float x, float y, float z) {
  Tplane<float> p;
  if (!forward(x, y, z, p)) return {0, 0};
  const float px = static_cast<float>(chartview.cx) + p.X * static_cast<float>(chartview.sx);
  const float py = static_cast<float>(chartview.cy) - p.Y * static_cast<float>(chartview.sy);
  return {topixel(px), topixel(py)};
}

T3dvector unproject(int px, int py) {
  const double X = (px - chartview.cx) * chartview.ux;
  const double Y = (chartview.cy - py) * chartview.uy;
  T3dvector v(0.0, 0.0, 0.0);
  inverse(projectionkind, X, Y, v.x, v.y, v.z);
  return v;
}

T3fvector unprojectf(int px, int py) {
  const float X = static_cast<float>(px - chartview.cx) * static_cast<float>(chartview.ux);
  const float Y = static_cast<float>(chartview.cy - py) * static_cast<float>(chartview.uy);
  T3fvector v(0.0f, 0.0f, 0.0f);
  inverse(projectionkind, X, Y, v.x, v.y, v.z);
  return v;
}

T3dvector gnomonicunprojectd(double px, double py) {
  return {(px - chartview.cx) * chartview.ux, (chartview.cy - py) * chartview.uy, 1.0};
}

double projectionscale(const T3dvector& v) {
  switch (projectionkind) {
    case gnomonic: return 1.0 / v.z;
    case stereographic: {
      const double f = length(v) + v.z;
      return f > 0.0 ? 2.0 / f : 1.0;
    }
    case azimuthalequidistant:
    case orthographic: return 1.0 / length(v);
    default: return 0.0;
  }
}

void clipcode(double x, double y, double z, int& code) { code |= clipbits(x, y, z); }
void clipcodef(float x, float y, float z, int& code) { code |= clipbits(x, y, z); }
void clipcodeb(double x, double y, double z, std::uint8_t& code) {
  code = static_cast<std::uint8_t>(code | clipbits(x, y, z));
}

void initprojection() {
  const int kind = projectionkind;
  T3dvector corner;
  // The corner pixel (0, 0) as a projection-plane point.
  if (!inverse(kind, -chartview.cx * chartview.ux, chartview.cy * chartview.uy, corner.x, corner.y, corner.z))
    return;
  corner.Normalize();
  cornerdirection = {corner.x, corner.y};
  cornercos = corner.z;

  double zmin = cornercos;
  switch (kind) {
    case stereographic: zmin = std::fmax(cornercos - conemargin, stereofloor); break;
    case azimuthalequidistant: zmin = cornercos - conemargin; break;
    case orthographic: zmin = std::fmax(cornercos - conemargin, frontepsilon); break;
    default: break;
  }
  frontlimit = zmin;

  // Culling threshold per depth: a conservative bound below cos(field radius + sector radius).
  for (int d = 0; d < sectordepthcount; ++d) {
    const double a = sectorradiuscos[d];
    const double q = 2.0 - a * a - zmin * zmin;
    viewconethresholds[d] = q >= 0.0 ? a * zmin - std::sqrt(q) : -1.0;
  }
}
