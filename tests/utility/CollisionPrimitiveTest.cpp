/*
 * Checks the collision tests between rays, segments, spheres, planes, triangles and cylinders that
 * stand still. Fixed cases come first, with results that can be worked out by hand, including
 * touching, parallel and inside starts. Seeded random trials follow: each draws a configuration,
 * computes a reference in double precision, drops results too close to a boundary for float
 * rounding to decide, and compares the rest. Three of the four random tests also demand a minimum
 * number of hits, so they can't pass by drawing almost nothing but misses.
 */
#include "utility/collision.h"

#include "CollisionTestSupport.h"

#include <random>

namespace collision_primitive_test {

using namespace collision_test;

namespace {
class PrimitiveTests : public CollisionFixture {};

void expectVec(const Vector3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}
}  // namespace

TEST_F(PrimitiveTests, RaySphereCases) {
  Vector3 point, normal;
  float t = -1;
  ASSERT_TRUE(intersectInfiniteRaySphere(Vector3(-10, 0, 0), Vector3(1, 0, 0), Vector3(), 1, point, normal));
  expectVec(point, -1, 0, 0);
  expectVec(normal, -1, 0, 0);
  // From the centre: the infinite ray reports the exit, the finite one its start, with the
  // normal against the ray (the surface formula gives none there).
  ASSERT_TRUE(intersectInfiniteRaySphere(Vector3(), Vector3(1, 0, 0), Vector3(), 1, point, normal));
  expectVec(point, 1, 0, 0);
  ASSERT_TRUE(intersectFiniteRaySphere(Vector3(), Vector3(1, 0, 0), Vector3(), 1, t, point, normal));
  EXPECT_EQ(t, 0.0f);
  expectVec(normal, -1, 0, 0);
  // Off the centre the surface formula has a direction again: the normal runs from the centre
  // through the start, whatever the ray's heading.
  ASSERT_TRUE(intersectFiniteRaySphere(Vector3(0.5f, 0, 0), Vector3(0, 1, 0), Vector3(), 1, t, point, normal));
  expectVec(normal, 1, 0, 0);
  // Closest approach equal to the radius is a grazing miss; behind the origin misses.
  EXPECT_FALSE(intersectInfiniteRaySphere(Vector3(-10, 1, 0), Vector3(1, 0, 0), Vector3(), 1, point, normal));
  EXPECT_FALSE(intersectInfiniteRaySphere(Vector3(10, 0, 0), Vector3(1, 0, 0), Vector3(), 1, point, normal));
}

TEST_F(PrimitiveTests, SphereSphereCases) {
  Vector3 point, normal;
  // Centres 2 apart with radii 1 and 1 touch exactly, and that counts as a hit, unlike the grazing
  // ray above. The normal points from the second sphere to the first.
  ASSERT_TRUE(intersectSphereSphere(Vector3(2, 0, 0), 1, Vector3(), 1, point, normal));
  expectVec(point, 1, 0, 0);
  expectVec(normal, 1, 0, 0);
  EXPECT_FALSE(intersectSphereSphere(Vector3(2.001f, 0, 0), 1, Vector3(), 1, point, normal));
  // Coinciding centres give no direction, so the normal falls back to +y and the point to the
  // shared centre.
  ASSERT_TRUE(intersectSphereSphere(Vector3(3, 3, 3), 1, Vector3(3, 3, 3), 2, point, normal));
  expectVec(point, 3, 3, 3);
  expectVec(normal, 0, 1, 0);
  // Radii 1 (A) and 2 (B), 2.5 apart: overlap [1.5, 2] from B, middle at 1.75.
  ASSERT_TRUE(intersectSphereSphere(Vector3(0, 2.5f, 0), 1, Vector3(), 2, point, normal));
  expectVec(point, 0, 1.75f, 0);
}

TEST_F(PrimitiveTests, PlaneAndTriangleCases) {
  Vector3 point;
  const Vector3 up(0, 0, 1), origin(0, 0, 0);
  // The second vector is a displacement, not an end point: the segment stops at z = 0.01, just
  // above the plane. The ray below has no such limit.
  EXPECT_FALSE(intersectSegmentPlane(Vector3(0, 0, 2), Vector3(0, 0, -1.99f), up, origin, point));
  EXPECT_TRUE(intersectRayPlane(Vector3(0, 0, 2), Vector3(0, 0, -1), up, origin, point));
  EXPECT_FALSE(intersectRayPlane(Vector3(0, 0, 2), Vector3(1, 0, 0), up, origin, point));
  EXPECT_FALSE(intersectRayPlane(Vector3(0, 0, 2), Vector3(0, 0, 1), up, origin, point));
  float t;
  // Here the second point is the segment's end and the plane is up·p + 1 = 0, that is z = -1. The
  // ends lie 3 above and 1 below it, so t = 3 / (3 + 1) = 0.75.
  segmentPlaneParameter(Vector3(0, 0, 2), Vector3(0, 0, -2), up, 1.0f, t);
  EXPECT_NEAR(t, 0.75f, 1e-6f);

  const Vector3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
  float u, v;
  EXPECT_FALSE(intersectRayTriangle(Vector3(-1, 0.2f, 0), Vector3(1, 0, 0), p0, p1, p2, u, v, t));
  ASSERT_TRUE(intersectRayTriangle(Vector3(0, 0.5f, 1), Vector3(0, 0, -1), p0, p1, p2, u, v, t));  // u = 0 edge
  EXPECT_EQ(u, 0.0f);
  // The point (0.5, 0.5) lies on the edge between p1 and p2, where u + v = 1; edges count as
  // inside and both faces can be hit.
  ASSERT_TRUE(intersectRayTriangle(Vector3(0.5f, 0.5f, -1), Vector3(0, 0, 1), p0, p1, p2, u, v, t));  // from behind
  EXPECT_NEAR(u + v, 1.0f, 1e-6f);
  EXPECT_NEAR(t, 1.0f, 1e-6f);
}

TEST_F(PrimitiveTests, PolygonCases) {
  // Triangle in z = 0 with outward edge normals.
  const Vector3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0), n(0, 0, 1);
  const Vector3 e1(0, -1, 0), e2 = Vector3(1, 1, 0).normalise(), e3(-1, 0, 0);
  Vector3 point, normal;
  ASSERT_TRUE(intersectSegmentPoly(Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -2), n, p0, p1, p2, e1, e2, e3, point));
  expectVec(point, 0.5f, 0.5f, 0);
  EXPECT_FALSE(intersectSegmentPoly(Vector3(0.5f, -0.5f, 1), Vector3(0, 0, -2), n, p0, p1, p2, e1, e2, e3, point));
  // Aimed at the inside, but the displacement ends at z = 0.5, short of the plane.
  EXPECT_FALSE(intersectSegmentPoly(Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -0.5f), n, p0, p1, p2, e1, e2, e3, point));
  EXPECT_TRUE(rayIntersectsTriangle(Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -1), n, p0, p1, p2, e1, e2, e3, point));

  ASSERT_TRUE(intersectSpherePoly(Vector3(0.5f, 0.5f, 0.5f), 1, p0, p1, p2, n, e1, e2, e3, point, normal));
  expectVec(point, 0.5f, 0.5f, 0);
  expectVec(normal, 0, 0, 1);
  // Beyond edge e1 (y < 0) but within reach: projection on that edge's line.
  ASSERT_TRUE(intersectSpherePoly(Vector3(1, -0.5f, 0.5f), 1, p0, p1, p2, n, e1, e2, e3, point, normal));
  expectVec(point, 1, 0, 0);
  expectVec(normal, 0, -0.70710678f, 0.70710678f);
  EXPECT_FALSE(intersectSpherePoly(Vector3(1, -1.5f, 0.5f), 1, p0, p1, p2, n, e1, e2, e3, point, normal));
  EXPECT_FALSE(intersectSpherePoly(Vector3(0.5f, 0.5f, 1.5f), 1, p0, p1, p2, n, e1, e2, e3, point, normal));
}

TEST_F(PrimitiveTests, RayCylinderCases) {
  Matrix3x3 up;  // axis along x (row 0)
  // Row 0 is (0,0,1), so this cylinder stands along world z, from z = 0 to 4 with radius 1.
  up.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  const Vector3 base(0, 0, 0);
  Vector3 point, normal;
  float t;
  struct Case {
    const char* name;
    Vector3 origin, dir;
    bool hit;
    float t;
    Vector3 point, normal;
  };
  // A start inside gives t = 0, but the point depends on the heading. Across the axis it is the
  // wall behind the start, where the ray's line came in; along the axis it is the start itself,
  // with the normal against the ray. The slanted ray drops 3 to reach z = 4, a path of 3 * sqrt(2)
  // = 4.2426.
  const Case cases[] = {
      {"along the axis from below", {0, 0, -5}, {0, 0, 1}, true, 5, {0, 0, 0}, {0, 0, -1}},
      {"along the axis from above", {0, 0, 9}, {0, 0, -1}, true, 5, {0, 0, 4}, {0, 0, 1}},
      {"side", {-5, 0, 2}, {1, 0, 0}, true, 4, {-1, 0, 2}, {-1, 0, 0}},
      {"inside across the axis", {0.2f, 0, 2}, {1, 0, 0}, true, 0, {-1, 0, 2}, {-1, 0, 0}},
      {"inside along the axis", {0, 0, 2}, {0, 0, -1}, true, 0, {0, 0, 2}, {0, 0, 1}},
      {"beside", {-5, 2, 2}, {1, 0, 0}, false, 0, {}, {}},
      {"above, leaving", {0, 0, 6}, Vector3(0.3f, 0, 1).normalise(), false, 0, {}, {}},
      {"above the top across", {-5, 0, 4.5f}, {1, 0, 0}, false, 0, {}, {}},
      {"slanted into the top", {-3, 0, 7}, Vector3(1, 0, -1).normalise(), true, 4.2426407f, {0, 0, 4}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool hit = intersectRayCylinder(c.origin, c.dir, base, up, 1, 4, t, point, normal);
    ASSERT_EQ(hit, c.hit);
    // Rows that miss hold only filler for t, point and normal.
    if (!hit) continue;
    EXPECT_NEAR(t, c.t, 1e-4f);
    expectVec(point, c.point.x, c.point.y, c.point.z, 1e-4f);
    expectVec(normal, c.normal.x, c.normal.y, c.normal.z, 1e-4f);
  }
}

TEST_F(PrimitiveTests, SignedOffsetAndLineDistance) {
  // Positive to the left of the direction from the first point to the second, seen from +z;
  // swapping the points flips the sign.
  EXPECT_EQ(signedOffsetFromLine2D(Vector3(0, 0, 0), Vector3(1, 0, 0), 0, 1), 1.0f);
  EXPECT_EQ(signedOffsetFromLine2D(Vector3(1, 0, 0), Vector3(0, 0, 0), 0, 1), -1.0f);
  EXPECT_EQ(signedOffsetFromLine2D(Vector3(0, 0, 0), Vector3(0, 1, 0), -2, 5), 2.0f);
  EXPECT_EQ(signedOffsetFromLine2D(Vector3(0, 1, 0), Vector3(0, 0, 0), -2, 5), -2.0f);
  // The two points differ only in z, so the line has no direction in the plane and the offset is
  // 0, not the distance.
  EXPECT_EQ(signedOffsetFromLine2D(Vector3(3, 3, 0), Vector3(3, 3, 9), 0, 0), 0.0f);
  EXPECT_NEAR(pointLineDistanceSquared(Vector3(3, 4, 7), Vector3(0, 0, 0), Vector3(0, 0, 1)), 25.0f, 1e-4f);
}

// Randomised agreement with double-precision references.
TEST_F(PrimitiveTests, RaySphereAgreesWithTheClosedForm) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-6, 6), rad(0.2f, 3);
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    // C++ leaves the order of these draws within one constructor call to the compiler, so a
    // failing index may mean a different case on another one.
    Vector3 o(pos(rng), pos(rng), pos(rng)), c(pos(rng), pos(rng), pos(rng));
    Vector3 d = randomUnit(rng);
    float r = rad(rng);
    D3 L = D3(c) - D3(o);
    // tca is the distance along the ray to its closest approach to the centre, m2 the squared miss
    // distance there and h2 the squared half chord, negative on a miss.
    double tca = L.dot(D3(d)), m2 = L.dot(L) - tca * tca, h2 = double(r) * r - m2;
    bool inside = L.dot(L) < double(r) * r;
    // From inside, the infinite ray reports where it leaves, hence the plus. The max keeps the
    // square root defined for misses.
    double tExpect = inside ? tca + std::sqrt(std::max(h2, 0.0)) : tca - std::sqrt(std::max(h2, 0.0));
    bool expect = h2 > 1e-3 && (inside || tca > 0);
    // Leaves out near-grazing rays, centres almost abreast of the origin and origins almost on the
    // surface, where rounding could turn the answer.
    bool clear = std::fabs(h2) > 1e-3 && std::fabs(tca) > 1e-3 && std::fabs(L.dot(L) - double(r) * r) > 1e-3;
    Vector3 point, normal;
    bool hit = intersectInfiniteRaySphere(o, d, c, r, point, normal);
    if (!clear) continue;
    ASSERT_EQ(hit, expect) << i;
    if (!hit) continue;
    ++hits;
    D3 p = D3(o) + D3(d) * tExpect;
    EXPECT_NEAR((D3(point) - p).len(), 0.0, 2e-3) << i;
    EXPECT_NEAR(normal.length(), 1.0f, 1e-3f);
  }
  EXPECT_GT(hits, 100);
}

TEST_F(PrimitiveTests, RayTriangleAgreesWithBarycentricReference) {
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> pos(-3, 3);
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    Vector3 p0(pos(rng), pos(rng), pos(rng)), p1(pos(rng), pos(rng), pos(rng)), p2(pos(rng), pos(rng), pos(rng));
    Vector3 o(pos(rng) * 2, pos(rng) * 2, pos(rng) * 2);
    Vector3 d = randomUnit(rng);
    D3 n = (D3(p1) - D3(p0)).cross(D3(p2) - D3(p0));
    double den = n.dot(D3(d));
    // n is not normalised, so this drops small triangles as well as rays nearly parallel to the
    // plane.
    if (std::fabs(den) < 1e-2) continue;
    double t = n.dot(D3(p0) - D3(o)) / den;
    D3 x = D3(o) + D3(d) * t;
    // Barycentric coordinates by areas.
    double area = n.dot(n);
    // b1 is the weight of p1 and b2 that of p2: each is 1 at its own corner and 0 on the opposite
    // edge. The smallest of the three weights is positive just inside the triangle.
    double b1 = (D3(x) - D3(p0)).cross(D3(p2) - D3(p0)).dot(n) / area;
    double b2 = (D3(p1) - D3(p0)).cross(D3(x) - D3(p0)).dot(n) / area;
    double margin = std::min({b1, b2, 1 - b1 - b2});
    if (std::fabs(margin) < 1e-3 || std::fabs(t) < 1e-3) continue;
    bool expect = margin > 0 && t > 0;
    float u, v, tt;
    bool hit = intersectRayTriangle(o, d, p0, p1, p2, u, v, tt);
    ASSERT_EQ(hit, expect) << i;
    if (hit) {
      ++hits;
      EXPECT_NEAR(tt, t, 1e-3 * std::max(1.0, std::fabs(t)));
    }
  }
  EXPECT_GT(hits, 40);
}

TEST_F(PrimitiveTests, RayCylinderAgreesWithSampling) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> pos(-4, 4), size(0.3f, 2.5f);
  int hits = 0;
  for (int i = 0; i < 600; ++i) {
    Matrix3x3 m = randomRotation(rng);
    Vector3 base(pos(rng), pos(rng), pos(rng));
    float r = size(rng), h = size(rng) * 2;
    Vector3 o(pos(rng) * 2, pos(rng) * 2, pos(rng) * 2);
    // Aim near the cylinder so that about half the rays hit.
    Vector3 target = base + m.getRow(0) * (h * 0.5f) + randomUnit(rng) * (r + h * 0.5f) * 1.2f;
    Vector3 d = toV((D3(target) - D3(o)).unit());
    // March along the ray in double precision: first t at which it is inside.
    D3 axis(m.getRow(0));
    double first = -1;
    const double step = 0.01;
    double nearMiss = 1e9;
    // Origins lie at most about 26.4 from the far end of a cylinder, so 30 marches past all of
    // them.
    for (double t = 0; t < 30; t += step) {
      double dist = distPointCylinder(D3(o) + D3(d) * t, D3(base), axis, r, h);
      nearMiss = std::min(nearMiss, dist);
      if (dist == 0) {
        first = t;
        break;
      }
    }
    // Samples are 0.01 apart, so a ray that clips the cylinder between two of them still has one
    // within 0.005. Such a clip is dropped here and never taken for a miss.
    if (first < 0 && nearMiss < 0.02) continue;  // too close to call
    float t;
    Vector3 point, normal;
    bool hit = intersectRayCylinder(o, d, base, m, r, h, t, point, normal);
    ASSERT_EQ(hit, first >= 0) << i;
    if (!hit) continue;
    ++hits;
    // The march finds the entry up to one step late, so the tolerance must stay above 0.01.
    EXPECT_NEAR(t, first, 0.02) << i;
    EXPECT_LT(distPointCylinder(D3(point), D3(base), axis, r, h), 0.01) << i;
  }
  EXPECT_GT(hits, 60);
}

TEST_F(PrimitiveTests, SphereSphereAgreesWithDistance) {
  std::mt19937 rng(14);
  std::uniform_real_distribution<float> pos(-4, 4), rad(0.1f, 3);
  for (int i = 0; i < 4000; ++i) {
    Vector3 a(pos(rng), pos(rng), pos(rng)), b(pos(rng), pos(rng), pos(rng));
    float ra = rad(rng), rb = rad(rng);
    double gap = (D3(a) - D3(b)).len() - ra - rb;
    if (std::fabs(gap) < 1e-4) continue;
    Vector3 point, normal;
    bool hit = intersectSphereSphere(a, ra, b, rb, point, normal);
    ASSERT_EQ(hit, gap < 0) << i;
    if (!hit) continue;
    // The point lies midway between the two surfaces along the line of centres.
    double fromB = (D3(point) - D3(b)).dot(D3(normal));
    double len = (D3(a) - D3(b)).len();
    // Measured from b, the surfaces lie at len - ra and rb. With len 2.5, ra 1 and rb 2 that is
    // 1.5 and 2, middle 1.75.
    EXPECT_NEAR(fromB, (len - ra + rb) / 2, 1e-3) << i;
  }
}

}  // namespace collision_primitive_test
