#include "utility/collision_volume.h"

#include "CollisionTestSupport.h"

#include <random>

namespace collision_volume_test {

using namespace collision_test;
using testing_support::AssertCapture;

namespace {
class VolumeTests : public CollisionFixture {};
const Matrix3x3 kIdentity;
}  // namespace

TEST_F(VolumeTests, CylinderAgainstOnePlane) {
  const Vector3 up(0, 0, 1);
  Vector3 pts[4];
  // Standing on the plane z = 0, base 0.5 below it: end on.
  EXPECT_EQ(intersectCylinderPlane(up, 0, Vector3(0, 0, -0.5f), up, 1, 2, pts), -1);
  EXPECT_FLOAT_EQ(pts[0].z, -0.5f);
  EXPECT_EQ(intersectCylinderPlane(up, 0, Vector3(0, 0, 1e-5f), up, 1, 2, pts), 0);
  // Lying on it: a rectangle 2r wide and h long.
  ASSERT_EQ(intersectCylinderPlane(up, 0, Vector3(0, 0, 0), Vector3(1, 0, 0), 1, 3, pts), 2);
  EXPECT_NEAR((D3(pts[0]) - D3(pts[1])).len(), 2.0, 1e-5);
  EXPECT_NEAR((D3(pts[2]) - D3(pts[1])).len(), 3.0, 1e-5);
  // Tilted: the lowest rim point, lifted onto the plane when below it.
  ASSERT_EQ(intersectCylinderPlane(up, 0, Vector3(0, 0, 0.2f), Vector3(1, 0, 1).normalise(), 1, 3, pts), 1);
  EXPECT_NEAR(pts[0].z, 0.0f, 1e-5f);
}

TEST_F(VolumeTests, CylinderPlanesClipsTheContactRectangle) {
  // Slab z <= 0 cut by x <= 1: a cylinder lying along x from 0 to 3 keeps [0, 1].
  std::vector<Vector3> normals = {{0, 0, 1}, {1, 0, 0}};
  std::vector<float> distances = {0, -1};
  Matrix3x3 along;
  along.set(1, 0, 0, 0, 1, 0, 0, 0, 1);
  ASSERT_TRUE(intersectCylinderPlanes(Vector3(), kIdentity, 2, normals.data(), distances.data(), Vector3(0, 0, 0),
                                      along, 1, 3, &list));
  // The axis runs along the normal of x <= 1 (an end-on contact); the
  // rectangle on z = 0 is clipped to x <= 1.
  ASSERT_EQ(list.getNumItems(), 2u);
  int polygons = 0;
  list.gotoHead();
  while (!list.Empty()) {
    auto* c = static_cast<CylinderPlaneContact*>(list.getCurrentItem());
    if (c->kind == 2) {
      ++polygons;
      EXPECT_EQ(c->numPoints, 2u);
      for (int k = 0; k < 2; ++k) EXPECT_LE(c->points[k].x, 1.0f + 1e-5f);
    } else {
      EXPECT_EQ(c->kind, -1);
    }
    delete c;
    list.removeCurrent();
  }
  EXPECT_EQ(polygons, 1);
}

// Without a list the contacts have nowhere to go: they are freed, the result
// is false, and the missing list is reported only when there were contacts.
TEST_F(VolumeTests, CylinderPlanesWithoutAList) {
  std::vector<Vector3> normals = {{0, 0, 1}};
  std::vector<float> distances = {0};
  Matrix3x3 along;
  {
    AssertCapture asserts;
    EXPECT_FALSE(intersectCylinderPlanes(Vector3(), kIdentity, 1, normals.data(), distances.data(), Vector3(0, 0, 0),
                                         along, 1, 3, nullptr));
    EXPECT_TRUE(asserts.sawExpression("pIntersectionList"));
  }
  {
    AssertCapture asserts;
    EXPECT_FALSE(intersectCylinderPlanes(Vector3(), kIdentity, 1, normals.data(), distances.data(), Vector3(0, 0, 5),
                                         along, 1, 3, nullptr));
    EXPECT_EQ(asserts.count(), 0u);
  }
}

TEST_F(VolumeTests, OverfullContactPolygonDropsPointsWithAReport) {
  // Many planes just cutting the corners of the contact rectangle make the
  // clipped polygon need more than 16 points.
  std::vector<Vector3> normals = {{0, 0, 1}};
  std::vector<float> distances = {0};
  for (int i = 0; i < 40; ++i) {
    float a = 2 * 3.14159265f * (i + 0.5f) / 40;
    normals.push_back(Vector3(std::cos(a), std::sin(a), 0));
    distances.push_back(-0.99f);
  }
  Matrix3x3 along;
  AssertCapture asserts;
  ASSERT_TRUE(intersectCylinderPlanes(Vector3(), kIdentity, std::uint32_t(normals.size()), normals.data(),
                                      distances.data(), Vector3(-1.5f, 0, 0), along, 1, 3, &list));
  EXPECT_TRUE(asserts.sawExpression("numPoints < 16"));
  list.gotoHead();
  while (!list.Empty()) {
    delete static_cast<CylinderPlaneContact*>(list.getCurrentItem());
    list.removeCurrent();
  }
}

TEST_F(VolumeTests, SphereAgainstCubeHull) {
  BoxHull box(1, 1, 1);
  Vector3 point, normal;
  ASSERT_TRUE(intersectSphereConvexHull(Vector3(0.2f, 0.1f, 1.5f), 1, Vector3(), kIdentity, box.count(),
                                        box.normals.data(), box.distances.data(), point, normal, false, nullptr,
                                        nullptr, &list));
  EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
  EXPECT_NEAR(point.z, 1.0f, 1e-5f);
  EXPECT_NEAR(point.x, 0.2f, 1e-5f);
  EXPECT_EQ(list.getNumItems(), 1u);
  // Equally deep to two faces: two records, the point on their common edge.
  ASSERT_TRUE(intersectSphereConvexHull(Vector3(1.3f, 0, 1.3f), 1, Vector3(), kIdentity, box.count(),
                                        box.normals.data(), box.distances.data(), point, normal, false, nullptr,
                                        nullptr, &list));
  EXPECT_EQ(list.getNumItems(), 2u);
  EXPECT_NEAR(point.x, 1.0f, 1e-5f);
  EXPECT_NEAR(point.z, 1.0f, 1e-5f);
  EXPECT_NEAR(normal.x, 0.70710678f, 1e-4f);
  // Clear of the hull: false and the list emptied.
  EXPECT_FALSE(intersectSphereConvexHull(Vector3(0, 0, 2.5f), 1, Vector3(), kIdentity, box.count(),
                                         box.normals.data(), box.distances.data(), point, normal, false, nullptr,
                                         nullptr, &list));
  EXPECT_TRUE(list.Empty());
}

// The hull's frame stays inside the test: a box turned a quarter about x (its
// local y axis along world z) reports the world normal of the face struck.
TEST_F(VolumeTests, SphereAgainstTurnedHullReportsWorldNormals) {
  BoxHull box(1, 0.5f, 2);
  Matrix3x3 R;
  R.set(1, 0, 0, 0, 0, 1, 0, -1, 0);
  const Vector3 hullPosition(3, 0, 0);
  Vector3 point, normal;
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    ASSERT_TRUE(intersectSphereConvexHull(Vector3(3.2f, 0, 1.2f), 1, hullPosition, R, box.count(),
                                          box.normals.data(), box.distances.data(), point, normal, flip, nullptr,
                                          nullptr, &list));
    const float sense = flip ? -1.0f : 1.0f;
    EXPECT_NEAR(normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.y, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.z, sense, 1e-5f);
    EXPECT_NEAR(point.x, 3.2f, 1e-5f);
    EXPECT_NEAR(point.z, 0.5f, 1e-5f);
    ASSERT_EQ(list.getNumItems(), 1u);
    list.gotoHead();
    EXPECT_NEAR(static_cast<CIntersection*>(list.getCurrentItem())->normal.z, sense, 1e-5f);
    deleteIntersectionList(&list);
  }
}

TEST_F(VolumeTests, RayAgainstHull) {
  BoxHull box(1, 1, 1);
  Vector3 point, normal;
  float t;
  ASSERT_TRUE(intersectRayConvexHull(Vector3(-5, 0, 0), Vector3(1, 0, 0), Vector3(), kIdentity, box.count(),
                                     box.normals.data(), box.distances.data(), false, t, point, normal));
  EXPECT_NEAR(t, 4.0f, 1e-5f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  // From inside: t = 0 at the origin, whatever the order of the faces.
  ASSERT_TRUE(intersectRayConvexHull(Vector3(0.5f, 0, 0), Vector3(1, 0, 0), Vector3(), kIdentity, box.count(),
                                     box.normals.data(), box.distances.data(), true, t, point, normal));
  EXPECT_EQ(t, 0.0f);
  EXPECT_NEAR(point.x, 0.5f, 1e-6f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);  // nearest face +x, flipped
  EXPECT_FALSE(intersectRayConvexHull(Vector3(-5, 3, 0), Vector3(1, 0, 0), Vector3(), kIdentity, box.count(),
                                      box.normals.data(), box.distances.data(), false, t, point, normal));
}

TEST_F(VolumeTests, SphereAgainstCylinderCases) {
  Matrix3x3 m;
  m.set(0, 0, 1, 1, 0, 0, 0, 1, 0);  // axis +z
  Vector3 point, normal;
  ASSERT_TRUE(intersectSphereCylinder(Vector3(0.2f, 0, -0.5f), 1, Vector3(), m, 1, 4, point, normal));
  EXPECT_NEAR(normal.z, -1.0f, 1e-6f);
  EXPECT_NEAR(point.z, 0.0f, 1e-6f);
  ASSERT_TRUE(intersectSphereCylinder(Vector3(1.4f, 0, -0.4f), 1, Vector3(), m, 1, 4, point, normal));
  EXPECT_NEAR(point.x, 1.0f, 1e-6f);
  EXPECT_NEAR(normal.x, std::sqrt(0.5f), 1e-6f);  // half way between side and end, unit length
  EXPECT_NEAR(normal.z, -std::sqrt(0.5f), 1e-6f);
  ASSERT_TRUE(intersectSphereCylinder(Vector3(0, 0, 2), 1, Vector3(), m, 1, 4, point, normal));  // on the axis
  EXPECT_NEAR(normal.x, 1.0f, 1e-6f);  // row 1
  EXPECT_FALSE(intersectSphereCylinder(Vector3(2.1f, 0, 2), 1, Vector3(), m, 1, 4, point, normal));
}

// Randomised: a sphere against a rotated box hull, compared with the exact
// distance. Face-plane separation is exact in the face regions; near edges and
// corners the test may report contact up to sqrt(3) r early, never late.
TEST_F(VolumeTests, SphereHullAgreesWithExactDistance) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> pos(-3, 3), half(0.3f, 1.5f), rad(0.2f, 1.5f);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    BoxHull box(half(rng), half(rng), half(rng));
    Matrix3x3 R = randomRotation(rng);
    Vector3 hp(pos(rng), pos(rng), pos(rng)), c(pos(rng), pos(rng), pos(rng));
    float r = rad(rng);
    D3 local = worldToLocal(D3(c), hp, R);
    double dist = box.distance(local);
    Vector3 point, normal;
    bool hit = intersectSphereConvexHull(c, r, hp, R, box.count(), box.normals.data(), box.distances.data(), point,
                                         normal, false, nullptr, nullptr, nullptr);
    if (dist < r - 1e-3) {
      ASSERT_TRUE(hit) << i;
    }
    if (dist > r * std::sqrt(3.0) + 1e-3) {
      ASSERT_FALSE(hit) << i;
    }
    bool faceRegion = (std::fabs(local.x) <= box.hx) + (std::fabs(local.y) <= box.hy) + (std::fabs(local.z) <= box.hz) >= 2;
    if (!faceRegion || std::fabs(dist - r) < 1e-3) continue;
    ++compared;
    ASSERT_EQ(hit, dist < r) << i;
    if (hit && dist > 0) {
      // Depth along the reported normal matches r - distance.
      double depth = r - (D3(c) - D3(point)).dot(D3(normal));
      EXPECT_NEAR(depth, r - dist, 2e-3) << i;
    }
  }
  EXPECT_GT(compared, 500);
}

// Cylinder A: upright, radius 1, height 2, base at the origin.
TEST_F(VolumeTests, CylinderCylinderCases) {
  Matrix3x3 upright, alongX, alongY;
  upright.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  alongX.set(1, 0, 0, 0, 1, 0, 0, 0, 1);
  alongY.set(0, 1, 0, 0, 0, 1, 1, 0, 0);
  struct Case {
    const char* name;
    Vector3 baseB;
    const Matrix3x3* orientationB;
    float heightB, radiusB;
    bool hit;
    Vector3 normal;  // when hit
  };
  const Case cases[] = {
      {"resting on the top", {0.3f, 0, 1.9f}, &upright, 1, 0.5f, true, {0, 0, 1}},
      {"hanging under the base", {0.3f, 0, -0.9f}, &upright, 1, 0.5f, true, {0, 0, -1}},
      {"beside it", {1.4f, 0, 0.5f}, &upright, 1, 0.5f, true, {1, 0, 0}},
      {"clear beside it", {1.6f, 0, 0.5f}, &upright, 1, 0.5f, false, {}},
      {"on top, end to end", {0, 0, 1.5f}, &upright, 1, 0.5f, true, {0, 0, 1}},
      {"above, end to end", {0, 0, 2.5f}, &upright, 1, 0.5f, false, {}},
      {"a rod through its side", {-3, 0, 1}, &alongX, 6, 0.3f, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 point, normal;
    bool hit = intersectCylinderCylinder(Vector3(), upright, 2, 1, c.baseB, *c.orientationB, c.heightB, c.radiusB,
                                         point, normal);
    ASSERT_EQ(hit, c.hit);
    if (!hit) continue;
    EXPECT_NEAR(normal.length(), 1.0f, 1e-4f);
    if (c.normal.lengthSquared() > 0) {
      EXPECT_NEAR(normal.x, c.normal.x, 1e-4f);
      EXPECT_NEAR(normal.y, c.normal.y, 1e-4f);
      EXPECT_NEAR(normal.z, c.normal.z, 1e-4f);
    }
    // The point lies in both cylinders' bounds.
    EXPECT_LE(distPointCylinder(D3(point), D3(), D3(0, 0, 1), 1.0, 2.0), 1e-4);
  }
  // The point of B resting on the top: the middle of the overlap in A's frame.
  Vector3 point, normal;
  ASSERT_TRUE(intersectCylinderCylinder(Vector3(), upright, 2, 1, Vector3(0.3f, 0, 1.9f), upright, 1, 0.5f, point,
                                        normal));
  EXPECT_NEAR(point.x, 0.3f, 1e-4f);
  EXPECT_NEAR(point.y, 0.0f, 1e-4f);
  EXPECT_NEAR(point.z, 1.95f, 1e-4f);
}

// Two long rods crossing at right angles, one 3 above the other with radius 1
// each: apart only along the common perpendicular of their axes.
TEST_F(VolumeTests, CrossingRodsApartAlongTheirCommonPerpendicular) {
  Matrix3x3 alongX, alongY;
  alongX.set(1, 0, 0, 0, 1, 0, 0, 0, 1);
  alongY.set(0, 1, 0, 0, 0, 1, 1, 0, 0);
  Vector3 point, normal;
  EXPECT_FALSE(intersectCylinderCylinder(Vector3(-5, 0, 0), alongX, 10, 1, Vector3(0, -5, 3), alongY, 10, 1, point,
                                         normal));
  ASSERT_TRUE(intersectCylinderCylinder(Vector3(-5, 0, 0), alongX, 10, 1, Vector3(0, -5, 1.5f), alongY, 10, 1, point,
                                        normal));
  EXPECT_GT(normal.z, 0.0f);  // from A, below, toward B
}

// Randomised: two cylinders against a sampled distance. The separating
// directions tried are conservative: never a miss for overlapping cylinders.
TEST_F(VolumeTests, CylinderCylinderNeverMissesAnOverlap) {
  std::mt19937 rng(22);
  std::uniform_real_distribution<float> pos(-2, 2), size(0.3f, 1.5f);
  int overlaps = 0, separate = 0, falseHits = 0;
  for (int i = 0; i < 800; ++i) {
    Matrix3x3 A = randomRotation(rng), B = randomRotation(rng);
    Vector3 ba(pos(rng), pos(rng), pos(rng)), bb(pos(rng), pos(rng), pos(rng));
    float ra = size(rng), ha = size(rng) * 2, rb = size(rng), hb = size(rng) * 2;
    // Distance between the solids by sampling B's surface and axis.
    double best = 1e9;
    D3 axisB(B.getRow(0)), s1(B.getRow(1)), s2(B.getRow(2));
    for (int k = 0; k <= 16; ++k)
      for (int j = 0; j < 24; ++j)
        for (double rr : {0.0, 0.5, 1.0}) {
          double ang = 2 * 3.14159265358979 * j / 24;
          D3 p = D3(bb) + axisB * (hb * k / 16.0) + (s1 * std::cos(ang) + s2 * std::sin(ang)) * (rb * rr);
          best = std::min(best, distPointCylinder(p, D3(ba), D3(A.getRow(0)), ra, ha));
        }
    Vector3 point, normal;
    bool hit = intersectCylinderCylinder(ba, A, ha, ra, bb, B, hb, rb, point, normal);
    if (best == 0) {
      ++overlaps;
      ASSERT_TRUE(hit) << i;
      EXPECT_NEAR(normal.length(), 1.0f, 1e-3f);
    } else if (best > 0.05) {
      ++separate;
      falseHits += hit;
    }
  }
  EXPECT_GT(overlaps, 100);
  EXPECT_LT(falseHits, separate / 10) << "separating directions miss too many gaps";
}

TEST_F(VolumeTests, CylinderHullNeverMissesAnOverlap) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> pos(-3, 3), half(0.3f, 1.5f), size(0.2f, 1.2f);
  int overlaps = 0;
  for (int i = 0; i < 1500; ++i) {
    BoxHull box(half(rng), half(rng), half(rng));
    Matrix3x3 R = randomRotation(rng), C = randomRotation(rng);
    Vector3 hp(pos(rng), pos(rng), pos(rng)), base(pos(rng), pos(rng), pos(rng));
    float r = size(rng), h = size(rng) * 2;
    double best = 1e9;
    D3 axis(C.getRow(0)), s1(C.getRow(1)), s2(C.getRow(2));
    for (int k = 0; k <= 12 && best > 0; ++k)
      for (int j = 0; j < 16; ++j)
        for (double rr : {0.0, 1.0}) {
          double ang = 2 * 3.14159265358979 * j / 16;
          D3 p = D3(base) + axis * (h * k / 12.0) + (s1 * std::cos(ang) + s2 * std::sin(ang)) * (r * rr);
          best = std::min(best, box.distance(worldToLocal(p, hp, R)));
        }
    Vector3 point, normal;
    bool hit = intersectCylinderConvexHull(base, C, h, r, hp, R, box.count(), box.normals.data(),
                                           box.distances.data(), point, normal, nullptr, nullptr, &list);
    if (best == 0) {
      ++overlaps;
      ASSERT_TRUE(hit) << i;
    }
    if (!hit) {
      EXPECT_TRUE(list.Empty());
    }
    deleteIntersectionList(&list);
  }
  EXPECT_GT(overlaps, 100);
}

TEST_F(VolumeTests, ThreePlanes) {
  Vector3 p;
  ASSERT_TRUE(intersectThreePlanes(Vector3(1, 0, 0), -1, Vector3(0, 1, 0), -2, Vector3(0, 0, 1), -3, p));
  EXPECT_NEAR(p.x, 1, 1e-6f);
  EXPECT_NEAR(p.y, 2, 1e-6f);
  EXPECT_NEAR(p.z, 3, 1e-6f);
  EXPECT_FALSE(intersectThreePlanes(Vector3(1, 0, 0), -1, Vector3(0, 0, 1), -2, Vector3(0, 1, 0), -3, p));
}

}  // namespace collision_volume_test
