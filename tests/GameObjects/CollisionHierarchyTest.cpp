// The collision hierarchy: the build's trees, refused builds, the closest and earliest
// contact, the hit list, the switches, and random forests against a numpy brute force.
#include "CollisionFixture.h"
#include "GameObjects/CollisionHierarchy.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "platform/crt/Crt.h"
#include "support/AssertCapture.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace collision_hierarchy_test {

using testing_support::AssertCapture;

namespace {

// Follows d_pChild to the first child and then the d_pSibling links, so the result keeps the order
// of the sibling list. The tie and tree comparison tests depend on that order. A node without
// children gives an empty vector.
std::vector<CCollisionHierarchy*> childrenOf(const CCollisionHierarchy* node) {
  std::vector<CCollisionHierarchy*> out;
  for (CCollisionHierarchy* c = node->d_pChild; c; c = c->d_pSibling) out.push_back(c);
  return out;
}

// Depth first, appending to out without clearing it. A node counts as a leaf when it has no
// d_pChild, and the start node itself is never added: calling this on a leaf gives nothing.
void leavesUnder(CCollisionHierarchy* node, std::vector<CCollisionHierarchy*>* out) {
  for (CCollisionHierarchy* c : childrenOf(node)) {
    if (c->d_pChild)
      leavesUnder(c, out);
    else
      out->push_back(c);
  }
}

float radiusOf(CCollisionObject* shape) {
  float r = 0.0f;
  shape->getBoundingRadius(&r);
  return r;
}

// Matches a part of the message, so a test can pin the telling words while object names and
// numbers around them vary.
bool sawMessageContaining(const AssertCapture& asserts, const std::string& words) {
  for (const auto& f : asserts.failures())
    if (f.message.find(words) != std::string::npos) return true;
  return false;
}

// The leaf is on, and so is every node above it.
bool takesPart(const CCollisionHierarchy* node) {
  // The climb begins at the leaf itself and ends after the root. A null node would fall straight
  // through to true, so the caller has to have found its leaf first.
  for (; node; node = node->d_pParent)
    if (!node->d_bEnabled) return false;
  return true;
}

}  // namespace

// Fixture for trees built over spheres. spheres() must run before build(), because build() hands
// over the ids that spheres() filled. Each call of spheres() overwrites centres and ids, and the
// shapes are made from addresses into centres, so the tests are done with one tree before they
// make the spheres for the next.
class CollisionHierarchyTest : public CollisionTest {
 protected:
  // Spheres at the positions (kept in `centres`, which must not move), ids = their indexes.
  std::vector<CCollisionObject*> spheres(const std::vector<Vector3>& at, const std::vector<float>& radii) {
    // The whole vector is copied before any address is taken; growing it inside the loop could
    // reallocate it and leave earlier spheres pointing at freed memory.
    centres = at;
    std::vector<CCollisionObject*> out;
    for (std::size_t i = 0; i < centres.size(); ++i) out.push_back(sphere(&centres[i], radii[i]));
    ids.resize(out.size());
    // With id equal to index, a leaf's d_id leads straight back to its shape, centre and radius in
    // the test's own arrays.
    for (std::uint32_t i = 0; i < ids.size(); ++i) ids[i] = i;
    return out;
  }
  // Zeroes both counts so that they speak for this build alone. A successful build rewrites the
  // caller's array: the root lands in element 0 and the rest become null. A test that needs the
  // shapes afterwards has to copy the array first.
  CCollisionHierarchy* build(std::vector<CCollisionObject*>* objects, std::uint32_t maxChildren = 10) {
    nodes = numSpheres = 0;
    return CCollisionHierarchy::buildHierarchyFromObjects(objects->data(), ids.data(),
                                                          static_cast<std::uint32_t>(objects->size()), maxChildren,
                                                          &nodes, &numSpheres, nullptr);
  }

  std::vector<Vector3> centres;
  std::vector<std::uint32_t> ids;
  std::uint32_t nodes = 0, numSpheres = 0;
};

TEST_F(CollisionHierarchyTest, BuildsOfOneTenAndElevenObjectsGiveTheirTreesAndCounts) {
  // The counts follow from at most ten children per node. One object: a root and a leaf make 2
  // nodes, with 1 bounding sphere for the root. Ten objects: 1 + 10 = 11 nodes, still 1 sphere.
  // Eleven objects no longer fit under the root, so two inner nodes come between: 1 + 2 + 11 = 14
  // nodes, and 3 spheres for the root and the two inner nodes.
  const struct {
    std::uint32_t objects;
    std::vector<std::uint32_t> innerSizes;  // children of each child of the root; empty: the root holds leaves
    std::uint32_t nodes, spheres;
  } cases[] = {
      {1, {}, 2, 1},
      {10, {}, 11, 1},
      {11, {10, 1}, 14, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.objects);
    std::vector<Vector3> at;
    for (std::uint32_t i = 0; i < c.objects; ++i) at.emplace_back(10.0f * static_cast<float>(i), 3.0f, -2.0f);
    std::vector<CCollisionObject*> objects = spheres(at, std::vector<float>(c.objects, 1.5f));
    // Keeps the shapes, since the build replaces the contents of objects.
    const std::vector<CCollisionObject*> shapes = objects;
    CCollisionHierarchy* root = build(&objects);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(objects[0], root);
    EXPECT_TRUE(std::all_of(objects.begin() + 1, objects.end(), [](CCollisionObject* o) { return !o; }));
    EXPECT_EQ(nodes, c.nodes);
    EXPECT_EQ(numSpheres, c.spheres);
    EXPECT_EQ(root->d_pParent, nullptr);
    EXPECT_EQ(root->d_index, 0u);
    const std::vector<CCollisionHierarchy*> top = childrenOf(root);
    if (c.innerSizes.empty()) {
      EXPECT_EQ(top.size(), c.objects);
      for (CCollisionHierarchy* leaf : top) EXPECT_EQ(leaf->d_pChild, nullptr);
    } else {
      ASSERT_EQ(top.size(), c.innerSizes.size());
      for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(childrenOf(top[i]).size(), c.innerSizes[i]);
    }
    // Every object is one leaf with its id; every node a number of its own.
    std::vector<CCollisionHierarchy*> leaves;
    leavesUnder(root, &leaves);
    ASSERT_EQ(leaves.size(), c.objects);
    std::vector<std::uint32_t> seen;
    for (CCollisionHierarchy* leaf : leaves) {
      EXPECT_EQ(leaf->d_pMyCollObj, shapes[leaf->d_id]);
      seen.push_back(leaf->d_id);
    }
    // The number of leaves is already known to equal the number of objects, so after sorting,
    // seen[i] == i proves that no id is missing or doubled.
    std::sort(seen.begin(), seen.end());
    for (std::uint32_t i = 0; i < c.objects; ++i) EXPECT_EQ(seen[i], i);
    if (c.objects == 1) {
      // One object: the root's sphere is the object's.
      Vector3 centre;
      ASSERT_TRUE(root->getPosition(&centre));
      EXPECT_FLOAT_EQ(centre.x, at[0].x);
      EXPECT_FLOAT_EQ(centre.y, at[0].y);
      EXPECT_FLOAT_EQ(radiusOf(root), 1.5f);
    }
    // The tree goes before the shapes its leaves point at. The shapes are then given back one by
    // one through their handles.
    delete root;
    for (CCollisionObject* s : shapes) manager->releaseResource(s->getResourceHandle());
  }
}

TEST_F(CollisionHierarchyTest, TheFirstNodeOfALevelHoldsEveryObjectLeftAndEqualDistancesKeepArrayOrder) {
  // Eleven objects on a line: the first node takes ten but its sphere holds the eleventh too.
  std::vector<Vector3> at;
  // Squares put the objects at x = 0, 1, 4, 9 and so on up to 100, so the gaps widen along the
  // line.
  for (int i = 0; i < 11; ++i) at.emplace_back(static_cast<float>(i * i), 0.0f, 0.0f);
  std::vector<CCollisionObject*> objects = spheres(at, std::vector<float>(11, 1.0f));
  CCollisionHierarchy* root = build(&objects);
  ASSERT_NE(root, nullptr);
  const std::vector<CCollisionHierarchy*> top = childrenOf(root);
  ASSERT_EQ(top.size(), 2u);
  // Picks the node by its ten children and not by its place among the root's children.
  CCollisionHierarchy* first = childrenOf(top[0]).size() == 10 ? top[0] : top[1];
  Vector3 c;
  first->getPosition(&c);
  // The far side of an object is its distance from the centre plus its radius of 1. The check runs
  // over all eleven, including the one that hangs under the other node; the factor allows for
  // float rounding.
  for (const Vector3& p : at) EXPECT_LE((p - c).length() + 1.0f, radiusOf(first) * (1.0f + 1e-5f)) << p.x;
  delete root;

  // The seed reaches farthest (its radius); an object at its own position comes right after
  // it, then the others by distance, ties in array order.
  std::vector<Vector3> tie = {Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(-3, 0, 0), Vector3(0, 3, 0),
                              Vector3(0, 0, 0), Vector3(1, 0, 0)};
  // Object 0 has radius 9 and becomes the seed. From it, object 4 lies at distance 0, object 5 at
  // 1, and objects 1, 2 and 3 tie at 3, which gives 0, 4, 5, 1, 2, 3. Six objects fit under one
  // node, so the root's children are the leaves themselves.
  std::vector<CCollisionObject*> tied = spheres(tie, {9.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
  root = build(&tied);
  ASSERT_NE(root, nullptr);
  std::vector<std::uint32_t> order;
  for (CCollisionHierarchy* leaf : childrenOf(root)) order.push_back(leaf->d_id);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 4, 5, 1, 2, 3}));
  delete root;
}

TEST_F(CollisionHierarchyTest, RefusedBuildsReportKeepNothingAndLeaveTheArrayAsGiven) {
  Vector3 origin(0.0f, 0.0f, 0.0f);
  CCollisionNone* none = make<CCollisionNone>(CCollisionObject::COLLISION_NONE);
  none->position = &origin;
  // For the case of too many nodes, 3700 objects at ten per node need levels of 3700, 370, 37, 4
  // and 1, together 4112 nodes. With 3685 objects the levels are 3685, 369, 37, 4 and 1, exactly
  // 4096. The object count alone would pass in both, as it is below 4096.
  const struct {
    const char* name;
    std::uint32_t count;
    std::uint32_t maxChildren;
    bool withShapeless;
    const char* words;
    // The default is the point where the other objects lie, so a case that leaves it out has no
    // odd object. The value 1e38 is itself a finite float, but its square is beyond the float
    // range of about 3.4e38.
    Vector3 odd = Vector3(1.0f, 2.0f, 3.0f);  // where object 3 lies
  } cases[] = {
      {"no objects", 0, 10, false, "1 to 4095 objects"},
      {"MAX_OBJ objects", 4096, 10, false, "1 to 4095 objects"},
      {"one child per node", 5, 1, false, "two children"},
      {"more nodes than the visited bits", 3700, 10, false, "more nodes than the visited bits"},
      {"a shape without position or radius", 5, 10, true, "no position or radius"},
      {"an object far beyond any level", 5, 10, false, "object 3 (CollisionSphere) lies at (1e+38, 2, 3)",
       Vector3(1e38f, 2.0f, 3.0f)},
      {"an object at infinity", 5, 10, false, "object 3 (CollisionSphere) lies at (1, inf, 3)",
       Vector3(1.0f, floatPositiveInfinity, 3.0f)},
      {"an object at no number", 5, 10, false, "which is not finite", Vector3(1.0f, 2.0f, std::nanf(""))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At least one sphere, so that the array is there even when none is handed over.
    const std::uint32_t made = std::max(c.count, 1u);
    std::vector<Vector3> at(made, Vector3(1.0f, 2.0f, 3.0f));
    // The case with no objects makes a single sphere, so index 3 does not exist there.
    if (made > 3) at[3] = c.odd;
    std::vector<CCollisionObject*> objects = spheres(at, std::vector<float>(made, 1.0f));
    if (c.withShapeless) objects[2] = none;
    const std::vector<CCollisionObject*> given = objects;
    // Counted after the spheres are made, so a difference later can come only from the refused
    // build.
    const std::uint32_t hierarchiesBefore = manager->getNumCollisionHierarchies();
    const std::uint32_t spheresBefore = manager->getNumCollisionSpheres();
    nodes = numSpheres = 0;
    AssertCapture asserts;
    // Calls the builder directly instead of through build(), which would pass the array's size: in
    // the case with no objects the array holds one sphere while the count handed over is 0.
    EXPECT_EQ(CCollisionHierarchy::buildHierarchyFromObjects(objects.data(), ids.data(), c.count, c.maxChildren,
                                                             &nodes, &numSpheres, nullptr),
              nullptr);
    EXPECT_TRUE(sawMessageContaining(asserts, c.words));
    EXPECT_EQ(nodes, 0u);
    EXPECT_EQ(objects, given);
    EXPECT_EQ(manager->getNumCollisionHierarchies(), hierarchiesBefore);
    EXPECT_EQ(manager->getNumCollisionSpheres(), spheresBefore);
    for (CCollisionObject* s : given)
      if (s && s != none) manager->releaseResource(s->getResourceHandle());
  }
  // The largest tree the bits number is built.
  EXPECT_EQ(hierarchyNodesNeeded(3685, 10), 4096u);
}

// Pools of a level that leaves room for few nodes and spheres.
class CollisionHierarchySmallPools : public CollisionHierarchyTest {
 protected:
  void writeLimits() override {
    CBlock block;
    // Leaf shapes and the tree's bounding spheres draw on this same pool. The cases are sized so
    // that one pool runs out while the other suffices: 5 objects use 5 + 1 = 6 spheres, and 12
    // objects use 12 + 2 + 1 = 15 nodes. Changing either limit means working out the cases again.
    block.addInt("max_collision_spheres", 14);
    block.addInt("max_collision_hierarchies", 20);
    ASSERT_TRUE(writeBlockToFile(limitsFile().c_str(), &block, true));
  }
};

TEST_F(CollisionHierarchySmallPools, APoolExhaustedMidBuildRefusesTheBuildAndGivesEverythingBack) {
  // The sphere pool holds 14, the node pool 20.
  const struct {
    const char* name;
    std::uint32_t objects;     // leaf spheres
    std::uint32_t nodesTaken;  // empty hierarchies made first
    const char* poolMessage;
  } cases[] = {
      // 5 objects need 6 nodes; 3 are left.
      {"nodes run out", 5, 17, "Collision hierarchy object memory manager failed to allocate : out of memory slots"},
      // 12 objects need 3 bounding spheres; 2 are left.
      {"spheres run out", 12, 0, "Collision sphere object memory manager failed to allocate : out of memory slots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vector3> at;
    for (std::uint32_t i = 0; i < c.objects; ++i) at.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
    std::vector<CCollisionObject*> objects = spheres(at, std::vector<float>(c.objects, 0.5f));
    const std::vector<CCollisionObject*> given = objects;
    AssertCapture asserts;
    std::vector<std::uint32_t> taken(c.nodesTaken);
    for (std::uint32_t& h : taken) ASSERT_TRUE(manager->instantiateResource(CCollisionObject::COLLISION_HIERARCHY, &h, 1));
    EXPECT_EQ(build(&objects), nullptr);
    EXPECT_TRUE(asserts.sawMessage(c.poolMessage));
    EXPECT_TRUE(sawMessageContaining(asserts, "a collision pool is exhausted"));
    EXPECT_EQ(objects, given);
    // Nodes the build had already taken must be back in the pool, leaving just those the test took
    // itself.
    EXPECT_EQ(manager->getNumCollisionHierarchies(), c.nodesTaken);
    EXPECT_EQ(manager->getNumCollisionSpheres(), c.objects);
    for (CCollisionObject* s : given) manager->releaseResource(s->getResourceHandle());
    // The next case depends on this: with 17 nodes still taken it would run out of nodes before it
    // could run out of spheres.
    for (std::uint32_t h : taken) manager->releaseResource(h);
  }
}

TEST_F(CollisionHierarchyTest, TheClosestLeafIsReportedAndTheHitListHoldsEveryTouchedLeafOnce) {
  std::vector<CCollisionObject*> objects =
      spheres({Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(40, 0, 0)}, {2.0f, 2.0f, 1.0f});
  CCollisionHierarchy* root = build(&objects);
  ASSERT_NE(root, nullptr);
  // Rewinds the iterator and reads the list to its end. Starting id at 99 shows that the call
  // which returns false also sets it to 0. As 0 is a real leaf id too, only the return value marks
  // the end.
  auto hits = [&] {
    std::vector<std::uint32_t> out;
    root->resetHitIterator();
    std::uint32_t id = 99;
    while (root->getNextHit(&id)) out.push_back(id);
    EXPECT_EQ(id, 0u);
    return out;
  };
  // A ball touching leaves 0 and 1, nearer to 1.
  Vector3 at(2.0f, 2.0f, 0.0f);
  // The centre is sqrt(8) = 2.83 from leaf 0 and sqrt(5) = 2.24 from leaf 1, both under the
  // touching distance of 1.5 + 2 = 3.5. Leaf 2 is some 38 away.
  CCollisionSphere* ball = sphere(&at, 1.5f);
  Vector3 point, normal;
  ASSERT_TRUE(ball->intersect(root, &point, &normal, nullptr));
  std::vector<std::uint32_t> touched = hits();
  std::sort(touched.begin(), touched.end());
  EXPECT_EQ(touched, (std::vector<std::uint32_t>{0, 1}));
  // The reported point is leaf 1's contact (the one nearer the ball's centre).
  EXPECT_LT((point - centres[1]).length(), 2.0f + 1e-3f);
  // Leaf 0's surface point facing the ball, about (1.414, 1.414, 0), is 2.125 from leaf 1's
  // centre, so it would fail the bound above; this one keeps the point from lying inside leaf 0.
  EXPECT_GT((point - centres[0]).length(), 2.0f - 1e-3f);

  // A miss of the root's sphere leaves the last hit list as it was.
  at = Vector3(0.0f, 500.0f, 0.0f);
  // The ball was made from the address of at, so writing to at moves it; a new frame is begun
  // before the next query.
  nextFrame();
  EXPECT_FALSE(ball->intersect(root, &point, &normal, nullptr));
  touched = hits();
  EXPECT_EQ(touched.size(), 2u);

  // Switches: a leaf off by id is passed through; an inner node off hides its subtree; all on again.
  at = Vector3(2.0f, 2.0f, 0.0f);
  nextFrame();
  CCollisionHierarchy::setLeavesEnabledById(root, 1, false);
  ASSERT_TRUE(ball->intersect(root, &point, &normal, nullptr));
  EXPECT_EQ(hits(), (std::vector<std::uint32_t>{0}));
  // Here the node switched off is the root, so the whole tree goes quiet within the same frame.
  // enableAll() then also brings back leaf 1, switched off by id before, hence two hits again.
  CCollisionHierarchy::setHierarchyNodeEnabled(root, false);
  EXPECT_FALSE(ball->intersect(root, &point, &normal, nullptr));
  root->enableAll();
  ASSERT_TRUE(ball->intersect(root, &point, &normal, nullptr));
  EXPECT_EQ(hits().size(), 2u);
  delete root;
}

TEST_F(CollisionHierarchyTest, RaysAreRankedFromWhereTheyStart) {
  // Leaves at x = 50 and x = -40 on the x axis; rays come from x = 100 towards -x.
  std::vector<CCollisionObject*> objects = spheres({Vector3(50, 0, 0), Vector3(-40, 0, 0)}, {1.0f, 1.0f});
  CCollisionHierarchy* root = build(&objects);
  ASSERT_NE(root, nullptr);
  // Both leaves lie on the rays, so the ranking alone decides. From the start the near surfaces
  // are 49 and 139 away; measured from x = 0 they would be 51 and 39 and the order would turn
  // round.
  Vector3 start(100.0f, 0.0f, 0.0f), dir(-1.0f, 0.0f, 0.0f), point, normal;
  // A finite ray from its start, not its midpoint (x = 0 would choose x = -39).
  CCollisionRay* finite = finiteRay(&start, &dir, 200.0f);
  ASSERT_TRUE(finite->intersect(root, &point, &normal, nullptr));
  EXPECT_NEAR(point.x, 51.0f, 1e-3f);
  // An infinite ray from its origin, not the world's (which would choose x = -39).
  CCollisionInfiniteRay* infinite = infiniteRay(&start, dir);
  ASSERT_TRUE(infinite->intersect(root, &point, &normal, nullptr));
  EXPECT_NEAR(point.x, 51.0f, 1e-3f);
  delete root;
}

TEST_F(CollisionHierarchyTest, ASweptSphereReportsTheEarliestLeafAndItsTime) {
  std::vector<CCollisionObject*> objects =
      spheres({Vector3(10, 0, 0), Vector3(20, 0, 0), Vector3(30, 0.5f, 0)}, {1.0f, 1.0f, 1.0f});
  CCollisionHierarchy* root = build(&objects);
  ASSERT_NE(root, nullptr);
  Vector3 at(0.0f, 0.0f, 0.0f);
  CCollisionSphere* ball = sphere(&at, 1.0f);
  // Motions cover the whole interval and the reported time is a fraction of it. Two radii of 1
  // touch when the centres are 2 apart, so the first leaf is met with the ball's centre at x = 8
  // and the contact at x = 9.
  const Vector3 ballMotion(40.0f, 0.0f, 0.0f), still(0.0f, 0.0f, 0.0f);
  Vector3 point, normal;
  float time = -1.0f;
  ASSERT_TRUE(ball->intersectTemporal(root, &ballMotion, &still, &point, &normal, &time, nullptr));
  // The ball meets the first leaf after 8 units of 40.
  EXPECT_NEAR(time, 8.0f / 40.0f, 1e-4f);
  EXPECT_NEAR(point.x, 9.0f, 1e-3f);
  std::vector<std::uint32_t> touched;
  root->resetHitIterator();
  std::uint32_t id = 0;
  while (root->getNextHit(&id)) touched.push_back(id);
  std::sort(touched.begin(), touched.end());
  // The later leaves, met at about 0.45 and 0.70, are in the list too: finding the earliest
  // contact does not cut the collecting short.
  EXPECT_EQ(touched, (std::vector<std::uint32_t>{0, 1, 2}));
  delete root;
}

TEST_F(CollisionHierarchyTest, PairsTheHierarchyDoesNotAnswerAndEmptyRootsAreFalse) {
  std::vector<CCollisionObject*> objects = spheres({Vector3(0, 0, 0)}, {5.0f});
  CCollisionHierarchy* root = build(&objects);
  ASSERT_NE(root, nullptr);
  // The sevens are markers: a pair that is not answered must leave the output point untouched.
  Vector3 at(0.0f, 0.0f, 0.0f), point(7, 7, 7), normal(7, 7, 7);
  const Vector3 corners[3] = {Vector3(-10, -10, 0), Vector3(10, -10, 0), Vector3(0, 10, 0)};
  // Each of these overlaps the leaf of radius 5 at the origin, so false comes from the kind of
  // pair and not from a miss. The last entry tests the tree against itself.
  CCollisionObject* others[] = {cube(&at, 1.0f), poly(corners), root};
  for (CCollisionObject* other : others) {
    EXPECT_FALSE(root->intersect(other, &point, &normal, nullptr)) << other->getTypeName();
    EXPECT_FLOAT_EQ(point.x, 7.0f);
  }
  // The manager's hierarchy is a root without a shape: every test is false.
  CCollisionHierarchy* empty = make<CCollisionHierarchy>(CCollisionObject::COLLISION_HIERARCHY);
  ASSERT_NE(empty, nullptr);
  CCollisionSphere* ball = sphere(&at, 1.0f);
  EXPECT_FALSE(ball->intersect(empty, &point, &normal, nullptr));
  float interval[2];
  empty->projectOntoAxis(&at, interval);
  // With nothing to project, the lower end stays at plus infinity, above any finite value.
  EXPECT_EQ(interval[0], floatPositiveInfinity);
  // This node came from the manager and goes back by its handle, whereas a built root is deleted.
  EXPECT_TRUE(manager->releaseResource(empty->getResourceHandle()));
  delete root;
}

TEST_F(CollisionHierarchyTest, AnOverlapSearchReturnsEveryTouchedLeafOnce) {
  std::vector<CCollisionObject*> objects =
      spheres({Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(40, 0, 0)}, {2.0f, 2.0f, 1.0f});
  CCollisionHierarchy* root = build(&objects);
  ASSERT_NE(root, nullptr);
  // A simple hierarchy with a big root around two children, each touching one leaf.
  auto* simple = make<CCollisionSimpleHierarchy>(CCollisionObject::COLLISION_SIMPLEHIERARCHY);
  ASSERT_NE(simple, nullptr);
  // Child a is sqrt(7.25) = 2.69 from leaf 0 and 4.72 from leaf 1, and child b the reverse,
  // against a touching distance of 3. Neither child alone finds both leaves, so the list must
  // gather the hits of both.
  Vector3 where(1.5f, 2.5f, 0.0f), a(-1.0f, 2.5f, 0.0f), b(4.0f, 2.5f, 0.0f);
  simple->pRootCollisionObject = sphere(&where, 4.0f);
  simple->pChildCollisionObjects = new CCollisionObject*[2]{sphere(&a, 1.0f), sphere(&b, 1.0f)};
  simple->numChildCollisionObjects = 2;
  Vector3 point, normal;
  ASSERT_TRUE(simple->intersect(root, &point, &normal, nullptr));
  std::vector<std::uint32_t> touched;
  root->resetHitIterator();
  std::uint32_t id = 0;
  while (root->getNextHit(&id)) touched.push_back(id);
  std::sort(touched.begin(), touched.end());
  EXPECT_EQ(touched, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_TRUE(manager->releaseResource(simple->getResourceHandle()));
  delete root;
}

TEST_F(CollisionHierarchyTest, ASortedOrderingBuildsTheLiteralInsertionsTree) {
  // Positions on a coarse grid: many objects at equal distances from each seed.
  crt::srand(7);
  std::vector<Vector3> at;
  std::vector<float> radii;
  // The grid has 9 x 9 x 3 = 243 points for 600 objects, so shared positions are certain and ties
  // are plentiful. An ordering that broke ties differently would show up as a different tree.
  for (int i = 0; i < 600; ++i) {
    at.emplace_back(static_cast<float>(crt::rand() % 9), static_cast<float>(crt::rand() % 9),
                    static_cast<float>(crt::rand() % 3));
    radii.push_back(static_cast<float>(1 + crt::rand() % 3) * 0.25f);
  }
  std::vector<CCollisionObject*> objects = spheres(at, radii);
  // Both builders overwrite their array, so each gets its own; the two trees share the shapes.
  std::vector<CCollisionObject*> copy = objects;
  CCollisionHierarchy* sorted = build(&objects);
  CCollisionHierarchy* literal = buildHierarchyByInsertion(copy.data(), ids.data(), 600, 10, nullptr, nullptr);
  ASSERT_NE(sorted, nullptr);
  ASSERT_NE(literal, nullptr);
  // Walks the two trees in step. Children are paired by position, so the order of siblings is
  // compared as well as the parentage.
  std::vector<std::pair<CCollisionHierarchy*, CCollisionHierarchy*>> stack = {{sorted, literal}};
  std::uint32_t compared = 0;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    ++compared;
    ASSERT_EQ(x->d_index, y->d_index);
    ASSERT_EQ(x->d_id, y->d_id);
    ASSERT_EQ(x->d_pChild == nullptr, y->d_pChild == nullptr);
    if (!x->d_pChild) {
      ASSERT_EQ(x->d_pMyCollObj, y->d_pMyCollObj);
      continue;
    }
    // Exact equality on purpose: the two builds are expected to arrive at the same floats, not
    // merely close ones.
    EXPECT_EQ(x->d_centre.x, y->d_centre.x);
    EXPECT_EQ(radiusOf(x), radiusOf(y));
    const auto cx = childrenOf(x), cy = childrenOf(y);
    ASSERT_EQ(cx.size(), cy.size());
    for (std::size_t i = 0; i < cx.size(); ++i) stack.emplace_back(cx[i], cy[i]);
  }
  // Levels of 600, 60, 6 and 1 make 667 nodes; the count shows that the walk reached the whole
  // tree.
  EXPECT_EQ(compared, hierarchyNodesNeeded(600, 10));
  delete sorted;
  delete literal;
}

// Each round builds a forest, writes its leaves and queries to a text file, has the Python script
// answer them, and compares the answers line by line. Without both macros the test is skipped.
TEST_F(CollisionHierarchyTest, RandomForestsMatchABruteForceOverTheEnabledLeaves) {
#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_HIERARCHY_ORACLE)
  crt::srand(51);
  auto uniform = [](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(crt::rand()) / 32767.0f; };
  // The sizes run from a single leaf, through a tree whose root holds its leaves directly, to 3685
  // objects, which take 4096 nodes.
  for (std::uint32_t n : {1u, 9u, 137u, 1000u, 3685u}) {
    SCOPED_TRACE(n);
    std::vector<Vector3> at;
    std::vector<float> radii;
    for (std::uint32_t i = 0; i < n; ++i) {
      at.emplace_back(uniform(0.0f, 400.0f), uniform(0.0f, 400.0f), uniform(0.0f, 40.0f));
      radii.push_back(uniform(0.5f, 6.0f));
    }
    std::vector<CCollisionObject*> objects = spheres(at, radii);
    const std::vector<CCollisionObject*> shapes = objects;
    CCollisionHierarchy* root = build(&objects);
    ASSERT_NE(root, nullptr);
    std::vector<CCollisionHierarchy*> leaves;
    leavesUnder(root, &leaves);
    ASSERT_EQ(leaves.size(), n);
    // Every leaf's sphere lies inside each of its ancestors'.
    for (CCollisionHierarchy* leaf : leaves) {
      const Vector3& c = centres[leaf->d_id];
      for (CCollisionHierarchy* up = leaf->d_pParent; up; up = up->d_pParent) {
        Vector3 uc;
        up->getPosition(&uc);
        ASSERT_LE((c - uc).length() + radii[leaf->d_id], radiusOf(up) * (1.0f + 1e-5f) + 1e-4f);
      }
    }
    // Some leaves off, and one inner node with everything under it.
    for (CCollisionHierarchy* leaf : leaves)
      if (crt::rand() % 5 == 0) CCollisionHierarchy::setHierarchyNodeEnabled(leaf, false);
    // With ten objects or fewer a leaf's parent is the root, and switching that off would leave
    // nothing to hit.
    if (n > 10) CCollisionHierarchy::setHierarchyNodeEnabled(leaves[n / 2]->d_pParent, false);

    const std::string input = dir.path() + "/forest.txt";
    std::ofstream out(input);
    // Nine significant digits carry a float through text unchanged, so both sides work on the same
    // numbers.
    out.precision(9);
    // Spheres are written in id order, while leaves is in tree order; the inner loop finds the
    // leaf that belongs to each id.
    for (std::uint32_t i = 0; i < n; ++i) {
      const CCollisionHierarchy* leaf = nullptr;
      for (CCollisionHierarchy* l : leaves)
        if (l->d_id == i) leaf = l;
      out << "s " << at[i].x << " " << at[i].y << " " << at[i].z << " " << radii[i] << " " << takesPart(leaf) << "\n";
    }
    struct Query {
      bool ray;
      Vector3 a, d;
      // The length of a ray, or the radius of a ball.
      float length;
    };
    std::vector<Query> queries;
    for (int q = 0; q < 12; ++q) {
      Vector3 from(-50.0f, uniform(0.0f, 400.0f), uniform(0.0f, 40.0f));
      Vector3 to(450.0f, uniform(0.0f, 400.0f), uniform(0.0f, 40.0f));
      Vector3 d = to - from;
      const float length = std::sqrt(d.dot(d));
      d = d / length;
      // The full segment crosses the field from x = -50 to 450. Cutting it to between 30 and 100
      // percent lets some rays stop among the spheres.
      queries.push_back({true, from, d, length * uniform(0.3f, 1.0f)});
      queries.push_back({false, Vector3(uniform(0.0f, 400.0f), uniform(0.0f, 400.0f), uniform(0.0f, 40.0f)),
                         Vector3(), uniform(1.0f, 30.0f)});
    }
    for (const Query& q : queries) {
      if (q.ray)
        out << "ray " << q.a.x << " " << q.a.y << " " << q.a.z << " " << q.d.x << " " << q.d.y << " " << q.d.z << " "
            << q.length << "\n";
      else
        out << "ball " << q.a.x << " " << q.a.y << " " << q.a.z << " " << q.length << "\n";
    }
    // Closing flushes the file before the script opens it.
    out.close();
    FILE* pipe = popen((std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_HIERARCHY_ORACLE + " " + input).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> lines;
    char buffer[65536];
    while (std::fgets(buffer, sizeof buffer, pipe)) lines.emplace_back(buffer);
    ASSERT_EQ(pclose(pipe), 0);
    // One answer line per query, in the same order. A line too long for the buffer would arrive in
    // pieces and be caught here.
    ASSERT_EQ(lines.size(), queries.size());

    for (std::size_t k = 0; k < queries.size(); ++k) {
      const Query& q = queries[k];
      // A line holds the kind, the number of touched leaves and their ids; for a ray that hits, a
      // word and the closest point follow.
      std::istringstream want(lines[k]);
      std::string kind;
      std::size_t count = 0;
      want >> kind >> count;
      std::vector<std::uint32_t> expected(count);
      for (auto& i : expected) want >> i;
      Vector3 start = q.a, d = q.d, ball = q.a, point, normal;
      bool hit;
      if (q.ray) {
        CCollisionRay ray(&start, &d, q.length);
        hit = ray.intersect(root, &point, &normal, nullptr);
      } else {
        CCollisionSphere probe(&ball, q.length);
        nextFrame();
        hit = probe.intersect(root, &point, &normal, nullptr);
      }
      std::vector<std::uint32_t> got;
      // After a miss the list may still hold an earlier query's hits, so it is read only when this
      // query reported one.
      if (hit) {
        root->resetHitIterator();
        std::uint32_t id = 0;
        while (root->getNextHit(&id)) got.push_back(id);
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected) << lines[k];
      EXPECT_EQ(hit, count > 0) << lines[k];
      if (q.ray && count > 0) {
        std::string closest;
        Vector3 p;
        want >> closest >> p.x >> p.y >> p.z;
        // A grazing entry is ill-conditioned in floats: a few hundredths at these distances.
        EXPECT_LT((point - p).length(), 0.05f) << lines[k];
      }
    }
    delete root;
    for (CCollisionObject* s : shapes) manager->releaseResource(s->getResourceHandle());
  }
#else
  GTEST_SKIP() << "no Python with numpy for the brute force";
#endif
}

}  // namespace collision_hierarchy_test
