/*
 * Builds rotations, multiplies matrices and inverts affine ones, returning results by value.
 * rotateX and rotateY append a rotation through multiply, so it acts after whatever m already
 * does, turning its translation too.
 */
#include "D3DCore8/CoreMatrix.h"

#include <cmath>

namespace coremath {

D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  // A separate result lets rotateX and rotateY pass m as operand and then overwrite it.
  D3DMATRIX out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
      out.m[r][c] = sum;
    }
  return out;
}

D3DMATRIX rotationX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DMATRIX m = identity();
  m._22 = c;
  m._23 = s;
  m._32 = -s;
  m._33 = c;
  return m;
}

D3DMATRIX rotationY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DMATRIX m = identity();
  m._11 = c;
  m._13 = -s;
  m._31 = s;
  m._33 = c;
  return m;
}

void rotateX(D3DMATRIX& m, float angle) { m = multiply(m, rotationX(angle)); }
void rotateY(D3DMATRIX& m, float angle) { m = multiply(m, rotationY(angle)); }

D3DMATRIX inverseAffine(const D3DMATRIX& m) {
  // Inverse of the upper 3x3 by cofactors; the translation follows as -t * R^-1.
  const float a = m._11, b = m._12, c = m._13;
  const float d = m._21, e = m._22, f = m._23;
  const float g = m._31, h = m._32, i = m._33;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  // Must not be zero: a scale of 0 on one axis leaves no inverse.
  const float det = a * A + b * B + c * C;
  const float inv = 1.0f / det;
  D3DMATRIX out = identity();
  // Cofactors of a row go into a column, the transpose an inverse needs.
  out._11 = A * inv;
  out._21 = B * inv;
  out._31 = C * inv;
  out._12 = -(b * i - c * h) * inv;
  out._22 = (a * i - c * g) * inv;
  out._32 = -(a * h - b * g) * inv;
  out._13 = (b * f - c * e) * inv;
  out._23 = -(a * f - c * d) * inv;
  out._33 = (a * e - b * d) * inv;
  // Reads the finished 3x3 of out: with uniform scale 2 and _41 = 6, out._11 is 0.5 and out._41
  // becomes -3.
  for (int col = 0; col < 3; ++col)
    out.m[3][col] = -(m._41 * out.m[0][col] + m._42 * out.m[1][col] + m._43 * out.m[2][col]);
  out._14 = out._24 = out._34 = 0.0f;
  out._44 = 1.0f;
  return out;
}

}  // namespace coremath
