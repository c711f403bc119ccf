// Convex hulls: planes, the bounding-sphere tests and queries, and the plane tests against
// rays, spheres and cylinders.
#include "CollisionFixture.h"
#include "support/AssertCapture.h"
#include "utility/intersection.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace collision_convex_hull_test {

using testing_support::AssertCapture;

namespace {
void expectNear(const Vector3& v, const Vector3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(v.x, want.x, tolerance);
  EXPECT_NEAR(v.y, want.y, tolerance);
  EXPECT_NEAR(v.z, want.z, tolerance);
}
}  // namespace

TEST_F(CollisionTest, HullPairsTestTheirBoundingSpheres) {
  struct Case {
    float apart;
    bool touch;
  } cases[] = {{3.1f, false}, {3.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apart);
    Vector3 a(0, 0, 0), b(c.apart, 0, 0);
    CCollisionConvexHull* small = cube(&a, 0.5f);
    CCollisionConvexHull* large = cube(&b, 1.0f);
    small->radius = 1;
    large->radius = 2;
    Vector3 p, n;
    ASSERT_EQ(small->intersectConvexHull(large, &p, &n, nullptr), c.touch);
    if (c.touch) {
      expectNear(p, Vector3(1, 0, 0));   // 1 from this centre, 2 from the other's
      expectNear(n, Vector3(-1, 0, 0));  // from the other centre towards this one
    }
    manager->releaseResource(small->getResourceHandle());
    manager->releaseResource(large->getResourceHandle());
  }
}

TEST_F(CollisionTest, HullFilingQueriesUseTheBoundingSphere) {
  Vector3 at(5, 5, 5);
  CCollisionConvexHull* hull = cube(&at, 0.5f);
  hull->radius = 1;
  const Vector3 lo(4, 4, 4), hi(6, 6, 6);
  EXPECT_TRUE(hull->isInsideBox(&lo, &hi));
  nextFrame();
  at = Vector3(5, 5, 5.5f);
  EXPECT_FALSE(hull->isInsideBox(&lo, &hi));
  struct Case {
    float x;
    bool overlaps;
  } cases[] = {{12.0f, false}, {11.4f, true}, {11.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    nextFrame();
    at = Vector3(c.x, 5, 0);
    EXPECT_EQ(hull->overlapsRect(0, 0, 10, 10, 0.5f), c.overlaps);
  }
  nextFrame();
  at = Vector3(5, 5, 0);
  EXPECT_TRUE(hull->isInsideRect(0, 0, 10, 10, 4));
  EXPECT_FALSE(hull->isInsideRect(0, 0, 10, 10, 4.1f));
  float interval[2];
  const Vector3 x(1, 0, 0);
  hull->projectOntoAxis(&x, interval);
  EXPECT_FLOAT_EQ(interval[0], 4.0f);
  EXPECT_FLOAT_EQ(interval[1], 6.0f);
}

TEST_F(CollisionTest, HullCentreIsComputedOncePerWorldStep) {
  Vector3 owner(0, 0, 0), other(0.5f, 0, 0);
  Matrix3x3 turned;
  turned.set(0, 1, 0, -1, 0, 0, 0, 0, 1);
  CCollisionConvexHull* hull = cube(&owner, 1.0f, &turned);
  hull->offset = Vector3(2, 0, 0);
  CCollisionSphere* s = sphere(&other, 0.5f);
  const std::uint64_t before = worldTransformRecomputations();
  Vector3 p, n, centre;
  hull->intersectSphere(s, &p, &n, nullptr);
  s->intersectConvexHull(hull, &p, &n, nullptr);
  ASSERT_TRUE(hull->getWorldPosition(&centre));
  expectNear(centre, Vector3(0, 2, 0));  // the offset turns with the owner
  EXPECT_EQ(worldTransformRecomputations() - before, 2u);  // the hull once, the sphere once
  owner = Vector3(1, 0, 0);
  ASSERT_TRUE(hull->getCentre(&centre));
  expectNear(centre, Vector3(1, 2, 0));
  ASSERT_TRUE(hull->getWorldPosition(&centre));
  expectNear(centre, Vector3(0, 2, 0));
  EXPECT_EQ(worldTransformRecomputations() - before, 2u);
}

TEST_F(CollisionTest, FiniteRayMeetsAHullWithinItsLength) {
  struct Case {
    float entry;
    bool hits;
  } cases[] = {{10.5f, false}, {10.0f, true}};
  Vector3 origin(0, 0, 0), along(1, 0, 0);
  CCollisionRay* ray = finiteRay(&origin, &along, 10.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Vector3 at(c.entry + 1, 0, 0);
    CCollisionConvexHull* hull = cube(&at, 1.0f);
    Vector3 p, n;
    EXPECT_EQ(hull->intersectFiniteRay(ray, &p, &n, nullptr), c.hits);
    EXPECT_EQ(ray->intersectConvexHull(hull, &p, &n, nullptr), c.hits);
    if (c.hits) expectNear(n, Vector3(1, 0, 0));  // from the ray's side, into the hull
    manager->releaseResource(hull->getResourceHandle());
  }
}

// Turned by its owner, a hull reports the face it was struck on as that face's outward
// normal in world space (reversed from the striking shape's side).
TEST_F(CollisionTest, HullNormalsAreItsWorldFaceNormals) {
  const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
  Matrix3x3 turned;
  turned.set(c30, s30, 0, -s30, c30, 0, 0, 0, 1);
  const Vector3 face = turned.getRow(0);  // local +x face, in world space
  Vector3 centre(0, 0, 0);
  CCollisionConvexHull* hull = cube(&centre, 1.0f, &turned);
  Vector3 start = face * 5.0f, back = -face;
  CCollisionInfiniteRay* infinite = infiniteRay(&start, back);
  CCollisionRay* finite = finiteRay(&start, &back, 10.0f);
  Vector3 sphereAt = face * 1.5f;
  CCollisionSphere* s = sphere(&sphereAt, 1.0f);
  Vector3 base = face * 1.2f - Vector3(0, 0, 0.5f);
  CCollisionCylinder* c = cylinder(&base, Vector3(0, 0, 1), 0.3f, 1.0f);
  struct Case {
    const char* name;
    CCollisionObject* from;
    CCollisionObject* to;
    Vector3 want;
  } cases[] = {
      {"hull <- infinite ray", hull, infinite, face}, {"infinite ray -> hull", infinite, hull, face},
      {"hull <- finite ray", hull, finite, face},     {"finite ray -> hull", finite, hull, -face},
      {"hull <- sphere", hull, s, face},              {"sphere -> hull", s, hull, -face},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Vector3 p, n;
    // The slot for the other's type, reached as the dispatch reaches it.
    ASSERT_TRUE(k.to->intersect(k.from, &p, &n, nullptr));
    expectNear(n, k.want, 2e-3f);
  }
  // The cylinder routine chooses its face by its own depth rule: some face of the turned hull.
  Vector3 p0, n0;
  ASSERT_TRUE(c->intersect(hull, &p0, &n0, nullptr));
  float best = 0;
  for (int k = 0; k < 3; ++k) best = std::max(best, std::fabs(n0.dot(turned.getRow(k))));
  EXPECT_NEAR(best, 1.0f, 1e-4f);

  // Swept: a sphere moving onto the face.
  Vector3 farAt = face * 4.0f;
  CCollisionSphere* mover = sphere(&farAt, 1.0f);
  const Vector3 motion = -face * 4.0f, still(0, 0, 0);
  Vector3 p, n;
  float t = -1;
  ASSERT_TRUE(hull->intersectTemporalSphere(mover, &still, &motion, &p, &n, &t, nullptr));
  EXPECT_NEAR(t, 0.5f, 1e-3f);
  expectNear(n, face, 2e-3f);
  ASSERT_TRUE(mover->intersectTemporalConvexHull(hull, &motion, &still, &p, &n, &t, nullptr));
  expectNear(n, -face, 2e-3f);
}

TEST_F(CollisionTest, HullPlanesAreOwnedOrShared) {
  // Shared planes stay with their owner when the hull goes.
  std::vector<Vector3> normals = {Vector3(1, 0, 0), Vector3(-1, 0, 0)};
  std::vector<float> distances = {-1, -1};
  Vector3 at(0, 0, 0);
  auto* shared = make<CCollisionConvexHull>(CCollisionObject::COLLISION_CONVEXHULL);
  shared->position = &at;
  shared->numPlanes = 2;
  shared->pPlaneNormals = normals.data();
  shared->pPlaneD = distances.data();
  EXPECT_TRUE(manager->releaseResource(shared->getResourceHandle()));
  expectNear(normals[1], Vector3(-1, 0, 0));
  EXPECT_FLOAT_EQ(distances[0], -1.0f);

  // A hull gets its planes once; setPlane needs them.
  auto* owned = make<CCollisionConvexHull>(CCollisionObject::COLLISION_CONVEXHULL);
  {
    AssertCapture asserts;
    owned->setPlane(0, Vector3(1, 0, 0), -1);
    EXPECT_TRUE(asserts.sawExpression("pPlaneNormals"));
  }
  owned->allocatePlanes(3);
  EXPECT_TRUE(owned->ownsPlanes);
  EXPECT_EQ(owned->numPlanes, 3u);
  Vector3* first = owned->pPlaneNormals;
  {
    AssertCapture asserts;
    owned->allocatePlanes(5);
    EXPECT_TRUE(asserts.sawExpression("!pPlaneNormals"));
  }
  EXPECT_EQ(owned->pPlaneNormals, first);
  EXPECT_EQ(owned->numPlanes, 3u);
  EXPECT_TRUE(manager->releaseResource(owned->getResourceHandle()));  // ASan sees the arrays freed once
}

}  // namespace collision_convex_hull_test
