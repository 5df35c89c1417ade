// Vectors and 3x3 matrices.
#include "core/base/vecmath.h"

#include <cmath>

// Holds the vector and matrix operations that the header leaves out of line, plus two constant
// matrices. Most compound operators form their whole result through the matching binary operator
// and then assign it, while matrix sums, differences and scalings work the other way round, with
// the binary form copying its left operand and updating the copy. Inversion runs in two stages,
// cofactors over the determinant and then a transpose. Nothing here keeps state between calls.
const T3x3matrix identitymatrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
const T3x3matrix zeromatrix(0, 0, 0, 0, 0, 0, 0, 0, 0);

void T3dvector::Normalize() { normalize(*this); }

// Inverse of polar_d: (0, 0, 2) gives r = 2, longitude pi/2, latitude 0.
void T3dvector::ToPolar(double& r, double& longitude, double& latitude) const {
  r = length(*this);
  if (r > 0) {
    // On the polar axis the longitude is set outright, because atan2 tells signed zeros apart and
    // would return pi for z = 0, x = -0.0.
    longitude = (x == 0 && z == 0) ? 0.0 : std::atan2(z, x);
    latitude = std::atan2(y, std::sqrt(x * x + z * z));
  }
}

// The product is complete before the assignment, so w may be this same vector; the result is then
// zero.
T3dvector& T3dvector::operator%=(const T3dvector& w) { return *this = *this % w; }
T3dvector& T3dvector::operator*=(const T3x3matrix& m) { return *this = *this * m; }

double norm(const T3dvector& a) { return std::sqrt(norm2(a)); }
double length(const T3dvector& a) { return std::sqrt(norm2(a)); }

void normalize(T3dvector& a) {
  const double l = length(a);
  // A NaN length fails this test too, so such a vector is left as it is.
  if (l > 0) a *= 1.0 / l;
}

T3dvector polar_d(double r, double longitude, double latitude) {
  const double c = r * std::cos(latitude);
  return {c * std::cos(longitude), r * std::sin(latitude), c * std::sin(longitude)};
}

double norm(const T3fvector& a) { return std::sqrt(norm2(a)); }
double length(const T3fvector& a) { return std::sqrt(norm2(a)); }

void normalize(T3fvector& a) {
  const double l = length(a);
  if (l > 0) a *= 1.0 / l;
}

T3fvector polar_f(double r, double longitude, double latitude) {
  // The trigonometry stays in double; rounding to float happens once, at the end.
  return tofloat(polar_d(r, longitude, latitude));
}

double length(const T3vector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

void normalize(T3vector& a) {
  const double l = length(a);
  if (l > 0) {
    const double s = 1.0 / l;
    a.x *= s;
    a.y *= s;
    a.z *= s;
  }
}


T3x3matrix& T3x3matrix::operator*=(const T3x3matrix& b) { return *this = *this * b; }

T3x3matrix& T3x3matrix::operator+=(const T3x3matrix& b) {
  for (int i = 0; i < 9; ++i) m[i] += b.m[i];
  return *this;
}

T3x3matrix& T3x3matrix::operator-=(const T3x3matrix& b) {
  for (int i = 0; i < 9; ++i) m[i] -= b.m[i];
  return *this;
}

T3x3matrix& T3x3matrix::operator*=(double s) {
  for (double& e : m) e *= s;
  return *this;
}

T3x3matrix operator+(const T3x3matrix& a, const T3x3matrix& b) {
  T3x3matrix r = a;
  return r += b;
}
T3x3matrix operator-(const T3x3matrix& a, const T3x3matrix& b) {
  T3x3matrix r = a;
  return r -= b;
}
T3x3matrix operator-(const T3x3matrix& a) { return a * -1.0; }
T3x3matrix operator*(const T3x3matrix& a, double s) {
  T3x3matrix r = a;
  return r *= s;
}
T3x3matrix operator*(double s, const T3x3matrix& a) { return a * s; }

bool operator==(const T3x3matrix& a, const T3x3matrix& b) {
  // Exact comparison without tolerance: rounding differences count, and a NaN element makes a
  // matrix unequal even to itself.
  for (int i = 0; i < 9; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}
bool operator!=(const T3x3matrix& a, const T3x3matrix& b) { return !(a == b); }

T3x3matrix transpose(const T3x3matrix& a) {
  return {a.m[0], a.m[3], a.m[6], a.m[1], a.m[4], a.m[7], a.m[2], a.m[5], a.m[8]};
}

void T3x3matrix::Transpose() { *this = transpose(*this); }

double det(const T3x3matrix& a) {
  using L = long double;
  const double* m = a.m;
  // Expansion along the first row; the middle minor has its factors swapped, so all three terms
  // are added.
  return static_cast<double>(L(m[0]) * (L(m[4]) * m[8] - L(m[5]) * m[7]) +
                             L(m[1]) * (L(m[5]) * m[6] - L(m[3]) * m[8]) +
                             L(m[2]) * (L(m[3]) * m[7] - L(m[4]) * m[6]));
}

void T3x3matrix::InvertTranspose() {
  using L = long double;
  const double d = det(*this);
  const double* a = m;
  // Cofactor C_ij = (-1)^(i+j) * minor_ij, written with cyclic indices so the sign is built in.
  T3x3matrix c;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // For i = 0, j = 1 this gives i1 = 1, i2 = 2, j1 = 2, j2 = 0, hence a[5] a[6] - a[3] a[8],
      // the middle minor of det.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // Written to c because a points at this matrix's own elements, which later cofactors still
      // read.
      c.m[3 * i + j] = static_cast<double>(L(a[3 * i1 + j1]) * a[3 * i2 + j2] - L(a[3 * i1 + j2]) * a[3 * i2 + j1]);
    }
  if (d != 1.0) c *= 1.0 / d;
  *this = c;
}

T3x3matrix inverse(const T3x3matrix& a) {
  // diag(2, 1, 1) has determinant 2 and cofactors 1, 2, 2 on the diagonal, which gives diag(0.5,
  // 1, 1).
  T3x3matrix r = a;
  r.InvertTranspose();
  r.Transpose();
  return r;
}

// The axis must have unit length: (0, 0, 2) at 90 degrees would make m[8] = 4 instead of 1.
void T3x3matrix::SetRotation(const T3dvector& axis, double angle) {
  const double x = axis.x, y = axis.y, z = axis.z;
  const double c = std::cos(angle), s = std::sin(angle), d = 1.0 - c;
  m[0] = x * x * d + c;
  m[1] = x * y * d + z * s;
  m[2] = x * z * d - y * s;
  m[3] = x * y * d - z * s;
  m[4] = y * y * d + c;
  m[5] = y * z * d + x * s;
  m[6] = x * z * d + y * s;
  m[7] = y * z * d - x * s;
  m[8] = z * z * d + c;
}
