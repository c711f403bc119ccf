// Checks the float maths against reference code written here in double
// precision from first principles (Hamilton products, Gauss-Jordan inverse,
// textbook slerp), over many random inputs.
#include "utility/vectormath.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

namespace vector_math_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

constexpr double PI = std::numbers::pi;
// Inputs per randomised test, enough to reach both branches of the matrix-to-quaternion conversion
// well over the 100 times demanded below.
constexpr int RANDOM_CASES = 2000;

// ---- double-precision reference -------------------------------------------

using Mat3 = std::array<double, 9>;
using Mat4 = std::array<double, 16>;

// The vector part comes first and w last, the same order as the Quaternion constructor takes; the
// brace initialisers below depend on it.
struct Quat {
  double x, y, z, w;
};

// Order matters: x-axis (1,0,0,0) times y-axis (0,1,0,0) gives z = a.x * b.y = 1, while the
// swapped product gives z = -1.
Quat hamilton(const Quat& a, const Quat& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,  //
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,  //
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,  //
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Equals the inverse only for unit quaternions, which is what the callers pass.
Quat conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Rotation of a point by the active-rotation rule p' = q p q*.
std::array<double, 3> rotateByQuat(const Quat& q, const std::array<double, 3>& v) {
  // The point travels as a quaternion with w = 0. For a quarter turn about z, q = (0, 0, 0.7071,
  // 0.7071), the point (1, 0, 0) comes out as (0, 1, 0).
  const Quat p = hamilton(hamilton(q, {v[0], v[1], v[2], 0.0}), conjugate(q));
  return {p.x, p.y, p.z};
}

Mat3 mul3(const Mat3& a, const Mat3& b) {
  // The braces zero the array, which the += below needs. Elements are row-major: row i, column j
  // sits at 3 * i + j.
  Mat3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) out[3 * i + j] += a[3 * i + k] * b[3 * k + j];
  return out;
}

Mat4 mul4(const Mat4& a, const Mat4& b) {
  // Zeroed for the same reason as in mul3; row i, column j sits at 4 * i + j.
  Mat4 out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
  return out;
}

// General inverse by Gauss-Jordan elimination with partial pivoting.
Mat4 inverse4(Mat4 m) {
  Mat4 inv{};
  // Indices 0, 5, 10 and 15 are the diagonal, so inv starts as the identity.
  for (int i = 0; i < 4; ++i) inv[5 * i] = 1.0;
  // Whatever row operation is done to m is done to inv as well. Once column col is finished it
  // holds a 1 on the diagonal and 0 elsewhere, so after four rounds m is the identity and inv is
  // the inverse. The input must be invertible.
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    // Taking the largest entry on or below the diagonal avoids dividing by zero or by a tiny
    // number when a usable row exists. Rows above are finished and must not be swapped back in.
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(m[4 * r + col]) > std::fabs(m[4 * pivot + col])) pivot = r;
    for (int c = 0; c < 4; ++c) {
      std::swap(m[4 * col + c], m[4 * pivot + c]);
      std::swap(inv[4 * col + c], inv[4 * pivot + c]);
    }
    // Copied first because the loop overwrites the pivot cell with 1; reading it from m would
    // leave the later columns undivided.
    const double p = m[4 * col + col];
    for (int c = 0; c < 4; ++c) {
      m[4 * col + c] /= p;
      inv[4 * col + c] /= p;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      // Copied for the same reason as p: the pass over c == col turns this cell into 0 while the
      // row is still being reduced.
      const double f = m[4 * r + col];
      for (int c = 0; c < 4; ++c) {
        m[4 * r + c] -= f * m[4 * col + c];
        inv[4 * r + c] -= f * inv[4 * col + c];
      }
    }
  }
  return inv;
}

// The element layouts of the three Matrix3x3 builders, written out in double.
Mat3 refRotX(double a) { return {1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)}; }
// The sine signs differ between the three builders on purpose. Row 0 here is (cos, 0, sin), so the
// row vector +x turns toward +z.
Mat3 refRotY(double a) { return {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)}; }
// Row 0 is (cos, -sin, 0), so the row vector +x turns toward -y, the opposite sense to the usual
// textbook picture.
Mat3 refRotZ(double a) { return {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}; }

// The vector stands on the left, so in a product A * B the matrix A acts first. The Euler tests
// rely on this: Rx * Ry * Rz turns about X, then Y, then Z.
std::array<double, 3> rowTimes(const std::array<double, 3>& v, const Mat3& m) {
  return {v[0] * m[0] + v[1] * m[3] + v[2] * m[6], v[0] * m[1] + v[1] * m[4] + v[2] * m[7],
          v[0] * m[2] + v[1] * m[5] + v[2] * m[8]};
}

// ---- helpers ---------------------------------------------------------------

Mat3 toRef(const Matrix3x3& m) {
  // Left uninitialised because the loop fills the nine elements. Widening a float to double is
  // exact, so comparing two converted matrices for equality compares the floats themselves.
  Mat3 out;
  for (int i = 0; i < 9; ++i) out[i] = m.M[i];
  return out;
}

Mat4 toRef(const Matrix4x4& m) {
  Mat4 out;
  for (int i = 0; i < 16; ++i) out[i] = m.M[i];
  return out;
}

template <std::size_t N>
double maxDifference(const std::array<double, N>& a, const std::array<double, N>& b) {
  // With finite elements, the result is the largest absolute difference between matching entries,
  // so one EXPECT_LT bounds the whole matrix by its worst element.
  double worst = 0.0;
  for (std::size_t i = 0; i < N; ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

double maxDifference(const Matrix3x3& a, const Matrix3x3& b) { return maxDifference(toRef(a), toRef(b)); }

// Distance between two quaternions as rotations (q and -q are the same rotation).
double rotationDistance(const Quat& a, const Quat& b) {
  // Sums the component differences once against b and once against -b and keeps the smaller. For b
  // = -a the first sum is large, but the second is 0, as it should be for equal rotations.
  const double plus = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
  const double minus = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) + std::fabs(a.w + b.w);
  return std::min(plus, minus);
}

Quat toRef(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// Source of test inputs with an explicit seed per test, so a failing index i can be reproduced by
// running that test again with the same library.
class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
  // Four independent normal draws have no preferred direction, so scaling them to length 1 spreads
  // the rotations evenly. Uniform draws from a cube would crowd toward its corners.
  Quat unitQuaternion() {
    std::normal_distribution<double> n;
    Quat q{n(engine_), n(engine_), n(engine_), n(engine_)};
    const double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / len, q.y / len, q.z / len, q.w / len};
  }
  // The engine yields 32 random bits per draw, so the cast loses nothing even where its result
  // type is wider.
  std::uint32_t bits() { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

// Narrowing rounds each component, so the length may miss 1 by a float step or so; the tolerances
// of the callers leave room for that.
Quaternion toFloat(const Quat& q) {
  return Quaternion(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                    static_cast<float>(q.w));
}

// A random affine matrix: rotation, per-axis scale, translation.
Matrix4x4 randomAffine(Random& random) {
  Matrix3x3 r;
  // The order in which these arguments are evaluated is unspecified, so another compiler may pair
  // the draws with other angles. The tests check properties that hold for whichever angles come
  // out.
  eulerXYZToMatrix(static_cast<float>(random.uniform(-PI, PI)), static_cast<float>(random.uniform(-PI, PI)),
                   static_cast<float>(random.uniform(-PI, PI)), r);
  Matrix4x4 m;
  for (int row = 0; row < 3; ++row) {
    // One factor per row, so a row vector is scaled first and rotated afterwards. Factors between
    // 0.5 and 2 keep the determinant between 0.125 and 8, well away from a singular matrix.
    const float scale = static_cast<float>(random.uniform(0.5, 2.0));
    for (int col = 0; col < 3; ++col) m(row, col) = r(row, col) * scale;
  }
  // The translation lies in row 3. The last column is not written here and keeps what the
  // Matrix4x4 constructor put there.
  m.setTranslation(Vector3(static_cast<float>(random.uniform(-100, 100)), static_cast<float>(random.uniform(-100, 100)),
                           static_cast<float>(random.uniform(-100, 100))));
  return m;
}

// ---- scalars ---------------------------------------------------------------

TEST(FastSquareRoots, ReachFloatPrecisionOverEveryNormalExponent) {
  Random random(1);
  double worstInv = 0.0, worstSqrt = 0.0;
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns with an exponent between the smallest and largest normal.
    const std::uint32_t exponent = 1 + random.bits() % 254;
    // Builds a positive float from its fields: the exponent goes above the 23 mantissa bits and
    // the sign bit stays 0. Exponent 127 with mantissa 0, for instance, is 1.0.
    const float x = std::bit_cast<float>((exponent << 23) | (random.bits() & 0x7FFFFF));
    const double exact = std::sqrt(static_cast<double>(x));
    // For a perfect result the product is 1, so this is the relative error. An absolute error
    // would be useless over a range of some 76 decimal orders.
    worstInv = std::max(worstInv, std::fabs(fastInvSqrt(x) * exact - 1.0));
    worstSqrt = std::max(worstSqrt, std::fabs(fastSqrt(x) / exact - 1.0));
  }
  // A few units in the last place of a float (epsilon 1.19e-7).
  EXPECT_LT(worstInv, 3e-7);
  EXPECT_LT(worstSqrt, 3e-7);
}

TEST(FastSquareRoots, NamedValues) {
  // The tolerance scales with the expected value, which makes it one epsilon in relative terms for
  // both functions.
  EXPECT_NEAR(fastSqrt(4.0f), 2.0f, 2.0f * std::numeric_limits<float>::epsilon());
  EXPECT_NEAR(fastInvSqrt(4.0f), 0.5f, 0.5f * std::numeric_limits<float>::epsilon());
  EXPECT_EQ(fastSqrt(0.0f), 0.0f);
  // Of 0 the reciprocal is large but finite, so a zero vector stays zero when scaled by it.
  EXPECT_TRUE(isValidFloat(fastInvSqrt(0.0f)));
  EXPECT_GT(fastInvSqrt(0.0f), 1e18f);
}

TEST(IsValidFloat, RejectsInfinitiesAndEveryNaN) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(isValidFloat(inf));
  EXPECT_FALSE(isValidFloat(-inf));
  EXPECT_FALSE(isValidFloat(std::numeric_limits<float>::quiet_NaN()));
  // The exponent is all ones and only the lowest mantissa bit is set, so a test against the usual
  // quiet NaN pattern alone would miss it.
  EXPECT_FALSE(isValidFloat(std::bit_cast<float>(0x7F800001u)));  // signalling NaN
  EXPECT_FALSE(isValidFloat(std::bit_cast<float>(0xFFFFFFFFu)));  // negative NaN, all mantissa bits
  EXPECT_TRUE(isValidFloat(0.0f));
  EXPECT_TRUE(isValidFloat(-0.0f));
  // Denormals have an exponent field of zero and are finite, so they must count as valid.
  EXPECT_TRUE(isValidFloat(std::numeric_limits<float>::denorm_min()));
  EXPECT_TRUE(isValidFloat(std::numeric_limits<float>::max()));
  EXPECT_TRUE(isValidFloat(-std::numeric_limits<float>::max()));
}

TEST(FloatInfinities, AreInfiniteBeforeAndAfterInitialisation) {
  // These two checks come before the init call because the globals have to be usable without it.
  EXPECT_EQ(floatPositiveInfinity, std::numeric_limits<float>::infinity());
  EXPECT_EQ(floatNegativeInfinity, -std::numeric_limits<float>::infinity());
  initFloatInfinities();
  // Comparing bits fixes the exact encoding: exponent all ones, mantissa zero, and only the sign
  // bit differing between the two.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(floatPositiveInfinity), 0x7F800000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(floatNegativeInfinity), 0xFF800000u);
}

// ---- Vector3 ---------------------------------------------------------------

TEST(Vector3Ops, AgreeWithReferenceOnRandomVectors) {
  Random random(2);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    const std::array<double, 3> a = {random.uniform(-50, 50), random.uniform(-50, 50), random.uniform(-50, 50)};
    const std::array<double, 3> b = {random.uniform(-50, 50), random.uniform(-50, 50), random.uniform(-50, 50)};
    const Vector3 va(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]));
    const Vector3 vb(static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]));

    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // A dot product here can reach 3 * 50 * 50 = 7500, where neighbouring floats lie about 0.0005
    // apart, so 1e-3 allows only about two steps.
    EXPECT_NEAR(va.dot(vb), dot, 1e-3);
    EXPECT_NEAR(dotProduct(va, vb), dot, 1e-3);

    const Vector3 c = va.cross(vb);
    EXPECT_NEAR(c.x, a[1] * b[2] - a[2] * b[1], 1e-3);
    EXPECT_NEAR(c.y, a[2] * b[0] - a[0] * b[2], 1e-3);
    EXPECT_NEAR(c.z, a[0] * b[1] - a[1] * b[0], 1e-3);

    const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // The tolerance grows with the length, since float error is relative.
    EXPECT_NEAR(va.length(), len, len * 1e-6);
    Vector3 n = va;
    n.normalise();
    EXPECT_NEAR(n.length(), 1.0, 1e-6);
    EXPECT_NEAR(n.x, a[0] / len, 1e-6);

    const Vector3 q = va / 4.0f;
    EXPECT_NEAR(q.y, a[1] / 4.0, 1e-5);
  }
}

TEST(Vector3Ops, ZeroVectorHasLengthZeroAndStaysZeroWhenNormalised) {
  Vector3 zero(0, 0, 0);
  EXPECT_EQ(zero.length(), 0.0f);
  zero.normalise();
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
}

TEST(Vector3Ops, InPlaceOperatorsMatchTheValueForms) {
  Vector3 v(1, -2, 3);
  const Vector3 w(0.5f, 4, -1);
  Vector3 sum = v;
  sum += w;
  Vector3 difference = v;
  difference -= w;
  Vector3 scaled = v;
  scaled *= 3.0f;
  Vector3 divided = v;
  divided /= 2.0f;
  // Both arrays must list the operations in the same order, because i pairs them: 0 is +, 1 is -,
  // 2 is * and 3 is /. Equality is exact, so the in-place forms have to give the same float
  // results as the value forms.
  const Vector3 expected[] = {v + w, v - w, v * 3.0f, v / 2.0f};
  const Vector3 actual[] = {sum, difference, scaled, divided};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(actual[i].x, expected[i].x) << i;
    EXPECT_EQ(actual[i].y, expected[i].y) << i;
    EXPECT_EQ(actual[i].z, expected[i].z) << i;
  }
  const Vector3 negated = -v;
  EXPECT_EQ(negated.x, -1.0f);
  EXPECT_EQ(negated.z, -3.0f);
}

// ---- matrices --------------------------------------------------------------

TEST(Matrix3x3Ops, BuildersProductAndTransformMatchReference) {
  Random random(3);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    const double ax = random.uniform(-PI, PI), ay = random.uniform(-PI, PI), az = random.uniform(-PI, PI);
    Matrix3x3 rx, ry, rz;
    rx.setRotationX(static_cast<float>(ax));
    ry.setRotationY(static_cast<float>(ay));
    rz.setRotationZ(static_cast<float>(az));
    EXPECT_LT(maxDifference(toRef(rx), refRotX(ax)), 1e-6);
    EXPECT_LT(maxDifference(toRef(ry), refRotY(ay)), 1e-6);
    EXPECT_LT(maxDifference(toRef(rz), refRotZ(az)), 1e-6);

    // The reference multiplies in the order X, Y, Z; matrix products do not commute, so the
    // chained multiply calls must follow the same order.
    const Mat3 product = mul3(mul3(refRotX(ax), refRotY(ay)), refRotZ(az));
    EXPECT_LT(maxDifference(toRef(rx.multiply(ry).multiply(rz)), product), 1e-5);

    const std::array<double, 3> v = {random.uniform(-10, 10), random.uniform(-10, 10), random.uniform(-10, 10)};
    const Vector3 fv(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    Matrix3x3 m;
    // The same product is now built from the three angles in one call, then applied through three
    // entry points that must agree with the double result.
    eulerXYZToMatrix(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az), m);
    const std::array<double, 3> expected = rowTimes(v, product);
    const Vector3 byMember = m.transformRowVector(fv);
    const Vector3 byVector = fv.multiplyByMatrix(m);
    Vector3 byStatic;
    // The static form takes its destination first, then the vector and the matrix.
    Matrix3x3::transformRowVector(byStatic, fv, m);
    for (const Vector3& r : {byMember, byVector, byStatic}) {
      EXPECT_LT(maxDifference(std::array<double, 3>{r.x, r.y, r.z}, expected), 1e-4);
    }
  }
}

TEST(Matrix3x3Ops, RotationSensesForARowVector) {
  // The nearest float to pi/2 is not pi/2 itself and its cosine is about -4.4e-8, so the zeros
  // below are compared with a tolerance.
  const float quarter = static_cast<float>(PI / 2);
  struct Case {
    const char* name;
    Vector3 input;
    Vector3 expected;
  };
  Matrix3x3 rx, ry, rz;
  rx.setRotationX(quarter);
  ry.setRotationY(quarter);
  rz.setRotationZ(quarter);
  const std::pair<const Matrix3x3*, Case> cases[] = {
      {&rx, {"X turns +y toward +z", Vector3(0, 1, 0), Vector3(0, 0, 1)}},
      {&ry, {"Y turns +x toward +z", Vector3(1, 0, 0), Vector3(0, 0, 1)}},
      {&rz, {"Z turns +x toward -y", Vector3(1, 0, 0), Vector3(0, -1, 0)}},
  };
  for (const auto& [m, c] : cases) {
    const Vector3 r = c.input.multiplyByMatrix(*m);
    EXPECT_NEAR(r.x, c.expected.x, 1e-6) << c.name;
    EXPECT_NEAR(r.y, c.expected.y, 1e-6) << c.name;
    EXPECT_NEAR(r.z, c.expected.z, 1e-6) << c.name;
  }
}

TEST(Matrix3x3Ops, TransposeAndRowAccess) {
  Matrix3x3 m;
  m.set(1, 2, 3, 4, 5, 6, 7, 8, 9);
  m.transpose();
  // In row-major order the element at row 0, column 1 (value 2) trades places with row 1, column 0
  // (value 4); the diagonal 1, 5, 9 stays.
  const float expected[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.M[i], expected[i]);
  m.setRow(2, Vector3(-1, -2, -3));
  EXPECT_EQ(m(2, 0), -1.0f);
  EXPECT_EQ(m(2, 2), -3.0f);
}

TEST(Matrix3x3Ops, SetRowPastTheEndAssertsAndWritesNothing) {
  // Declared before capture, so it is destroyed after it and exists for the whole time assertions
  // may be raised.
  ScratchDir dir;
  AssertCapture capture;
  Matrix3x3 m;
  const Matrix3x3 before = m;
  m.setRow(3, Vector3(9, 9, 9));
  EXPECT_TRUE(capture.sawExpression("row<=2"));
  // A difference of exactly 0 shows that the rejected row reached none of the nine elements.
  EXPECT_EQ(maxDifference(m, before), 0.0);
}

TEST(Matrix3x3Ops, AssertValidReportsEachNonFiniteElement) {
  ScratchDir dir;
  AssertCapture capture;
  Matrix3x3 m;
  // A default-constructed matrix has to be finite, otherwise this call would already raise the
  // count.
  m.assertValid();
  EXPECT_EQ(capture.count(), 0u);
  m.M[4] = std::numeric_limits<float>::quiet_NaN();
  m.M[8] = std::numeric_limits<float>::infinity();
  m.assertValid();
  // Two bad elements, two reports: the check goes on after its first finding.
  EXPECT_EQ(capture.count(), 2u);
  EXPECT_TRUE(capture.sawExpression("isValidFloat(M[i])"));
}

TEST(Matrix4x4Ops, RenderBuildersRelateToTheMemberBuilders) {
  Random random(4);
  for (int i = 0; i < 200; ++i) {
    const float a = static_cast<float>(random.uniform(-PI, PI));
    Matrix4x4 member, free;
    member.setRotationX(a);
    matrixRotationX(free, a);
    // Exact equality is possible because both builders start from the same float angle and must
    // store the same sines and cosines.
    EXPECT_EQ(toRef(member), toRef(free));

    member.setRotationY(a);
    // Transposing a rotation gives its inverse. The member Y and Z builders therefore turn the
    // opposite way to the free functions, while the X builders agree; swapping one family for the
    // other silently reverses two axes.
    member.transpose();
    matrixRotationY(free, a);
    EXPECT_EQ(toRef(member), toRef(free));

    member.setRotationZ(a);
    member.transpose();
    matrixRotationZ(free, a);
    EXPECT_EQ(toRef(member), toRef(free));
  }
  // One sense for all three: +y -> +z about X, +z -> +x about Y, +x -> +y about Z.
  const float quarter = static_cast<float>(PI / 2);
  Matrix4x4 r;
  matrixRotationX(r, quarter);
  // Row 1 is the image of +y and column 2 its z part, so a 1 here means +y went to +z. The two
  // checks below read the same way.
  EXPECT_NEAR(r(1, 2), 1.0f, 1e-6);
  matrixRotationY(r, quarter);
  EXPECT_NEAR(r(2, 0), 1.0f, 1e-6);
  matrixRotationZ(r, quarter);
  EXPECT_NEAR(r(0, 1), 1.0f, 1e-6);
  EXPECT_EQ(r(3, 3), 1.0f);
  EXPECT_EQ(r(3, 0), 0.0f);
}

TEST(Matrix4x4Ops, MultiplyMatchesReferenceAndMayWriteIntoAnOperand) {
  Random random(5);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    Matrix4x4 a, b;
    // Fills the whole matrix, last column included, so a multiplication that assumed an affine
    // operand would not match the reference.
    for (int k = 0; k < 16; ++k) {
      a.M[k] = static_cast<float>(random.uniform(-3, 3));
      b.M[k] = static_cast<float>(random.uniform(-3, 3));
    }
    const Mat4 expected = mul4(toRef(a), toRef(b));
    Matrix4x4 out;
    matrixMultiply(out, a, b);
    EXPECT_LT(maxDifference(toRef(out), expected), 1e-5);
    // The destination is also the left operand. Writing results straight into it would spoil
    // elements that are still to be read, so the outcome must equal the separate-output one
    // exactly.
    Matrix4x4 intoA = a;
    matrixMultiply(intoA, intoA, b);
    EXPECT_EQ(toRef(intoA), toRef(out));
    Matrix4x4 intoB = b;
    matrixMultiply(intoB, a, intoB);
    EXPECT_EQ(toRef(intoB), toRef(out));
    // The matrix passed first is the left operand and also receives the result: post becomes post
    // * b.
    Matrix4x4 post = a;
    matrixPostMultiply(post, b);
    EXPECT_EQ(toRef(post), toRef(out));
  }
}

TEST(Matrix4x4Ops, RotateAppliesTheRotationAfterTheMatrix) {
  Random random(6);
  for (int i = 0; i < 200; ++i) {
    Matrix4x4 m = randomAffine(random);
    const float a = static_cast<float>(random.uniform(-PI, PI));
    Matrix4x4 rotation, expected;
    matrixRotationY(rotation, a);
    // With row vectors, m * rotation applies m first, so the turn also swings the translation in
    // row 3 around the origin.
    matrixMultiply(expected, m, rotation);
    Matrix4x4 rotated = m;
    matrixRotateY(rotated, a);
    EXPECT_EQ(toRef(rotated), toRef(expected));
    // Post-multiplying by a Y rotation mixes columns 0 and 2 only.
    for (int row = 0; row < 4; ++row) EXPECT_EQ(rotated(row, 1), m(row, 1));

    // rotation still holds the Y matrix. The builder has to overwrite the leftover elements too,
    // or expected would contain a mix of two rotations.
    matrixRotationX(rotation, a);
    matrixMultiply(expected, m, rotation);
    rotated = m;
    matrixRotateX(rotated, a);
    EXPECT_EQ(toRef(rotated), toRef(expected));

    matrixRotationZ(rotation, a);
    matrixMultiply(expected, m, rotation);
    rotated = m;
    matrixRotateZ(rotated, a);
    EXPECT_EQ(toRef(rotated), toRef(expected));
  }
}

TEST(AffineInverse, AllThreeFormsMatchTheGeneralInverse) {
  Random random(7);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    const Matrix4x4 m = randomAffine(random);
    // The reference makes no use of the affine shape, so it does not share a shortcut with the
    // functions under test.
    const Mat4 expected = inverse4(toRef(m));

    Matrix4x4 copied;
    // This form leaves m untouched and writes to its second argument; the two below replace the
    // matrix they are given.
    invertAffineMatrix(m, copied);
    Matrix4x4 member = m;
    member.invertAffine();
    Matrix4x4 byPointer = m;
    matrixInverseAffine(&byPointer);

    // Translations reach 100 and scales 2, so allow a few float steps of that size.
    EXPECT_LT(maxDifference(toRef(copied), expected), 1e-4) << i;
    // Only the first form is measured against the reference. The others must equal it exactly, so
    // a change to the arithmetic of one has to be made to the rest.
    EXPECT_EQ(toRef(member), toRef(copied));
    EXPECT_EQ(toRef(byPointer), toRef(copied));

    // M * inverse(M) = I.
    Matrix4x4 product;
    matrixMultiply(product, m, copied);
    Mat4 identity{};
    for (int k = 0; k < 4; ++k) identity[5 * k] = 1.0;
    EXPECT_LT(maxDifference(toRef(product), identity), 1e-4) << i;
  }
}

TEST(AffineInverse, PureTranslationAndRoundTripOfAPoint) {
  Matrix4x4 t;
  t.setTranslation(Vector3(3, -4, 5));
  Matrix4x4 inv;
  invertAffineMatrix(t, inv);
  // The default matrix is the identity, so with translation alone the inverse is just the negated
  // offset, without rounding.
  EXPECT_EQ(inv.getTranslation().x, -3.0f);
  EXPECT_EQ(inv.getTranslation().y, 4.0f);
  EXPECT_EQ(inv.getTranslation().z, -5.0f);
  // Covers the three upper rows including column 3; the translation row was checked above.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(inv(r, c), r == c ? 1.0f : 0.0f);

  Random random(8);
  const Matrix4x4 m = randomAffine(random);
  invertAffineMatrix(m, inv);
  // The last component is 1, which lets the translation row take part. q is p * m and back is q *
  // inv, so back should be p again.
  const float p[4] = {1.5f, -2.0f, 7.0f, 1.0f};
  float q[4] = {}, back[4] = {};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) q[c] += p[k] * m(k, c);
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) back[c] += q[k] * inv(k, c);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(back[c], p[c], 1e-4);
}

TEST(AffineInverse, SingularMatrixGivesNonFiniteElementsNotACrash) {
  Matrix4x4 flat;
  // The third row is now entirely zero and the determinant with it, so no inverse exists. The
  // function reports this only through its elements: a caller that may pass such a matrix has to
  // test them with isValidFloat.
  flat(2, 2) = 0.0f;  // squashes z
  flat.invertAffine();
  bool anyInvalid = false;
  for (float f : flat.M) anyInvalid = anyInvalid || !isValidFloat(f);
  EXPECT_TRUE(anyInvalid);
}

// ---- Euler angles and quaternions ------------------------------------------

TEST(EulerConversions, ClosedFormMatchesTheProductAndTheReference) {
  Random random(9);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    const double x = random.uniform(-PI, PI), y = random.uniform(-PI, PI), z = random.uniform(-PI, PI);
    Matrix3x3 product, closed;
    eulerXYZToMatrix(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), product);
    // The arguments run z, y, x, yet the matrix is the same as that of the XYZ call; passing them
    // in XYZ order compiles and gives a different rotation.
    eulerZYXToMatrix(static_cast<float>(z), static_cast<float>(y), static_cast<float>(x), closed);
    EXPECT_LT(maxDifference(product, closed), 1e-6);
    EXPECT_LT(maxDifference(toRef(closed), mul3(mul3(refRotX(x), refRotY(y)), refRotZ(z))), 1e-6);

    Matrix3x3 fromVector;
    // The vector holds the angles in that reversed order too: its x is the angle about Z and its z
    // the angle about X.
    Vector3(static_cast<float>(z), static_cast<float>(y), static_cast<float>(x)).toRotationMatrix(fromVector);
    EXPECT_EQ(toRef(fromVector), toRef(closed));
  }
}

TEST(EulerConversions, RoundTripAwayFromThePoles) {
  Random random(10);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    // Staying inside plus or minus pi keeps a tiny error from turning 3.14 into -3.14, which is
    // the same angle but fails a plain comparison.
    const float x = static_cast<float>(random.uniform(-3.1, 3.1));
    // Beyond a quarter turn another triple of angles describes the same matrix, and the conversion
    // could not return the original one.
    const float y = static_cast<float>(random.uniform(-1.5, 1.5));  // |cos y| >= 0.07
    const float z = static_cast<float>(random.uniform(-3.1, 3.1));
    Matrix3x3 m;
    eulerXYZToMatrix(x, y, z, m);
    float rx, ry, rz;
    matrixToEulerXYZ(m, rx, ry, rz);
    EXPECT_NEAR(rx, x, 2e-5) << i;
    EXPECT_NEAR(ry, y, 2e-5) << i;
    EXPECT_NEAR(rz, z, 2e-5) << i;
  }
}

TEST(EulerConversions, AtThePolesXIsZeroAndZCarriesTheTurn) {
  for (const float y : {static_cast<float>(PI / 2), static_cast<float>(-PI / 2)}) {
    Matrix3x3 m;
    // With y at a quarter turn, X and Z turn about the same line and only their combination
    // survives: 1.1 - 0.4 = 0.7 for positive y and 1.1 + 0.4 = 1.5 for negative y.
    eulerXYZToMatrix(0.4f, y, 1.1f, m);
    float rx, ry, rz;
    matrixToEulerXYZ(m, rx, ry, rz);
    EXPECT_EQ(rx, 0.0f);
    // The arcsine is very steep near 1: a sine that is too small by 6e-8 already moves the angle
    // by about 3.5e-4, hence the wide tolerance.
    EXPECT_NEAR(ry, y, 1e-3);
    // With x = 0, row 1 of the matrix is (sin z, cos z, 0), so these two elements give the angle
    // directly.
    EXPECT_FLOAT_EQ(rz, std::atan2(m(1, 0), m(1, 1)));
    // The angles found still describe the same matrix.
    Matrix3x3 again;
    eulerXYZToMatrix(rx, ry, rz, again);
    EXPECT_LT(maxDifference(again, m), 1e-3);
  }
}

TEST(EulerConversions, ElementJustPastOneGivesFiniteAngles) {
  // Float rounding leaves m[0][2] a step above 1 on some pole matrices.
  Matrix3x3 m;
  m.set(0, 0, std::nextafter(1.0f, 2.0f), 0, 1, 0, -1, 0, 0);
  float x, y, z;
  matrixToEulerXYZ(m, x, y, z);
  EXPECT_TRUE(isValidFloat(x) && !std::isnan(x));
  // This element is the sine of y, and the arcsine of a number above 1 is NaN. A result of pi/2
  // means the excess was treated as exactly 1.
  EXPECT_FLOAT_EQ(y, static_cast<float>(PI / 2));
  EXPECT_FALSE(std::isnan(z));
}

TEST(QuaternionConversions, EulerToQuaternionIsTheProductOfAxisQuaternions) {
  Random random(11);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    const double a0 = random.uniform(-PI, PI), a1 = random.uniform(-PI, PI), a2 = random.uniform(-PI, PI);
    // The angles arrive in the order Z, Y, X: a2 belongs to the X axis and a0 to the Z axis, where
    // it enters negated. Each quaternion holds the half angle.
    const Quat qx{std::sin(a2 / 2), 0, 0, std::cos(a2 / 2)};
    const Quat qy{0, std::sin(a1 / 2), 0, std::cos(a1 / 2)};
    const Quat qz{0, 0, std::sin(-a0 / 2), std::cos(-a0 / 2)};
    const Quat expected = hamilton(hamilton(qx, qy), qz);
    Quaternion q;
    eulerToQuaternion(static_cast<float>(a0), static_cast<float>(a1), static_cast<float>(a2), q);
    // Compared as rotations, since the function may return either sign of the same quaternion.
    EXPECT_LT(rotationDistance(toRef(q), expected), 1e-5);

    // Its matrix is the closed-form Euler matrix with the outer angles negated.
    Matrix3x3 fromQuaternion, fromEuler;
    quaternionToMatrix(q, fromQuaternion);
    // For X, the quaternion of +a2 turns +y toward +z, but its matrix applied to a row vector
    // turns the other way, which is what the X builder gives for -a2. Z is negated likewise; for Y
    // the two reversals cancel.
    eulerZYXToMatrix(static_cast<float>(-a0), static_cast<float>(a1), static_cast<float>(-a2), fromEuler);
    EXPECT_LT(maxDifference(fromQuaternion, fromEuler), 1e-5);
  }
}

TEST(QuaternionConversions, MatrixRotationAgreesWithQuaternionRotation) {
  Random random(12);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    const Quat q = random.unitQuaternion();
    Matrix3x3 m;
    quaternionToMatrix(toFloat(q), m);
    const std::array<double, 3> v = {random.uniform(-10, 10), random.uniform(-10, 10), random.uniform(-10, 10)};
    const Vector3 r = Vector3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]))
                          .multiplyByMatrix(m);
    // A row vector times the matrix of q turns by the inverse rotation, q* v q.
    const std::array<double, 3> expected = rotateByQuat(conjugate(q), v);
    EXPECT_LT(maxDifference(std::array<double, 3>{r.x, r.y, r.z}, expected), 1e-4) << i;
  }
}

TEST(QuaternionConversions, QuaternionToMatrixAndBack) {
  Random random(13);
  // For a unit quaternion the trace is 4 * w * w - 1, so it is positive just when |w| exceeds 0.5.
  // Random rotations fall on both sides often enough.
  int traceBranch = 0, diagonalBranch = 0;
  for (int i = 0; i < RANDOM_CASES; ++i) {
    const Quat q = random.unitQuaternion();
    Matrix3x3 m;
    quaternionToMatrix(toFloat(q), m);
    (m(0, 0) + m(1, 1) + m(2, 2) > 0 ? traceBranch : diagonalBranch)++;
    Quaternion back;
    matrixToQuaternion(m, back);
    EXPECT_LT(rotationDistance(toRef(back), q), 1e-5) << i;
  }
  // Both ways of extracting the quaternion were exercised.
  EXPECT_GT(traceBranch, 100);
  EXPECT_GT(diagonalBranch, 100);
}

TEST(QuaternionConversions, NamedMatrices) {
  Quaternion q;
  // The default matrix is the identity, so the x, y and z parts must be exactly zero.
  matrixToQuaternion(Matrix3x3(), q);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
  EXPECT_FLOAT_EQ(q.w, 1.0f);

  // The trace is 1 + 2 * cos(a): about 0.17 for 2.0 but -0.98 for -3.0, so the list has angles on
  // both sides of zero. At 3.1, nearly a half turn, w is close to 0.
  for (const double a : {-3.0, -1.2, 0.3, 2.0, 3.1}) {
    Matrix3x3 rx;
    rx.setRotationX(static_cast<float>(a));
    matrixToQuaternion(rx, q);
    // The x part is negated because setRotationX turns a row vector by +a, while the matrix of a
    // quaternion turns it by the inverse.
    EXPECT_LT(rotationDistance(toRef(q), {-std::sin(a / 2), 0, 0, std::cos(a / 2)}), 1e-5) << a;
  }

  // Half turns: the trace is -1 and the diagonal branch must pick the right axis.
  const Matrix3x3 halfTurns[] = {
      [] { Matrix3x3 m; m.set(1, 0, 0, 0, -1, 0, 0, 0, -1); return m; }(),
      [] { Matrix3x3 m; m.set(-1, 0, 0, 0, 1, 0, 0, 0, -1); return m; }(),
      [] { Matrix3x3 m; m.set(-1, 0, 0, 0, -1, 0, 0, 0, 1); return m; }(),
  };
  for (int axis = 0; axis < 3; ++axis) {
    matrixToQuaternion(halfTurns[axis], q);
    const float parts[3] = {q.x, q.y, q.z};
    // In a half turn the axis is the one whose diagonal element is 1. Axis and reversed axis give
    // the same turn, so only the size is compared.
    EXPECT_FLOAT_EQ(std::fabs(parts[axis]), 1.0f) << axis;
    EXPECT_EQ(q.w, 0.0f) << axis;
  }
}

TEST(QuaternionConversions, NormaliseAndIdentity) {
  Quaternion q(1, 2, 3, 4);
  q.normalise();
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-6);
  // Scaling by a common factor keeps the ratio 4 : 1, so this catches a component that was left
  // out or scaled differently.
  EXPECT_NEAR(q.w / q.x, 4.0, 1e-5);
  q.setIdentity();
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.w, 1.0f);
}

// ---- slerp -----------------------------------------------------------------

TEST(QuaternionSlerp, MatchesReferenceOnRandomPairs) {
  Random random(14);
  for (int i = 0; i < RANDOM_CASES; ++i) {
    const Quat a = random.unitQuaternion();
    const Quat b = random.unitQuaternion();
    const double t = random.uniform(0, 1);

    // Reference: the shorter arc, by the angle between the two.
    Quat target = b;
    // The dot product of two unit quaternions is the cosine of the angle between them. If it is
    // negative, -b lies nearer to a and stands for the same rotation, so the target is flipped.
    double cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosine < 0) {
      cosine = -cosine;
      target = {-b.x, -b.y, -b.z, -b.w};
    }
    // Rounding can lift the cosine slightly above 1, where acos would return NaN.
    const double omega = std::acos(std::min(1.0, cosine));
    // The weights are 1 and 0 at t = 0 and trade places at t = 1. Halfway along a 60 degree arc
    // both are sin 30 / sin 60 = 0.577, more than one half, which keeps the result at unit length.
    const double k0 = std::sin((1 - t) * omega) / std::sin(omega);
    const double k1 = std::sin(t * omega) / std::sin(omega);
    const Quat expected{k0 * a.x + k1 * target.x, k0 * a.y + k1 * target.y, k0 * a.z + k1 * target.z,
                        k0 * a.w + k1 * target.w};

    Quaternion out;
    quaternionSlerp(toFloat(a), toFloat(b), static_cast<float>(t), out);
    const Quat got = toRef(out);
    // Compared component by component, not as rotations, so the function must also keep the sign
    // of its first argument and flip the second.
    EXPECT_NEAR(got.x, expected.x, 1e-4) << i;
    EXPECT_NEAR(got.y, expected.y, 1e-4) << i;
    EXPECT_NEAR(got.z, expected.z, 1e-4) << i;
    EXPECT_NEAR(got.w, expected.w, 1e-4) << i;
  }
}

TEST(QuaternionSlerp, EndsAndOppositeQuaternions) {
  const Quaternion q0(0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f));
  // q1 lies on the longer arc from q0 (negative dot product).
  const Quaternion q1(std::sin(2.0f), 0.0f, 0.0f, std::cos(2.0f));
  // Guards the setup: the dot product is cos 0.3 * cos 2 = -0.40. Were the constants changed so
  // that it became positive, the sign checks below would no longer apply.
  ASSERT_LT(q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w, 0.0f);
  Quaternion out;
  quaternionSlerp(q0, q1, 0.0f, out);
  EXPECT_FLOAT_EQ(out.y, q0.y);
  EXPECT_FLOAT_EQ(out.w, q0.w);
  quaternionSlerp(q0, q1, 1.0f, out);
  // At t = 1 the result is -q1 and not q1, because the shorter arc from q0 ends there. Code that
  // compares the end with q1 must accept both signs.
  EXPECT_NEAR(out.x, -q1.x, 1e-6);
  EXPECT_NEAR(out.y, -q1.y, 1e-6);
  EXPECT_NEAR(out.w, -q1.w, 1e-6);

  // q1 = -q0 is the same rotation: every t gives q0.
  const Quaternion minus(-q0.x, -q0.y, -q0.z, -q0.w);
  // After the flip both ends coincide and the angle between them is zero, so a plain sine formula
  // would divide 0 by 0.
  for (const float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    quaternionSlerp(q0, minus, t, out);
    EXPECT_FLOAT_EQ(out.x, q0.x) << t;
    EXPECT_FLOAT_EQ(out.y, q0.y) << t;
    EXPECT_FLOAT_EQ(out.w, q0.w) << t;
  }

  // Nearly equal rotations interpolate linearly without dividing by a tiny sine.
  const Quaternion near(q0.x, q0.y + 1e-7f, q0.z, q0.w);
  quaternionSlerp(q0, near, 0.5f, out);
  EXPECT_TRUE(isValidFloat(out.x) && isValidFloat(out.y) && isValidFloat(out.w));
  EXPECT_NEAR(out.y, q0.y, 1e-6);
}

}  // namespace

}  // namespace vector_math_test
