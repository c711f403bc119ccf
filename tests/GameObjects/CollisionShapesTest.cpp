// Spheres, rays, points, none and polygons: their tests, queries and world-centre cache.
#include "CollisionFixture.h"
#include "support/AssertCapture.h"
#include "utility/intersection.h"

#include <cmath>
#include <limits>

namespace collision_shapes_test {

using testing_support::AssertCapture;

namespace {
// Compares each component by itself, not the distance. A failure is reported at these lines, so a
// caller that loops needs a SCOPED_TRACE to tell its cases apart.
void expectNear(const Vector3& v, const Vector3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(v.x, want.x, tolerance);
  EXPECT_NEAR(v.y, want.y, tolerance);
  EXPECT_NEAR(v.z, want.z, tolerance);
}
}  // namespace

TEST_F(CollisionTest, SpherePairsTouchAtEqualityAndReportTowardsTheOther) {
  Vector3 a(0, 0, 0), b(2.0f, 0, 0);
  CCollisionSphere* s1 = sphere(&a, 1.0f);
  CCollisionSphere* s2 = sphere(&b, 1.0f);
  Vector3 p, n;
  EXPECT_TRUE(s1->intersectSphere(s2, &p, &n, nullptr));
  expectNear(n, Vector3(1, 0, 0));  // from s1 towards s2
  expectNear(p, Vector3(1, 0, 0));
  // The sphere reads b through its pointer, but only once in a frame. Without the new frame the
  // next test would still use the centre at x = 2 and report a touch.
  nextFrame();
  b = Vector3(2.001f, 0, 0);
  EXPECT_FALSE(s1->intersectSphere(s2, &p, &n, nullptr));
  // The same centre: the other sphere's centre and (0, 1, 0).
  nextFrame();
  b = a;
  EXPECT_TRUE(s1->intersect(s2, &p, &n, nullptr));
  expectNear(p, a);
  expectNear(n, Vector3(0, 1, 0));
}

// With row vectors the offset (0, 0, 10) becomes ten times the matrix's third row, (10, 0, 0);
// added to the owner at (1, 2, 3) this gives (11, 2, 3). The getters for offset and position hand
// back the unturned inputs.
TEST_F(CollisionTest, SphereOffsetTurnsWithItsOwner) {
  Vector3 owner(1, 2, 3);
  Matrix3x3 turned;
  turned.set(0, 0, -1, 0, 1, 0, 1, 0, 0);  // third row (1, 0, 0)
  CCollisionSphere* s = sphere(&owner, 1.0f);
  s->orientation = &turned;
  s->offset = Vector3(0, 0, 10);
  Vector3 c;
  ASSERT_TRUE(s->getWorldPosition(&c));
  expectNear(c, Vector3(11, 2, 3));
  Vector3 offset;
  expectNear(*s->getOffset(&offset), Vector3(0, 0, 10));
  Vector3 pos;
  ASSERT_TRUE(s->getPosition(&pos));
  expectNear(pos, owner);  // the owner's point, not the centre
}

TEST_F(CollisionTest, SphereCentreIsComputedOncePerWorldFrame) {
  Vector3 owner(0, 0, 0), other(5, 0, 0);
  CCollisionSphere* s = sphere(&owner, 1.0f);
  CCollisionSphere* t = sphere(&other, 1.0f);
  Vector3 p, n;
  const std::uint64_t before = worldTransformRecomputations();
  // The first pass computes both centres, and the other nine find them cached.
  for (int i = 0; i < 10; ++i) s->intersect(t, &p, &n, nullptr);
  EXPECT_EQ(worldTransformRecomputations() - before, 2u);  // each sphere once
  // Moving the owner: tests keep the frame's centre, getCentre follows at once.
  owner = Vector3(4, 0, 0);
  // At x = 4 the sphere would reach the one at x = 5; the miss shows that the test still uses the
  // old centre at 0.
  EXPECT_FALSE(s->intersect(t, &p, &n, nullptr));
  Vector3 c;
  s->getCentre(&c);
  expectNear(c, owner);
  float interval[2];
  const Vector3 axis(1, 0, 0);
  // A fresh centre would give 4 - 1 = 3 as the lower end.
  s->projectOntoAxis(&axis, interval);
  EXPECT_FLOAT_EQ(interval[0], -1.0f);  // the cached centre, no update first
  nextFrame();
  EXPECT_TRUE(s->intersect(t, &p, &n, nullptr));
  // Two more for the new frame, one for each sphere. The getCentre call in between is not counted.
  EXPECT_EQ(worldTransformRecomputations() - before, 4u);
}

TEST_F(CollisionTest, SphereFilingQueriesCountEqualityAsInside) {
  Vector3 c(5, 5, 5);
  CCollisionSphere* s = sphere(&c, 1.0f);
  const Vector3 lo(4, 4, 4), hi(6, 6, 6), lo2(4.5f, 4, 4);
  EXPECT_TRUE(s->isInsideBox(&lo, &hi));
  EXPECT_FALSE(s->isInsideBox(&lo2, &hi));
  EXPECT_TRUE(s->isInsideRect(4, 4, 6, 6, 0.0f));
  // The margin shrinks the rectangle to 4.01 to 5.99, while the sphere spans 4 to 6.
  EXPECT_FALSE(s->isInsideRect(4, 4, 6, 6, 0.01f));
  EXPECT_TRUE(s->isInsideRectCorners(&lo, &hi, 0.0f));
  EXPECT_TRUE(s->overlapsRect(6, 6, 9, 9, 0.0f));   // touching the corner square's edges
  EXPECT_FALSE(s->overlapsRect(6.5f, 0, 9, 9, 0.0f));
  // The grown rectangle starts at 6.5 - 0.5 = 6, which is just where the sphere ends, and equality
  // counts.
  EXPECT_TRUE(s->overlapsRect(6.5f, 0, 9, 9, 0.5f));  // the margin grows the rectangle
}

// A call a->intersect(b) ends in the test of b's shape, so swapping the two shapes swaps which
// side the normal is seen from. Both orders are checked for that reason.
TEST_F(CollisionTest, RaysAgainstSpheres) {
  Vector3 origin(0, 0, 0), dir(1, 0, 0), c(11, 0, 0);
  CCollisionSphere* s = sphere(&c, 1.0f);
  CCollisionRay* ray = finiteRay(&origin, &dir, 10.0f);
  CCollisionInfiniteRay* inf = infiniteRay(&origin, dir);
  Vector3 p, n;
  // Entry at exactly the length touches; from both sides of the dispatch.
  EXPECT_TRUE(ray->intersect(s, &p, &n, nullptr));  // the sphere's test: outward normal
  expectNear(n, Vector3(-1, 0, 0));
  EXPECT_TRUE(s->intersect(ray, &p, &n, nullptr));  // the ray's test: reversed normal
  expectNear(n, Vector3(1, 0, 0));
  expectNear(p, Vector3(10, 0, 0));
  // The length is read at each test and not cached, so this needs no new frame.
  ray->length = 9.0f;
  EXPECT_FALSE(s->intersect(ray, &p, &n, nullptr));
  ray->length = 10.0f;
  nextFrame();
  c = Vector3(11.5f, 0, 0);
  // The sphere is now entered at 10.5, beyond the finite ray's length of 10 but within reach of
  // the infinite one.
  EXPECT_FALSE(s->intersect(ray, &p, &n, nullptr));
  EXPECT_TRUE(s->intersect(inf, &p, &n, nullptr));
  // A start inside: t = 0 at the start, normal towards the centre.
  nextFrame();
  c = Vector3(0.5f, 0, 0);
  EXPECT_TRUE(s->intersect(ray, &p, &n, nullptr));
  expectNear(p, origin);
  expectNear(n, Vector3(1, 0, 0));
  // Swept tests of rays report time 0.
  float t = 0.5f;
  const Vector3 m(3, 0, 0), still(0, 0, 0);
  EXPECT_TRUE(ray->intersectTemporal(s, &still, &m, &p, &n, &t, nullptr));
  EXPECT_EQ(t, 0.0f);
  t = 0.5f;
  EXPECT_TRUE(s->intersectTemporal(inf, &m, &still, &p, &n, &t, nullptr));
  EXPECT_EQ(t, 0.0f);
  // Rays do not meet rays.
  EXPECT_FALSE(ray->intersect(inf, &p, &n, nullptr));
  EXPECT_FALSE(inf->intersect(ray, &p, &n, nullptr));
}

TEST_F(CollisionTest, RaysAndSpheresAgainstPolygons) {
  // A triangle in the plane x = 5, facing the rays' start.
  const Vector3 corners[3] = {Vector3(5, 5, -5), Vector3(5, -5, -5), Vector3(5, 0, 5)};
  // The plane lies 5 ahead of the origin, so a length of 4 falls short and 6 reaches it.
  CCollisionPoly* tri = poly(corners);
  Vector3 origin(0, 0, 0), dir(1, 0, 0);
  CCollisionRay* ray = finiteRay(&origin, &dir, 4.0f);
  Vector3 p, n;
  EXPECT_FALSE(ray->intersect(tri, &p, &n, nullptr));
  ray->length = 6.0f;
  EXPECT_TRUE(ray->intersect(tri, &p, &n, nullptr));
  expectNear(p, Vector3(5, 0, 0));
  expectNear(n, tri->planeNormal);
  EXPECT_TRUE(tri->intersect(ray, &p, &n, nullptr));
  expectNear(n, tri->planeNormal);
  // The polygon reports its plane normal; the sphere's own test the routine's normal.
  Vector3 c(5.5f, 0.0f, -5.5f);  // beyond the edge c0-c1: the routine leans its normal out
  // The nearest point of the triangle is (5, 0, -5) on the edge, sqrt(0.5) or about 0.71 from the
  // centre, so a radius of 1 touches. The direction from there to the centre is halfway between
  // the plane's normal and the plane itself, which makes the two reported normals clearly differ.
  CCollisionSphere* s = sphere(&c, 1.0f);
  Vector3 fromPoly, fromSphere;
  ASSERT_TRUE(s->intersect(tri, &p, &fromPoly, nullptr));
  ASSERT_TRUE(tri->intersect(s, &p, &fromSphere, nullptr));
  expectNear(fromPoly, tri->planeNormal);
  EXPECT_GT((fromSphere - tri->planeNormal).length(), 0.1f);
  // No swept test of a polygon.
  float t = 0.0f;
  const Vector3 still(0, 0, 0);
  EXPECT_FALSE(ray->intersectTemporal(tri, &still, &still, &p, &n, &t, nullptr));
  EXPECT_FALSE(s->intersectTemporal(tri, &still, &still, &p, &n, &t, nullptr));
  // Projection of a triangle.
  const Vector3 flat[3] = {Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 3, 0)};
  CCollisionPoly* small = poly(flat);
  const Vector3 axis(1, 0, 0);
  float interval[2];
  small->projectOntoAxis(&axis, interval);
  EXPECT_FLOAT_EQ(interval[0], 0.0f);
  EXPECT_FLOAT_EQ(interval[1], 2.0f);
}

TEST_F(CollisionTest, FiniteRayFilingUsesBothEndsAndIgnoresTheMargin) {
  Vector3 start(1, 1, 0), dir(1, 0, 0);
  CCollisionRay* ray = finiteRay(&start, &dir, 3.0f);
  const Vector3 lo(0, 0, -1), hi(4, 2, 1);
  EXPECT_TRUE(ray->isInsideBox(&lo, &hi));  // the end (4, 1, 0) lies on the bound
  // A margin of 50 would shrink this 4 by 2 rectangle to nothing, so a true answer shows that it
  // has no effect.
  EXPECT_TRUE(ray->isInsideRect(0, 0, 4, 2, 50.0f));
  EXPECT_TRUE(ray->isInsideRectCorners(&lo, &hi, 50.0f));
  EXPECT_FALSE(ray->isInsideRect(0, 0, 3.9f, 2, 0.0f));
  // The ray runs from x = 1 to x = 4, so its far end lies within this rectangle, which starts at
  // 3.
  EXPECT_TRUE(ray->overlapsRect(3, 0, 9, 9, 0.0f));
  EXPECT_FALSE(ray->overlapsRect(4, 0, 9, 9, 0.0f));  // both ends on the outer side of x = 4
  EXPECT_FALSE(ray->overlapsRect(4, 0, 9, 9, 100.0f));
}

TEST_F(CollisionTest, NoneAndPointTouchNothingButThePointFilesAnywhere) {
  Vector3 at(0, 0, 0), dir(1, 0, 0);
  CCollisionNone* none = make<CCollisionNone>(CCollisionObject::COLLISION_NONE);
  std::uint32_t ph = 0;
  ASSERT_TRUE(manager->instantiateResource(CCollisionObject::COLLISION_POINT, &ph, 1));
  CResource* r = nullptr;
  ASSERT_TRUE(manager->acquireResource(ph, &r));
  auto* point = static_cast<CCollisionPoint*>(r);
  point->position = &at;
  // These all sit at the very spot of the point, so a miss cannot be put down to distance.
  CCollisionObject* others[] = {sphere(&at, 5.0f), finiteRay(&at, &dir, 5.0f), infiniteRay(&at, dir)};
  const Vector3 still(0, 0, 0);
  for (CCollisionObject* inert : {static_cast<CCollisionObject*>(none), static_cast<CCollisionObject*>(point)}) {
    for (CCollisionObject* o : others) {
      SCOPED_TRACE(::testing::Message() << inert->getTypeName() << " / " << o->getTypeName());
      // Marker values: a test that answers false must leave the caller's point and time as they
      // were.
      Vector3 p(7, 7, 7), n(7, 7, 7);
      float t = 7.0f;
      EXPECT_FALSE(inert->intersect(o, &p, &n, nullptr));
      EXPECT_FALSE(o->intersect(inert, &p, &n, nullptr));
      EXPECT_FALSE(inert->intersectTemporal(o, &still, &still, &p, &n, &t, nullptr));
      EXPECT_FALSE(o->intersectTemporal(inert, &still, &still, &p, &n, &t, nullptr));
      expectNear(p, Vector3(7, 7, 7));
      EXPECT_EQ(t, 7.0f);
    }
  }
  const Vector3 lo(1, 1, 1), hi(0, 0, 0);  // empty box
  EXPECT_TRUE(point->isInsideBox(&lo, &hi));
  EXPECT_TRUE(point->isInsideRect(1, 1, 0, 0, 9.0f));
  EXPECT_TRUE(point->overlapsRect(1, 1, 0, 0, 0.0f));
  EXPECT_FALSE(none->isInsideBox(&hi, &lo));
  Vector3 c;
  EXPECT_FALSE(point->getCentre(&c));  // copied, but no extent to report
  const Vector3 axis(0, 1, 0);
  float interval[2];
  none->projectOntoAxis(&axis, interval);
  EXPECT_EQ(interval[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(interval[1], std::numeric_limits<float>::infinity());
  // Even with a position set, this shape does not hand out the pointer.
  none->position = &at;
  EXPECT_EQ(none->getPositionPointer(), nullptr);
  point->position = nullptr;
  AssertCapture asserts;
  EXPECT_FALSE(point->getPosition(&c));
  EXPECT_TRUE(asserts.sawExpression("position"));
}

TEST_F(CollisionTest, ValidateReportsNonFiniteValuesAndChangesNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  Vector3 bad(inf, 0, 0), good(0, 0, 0);
  Matrix3x3 badTurn;
  badTurn.M[4] = std::nanf("");
  CCollisionSphere* s = sphere(&good, 1.0f);
  s->orientation = &badTurn;
  {
    AssertCapture asserts;
    s->validate();
    EXPECT_TRUE(asserts.sawExpression("isValidFloat(M[i])"));
  }
  CCollisionInfiniteRay* ray = infiniteRay(&bad, Vector3(1, 0, 0));
  AssertCapture asserts;
  ray->validate();
  // This is the asserted expression as text, so a change to that expression calls for the same
  // change here.
  EXPECT_TRUE(asserts.sawExpression("isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z)"));
}

}  // namespace collision_shapes_test
