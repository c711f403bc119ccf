// The simple collision hierarchy: root-only answers, the best and earliest child, the pair
// tests, intersection records, and objects without a root.
#include "CollisionFixture.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "utility/intersection.h"

#include <initializer_list>
#include <vector>

namespace collision_simple_hierarchy_test {

class SimpleHierarchyTest : public CollisionTest {
 protected:
  // A simple hierarchy from the manager with this root and these children (taken over).
  CCollisionSimpleHierarchy* simple(CCollisionObject* root, std::initializer_list<CCollisionObject*> children) {
    // The manager creates the object empty; root and children are then filled in by hand, and with
    // no children the array is not allocated at all.
    auto* h = make<CCollisionSimpleHierarchy>(CCollisionObject::COLLISION_SIMPLEHIERARCHY);
    h->pRootCollisionObject = root;
    h->numChildCollisionObjects = static_cast<std::uint32_t>(children.size());
    if (children.size()) h->pChildCollisionObjects = new CCollisionObject*[children.size()];
    std::uint32_t i = 0;
    for (CCollisionObject* c : children) h->pChildCollisionObjects[i++] = c;
    return h;
  }
  // Points for shapes that must not move.
  Vector3* at(float x, float y, float z) {
    // Shapes keep the address they are given. Each point therefore has its own allocation, which
    // stays put when the vector grows; storing the vectors by value would leave earlier shapes
    // pointing at freed memory.
    points.push_back(std::make_unique<Vector3>(x, y, z));
    return points.back().get();
  }
  std::vector<std::unique_ptr<Vector3>> points;
};

TEST_F(SimpleHierarchyTest, RootOnlyObjectsAnswerWithTheRootsContactAndPairTestsMiss) {
  CCollisionSimpleHierarchy* h = simple(sphere(at(0, 0, 0), 5.0f), {});
  // The two roots are 3 apart with radii of 5, so they overlap. The misses at the end thus come
  // from the lack of children and not from the roots.
  CCollisionSimpleHierarchy* other = simple(sphere(at(3, 0, 0), 5.0f), {});
  Vector3 dir(1.0f, 0.0f, 0.0f);
  CCollisionObject* probes[] = {finiteRay(at(-10, 0, 0), &dir, 20.0f), infiniteRay(at(-10, 0, 0), dir),
                                sphere(at(6, 0, 0), 2.0f), cylinder(at(0, 6, -2), Vector3(0, 0, 1), 2.0f, 4.0f),
                                cube(at(0, -6, 0), 2.0f)};
  for (CCollisionObject* probe : probes) {
    SCOPED_TRACE(probe->getTypeName());
    Vector3 p, n, rp, rn;
    ASSERT_TRUE(probe->intersect(h, &p, &n, nullptr));
    ASSERT_TRUE(probe->intersect(h->pRootCollisionObject, &rp, &rn, nullptr));
    // Compared for exact equality, because the hierarchy has to pass on the root's own contact and
    // not one computed in another way.
    EXPECT_EQ(p.x, rp.x);
    EXPECT_EQ(p.y, rp.y);
    EXPECT_EQ(n.z, rn.z);
  }
  Vector3 p, n;
  float t = 0.0f;
  const Vector3 still(0, 0, 0), moving(1, 0, 0);
  EXPECT_FALSE(h->intersect(other, &p, &n, nullptr));
  EXPECT_FALSE(h->intersectTemporal(other, &moving, &still, &p, &n, &t, nullptr));
}

TEST_F(SimpleHierarchyTest, RaysReportTheChildContactNearestAheadOfTheirOrigin) {
  Vector3 dir(1.0f, 0.0f, 0.0f);
  // A finite ray starting inside a sphere meets it at its start; an infinite one where it leaves.
  const struct {
    const char* name;
    std::vector<Vector3> children;  // unit spheres, or r 0.5 at the origin
    bool hit;
    float x;
    bool infiniteHit;
    float infiniteX;
  } cases[] = {
      {"the nearer of two ahead", {Vector3(8, 0, 0), Vector3(5, 0, 0)}, true, 4.0f, true, 4.0f},
      {"one behind is not seen", {Vector3(-5, 0, 0), Vector3(9, 0, 0)}, true, 8.0f, true, 8.0f},
      {"one met at the origin is not ahead", {Vector3(0, 0, 0), Vector3(6, 0, 0)}, true, 5.0f, true, 0.5f},
      {"nothing ahead: false though the root was touched", {Vector3(0, 0, 0), Vector3(-5, 0, 0)}, false, 0.0f, true,
       0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CCollisionObject*> kids;
    for (const Vector3& v : c.children) kids.push_back(sphere(at(v.x, v.y, v.z), v.x == 0.0f ? 0.5f : 1.0f));
    // The root's radius of 20 takes in all the children and the rays' start, so the root is
    // touched in every case and only the children decide.
    CCollisionSimpleHierarchy* h = simple(sphere(at(0, 0, 0), 20.0f), {kids[0], kids[1]});
    for (bool finite : {true, false}) {
      CCollisionObject* ray = finite ? static_cast<CCollisionObject*>(finiteRay(at(0, 0, 0), &dir, 50.0f))
                                     : infiniteRay(at(0, 0, 0), dir);
      Vector3 p, n;
      const bool hit = finite ? c.hit : c.infiniteHit;
      EXPECT_EQ(ray->intersect(h, &p, &n, nullptr), hit) << finite;
      if (hit) {
        EXPECT_NEAR(p.x, finite ? c.x : c.infiniteX, 1e-4f) << finite;
      }
    }
  }
}

TEST_F(SimpleHierarchyTest, SpheresReportTheChildContactNearestTheRoot) {
  CCollisionObject* far = sphere(at(8, 0, 0), 1.0f);
  CCollisionObject* near = sphere(at(3, 0, 0), 1.0f);
  CCollisionSimpleHierarchy* h = simple(sphere(at(0, 0, 0), 20.0f), {far, near});
  // The probe spans x = 3.5 to 7.5 and so touches both children, one from 7 to 9 and the other
  // from 2 to 4. The child nearer the root's centre must win although it is listed second.
  CCollisionSphere* probe = sphere(at(5.5f, 0, 0), 2.0f);
  Vector3 p, n, want, unused;
  ASSERT_TRUE(probe->intersect(h, &p, &n, nullptr));
  ASSERT_TRUE(probe->intersect(near, &want, &unused, nullptr));
  EXPECT_EQ(p.x, want.x);
}

TEST_F(SimpleHierarchyTest, CylinderRecordsAreTheChosenChildsStaticAndEveryHitChildsSwept) {
  CCollisionObject* a = sphere(at(0, 0, 0), 1.0f);
  CCollisionObject* b = sphere(at(0, 3, 0), 1.0f);
  CCollisionSimpleHierarchy* h = simple(sphere(at(0, 1.5f, 0), 10.0f), {a, b});
  // An upright cylinder touching both children.
  CCollisionCylinder* cyl = cylinder(at(1.2f, 1.5f, -3.0f), Vector3(0, 0, 1), 1.0f, 6.0f);
  LList list;
  Vector3 p, n;
  ASSERT_TRUE(h->intersectCylinder(cyl, &p, &n, &list));
  ASSERT_EQ(list.getNumItems(), 1u);
  list.gotoHead();
  auto* record = static_cast<CIntersection*>(list.getCurrentItem());
  // The record names the child that was hit and not the hierarchy.
  CCollisionObject* chosen = record->objectA;
  EXPECT_TRUE(chosen == a || chosen == b);
  EXPECT_EQ(record->point.x, p.x);
  // Empties the list for the swept test, whose count would otherwise include this record.
  deleteIntersectionList(&list);

  const Vector3 still(0, 0, 0), towards(-4.0f, 0.0f, 0.0f);
  float t = 0.0f;
  CCollisionCylinder* moving = cylinder(at(3.5f, 1.5f, -3.0f), Vector3(0, 0, 1), 1.0f, 6.0f);
  // The first motion belongs to the hierarchy, the second to the cylinder. Contact comes at x of
  // about 1.32, or some 0.54 of the way through the step, and with both children at once.
  ASSERT_TRUE(h->intersectTemporalCylinder(moving, &still, &towards, &p, &n, &t, &list));
  EXPECT_EQ(list.getNumItems(), 2u);
  deleteIntersectionList(&list);
  // Records go to the list that was passed in, and this other one must stay untouched.
  EXPECT_EQ(intersectionList.getNumItems(), 0u);
}

TEST_F(SimpleHierarchyTest, PairTestsSumTheChildNormalsAndTakeThePointFarthestAlongThem) {
  CCollisionObject* a1 = sphere(at(0, 0, 0), 1.0f);
  CCollisionObject* a2 = sphere(at(0, 4, 0), 1.0f);
  CCollisionSimpleHierarchy* a = simple(sphere(at(0, 2, 0), 10.0f), {a1, a2});
  CCollisionObject* b1 = sphere(at(1.5f, 0, 0), 1.0f);
  CCollisionObject* b2 = sphere(at(0, 5.5f, 0), 1.0f);
  CCollisionSimpleHierarchy* b = simple(sphere(at(1, 3, 0), 10.0f), {b1, b2});
  Vector3 p1, n1, p2, n2;
  // Of the four pairings of children only a1 with b1 and a2 with b2 touch, so testing each child
  // of a against the whole of b yields the two contacts that the pair test has to combine.
  ASSERT_TRUE(a1->intersect(b, &p1, &n1, nullptr));
  ASSERT_TRUE(a2->intersect(b, &p2, &n2, nullptr));
  Vector3 sum = n1 + n2;
  sum = sum * (1.0f / std::sqrt(sum.lengthSquared()));
  LList list;
  Vector3 p, n;
  ASSERT_TRUE(a->intersectSimpleHierarchy(b, &p, &n, &list));
  EXPECT_NEAR(n.x, sum.x, 1e-3f);
  EXPECT_NEAR(n.y, sum.y, 1e-3f);
  // The point is not averaged: it is the one of the two contacts that lies farther along the
  // summed normal.
  const Vector3 farthest = p1.dot(sum) > p2.dot(sum) ? p1 : p2;
  EXPECT_EQ(p.x, farthest.x);
  EXPECT_EQ(p.y, farthest.y);
  EXPECT_EQ(list.getNumItems(), 2u);
  deleteIntersectionList(&list);

  // Swept: the roots meeting after this step (time above 1) report nothing.
  CCollisionSimpleHierarchy* c = simple(sphere(at(30, 2, 0), 1.0f), {sphere(at(30, 2, 0), 1.0f)});
  CCollisionSimpleHierarchy* d = simple(sphere(at(0, 2, 0), 1.0f), {sphere(at(0, 2, 0), 1.0f)});
  const Vector3 still(0, 0, 0), slow(-5.0f, 0.0f, 0.0f), fast(-40.0f, 0.0f, 0.0f);
  float t = 0.0f;
  EXPECT_FALSE(c->intersectTemporal(d, &slow, &still, &p, &n, &t, nullptr));
  ASSERT_TRUE(c->intersectTemporal(d, &fast, &still, &p, &n, &t, nullptr));
  // The surfaces start 30 - 1 - 1 = 28 apart. The fast step of 40 closes that at 0.7, while the
  // slow one of 5 would need 5.6 steps and is refused.
  EXPECT_NEAR(t, 28.0f / 40.0f, 1e-3f);
}

TEST_F(SimpleHierarchyTest, WithoutARootEveryTestAndRootQueryIsFalse) {
  // Left just as the manager made it, with neither root nor children.
  auto* empty = make<CCollisionSimpleHierarchy>(CCollisionObject::COLLISION_SIMPLEHIERARCHY);
  ASSERT_NE(empty, nullptr);
  CCollisionSimpleHierarchy* full = simple(sphere(at(0, 0, 0), 5.0f), {sphere(at(0, 0, 0), 1.0f)});
  CCollisionSphere* probe = sphere(at(0, 0, 0), 3.0f);
  Vector3 p, n, axis(1, 0, 0);
  float r = 0.0f, interval[2] = {0.0f, 0.0f};
  // The empty hierarchy is tried as the argument and, in the next lines, as the caller, because
  // the two orders run different code.
  EXPECT_FALSE(probe->intersect(empty, &p, &n, nullptr));
  EXPECT_FALSE(empty->intersect(full, &p, &n, nullptr));
  EXPECT_FALSE(full->intersect(empty, &p, &n, nullptr));
  EXPECT_FALSE(empty->getWorldPosition(&p));
  EXPECT_FALSE(empty->getBoundingRadius(&r));
  EXPECT_FALSE(empty->isInsideRect(-10, -10, 10, 10, 0));
  EXPECT_EQ(empty->getPositionPointer(), nullptr);
  empty->projectOntoAxis(&axis, interval);
  EXPECT_EQ(interval[0], floatPositiveInfinity);
  EXPECT_EQ(interval[1], floatPositiveInfinity);
  // Attaching it later attaches nothing and breaks nothing; updates wait for shapes.
  empty->setTransform(at(1, 2, 3), &getProjData()->m3Ident);
  empty->updateWorldTransform();
  // Releasing has to work as well when there is no root to let go of.
  EXPECT_TRUE(manager->releaseResource(empty->getResourceHandle()));
}

// A shape counts as attached once its position pointer is set. The loose child and the root start
// with null and take the owner's pointers; the child that already has a position keeps it.
TEST_F(SimpleHierarchyTest, SetTransformAttachesOnlyShapesNotAttachedYet) {
  CCollisionSphere* loose = sphere(nullptr, 1.0f);
  loose->orientation = nullptr;
  Vector3* fixed = at(9, 9, 9);
  CCollisionSphere* attached = sphere(fixed, 1.0f);
  CCollisionSphere* root = sphere(nullptr, 4.0f);
  CCollisionSimpleHierarchy* h = simple(root, {loose, attached});
  h->setTransform(nullptr, nullptr);  // nothing to hang on yet
  EXPECT_EQ(loose->position, nullptr);
  // Until it hangs somewhere it has no place: tests and the world position answer false.
  Vector3 p, n;
  // With a radius of 50 this probe would reach the shapes wherever they were placed nearby, so the
  // miss can only come from their having no position.
  CCollisionSphere probe(at(0, 0, 0), 50.0f);
  EXPECT_FALSE(probe.intersect(h, &p, &n, nullptr));
  EXPECT_FALSE(h->getWorldPosition(&p));
  Vector3* owner = at(1, 2, 3);
  Matrix3x3 turn;
  h->setTransform(owner, &turn);
  EXPECT_EQ(root->position, owner);
  EXPECT_EQ(loose->position, owner);
  EXPECT_EQ(loose->orientation, &turn);
  EXPECT_EQ(attached->position, fixed);
  Vector3* moved = at(5, 5, 5);
  h->setTransform(moved, &turn);
  // The hierarchy's own pointer follows each call, unlike those of its shapes, so after a second
  // call the two can differ.
  EXPECT_EQ(h->position, moved);
  EXPECT_EQ(root->position, owner);  // already attached: left where it hangs
}

}  // namespace collision_simple_hierarchy_test
