// Vector helpers in plain double arithmetic for per-vertex work on the 3-D bodies and sky surfaces. The
// operators of vecmath.h sum in long double for the astronomy; these stay in double, which is what the meshes,
// the renderer and the generator were built and checked with, and cheap in inner loops.
#pragma once

#include <cmath>

#include "core/base/vecmath.h"

namespace plainvec {

inline double dot(const T3dvector& a, const T3dvector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline T3dvector cross(const T3dvector& a, const T3dvector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The vector scaled to length 1; the zero vector comes back as it is.
inline T3dvector unit(const T3dvector& v) {
  const double l = std::sqrt(dot(v, v));
  return l > 0 ? v * (1.0 / l) : v;
}

// Column j of a row-major matrix.
inline T3dvector column(const T3x3matrix& m, int j) { return {m.m[j], m.m[3 + j], m.m[6 + j]}; }

}  // namespace plainvec
