/*
 * Builds, transposes and multiplies 3x3 matrices whose elements lie row after row in M, element
 * (r, c) at 3 * r + c.
 */
#include <cmath>

#include "utility/Assert.h"
#include "utility/vectormath.h"

void Matrix3x3::setRotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  set(1, 0, 0, 0, c, s, 0, -s, c);
}

void Matrix3x3::setRotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  set(c, 0, s, 0, 1, 0, -s, 0, c);
}

void Matrix3x3::setRotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  set(c, -s, 0, s, c, 0, 0, 0, 1);
}

void Matrix3x3::transpose() {
  for (int r = 0; r < 3; ++r) {
    // Starting right of the diagonal swaps each pair once; visiting both halves would swap every
    // pair back.
    for (int c = r + 1; c < 3; ++c) {
      const float t = M[3 * r + c];
      M[3 * r + c] = M[3 * c + r];
      M[3 * c + r] = t;
    }
  }
}

Matrix3x3 Matrix3x3::multiply(const Matrix3x3& b) const {
  // The product is built apart from M because each row of M is read for three result elements.
  // With row vectors, this matrix acts before b.
  Matrix3x3 out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += M[3 * i + k] * b.M[3 * k + j];
      out.M[3 * i + j] = sum;
    }
  }
  return out;
}

void Matrix3x3::setRow(int row, const Vector3& v) {
  ASSERT(row<=2);
  if (row < 0 || row > 2) return;  // never write outside the nine elements
  M[3 * row] = v.x;
  M[3 * row + 1] = v.y;
  M[3 * row + 2] = v.z;
}

void Matrix3x3::assertValid() const {
  for (int i = 0; i < 9; ++i) {
    ASSERT(isValidFloat(M[i]));
  }
}

void Vector3::toRotationMatrix(Matrix3x3& out) const { eulerZYXToMatrix(x, y, z, out); }
