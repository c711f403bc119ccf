/*
 * Converts rotations between Euler angles, 3x3 matrices and quaternions, and blends two
 * quaternions. The functions keep no state and write their results through reference parameters.
 * Angles are in radians, and quaternions must come in with unit length, since nothing here
 * normalises them. The Euler functions differ in the order and sign of their angles, so check both
 * before pairing two of them.
 */
#include <algorithm>
#include <cmath>

#include "utility/vectormath.h"

void eulerXYZToMatrix(float x, float y, float z, Matrix3x3& out) {
  Matrix3x3 rx, ry, rz;
  rx.setRotationX(x);
  ry.setRotationY(y);
  rz.setRotationZ(z);
  out = rx.multiply(ry).multiply(rz);
}

// Written out, this is Rx(-x) * Ry(y) * Rz(z) for column vectors, so x turns the opposite way to y
// and z. matrixToEulerXYZ recovers these angles while y lies between -pi/2 and pi/2.
void eulerZYXToMatrix(float z, float y, float x, Matrix3x3& out) {
  const float cx = std::cos(x), sx = std::sin(x);
  const float cy = std::cos(y), sy = std::sin(y);
  const float cz = std::cos(z), sz = std::sin(z);
  out.set(cy * cz, -cy * sz, sy,                                  //
          cx * sz - sx * sy * cz, cx * cz + sx * sy * sz, sx * cy,  //
          -sx * sz - cx * sy * cz, -sx * cz + cx * sy * sz, cx * cy);
}

void matrixToEulerXYZ(const Matrix3x3& m, float& x, float& y, float& z) {
  // Rounding can push a unit element just past 1; asin would then give NaN.
  y = std::asin(std::clamp(m(0, 2), -1.0f, 1.0f));
  const float c = std::cos(y);
  if (std::fabs(c) > 0.005f) {
    x = std::atan2(m(1, 2), m(2, 2));
    z = std::atan2(-m(0, 1), m(0, 0));
  } else {
    // Near y = +-pi/2 only x - z is determined: give the whole turn to z.
    x = 0.0f;
    // For a matrix from eulerZYXToMatrix this yields z - x at y = pi/2 and z + x at y = -pi/2.
    z = std::atan2(m(1, 0), m(1, 1));
  }
}

// a0 turns about z, a1 about y and a2 about x. The minus in s0 reverses a0: pi/2 there alone gives
// z = -0.707, w = 0.707.
void eulerToQuaternion(float a0, float a1, float a2, Quaternion& out) {
  const float h0 = a0 * 0.5f, h1 = a1 * 0.5f, h2 = a2 * 0.5f;
  const float s0 = -std::sin(h0), c0 = std::cos(h0);
  const float s1 = std::sin(h1), c1 = std::cos(h1);
  const float s2 = std::sin(h2), c2 = std::cos(h2);
  out.x = c0 * c1 * s2 + s0 * s1 * c2;
  out.y = c0 * s1 * c2 - s0 * c1 * s2;
  out.z = s0 * c1 * c2 + c0 * s1 * s2;
  out.w = c0 * c1 * c2 - s0 * s1 * s2;
}

void quaternionToMatrix(const Quaternion& q, Matrix3x3& out) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  out.set(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w),  //
          2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w),  //
          2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y));
}

void matrixToQuaternion(const Matrix3x3& m, Quaternion& out) {
  const float trace = m(0, 0) + m(1, 1) + m(2, 2);
  if (trace > 0.0f) {
    // The trace equals 4 * w * w - 1, so s is 2w: the identity has trace 3, s = 2 and w = 1.
    const float s = fastSqrt(trace + 1.0f);
    const float f = 0.5f / s;
    out.w = s * 0.5f;
    out.x = (m(2, 1) - m(1, 2)) * f;
    out.y = (m(0, 2) - m(2, 0)) * f;
    out.z = (m(1, 0) - m(0, 1)) * f;
    return;
  }

  // Build from the largest diagonal element, where the square root is best conditioned.
  static const int next[3] = {1, 2, 0};
  int i = 0;
  if (m(1, 1) > m(0, 0)) i = 1;
  if (m(2, 2) > m(i, i)) i = 2;
  // i, j, k stay in cyclic order, which gives w its right sign at the end.
  const int j = next[i];
  const int k = next[j];

  const float s = fastSqrt(m(i, i) - (m(j, j) + m(k, k)) + 1.0f);
  const float f = (s == 0.0f) ? 0.0f : 0.5f / s;
  float q[3];
  q[i] = s * 0.5f;
  q[j] = (m(i, j) + m(j, i)) * f;
  q[k] = (m(i, k) + m(k, i)) * f;
  out.x = q[0];
  out.y = q[1];
  out.z = q[2];
  out.w = (m(k, j) - m(j, k)) * f;
}

void quaternionSlerp(const Quaternion& q0, const Quaternion& q1In, float t, Quaternion& out) {
  Quaternion q1 = q1In;
  float cosine = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
  if (cosine < 0.0f) {
    // Take the shorter arc.
    cosine = -cosine;
    q1 = Quaternion(-q1.x, -q1.y, -q1.z, -q1.w);
  }

  float k0, k1;
  // The test also fails when rounding lifts cosine above 1, where acos would give NaN.
  if (1.0f - cosine > 1e-6f) {
    const float omega = std::acos(cosine);
    const float invSin = 1.0f / std::sin(omega);
    k0 = std::sin((1.0f - t) * omega) * invSin;
    k1 = std::sin(t * omega) * invSin;
  } else {
    // Nearly equal rotations: the sine would be too small to divide by.
    k0 = 1.0f - t;
    k1 = t;
  }
  out.x = k0 * q0.x + k1 * q1.x;
  out.y = k0 * q0.y + k1 * q1.y;
  out.z = k0 * q0.z + k1 * q1.z;
  out.w = k0 * q0.w + k1 * q1.w;
}
