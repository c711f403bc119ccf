// Cylinders: their placement cache, filing queries and tests against spheres, rays and cylinders.
#include "CollisionFixture.h"
#include "utility/intersection.h"

#include <cmath>

namespace collision_cylinder_test {

namespace {
void expectNear(const Vector3& v, const Vector3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(v.x, want.x, tolerance);
  EXPECT_NEAR(v.y, want.y, tolerance);
  EXPECT_NEAR(v.z, want.z, tolerance);
}
const float ROOT_HALF = std::sqrt(0.5f);
}  // namespace

TEST_F(CollisionTest, ManagerMakesCylindersAndHullsWithTheirStartingValues) {
  auto* c = make<CCollisionCylinder>(CCollisionObject::COLLISION_CYLINDER);
  auto* h = make<CCollisionConvexHull>(CCollisionObject::COLLISION_CONVEXHULL);
  ASSERT_TRUE(c && h);
  EXPECT_STREQ(c->getTypeName(), "CollisionCylinder");
  EXPECT_STREQ(h->getTypeName(), "CollisionConvexHull");
  EXPECT_EQ(c->frameStamp, 0xFFFFFFFFu);
  EXPECT_EQ(h->updateStamp, 0xFFFFFFFFu);
  EXPECT_EQ(c->position, nullptr);
  EXPECT_EQ(h->numPlanes, 0u);
  EXPECT_EQ(h->pPlaneNormals, nullptr);
  EXPECT_FALSE(h->ownsPlanes);
  EXPECT_EQ(manager->getNumCollisionObjects(), 2u);
}

// The x-y footprint and the box test take the true extent of the solid: each end disc reaches
// r * sqrt(1 - a_c^2) either way along world axis c.
TEST_F(CollisionTest, CylinderFilingQueriesUseTheTrueExtent) {
  struct Case {
    const char* name;
    Vector3 base, axis;
    float radius, height;
    // isInsideRect(minX, minY, maxX, maxY, margin)
    float rect[5];
    bool inside;
  } cases[] = {
      {"upright, margin 1", {10, 10, 0}, {0, 0, 1}, 2, 5, {7, 7, 13, 13, 1.0f}, true},
      {"upright, margin 1.5", {10, 10, 0}, {0, 0, 1}, 2, 5, {7, 7, 13, 13, 1.5f}, false},
      // Lying at 45 degrees: its rim reaches y = -1.41 below the base.
      {"45 degrees, whole extent", {0, 0, 0}, {ROOT_HALF, ROOT_HALF, 0}, 2, 10, {-1.5f, -1.5f, 8.6f, 8.6f, 0}, true},
      {"45 degrees, rim below min y", {0, 0, 0}, {ROOT_HALF, ROOT_HALF, 0}, 2, 10, {-1.5f, 0, 8.6f, 8.6f, 0}, false},
      {"45 degrees, rim beyond max y", {0, 0, 0}, {ROOT_HALF, ROOT_HALF, 0}, 2, 10, {-1.5f, -1.5f, 8.6f, 8, 0}, false},
      {"along x", {0, 0, 0}, {1, 0, 0}, 1, 10, {0, -1, 10, 1, 0}, true},
      {"along x, 0.1 short", {0, 0, 0}, {1, 0, 0}, 1, 10, {0, -1, 9.9f, 1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 base = c.base;
    CCollisionCylinder* cyl = cylinder(&base, c.axis, c.radius, c.height);
    EXPECT_EQ(cyl->isInsideRect(c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.rect[4]), c.inside);
    const Vector3 lo(c.rect[0], c.rect[1], -100), hi(c.rect[2], c.rect[3], 100);
    EXPECT_EQ(cyl->isInsideRectCorners(&lo, &hi, c.rect[4]), c.inside);
    manager->releaseResource(cyl->getResourceHandle());
  }

  // An upright cylinder's footprint is its base disc's square, not a zero-width line.
  Vector3 base(10, 10, 0);
  CCollisionCylinder* upright = cylinder(&base, Vector3(0, 0, 1), 2, 5);
  upright->updateWorldTransform();
  expectNear(upright->side, Vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(upright->footprint[0], 8.0f);
  EXPECT_FLOAT_EQ(upright->footprint[1], 12.0f);
  EXPECT_TRUE(upright->overlapsRect(12, 0, 20, 20, 0));      // touching the rim counts
  EXPECT_FALSE(upright->overlapsRect(12.1f, 0, 20, 20, 0));  // just clear
  EXPECT_TRUE(upright->overlapsRect(12.1f, 0, 20, 20, 0.2f));
  // The rim, not only the base point, has to stay inside the box.
  const Vector3 boxLo(8, 8, 0), boxHi(12, 12, 5), tightHi(11.9f, 12, 5), lowTop(12, 12, 4.9f);
  EXPECT_TRUE(upright->isInsideBox(&boxLo, &boxHi));
  EXPECT_FALSE(upright->isInsideBox(&boxLo, &tightHi));
  EXPECT_FALSE(upright->isInsideBox(&boxLo, &lowTop));

  // Lying at 45 degrees its rim overlaps a rectangle that the base-to-top line misses.
  Vector3 origin(0, 0, 0);
  CCollisionCylinder* tilted = cylinder(&origin, Vector3(ROOT_HALF, ROOT_HALF, 0), 2, 10);
  EXPECT_TRUE(tilted->overlapsRect(0, 8, 10, 20, 0));
  EXPECT_FALSE(tilted->overlapsRect(0, 8.6f, 10, 20, 0));
}

TEST_F(CollisionTest, CylinderPlacementIsCachedOncePerWorldFrame) {
  Vector3 owner(1, 2, 3);
  Matrix3x3 turned;
  turned.set(0, 1, 0, -1, 0, 0, 0, 0, 1);  // a quarter turn about z: x -> y
  CCollisionCylinder* c = cylinder(&owner, Vector3(1, 0, 0), 1, 10);
  c->orientation = &turned;
  c->offset = Vector3(5, 0, 0);
  const std::uint64_t before = worldTransformRecomputations();
  Vector3 at;
  ASSERT_TRUE(c->getWorldPosition(&at));
  expectNear(at, Vector3(1, 7, 3));
  const Vector3 lo(-100, -100, -100), hi(100, 100, 100);
  EXPECT_TRUE(c->isInsideBox(&lo, &hi));
  EXPECT_TRUE(c->overlapsRect(0, 0, 5, 8, 0));
  EXPECT_EQ(worldTransformRecomputations() - before, 1u);

  // The owner moves: getCentre sees it now, getPosition only after the next frame's update.
  owner = Vector3(11, 2, 3);
  Vector3 centre, position;
  ASSERT_TRUE(c->getCentre(&centre));
  expectNear(centre, Vector3(11, 7 + 5, 3));
  ASSERT_TRUE(c->getPosition(&position));
  expectNear(position, Vector3(1, 7 + 5, 3));
  nextFrame();
  ASSERT_TRUE(c->getWorldPosition(&at));
  expectNear(at, Vector3(11, 7, 3));
  EXPECT_EQ(worldTransformRecomputations() - before, 2u);

  // The radius is not part of the bounding radius.
  c->height = 10;
  c->radius = 50;
  float r = 0;
  ASSERT_TRUE(c->getBoundingRadius(&r));
  EXPECT_FLOAT_EQ(r, 5.0f);
}

// The projection is the solid's extent on the axis asked about, lowest first: a cylinder
// standing above the water at z = 100 must not look as if it reached down to -110.
TEST_F(CollisionTest, CylinderProjectsOntoAnAxisAsItsExtentAlongIt) {
  const float d = std::sqrt(0.5f);
  struct Case {
    const char* name;
    Vector3 axis, onto;
    float lo, hi;
  } cases[] = {
      {"upright onto z", Vector3(0, 0, 1), Vector3(0, 0, 1), 100, 110},
      {"hanging down onto z", Vector3(0, 0, -1), Vector3(0, 0, 1), 90, 100},
      {"upright onto -z", Vector3(0, 0, 1), Vector3(0, 0, -1), -110, -100},
      {"lying onto z", Vector3(1, 0, 0), Vector3(0, 0, 1), 98, 102},
      {"lying onto x", Vector3(1, 0, 0), Vector3(1, 0, 0), 5, 15},
      {"tilted 45 degrees onto z", Vector3(d, 0, d), Vector3(0, 0, 1), 100 - 2 * d, 100 + 10 * d + 2 * d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nextFrame();
    Vector3 base(5, 0, 100);
    CCollisionCylinder* cyl = cylinder(&base, c.axis, 2, 10);
    cyl->updateWorldTransform();
    float interval[2] = {0, 0};
    EXPECT_EQ(cyl->projectOntoAxis(&c.onto, interval), interval);
    EXPECT_NEAR(interval[0], c.lo, 1e-3f);
    EXPECT_NEAR(interval[1], c.hi, 1e-3f);
    manager->releaseResource(cyl->getResourceHandle());
  }
}

TEST_F(CollisionTest, CylinderTestsUseEachCylindersLocalTimesOwnerOrientation) {
  // A's local axis is y; its owner turns y into -x, so A lies from x = 0 to x = -10.
  Matrix3x3 turned;
  turned.set(0, 1, 0, -1, 0, 0, 0, 0, 1);
  Vector3 a(0, 0, 0), b(-5, 0, -5);
  CCollisionCylinder* ca = cylinder(&a, Vector3(0, 1, 0), 1, 10);
  ca->orientation = &turned;
  CCollisionCylinder* cb = cylinder(&b, Vector3(0, 0, 1), 1, 10);
  Vector3 p, n;
  EXPECT_TRUE(ca->intersectCylinder(cb, &p, &n, nullptr));
  EXPECT_TRUE(cb->intersect(ca, &p, &n, nullptr));
  nextFrame();
  b = Vector3(5, 0, -5);
  EXPECT_FALSE(ca->intersectCylinder(cb, &p, &n, nullptr));
  EXPECT_FALSE(cb->intersectCylinder(ca, &p, &n, nullptr));
}

TEST_F(CollisionTest, CylinderAgainstRaysAndSpheres) {
  // Upright at x = 5: a ray from the origin along x enters at distance 4.
  Vector3 base(5, 0, -5), origin(0, 0, 0), along(1, 0, 0);
  CCollisionCylinder* c = cylinder(&base, Vector3(0, 0, 1), 1, 10);
  struct RayCase {
    float length;
    bool hits;
  } rays[] = {{4.0f, true}, {3.99f, false}, {100.0f, true}};
  for (const RayCase& rc : rays) {
    SCOPED_TRACE(rc.length);
    CCollisionRay* ray = finiteRay(&origin, &along, rc.length);
    Vector3 p, n;
    EXPECT_EQ(c->intersectFiniteRay(ray, &p, &n, nullptr), rc.hits);
    EXPECT_EQ(ray->intersectCylinder(c, &p, &n, nullptr), rc.hits);
    if (rc.hits) {
      expectNear(p, Vector3(4, 0, 0));
      expectNear(n, Vector3(1, 0, 0));  // from the ray's side: into the cylinder
    }
    manager->releaseResource(ray->getResourceHandle());
  }
  CCollisionInfiniteRay* infinite = infiniteRay(&origin, along);
  Vector3 p, n;
  ASSERT_TRUE(c->intersectInfiniteRay(infinite, &p, &n, nullptr));
  expectNear(n, Vector3(-1, 0, 0));  // the cylinder's own outward normal
  ASSERT_TRUE(infinite->intersectCylinder(c, &p, &n, nullptr));
  expectNear(p, Vector3(4, 0, 0));

  // A sphere beside it: the cylinder reports towards the sphere, the sphere towards the
  // cylinder, each with one record naming itself first.
  Vector3 centre(7.5f, 0, 0);
  CCollisionSphere* s = sphere(&centre, 2.0f);
  LList list;
  ASSERT_TRUE(c->intersectSphere(s, &p, &n, &list));
  expectNear(n, Vector3(1, 0, 0));
  ASSERT_EQ(list.numItems, 1u);
  auto* record = static_cast<CIntersection*>(list.pHead->pData);
  EXPECT_EQ(record->objectA, c);
  EXPECT_EQ(record->objectB, s);
  deleteIntersectionList(&list);
  ASSERT_TRUE(s->intersectCylinder(c, &p, &n, &list));
  expectNear(n, Vector3(-1, 0, 0));
  ASSERT_EQ(list.numItems, 1u);
  EXPECT_EQ(static_cast<CIntersection*>(list.pHead->pData)->objectA, s);
  deleteIntersectionList(&list);
  nextFrame();
  centre = Vector3(8.1f, 0, 0);
  EXPECT_FALSE(c->intersectSphere(s, &p, &n, &list));
  EXPECT_FALSE(s->intersectCylinder(c, &p, &n, &list));
  EXPECT_EQ(list.numItems, 0u);

  // Swept: a sphere moving 2 units towards it strikes it halfway.
  const Vector3 still(0, 0, 0), towards(-2, 0, 0);
  float t = -1;
  centre = Vector3(9, 0, 0);
  nextFrame();
  ASSERT_TRUE(s->intersectTemporal(c, &towards, &still, &p, &n, &t, nullptr));
  EXPECT_NEAR(t, 0.5f, 1e-3f);
  ASSERT_TRUE(c->intersectTemporal(s, &still, &towards, &p, &n, &t, nullptr));
  EXPECT_NEAR(t, 0.5f, 1e-3f);
}

// Contacts whose normal a caller pushes, bounces or aims along: each a unit direction, taken
// from the cylinder's own frame on its axis, and against the motion for a sphere that
// already overlaps when its sweep starts (not a point behind it on the exit face).
TEST_F(CollisionTest, SphereCylinderContactsAreUnitAndComeFromTheCylindersFrame) {
  // Upright at the origin, radius 1, height 2; row 1 of its frame is +x.
  Vector3 base(0, 0, 0), centre;
  CCollisionCylinder* c = cylinder(&base, Vector3(0, 0, 1), 1, 2);
  c->localOrientation.set(0, 0, 1, 1, 0, 0, 0, 1, 0);
  CCollisionSphere* s = sphere(&centre, 0.5f);
  const Vector3 still(0, 0, 0);
  const float R = ROOT_HALF;
  struct Case {
    const char* what;
    Vector3 centre;
    float radius;
    Vector3 motion;
    Vector3 point, normal;  // from the cylinder's side
  } cases[] = {
      {"overlapping at the start of a sweep", {0.5f, 0, 1}, 0.5f, {0, 10, 0}, {0.5f, 0, 1}, {0, -1, 0}},
      {"overlapping a cap at the start", {0.2f, 0, 2.3f}, 0.5f, {0, 0, -1}, {0.2f, 0, 2.3f}, {0, 0, 1}},
      {"centred on the axis", {0, 0, 1}, 1.0f, still, {1, 0, 1}, {1, 0, 0}},
      {"at the top rim", {1.3f, 0, 2.3f}, 0.5f, still, {1, 0, 2}, {R, 0, R}},
      {"at the bottom rim", {0, -1.3f, -0.3f}, 0.5f, still, {0, -1, 0}, {0, -R, -R}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    nextFrame();
    centre = k.centre;
    s->radius = k.radius;
    Vector3 p, n;
    float t = -1;
    ASSERT_TRUE(s->intersectTemporal(c, &k.motion, &still, &p, &n, &t, nullptr));
    EXPECT_EQ(t, 0.0f);
    expectNear(p, k.point);
    expectNear(n, k.normal);
    if (k.motion.lengthSquared() == 0.0f) {
      // a->intersect(b) is b's test of a: the cylinder's own normal, then the sphere's.
      ASSERT_TRUE(s->intersect(c, &p, &n, nullptr));
      expectNear(n, k.normal);
      ASSERT_TRUE(c->intersect(s, &p, &n, nullptr));
      expectNear(n, -k.normal);  // from the sphere's side
    }
  }
}

}  // namespace collision_cylinder_test
