#pragma once
// Vectors, matrices and quaternions shared by every subsystem.
//
// Matrices are row-major and vectors are row vectors multiplied on the left:
// v' = v * M, so A * B applies A first, then B. A 4x4 matrix keeps its
// translation in row 3 (indices 12, 13, 14), the layout the device takes for
// world, view and projection matrices. Angles are radians.
//
// The records are plain values: every operation writes its result through a
// reference (or returns a record by value) and allocates nothing.
#include <bit>
#include <cstdint>

// ---------------------------------------------------------------------------
// Scalars

// Approximate 1/sqrt(x): bit-pattern seed and four Newton-Raphson steps, which
// reach float precision for every positive normal x. Of 0 it gives a large
// finite value, so a zero vector scaled by it stays zero. Negative and
// non-finite arguments are not guarded.
inline float fastInvSqrt(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  float y = std::bit_cast<float>(0x5F3759DFu - (bits >> 1));
  const float h = 0.5f * x;
  y = y * (1.5f - h * y * y);
  y = y * (1.5f - h * y * y);
  y = y * (1.5f - h * y * y);
  y = y * (1.5f - h * y * y);
  return y;
}

// sqrt(x) as x * fastInvSqrt(x); 0 for 0.
inline float fastSqrt(float x) { return x * fastInvSqrt(x); }

// Nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3). Values beyond the
// 32-bit range give the nearest limit.
std::int32_t roundToInt(float x);
// The part after the point, with the sign of x: x - floor(x) above 0, x - ceil(x) below.
float fractionalPart(float x);

// False for infinities and NaNs (all eight exponent bits set).
inline bool isValidFloat(float f) { return (std::bit_cast<std::uint32_t>(f) & 0x7F800000u) != 0x7F800000u; }

// Computed values are compared with these to reject overflowed results.
extern float floatPositiveInfinity;
extern float floatNegativeInfinity;
void initFloatInfinities();

// Runs the processor detection and its clock calibration; always succeeds.
bool checkSimdSupport();

struct Matrix3x3;

// ---------------------------------------------------------------------------
// Vector3

struct Vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  Vector3() = default;
  Vector3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

  void assign(const Vector3& v) { *this = v; }
  void set(float xIn, float yIn, float zIn) {
    x = xIn;
    y = yIn;
    z = zIn;
  }

  Vector3 operator-() const { return Vector3(-x, -y, -z); }
  Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
  Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
  Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
  // One division and three multiplications.
  Vector3 operator/(float s) const {
    const float r = 1.0f / s;
    return Vector3(x * r, y * r, z * r);
  }

  Vector3& operator+=(const Vector3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  Vector3& operator/=(float s) {
    const float r = 1.0f / s;
    x *= r;
    y *= r;
    z *= r;
    return *this;
  }

  float dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
  Vector3 cross(const Vector3& v) const { return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
  float lengthSquared() const { return x * x + y * y + z * z; }
  float length() const {
    const float squared = lengthSquared();
    return squared == 0.0f ? 0.0f : fastSqrt(squared);
  }
  // No zero test: a zero vector stays zero (fastInvSqrt(0) is finite).
  Vector3& normalise() {
    const float inv = fastInvSqrt(lengthSquared());
    x *= inv;
    y *= inv;
    z *= inv;
    return *this;
  }

  inline Vector3 multiplyByMatrix(const Matrix3x3& m) const;
  // The components taken as angles: eulerZYXToMatrix(x, y, z, out).
  void toRotationMatrix(Matrix3x3& out) const;
};

inline float dotProduct(const Vector3& a, const Vector3& b) { return a.dot(b); }

// ---------------------------------------------------------------------------
// Matrix3x3: element (r, c) at M[3r + c].

struct Matrix3x3 {
  float M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  float& operator()(int row, int col) { return M[3 * row + col]; }
  float operator()(int row, int col) const { return M[3 * row + col]; }

  void setIdentity() { *this = Matrix3x3(); }
  void set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) {
    M[0] = m00, M[1] = m01, M[2] = m02;
    M[3] = m10, M[4] = m11, M[5] = m12;
    M[6] = m20, M[7] = m21, M[8] = m22;
  }

  // For a row vector: +y toward +z.
  void setRotationX(float a);
  // For a row vector: +x toward +z.
  void setRotationY(float a);
  // For a row vector: +x toward -y.
  void setRotationZ(float a);

  void transpose();
  Matrix3x3 multiply(const Matrix3x3& b) const;  // this * b

  Vector3 transformRowVector(const Vector3& v) const {
    return Vector3(M[0] * v.x + M[3] * v.y + M[6] * v.z, M[1] * v.x + M[4] * v.y + M[7] * v.z,
                   M[2] * v.x + M[5] * v.y + M[8] * v.z);
  }
  static void transformRowVector(Vector3& out, const Vector3& v, const Matrix3x3& m) { out = m.transformRowVector(v); }

  Vector3 getRow(int row) const { return Vector3(M[3 * row], M[3 * row + 1], M[3 * row + 2]); }
  void setRow(int row, const Vector3& v);  // rows 0 to 2
  void assertValid() const;
};

inline Vector3 Vector3::multiplyByMatrix(const Matrix3x3& m) const { return m.transformRowVector(*this); }

// ---------------------------------------------------------------------------
// Matrix4x4: element (r, c) at M[4r + c]; translation in row 3.

struct Matrix4x4 {
  float M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& operator()(int row, int col) { return M[4 * row + col]; }
  float operator()(int row, int col) const { return M[4 * row + col]; }

  void setIdentity() { *this = Matrix4x4(); }
  Vector3 getTranslation() const { return Vector3(M[12], M[13], M[14]); }
  void setTranslation(const Vector3& t) {
    M[12] = t.x;
    M[13] = t.y;
    M[14] = t.z;
  }

  // The Matrix3x3 layouts in the upper-left block, no translation.
  void setRotationX(float a);
  void setRotationY(float a);
  void setRotationZ(float a);

  void transpose();
  void invertAffine();
};

// Render-transform builders: all three turn in one sense for a row vector
// (+y toward +z about X, +z toward +x about Y, +x toward +y about Z).
void matrixRotationX(Matrix4x4& out, float a);
void matrixRotationY(Matrix4x4& out, float a);
void matrixRotationZ(Matrix4x4& out, float a);

void matrixMultiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);  // out = a * b; out may be a or b
void matrixPostMultiply(Matrix4x4& m, const Matrix4x4& r);                    // m = m * r
void matrixRotateX(Matrix4x4& m, float a);                                    // m = m * matrixRotationX(a)
void matrixRotateY(Matrix4x4& m, float a);
void matrixRotateZ(Matrix4x4& m, float a);

// Inverse of an affine matrix (rotation, scale, translation in row 3). A
// singular matrix gives non-finite elements; there is no determinant test.
void matrixInverseAffine(Matrix4x4* m);
void invertAffineMatrix(const Matrix4x4& src, Matrix4x4& dst);

// ---------------------------------------------------------------------------
// Quaternion: (x, y, z, w), scalar last.

struct Quaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  Quaternion() = default;
  Quaternion(float xIn, float yIn, float zIn, float wIn) : x(xIn), y(yIn), z(zIn), w(wIn) {}

  void setIdentity() { x = y = z = 0.0f, w = 1.0f; }
  void normalise() {
    const float inv = fastInvSqrt(x * x + y * y + z * z + w * w);
    x *= inv;
    y *= inv;
    z *= inv;
    w *= inv;
  }
};

// ---------------------------------------------------------------------------
// Euler angles, quaternions and interpolation

// out = RotX(x) * RotY(y) * RotZ(z) with the Matrix3x3::setRotation layouts.
void eulerXYZToMatrix(float x, float y, float z, Matrix3x3& out);
// The same matrix in closed form, the angles given in reverse order.
void eulerZYXToMatrix(float z, float y, float x, Matrix3x3& out);
// Angles for which eulerXYZToMatrix gives m. Within about 0.3 degrees of
// y = +-pi/2 the x angle is taken as 0 and z carries the whole turn.
void matrixToEulerXYZ(const Matrix3x3& m, float& x, float& y, float& z);

// qX(a2) * qY(a1) * qZ(-a0): the first angle enters negated.
void eulerToQuaternion(float a0, float a1, float a2, Quaternion& out);
// Rotation matrix of q; q is not normalised first.
void quaternionToMatrix(const Quaternion& q, Matrix3x3& out);
void matrixToQuaternion(const Matrix3x3& m, Quaternion& out);
// From q0 (t = 0) to q1 (t = 1) along the shorter arc; linear when the two are
// nearly equal; the result is not renormalised.
void quaternionSlerp(const Quaternion& q0, const Quaternion& q1, float t, Quaternion& out);
