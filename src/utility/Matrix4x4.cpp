/*
 * Builds, multiplies and inverts 4x4 transforms stored row after row, with the translation in the
 * fourth row (elements 12 to 14). Vectors are therefore rows, and in a product the left matrix
 * acts first. The rotation builders share one helper that fills the whole matrix, and the
 * inverting functions share one routine that returns a new matrix.
 */
#include <cmath>

#include "utility/vectormath.h"

namespace {

// Writes all sixteen elements, so a translation already in m is lost.
void setRotationBlock(Matrix4x4& m, float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                      float m21, float m22) {
  const float values[16] = {m00, m01, m02, 0, m10, m11, m12, 0, m20, m21, m22, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) m.M[i] = values[i];
}

// The adjugate of the 3x3 block over its determinant, and the translation
// carried through it. No determinant test: a singular block gives infinities.
Matrix4x4 affineInverse(const Matrix4x4& src) {
  const float* m = src.M;
  auto at = [m](int r, int c) { return m[4 * r + c]; };

  // Cofactors of the first row, used both for the determinant and for the first column of the
  // inverse. A block that scales by 2 has c0 = 4 and det = 8, so o[0] = 0.5.
  const float c0 = at(1, 1) * at(2, 2) - at(2, 1) * at(1, 2);
  const float c1 = at(1, 0) * at(2, 2) - at(2, 0) * at(1, 2);
  const float c2 = at(2, 1) * at(1, 0) - at(2, 0) * at(1, 1);
  const float det = c0 * at(0, 0) - c1 * at(0, 1) + c2 * at(0, 2);
  const float inv = 1.0f / det;

  Matrix4x4 out;
  float* o = out.M;
  o[0] = c0 * inv;
  o[1] = -(at(0, 1) * at(2, 2) - at(2, 1) * at(0, 2)) * inv;
  o[2] = (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) * inv;
  o[3] = 0.0f;
  o[4] = -c1 * inv;
  o[5] = (at(0, 0) * at(2, 2) - at(2, 0) * at(0, 2)) * inv;
  o[6] = -(at(0, 0) * at(1, 2) - at(1, 0) * at(0, 2)) * inv;
  o[7] = 0.0f;
  o[8] = c2 * inv;
  o[9] = -(at(2, 1) * at(0, 0) - at(2, 0) * at(0, 1)) * inv;
  o[10] = (at(1, 1) * at(0, 0) - at(1, 0) * at(0, 1)) * inv;
  o[11] = 0.0f;

  // The translation is undone in the inverse's axes, so the block above must be finished first.
  // With that scale by 2, tx = 4 gives o[12] = -2. The source's fourth column is not read; it is
  // taken to be 0, 0, 0, 1.
  const float tx = at(3, 0), ty = at(3, 1), tz = at(3, 2);
  o[12] = -(tx * o[0] + ty * o[4] + tz * o[8]);
  o[13] = -(tx * o[1] + ty * o[5] + tz * o[9]);
  o[14] = -(tx * o[2] + ty * o[6] + tz * o[10]);
  o[15] = 1.0f;
  return out;
}

}  // namespace

void Matrix4x4::setRotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  setRotationBlock(*this, 1, 0, 0, 0, c, s, 0, -s, c);
}

void Matrix4x4::setRotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  setRotationBlock(*this, c, 0, s, 0, 1, 0, -s, 0, c);
}

void Matrix4x4::setRotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  setRotationBlock(*this, c, -s, 0, s, c, 0, 0, 0, 1);
}

void Matrix4x4::transpose() {
  for (int r = 0; r < 4; ++r) {
    for (int c = r + 1; c < 4; ++c) {
      const float t = M[4 * r + c];
      M[4 * r + c] = M[4 * c + r];
      M[4 * c + r] = t;
    }
  }
}

void Matrix4x4::invertAffine() { *this = affineInverse(*this); }

void matrixInverseAffine(Matrix4x4* m) { *m = affineInverse(*m); }

// Computed through a temporary, so passing one matrix as both is harmless.
void invertAffineMatrix(const Matrix4x4& src, Matrix4x4& dst) { dst = affineInverse(src); }

void matrixRotationX(Matrix4x4& out, float a) {
  const float c = std::cos(a), s = std::sin(a);
  setRotationBlock(out, 1, 0, 0, 0, c, s, 0, -s, c);
}

// The sines have the opposite signs to Matrix4x4::setRotationY, so the same angle turns the other
// way; matrixRotationZ differs from setRotationZ likewise, while the X pair agrees.
void matrixRotationY(Matrix4x4& out, float a) {
  const float c = std::cos(a), s = std::sin(a);
  setRotationBlock(out, c, 0, -s, 0, 1, 0, s, 0, c);
}

void matrixRotationZ(Matrix4x4& out, float a) {
  const float c = std::cos(a), s = std::sin(a);
  setRotationBlock(out, c, s, 0, -s, c, 0, 0, 0, 1);
}

void matrixMultiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
  // Callers below pass m as both out and a, so writing straight into out would spoil elements
  // still to be read.
  Matrix4x4 product;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.M[4 * i + k] * b.M[4 * k + j];
      product.M[4 * i + j] = sum;
    }
  }
  out = product;
}

void matrixPostMultiply(Matrix4x4& m, const Matrix4x4& r) { matrixMultiply(m, m, r); }

void matrixRotateX(Matrix4x4& m, float a) {
  Matrix4x4 r;
  matrixRotationX(r, a);
  matrixMultiply(m, m, r);
}

void matrixRotateY(Matrix4x4& m, float a) {
  Matrix4x4 r;
  matrixRotationY(r, a);
  matrixMultiply(m, m, r);
}

// The rotation acts after m and turns its translation too: a translation row of (1, 0, 0) becomes
// (0, 1, 0) after a quarter turn.
void matrixRotateZ(Matrix4x4& m, float a) {
  Matrix4x4 r;
  matrixRotationZ(r, a);
  matrixMultiply(m, m, r);
}
