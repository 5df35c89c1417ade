/*
 * Pins down the conventions of the vector and matrix types with small numbers that can be checked
 * by hand: which side of a product means what, the sense of a rotation, the polar axes and the
 * treatment of zero vectors. The tests are independent and share only two constant matrices and
 * the expectnear helpers. Exact comparison is used where the arithmetic has no rounding, a small
 * tolerance where sines, roots or divisions come in.
 */
#include "core/base/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// A tolerance of 0 passes only when the values are equal, which the product tests use on purpose.
void expectnear(const T3dvector& got, const T3dvector& want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

void expectnear(const T3x3matrix& got, const T3x3matrix& want, double tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

// Neither matrix is symmetric, so a swapped row and column or a swapped factor changes the result.
// The entries are exact in binary, and A has determinant 28, so it can be inverted.
const T3x3matrix A(1, 2, 3, 0.5, -1, 4, 2, 0, -3);
const T3x3matrix B(0, 1, -2, 3, 0.25, 1, -1, 2, 5);

TEST(Vecmath, ProductConventions) {
  const T3dvector v(1, 2, 3);
  // v * M: rows dotted with v; M * v: columns dotted with v.
  expectnear(v * A, {1 + 4 + 9, 0.5 - 2 + 12, 2 + 0 - 9}, 0);
  expectnear(A * v, {1 + 1 + 6, 2 - 2 + 0, 3 + 8 - 9}, 0);
  // In A * B, A is applied first.
  expectnear((v * A) * B, v * (A * B), 1e-12);
  EXPECT_EQ(A * identitymatrix, A);
  EXPECT_EQ(identitymatrix * A, A);
  T3x3matrix c = A;
  // The compound form must keep the factor order: c becomes A * B, not B * A.
  c *= B;
  EXPECT_EQ(c, A * B);
  T3dvector w = v;
  w *= A;
  EXPECT_EQ(w, v * A);
}

TEST(Vecmath, CrossDotAndCompoundOperators) {
  const T3dvector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  EXPECT_EQ(x % y, z);
  EXPECT_EQ(y % z, x);
  EXPECT_EQ(T3dvector(1, 2, 3) * T3dvector(4, -5, 6), 12.0);
  T3dvector a(2, 4, 8);
  a /= 2;
  EXPECT_EQ(a, T3dvector(1, 2, 4));
  // Between two vectors * is the dot product, but *= works element by element: (1, 2, 4) becomes
  // (2, 6, 16).
  a *= T3dvector(2, 3, 4);
  EXPECT_EQ(a, T3dvector(2, 6, 16));
  a %= T3dvector(0, 0, 1);
  EXPECT_EQ(a, T3dvector(6, -2, 0));
  EXPECT_EQ(-a, T3dvector(-6, 2, -0.0));
  EXPECT_DOUBLE_EQ(norm2(T3dvector(3, 4, 12)), 169.0);
  EXPECT_DOUBLE_EQ(length(T3dvector(3, 4, 12)), 13.0);
}

TEST(Vecmath, RotationSenseMatchesTheExample) {
  T3x3matrix r;
  r.SetRotation({0, 0, 1}, kPi / 2);
  // The two sides turn opposite ways: r * v takes +x to +y, v * r takes it to -y.
  expectnear(T3dvector(1, 0, 0) * r, {0, -1, 0}, 1e-15);
  expectnear(r * T3dvector(1, 0, 0), {0, 1, 0}, 1e-15);
  EXPECT_NEAR(det(r), 1.0, 1e-15);
}

TEST(Vecmath, InvertTransposeAndInverse) {
  T3x3matrix r;
  r.SetRotation(T3dvector(1, 2, 2) * (1.0 / 3), 0.7);
  // For a rotation the cofactor matrix over the determinant is the matrix itself.
  T3x3matrix c = r;
  c.InvertTranspose();
  expectnear(c, r, 1e-15);
  c.Transpose();
  expectnear(c * r, identitymatrix, 1e-15);

  // A general matrix: inverse() is the true inverse, on either side.
  expectnear(A * inverse(A), identitymatrix, 1e-14);
  expectnear(inverse(A) * A, identitymatrix, 1e-14);
  T3x3matrix t = A;
  t.InvertTranspose();
  expectnear(t, transpose(inverse(A)), 1e-15);
  // Expansion along the first row: 3 + 19 + 6 = 28.
  EXPECT_DOUBLE_EQ(det(A), 1 * (3 - 0) + 2 * (8 + 1.5) + 3 * (0 + 2));
}

TEST(Vecmath, MatrixElementwiseOperators) {
  EXPECT_EQ(A + B - B, A);
  EXPECT_EQ(2.0 * A, A + A);
  EXPECT_EQ(-A, A * -1.0);
  T3x3matrix m = A;
  m /= 2;
  EXPECT_EQ(m, A * 0.5);
  EXPECT_EQ(transpose(transpose(A)), A);
  EXPECT_NE(A, B);
}

TEST(Vecmath, PolarConversions) {
  double r = -1, l = 7, b = 7;
  // The pole is +y, where the longitude has no meaning and comes back as 0.
  T3dvector(0, 2, 0).ToPolar(r, l, b);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(l, 0);
  EXPECT_DOUBLE_EQ(b, kPi / 2);

  r = -1, l = 7, b = 8;
  T3dvector(0, 0, 0).ToPolar(r, l, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(l, 7);  // untouched
  EXPECT_EQ(b, 8);

  expectnear(polar_d(1, kPi / 2, 0), {0, 0, 1}, 1e-16);
  expectnear(polar_d(1, 0, kPi / 2), {0, 1, 0}, 1e-16);
  const T3dvector p = polar_d(2.5, 1.1, -0.3);
  p.ToPolar(r, l, b);
  EXPECT_NEAR(r, 2.5, 1e-15);
  EXPECT_NEAR(l, 1.1, 1e-15);
  EXPECT_NEAR(b, -0.3, 1e-15);
  const T3fvector f = polar_f(1, 1.1, -0.3);
  EXPECT_FLOAT_EQ(f.x, static_cast<float>(std::cos(-0.3) * std::cos(1.1)));
}

TEST(Vecmath, NormalizeLeavesZeroAlone) {
  T3dvector zero(0, 0, 0);
  zero.Normalize();
  EXPECT_EQ(zero, T3dvector(0, 0, 0));
  normalize(zero);
  EXPECT_EQ(zero, T3dvector(0, 0, 0));
  T3fvector fz(0, 0, 0);
  normalize(fz);
  EXPECT_EQ(fz, T3fvector(0, 0, 0));
  T3dvector v(3, 0, 4);
  v.Normalize();
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_EQ(v.y, 0.0);
  EXPECT_DOUBLE_EQ(v.z, 0.8);
  T3vector t(0, 5, 0);
  normalize(t);
  EXPECT_EQ(t.y, 1.0);
  EXPECT_EQ(length(t), 1.0);
}

TEST(Vecmath, FloatVectorTimesMatrixRoundsOnlyAtTheEnd) {
  // 1 + 2^-30 - 1 cancels in float arithmetic but not when summed in extended precision.
  const T3fvector v(1.0f, 1.0f, 0.0f);
  // A float would round the second element to -1 and the sum would be 0, so the matrix must not be
  // narrowed before the products are added.
  const T3x3matrix m(1.0, -1.0 + std::ldexp(1.0, -30), 0, 0, 0, 0, 0, 0, 0);
  const T3fvector r = v * m;
  EXPECT_EQ(r.x, static_cast<float>(std::ldexp(1.0, -30)));
  // Length of a float vector sums in double.
  EXPECT_NEAR(length(T3fvector(3e20f, 4e20f, 0)), 5e20, 5e14);  // the squares overflow a float
}

}  // namespace
