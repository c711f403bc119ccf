#pragma once
// Shared set-up and independent double-precision references for the collision
// tests. The references use plain sampling or closed forms, none of the code
// under test.
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/intersection.h"
#include "utility/vectormath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace collision_test {

// The list-element pool, the float infinities and a fresh intersection pool
// for every test; the log of failed assertions goes to a scratch folder.
class CollisionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    initFloatInfinities();
    ASSERT_TRUE(createIntersectionMemoryManager());
    currentContactPair = TContactPair{};
  }
  void TearDown() override {
    deleteIntersectionList(&list);
    destroyIntersectionMemoryManager();
    setCrushWeakerObjectHook(nullptr);
  }
  testing_support::ScratchDir scratch;
  LList list;
};

struct D3 {
  double x = 0, y = 0, z = 0;
  D3() = default;
  D3(double a, double b, double c) : x(a), y(b), z(c) {}
  D3(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}
  D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
  D3 cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double len() const { return std::sqrt(dot(*this)); }
  D3 unit() const { return *this * (1.0 / len()); }
};

inline Vector3 toV(const D3& d) { return Vector3(float(d.x), float(d.y), float(d.z)); }

inline double distPointSegment(const D3& p, const D3& a, const D3& b) {
  D3 ab = b - a;
  double t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0, 1.0);
  return (p - (a + ab * t)).len();
}

// Distance from a point to a solid cylinder (0 inside).
inline double distPointCylinder(const D3& p, const D3& base, const D3& axis, double r, double h) {
  D3 rel = p - base;
  double along = rel.dot(axis);
  double radial = (rel - axis * along).len();
  double dr = std::max(radial - r, 0.0);
  double da = along < 0 ? -along : (along > h ? along - h : 0.0);
  return std::sqrt(dr * dr + da * da);
}

// Signed distance from a point to a convex hull given by planes (exact
// outside in the face regions, the deepest face value inside).
inline double hullSignedFaceDistance(const D3& p, const std::vector<Vector3>& n, const std::vector<float>& d) {
  double best = -1e300;
  for (size_t i = 0; i < n.size(); ++i) best = std::max(best, D3(n[i]).dot(p) + d[i]);
  return best;
}

// Axis-aligned box hull of half sizes (hx, hy, hz) in its local frame.
struct BoxHull {
  std::vector<Vector3> normals;
  std::vector<float> distances;
  double hx, hy, hz;
  BoxHull(float x, float y, float z) : hx(x), hy(y), hz(z) {
    normals = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    distances = {-x, -x, -y, -y, -z, -z};
  }
  std::uint32_t count() const { return std::uint32_t(normals.size()); }
  // Exact distance from a local point to the box (0 inside).
  double distance(const D3& p) const {
    double dx = std::max(std::fabs(p.x) - hx, 0.0), dy = std::max(std::fabs(p.y) - hy, 0.0),
           dz = std::max(std::fabs(p.z) - hz, 0.0);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
};

inline Matrix3x3 randomRotation(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
  Matrix3x3 m;
  eulerXYZToMatrix(angle(rng), angle(rng), angle(rng), m);
  return m;
}

inline Vector3 randomUnit(std::mt19937& rng) {
  std::normal_distribution<double> g(0.0, 1.0);
  return toV(D3(g(rng), g(rng), g(rng)).unit());
}

inline D3 worldToLocal(const D3& p, const Vector3& pos, const Matrix3x3& R) {
  D3 rel = p - D3(pos);
  return {rel.dot(D3(R.getRow(0))), rel.dot(D3(R.getRow(1))), rel.dot(D3(R.getRow(2)))};
}

}  // namespace collision_test
