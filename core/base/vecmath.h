// Vectors and 3x3 matrices: the value types behind every position, direction and rotation.
//
// Conventions (they fix the meaning of every matrix in the program):
//  1. v * M  -> r_i = row i of M . v            (the ordinary product M v)
//  2. M * v  -> r_j = column j of M . v         (the transpose of M applied to v)
//  3. A * B  -> R[3i+j] = sum_k B[3i+k] A[3k+j] (the ordinary product B A): in A * B, A is applied first,
//     so (v * A) * B == v * (A * B). A *= B replaces A by A * B.
//  4. A frame matrix F holds the frame's unit axes (in scene coordinates) as its columns: v * F takes
//     frame coordinates to scene coordinates, F * v takes scene coordinates to frame coordinates. Body
//     orientation matrices follow the same rule. The camera's view matrix holds right, up and forward as
//     its rows instead, so v * V gives view coordinates of a scene vector.
//  5. The scene frame has y as its polar axis: polar_d(r, l, b) = (r cos b cos l, r sin b, r cos b sin l),
//     longitude from +x towards +z, latitude towards +y.
//  6. Sums of products are formed in extended precision (long double) and rounded once per element.
//
// No operation allocates or reports errors.
#pragma once

struct T3x3matrix;

struct T3fvector {
  float x, y, z;
  T3fvector() = default;  // components left uninitialised
  constexpr T3fvector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

struct T3dvector {
  double x, y, z;
  T3dvector() = default;  // components left uninitialised
  constexpr T3dvector(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  constexpr T3dvector(const T3fvector& v) : x(v.x), y(v.y), z(v.z) {}  // widening

  // Scales to unit length when the length is above 0; a zero vector is left unchanged.
  void Normalize();
  // r = length; only when r > 0: longitude = atan2(z, x) (0 when x and z are both 0) and
  // latitude = atan2(y, sqrt(x^2 + z^2)). When r is 0 the angle outputs are left untouched. Radians.
  void ToPolar(double& r, double& longitude, double& latitude) const;

  T3dvector& operator+=(const T3dvector& w) { x += w.x; y += w.y; z += w.z; return *this; }
  T3dvector& operator-=(const T3dvector& w) { x -= w.x; y -= w.y; z -= w.z; return *this; }
  T3dvector& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  T3dvector& operator/=(double s) { return *this *= 1.0 / s; }
  T3dvector& operator*=(const T3dvector& w) { x *= w.x; y *= w.y; z *= w.z; return *this; }  // per component
  T3dvector& operator%=(const T3dvector& w);  // cross product
  T3dvector& operator*=(const T3x3matrix& m);  // v becomes v * m
};

// Same layout as T3dvector; only normalize and length are applied to it.
struct T3vector {
  double x, y, z;
  T3vector() = default;
  constexpr T3vector(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

struct T3x3matrix {
  double m[9];  // row-major: m[3i+j] is row i, column j
  T3x3matrix() = default;  // elements left uninitialised
  constexpr T3x3matrix(double m0, double m1, double m2, double m3, double m4, double m5, double m6, double m7,
                       double m8)
      : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

  double& operator[](int i) { return m[i]; }
  double operator[](int i) const { return m[i]; }

  void Transpose();
  // Replaces every element (i, j) by its cofactor C_ij divided by the determinant, which gives the
  // TRANSPOSE of the inverse (for a rotation: the matrix itself). The division is skipped when the
  // determinant is exactly 1. Follow with Transpose() for the inverse, or call inverse(). The determinant
  // must not be 0.
  void InvertTranspose();
  // Rotation about a unit axis (not normalised here) by angle radians. v * M turns v by -angle about the
  // axis (right-handed), M * v by +angle. Axis +z, 90 deg: v * M takes (1,0,0) to (0,-1,0).
  void SetRotation(const T3dvector& axis, double angle);

  T3x3matrix& operator*=(const T3x3matrix& b);  // this becomes this * b
  T3x3matrix& operator+=(const T3x3matrix& b);
  T3x3matrix& operator-=(const T3x3matrix& b);
  T3x3matrix& operator*=(double s);
  T3x3matrix& operator/=(double s) { return *this *= 1.0 / s; }
};

extern const T3x3matrix identitymatrix;
extern const T3x3matrix zeromatrix;

// ---- T3dvector -------------------------------------------------------------------------------------------
inline T3dvector operator+(const T3dvector& a, const T3dvector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline T3dvector operator-(const T3dvector& a, const T3dvector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline T3dvector operator-(const T3dvector& a) { return {-a.x, -a.y, -a.z}; }
inline T3dvector operator*(const T3dvector& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline T3dvector operator*(double s, const T3dvector& a) { return {a.x * s, a.y * s, a.z * s}; }
inline bool operator==(const T3dvector& a, const T3dvector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const T3dvector& a, const T3dvector& b) { return !(a == b); }

// Dot product.
inline double operator*(const T3dvector& a, const T3dvector& b) {
  return static_cast<double>(static_cast<long double>(a.x) * b.x + static_cast<long double>(a.y) * b.y +
                             static_cast<long double>(a.z) * b.z);
}
// Cross product.
inline T3dvector operator%(const T3dvector& a, const T3dvector& b) {
  using L = long double;
  return {static_cast<double>(L(a.y) * b.z - L(a.z) * b.y), static_cast<double>(L(a.z) * b.x - L(a.x) * b.z),
          static_cast<double>(L(a.x) * b.y - L(a.y) * b.x)};
}
// Convention 1: rows of m dotted with v.
inline T3dvector operator*(const T3dvector& v, const T3x3matrix& m) {
  using L = long double;
  const L x = v.x, y = v.y, z = v.z;
  return {static_cast<double>(m.m[0] * x + m.m[1] * y + m.m[2] * z),
          static_cast<double>(m.m[3] * x + m.m[4] * y + m.m[5] * z),
          static_cast<double>(m.m[6] * x + m.m[7] * y + m.m[8] * z)};
}
// Convention 2: columns of m dotted with v.
inline T3dvector operator*(const T3x3matrix& m, const T3dvector& v) {
  using L = long double;
  const L x = v.x, y = v.y, z = v.z;
  return {static_cast<double>(m.m[0] * x + m.m[3] * y + m.m[6] * z),
          static_cast<double>(m.m[1] * x + m.m[4] * y + m.m[7] * z),
          static_cast<double>(m.m[2] * x + m.m[5] * y + m.m[8] * z)};
}

inline double norm2(const T3dvector& a) { return a * a; }
double norm(const T3dvector& a);
double length(const T3dvector& a);
void normalize(T3dvector& a);
T3dvector polar_d(double r, double longitude, double latitude);

// ---- T3fvector (extended-precision arithmetic, each result rounded to float) -------------------------------
inline T3fvector operator+(const T3fvector& a, const T3fvector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline T3fvector operator-(const T3fvector& a, const T3fvector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline T3fvector operator-(const T3fvector& a) { return {-a.x, -a.y, -a.z}; }
inline T3fvector operator*(const T3fvector& a, double s) {
  return {static_cast<float>(a.x * s), static_cast<float>(a.y * s), static_cast<float>(a.z * s)};
}
inline T3fvector operator*(double s, const T3fvector& a) { return a * s; }
inline bool operator==(const T3fvector& a, const T3fvector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const T3fvector& a, const T3fvector& b) { return !(a == b); }
inline double operator*(const T3fvector& a, const T3fvector& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
         static_cast<double>(a.z) * b.z;
}
inline T3fvector operator%(const T3fvector& a, const T3fvector& b) {
  using D = double;
  return {static_cast<float>(D(a.y) * b.z - D(a.z) * b.y), static_cast<float>(D(a.z) * b.x - D(a.x) * b.z),
          static_cast<float>(D(a.x) * b.y - D(a.y) * b.x)};
}
inline T3fvector operator*(const T3fvector& v, const T3x3matrix& m) {
  using L = long double;
  const L x = v.x, y = v.y, z = v.z;
  return {static_cast<float>(m.m[0] * x + m.m[1] * y + m.m[2] * z),
          static_cast<float>(m.m[3] * x + m.m[4] * y + m.m[5] * z),
          static_cast<float>(m.m[6] * x + m.m[7] * y + m.m[8] * z)};
}
inline T3fvector operator*(const T3x3matrix& m, const T3fvector& v) {
  using L = long double;
  const L x = v.x, y = v.y, z = v.z;
  return {static_cast<float>(m.m[0] * x + m.m[3] * y + m.m[6] * z),
          static_cast<float>(m.m[1] * x + m.m[4] * y + m.m[7] * z),
          static_cast<float>(m.m[2] * x + m.m[5] * y + m.m[8] * z)};
}
inline T3fvector& operator+=(T3fvector& a, const T3fvector& b) { return a = a + b; }
inline T3fvector& operator-=(T3fvector& a, const T3fvector& b) { return a = a - b; }
inline T3fvector& operator*=(T3fvector& a, double s) { return a = a * s; }
inline T3fvector& operator/=(T3fvector& a, double s) { return a = a * (1.0 / s); }
inline T3fvector& operator*=(T3fvector& a, const T3fvector& b) {
  a.x *= b.x;
  a.y *= b.y;
  a.z *= b.z;
  return a;
}
inline T3fvector& operator%=(T3fvector& a, const T3fvector& b) { return a = a % b; }
inline T3fvector& operator*=(T3fvector& a, const T3x3matrix& m) { return a = a * m; }

inline double norm2(const T3fvector& a) { return a * a; }
double norm(const T3fvector& a);
double length(const T3fvector& a);  // summed in double
void normalize(T3fvector& a);
T3fvector polar_f(double r, double longitude, double latitude);
// The vector rounded to single precision.
inline T3fvector tofloat(const T3dvector& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// ---- T3vector --------------------------------------------------------------------------------------------
double length(const T3vector& a);
void normalize(T3vector& a);

// ---- T3x3matrix ------------------------------------------------------------------------------------------
// Convention 3: a applied first. constexpr, so that constant frame matrices can be formed from others.
constexpr T3x3matrix operator*(const T3x3matrix& a, const T3x3matrix& b) {
  T3x3matrix r(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      long double s = 0;
      for (int k = 0; k < 3; ++k) s += static_cast<long double>(b.m[3 * i + k]) * a.m[3 * k + j];
      r.m[3 * i + j] = static_cast<double>(s);
    }
  return r;
}
T3x3matrix operator+(const T3x3matrix& a, const T3x3matrix& b);
T3x3matrix operator-(const T3x3matrix& a, const T3x3matrix& b);
T3x3matrix operator-(const T3x3matrix& a);
T3x3matrix operator*(const T3x3matrix& a, double s);
T3x3matrix operator*(double s, const T3x3matrix& a);
bool operator==(const T3x3matrix& a, const T3x3matrix& b);
bool operator!=(const T3x3matrix& a, const T3x3matrix& b);
T3x3matrix transpose(const T3x3matrix& a);
double det(const T3x3matrix& a);
// The true inverse (the determinant must not be 0).
T3x3matrix inverse(const T3x3matrix& a);
// Row i and column j of a matrix as vectors, and a row set from a vector. The rows of the camera's view matrix
// are the view axes; the columns of a frame matrix the frame's axes (the second one its pole).
inline T3dvector matrixrow(const T3x3matrix& m, int i) { return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]}; }
inline T3dvector matrixcolumn(const T3x3matrix& m, int j) { return {m.m[j], m.m[3 + j], m.m[6 + j]}; }
inline void setmatrixrow(T3x3matrix& m, int i, const T3dvector& v) {
  m.m[3 * i] = v.x;
  m.m[3 * i + 1] = v.y;
  m.m[3 * i + 2] = v.z;
}
