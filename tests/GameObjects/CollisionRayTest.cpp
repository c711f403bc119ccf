// The finite ray's own operations, and the stand-in hierarchy it is tested against.
#include "CollisionFixture.h"
#include "GameObjects/CollisionHierarchy.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace collision_ray_test {

using testing_support::AssertCapture;

namespace {
// EXPECT_FLOAT_EQ allows a few units in the last place, so rounded results still match.
void expectVector(const Vector3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}
}  // namespace

TEST(CollisionRay, ReportsItsSegment) {
  Vector3 start(1.0f, 2.0f, 3.0f);
  Vector3 up(0.0f, 0.0f, 1.0f);
  // The ray starts at z = 3 and is 10 long, so its midpoint is at z = 8 and a radius of 5 covers z
  // from 3 to 13.
  CCollisionRay ray(&start, &up, 10.0f);
  Vector3 centre, position;
  float radius = 0.0f;
  EXPECT_TRUE(ray.getCentre(&centre));
  EXPECT_TRUE(ray.getPosition(&position));
  EXPECT_TRUE(ray.getBoundingRadius(&radius));
  // The position is the midpoint (with the radius it covers the segment), the centre the start.
  expectVector(position, 1.0f, 2.0f, 8.0f);
  expectVector(centre, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(radius, 5.0f);
  EXPECT_EQ(ray.getType(), 0x81000003u);
  EXPECT_STREQ(ray.getTypeName(), "CollisionFiniteRay");
  EXPECT_EQ(ray.getResourceType(), CResource::RESOURCETYPE_COLLISIONOBJECT);

  // The position is followed, not copied.
  start = Vector3(0.0f, 0.0f, 0.0f);
  // With the start moved to the origin, the same ray must now give a midpoint at z = 5.
  ray.getPosition(&position);
  expectVector(position, 0.0f, 0.0f, 5.0f);

  // Starting from nines shows that getOffset really writes its zeros.
  Vector3 vector(9.0f, 9.0f, 9.0f);
  EXPECT_EQ(ray.getOffset(&vector), &vector);
  expectVector(vector, 0.0f, 0.0f, 0.0f);
  // The projection is the direction's on both ends, wherever the segment lies.
  Vector3 axis(0.0f, 0.6f, 0.8f);
  // The direction (0, 0, 1) dotted with the axis is 0.8. The length of 10 plays no part, or one
  // end would be 8.
  float interval[2] = {};
  EXPECT_EQ(ray.projectOntoAxis(&axis, interval), interval);
  EXPECT_FLOAT_EQ(interval[0], 0.8f);
  EXPECT_FLOAT_EQ(interval[1], 0.8f);
}

TEST(CollisionRay, ValidationReportsNonFiniteVectors) {
  const float inf = std::numeric_limits<float>::infinity();
  Vector3 good(1.0f, 2.0f, 3.0f);
  Vector3 bad(0.0f, inf, 0.0f);
  struct Case {
    Vector3* position;
    Vector3* direction;
    // The text of the checked condition itself, so rewording that condition means changing it here
    // too.
    const char* expected;  // null: silent
  };
  // Null vectors are allowed and pass silently; a vector with an infinite part gives exactly one
  // report.
  const Case cases[] = {
      {nullptr, nullptr, nullptr},
      {&good, &good, nullptr},
      {&good, &bad, "isValidFloat(direction->x) && isValidFloat(direction->y) && isValidFloat(direction->z)"},
      {&bad, nullptr, "isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z)"},
  };
  for (const Case& c : cases) {
    // The capture starts before the ray is built, so a report from the constructor would be
    // counted as well.
    AssertCapture asserts;
    CCollisionRay ray(c.position, c.direction, 1.0f);
    ray.validate();
    if (c.expected) {
      EXPECT_EQ(asserts.count(), 1u);
      EXPECT_TRUE(asserts.sawExpression(c.expected));
    } else {
      EXPECT_EQ(asserts.count(), 0u);
    }
  }
}

TEST_F(CollisionTest, HierarchiesReportTheEnabledLeavesARayTouches) {
  Vector3 c1(5.0f, 0.0f, 0.0f), c2(8.0f, 0.0f, 0.0f), c3(5.0f, 9.0f, 0.0f);
  CCollisionObject* leaves[] = {sphere(&c1, 1.0f), sphere(&c2, 1.0f), sphere(&c3, 1.0f)};
  // A second copy of the leaf pointers for the releases at the end, whatever the build does with
  // the array it is given.
  CCollisionObject* shapes[] = {leaves[0], leaves[1], leaves[2]};
  const std::uint32_t ids[] = {10, 20, 30};
  // The 7 is there to show that the build leaves its last argument untouched.
  std::uint32_t nodes = 0, spheres = 0, unused = 7;
  CCollisionHierarchy* h = CCollisionHierarchy::buildHierarchyFromObjects(leaves, ids, 3, 10, &nodes, &spheres, &unused);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(unused, 7u);
  Vector3 start, dir(1.0f, 0.0f, 0.0f);
  CCollisionRay ray(&start, &dir, 100.0f);
  Vector3 point, normal;
  // Lists the hits of the latest intersect call. The iterator is reset first, so each call starts
  // from the first hit.
  auto touched = [&] {
    std::vector<std::uint32_t> out;
    h->resetHitIterator();
    std::uint32_t id = 0;
    while (h->getNextHit(&id)) out.push_back(id);
    return out;
  };
  // The nearer sphere's entry point, measured from the ray's start.
  EXPECT_TRUE(ray.intersect(h, &point, &normal, nullptr));
  // The ray runs along x and enters the first sphere at 5 - 1 = 4 and the second at 8 - 1 = 7. The
  // third, 9 units off in y, is missed.
  EXPECT_NEAR(point.x, 4.0f, 1e-4f);
  std::vector<std::uint32_t> ids12 = touched();
  // Sorted because the order of the hits is not part of what is tested.
  std::sort(ids12.begin(), ids12.end());
  EXPECT_EQ(ids12, (std::vector<std::uint32_t>{10, 20}));
  CCollisionHierarchy::setLeavesEnabledById(h, 10, false);
  // Asked from the hierarchy's side this time, so both directions of the call are covered.
  EXPECT_TRUE(h->intersect(&ray, &point, &normal, nullptr));
  EXPECT_EQ(touched(), (std::vector<std::uint32_t>{20}));
  EXPECT_NEAR(point.x, 7.0f, 1e-4f);
  CCollisionHierarchy::setLeavesEnabledById(h, 20, false);
  EXPECT_FALSE(ray.intersect(h, &point, &normal, nullptr));  // the root's sphere is touched, no leaf is
  EXPECT_TRUE(touched().empty());
  // Both disabled leaves must come back, which the two hits below confirm.
  h->enableAll();
  EXPECT_TRUE(ray.intersect(h, &point, &normal, nullptr));
  EXPECT_EQ(touched().size(), 2u);
  // The nodes and the bounding sphere have no slots; the leaves stay the owner's.
  EXPECT_EQ(manager->getNumCollisionSpheres(), 4u);
  delete h;
  EXPECT_EQ(manager->getNumCollisionHierarchies(), 0u);
  EXPECT_EQ(manager->getNumCollisionSpheres(), 4u);
  // The leaves can still be released after the hierarchy is deleted, and the three releases take
  // the count from 4 to 1.
  for (CCollisionObject* shape : shapes) EXPECT_TRUE(manager->releaseResource(shape->getResourceHandle()));
  EXPECT_EQ(manager->getNumCollisionSpheres(), 1u);
}

}  // namespace collision_ray_test
