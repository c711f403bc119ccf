// Filing game objects in the landscape quadtree: leaf lists, subtree counts, moves.
#include "TreeObjectsFixture.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace tree_objects_test {

using namespace tree_objects_test;

namespace {

constexpr float L = 100.0f;

class TreeObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildLeaves(leaves, 16, 5, {6, 9});  // two level-2 leaves without children
    installLeaves(tree, leaves, L);
  }

  // Checks every invariant of the index (fatal failure at the first broken one).
  void checkInvariants(const char* when) {
    CGameObjectManager& m = *world.manager;
    const std::uint32_t n = static_cast<std::uint32_t>(leaves.size());
    std::vector<std::uint32_t> ownDyn(n, 0), ownStat(n, 0);
    std::map<const void*, int> seen;
    for (std::uint32_t i = 0; i < n; ++i) {
      CLeaf* leaf = tree.getLeaf(static_cast<std::uint16_t>(i));
      if (leaf->dynamicGameObjIdx) {
        LList& list = m.getDynamicList(leaf->dynamicGameObjIdx);
        ASSERT_FALSE(list.Empty()) << when << ": empty dynamic list kept in leaf " << i;
        for (LListElement* e = list.pHead; e; e = e->next) {
          auto* o = static_cast<SphereObject*>(e->pData);
          ++seen[o];
          ASSERT_EQ(o->d_leafIndex, i) << when;
          ++ownDyn[i];
        }
      }
      if (leaf->staticGameObjIdx) {
        LList& list = m.getStaticList(leaf->staticGameObjIdx);
        ASSERT_FALSE(list.Empty()) << when;
        for (LListElement* e = list.pHead; e; e = e->next) ++ownStat[i];
      }
    }
    // Counts are subtree sums: children come after their parent, so sum backwards.
    std::vector<std::uint32_t> dynSum = ownDyn, statSum = ownStat;
    for (std::uint32_t i = n; i-- > 1;) {
      dynSum[leaves[i].parent] += dynSum[i];
      statSum[leaves[i].parent] += statSum[i];
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(tree.getLeaf(static_cast<std::uint16_t>(i))->dynamicCount, dynSum[i]) << when << " leaf " << i;
      ASSERT_EQ(tree.getLeaf(static_cast<std::uint16_t>(i))->staticCount, statSum[i]) << when << " leaf " << i;
    }
    for (auto& o : world.objects) {
      if (o->staticObject) continue;
      const int times = seen.count(o.get()) ? seen[o.get()] : 0;
      ASSERT_EQ(times, o->d_leafIndex == 0xFFFF ? 0 : 1) << when;
      if (o->d_leafIndex == 0xFFFF) continue;
      // Filed in the deepest leaf that holds it, or (where that leaf could get no list)
      // in an ancestor of it.
      std::uint16_t expected = 0xFFFF;
      ASSERT_TRUE(tree.findLeafForObject(world.manager.get(), o.get(), 0, &expected)) << when;
      if (!allowAncestors) {
        ASSERT_EQ(o->d_leafIndex, expected) << when;
        continue;
      }
      std::uint16_t a = expected;
      while (a != 0xFFFF && a != o->d_leafIndex) a = leaves[a].parent;
      ASSERT_EQ(a, o->d_leafIndex) << when << ": filed outside the path of its leaf";
    }
  }

  // Whether the object is on the map: its position inside the root's square.
  bool onMap(const SphereObject* o) const {
    return o->position.x >= 0.0f && o->position.x <= 16 * L && o->position.y >= 0.0f && o->position.y <= 16 * L;
  }

  bool allowAncestors = false;

  std::vector<CLeaf> leaves;
  CTree tree;
  TreeWorld world;
};

TEST_F(TreeObjectsTest, RandomObjectsKeepTheIndexConsistentForManySteps) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(-200.0f, 1800.0f), radius(0.0f, 150.0f), step(-60.0f, 60.0f);
  for (int i = 0; i < 40; ++i) {
    SphereObject* s = world.add(0x04000000, Vector3(pos(rng), pos(rng), 0.0f), radius(rng), true);
    if (!tree.addStaticObject(world.manager.get(), s)) tree.addStaticObjectToRoot(world.manager.get(), s);
  }
  for (int i = 0; i < 300; ++i) world.add(0x01000001, Vector3(pos(rng), pos(rng), 0.0f), radius(rng), false);

  std::uniform_int_distribution<int> pick(0, 9);
  for (int t = 0; t < 10000; ++t) {
    for (auto& o : world.objects) {
      if (o->staticObject) continue;
      if (pick(rng) < 3) continue;  // some stand still this step
      if (pick(rng) == 0) {
        o->position = Vector3(pos(rng), pos(rng), 0.0f);  // a jump, often far or out
      } else {
        o->position = Vector3(o->position.x + step(rng), o->position.y + step(rng), 0.0f);
      }
      const bool filed = tree.updateDynamicObject(world.manager.get(), o.get());
      ASSERT_EQ(filed, o->d_leafIndex != 0xFFFF);
      // Moving objects stay filed while their position is on the map, however near its edge.
      ASSERT_EQ(filed, onMap(o.get()));
    }
    if (t % 10 == 0 || t < 50) {
      checkInvariants("step");
      if (HasFatalFailure()) return;
    }
  }
  checkInvariants("end");
  // Leaving everything: every count back to zero, every dynamic list released.
  for (auto& o : world.objects) {
    if (o->staticObject || o->d_leafIndex == 0xFFFF) continue;
    tree.removeDynamicObject(world.manager.get(), o.get());
    o->d_leafIndex = 0xFFFF;
  }
  for (std::uint32_t i = 0; i < leaves.size(); ++i) {
    EXPECT_EQ(tree.getLeaf(static_cast<std::uint16_t>(i))->dynamicCount, 0u);
    EXPECT_EQ(tree.getLeaf(static_cast<std::uint16_t>(i))->dynamicGameObjIdx, 0u);
  }
  EXPECT_EQ(world.manager->getNumFreeDynamicLists(), world.manager->getNumDynamicListsMade() - 1);
}

TEST_F(TreeObjectsTest, ObjectsAreFiledByWhereTheirVolumeFits) {
  CGameObjectManager* m = world.manager.get();
  // Crossing the line between the root's quadrants (x = 800): stays in the root.
  SphereObject* crossing = world.add(0x01000001, Vector3(800.0f, 300.0f, 0.0f), 10.0f, false);
  ASSERT_TRUE(tree.updateDynamicObject(m, crossing));
  EXPECT_EQ(crossing->d_leafIndex, 0);
  // Moving into a quadrant: down to the deepest leaf whose square, less the 120 margin,
  // still holds it (four tiles: one tile is narrower than the margin on both sides).
  crossing->position = Vector3(150.0f, 150.0f, 0.0f);
  ASSERT_TRUE(tree.updateDynamicObject(m, crossing));
  EXPECT_EQ(tree.getLeaf(crossing->d_leafIndex)->size, 4);
  EXPECT_EQ(tree.getLeaf(crossing->d_leafIndex)->x, 0);
  // Out of the landscape: unregistered, counts back to zero.
  crossing->position = Vector3(-500.0f, 150.0f, 0.0f);
  EXPECT_FALSE(tree.updateDynamicObject(m, crossing));
  EXPECT_EQ(crossing->d_leafIndex, 0xFFFF);
  EXPECT_EQ(tree.getLeaf(0)->dynamicCount, 0);

  // Near the map's edge, closer than the filing margin, or on it: still on the landscape,
  // held by the root; only a position past the edge has left it.
  const struct {
    Vector3 at;
    bool onLandscape;
  } edges[] = {{{50.0f, 800.0f, 0.0f}, true},   {{1590.0f, 1590.0f, 0.0f}, true}, {{800.0f, 0.0f, 0.0f}, true},
               {{1600.0f, 800.0f, 0.0f}, true}, {{1600.5f, 800.0f, 0.0f}, false}, {{800.0f, -0.5f, 0.0f}, false}};
  for (const auto& e : edges) {
    SCOPED_TRACE(testing::Message() << e.at.x << ", " << e.at.y);
    for (bool moving : {false, true}) {
      SphereObject* o = world.add(0x01000001, moving ? Vector3(800.0f, 300.0f, 0.0f) : e.at, 10.0f, false);
      if (moving) {
        ASSERT_TRUE(tree.updateDynamicObject(m, o));
        o->position = e.at;
      }
      EXPECT_EQ(tree.updateDynamicObject(m, o), e.onLandscape);
      EXPECT_EQ(o->d_leafIndex, e.onLandscape ? 0 : 0xFFFF);
      if (o->d_leafIndex != 0xFFFF) tree.removeDynamicObject(m, o);
      o->d_leafIndex = 0xFFFF;
    }
  }
  EXPECT_EQ(tree.getLeaf(0)->dynamicCount, 0);

  // Static objects: the deepest leaf whose square holds them; removal keeps the index.
  SphereObject* rock = world.add(0x04000000, Vector3(1250.0f, 1250.0f, 0.0f), 20.0f, true);
  ASSERT_TRUE(tree.addStaticObject(m, rock));
  const std::uint16_t rockLeaf = rock->d_leafIndex;
  EXPECT_EQ(tree.getLeaf(rockLeaf)->size, 1);
  EXPECT_EQ(tree.getLeaf(0)->staticCount, 1);
  tree.removeStaticObject(m, rock);
  EXPECT_EQ(rock->d_leafIndex, rockLeaf);
  EXPECT_EQ(tree.getLeaf(0)->staticCount, 0);
  EXPECT_EQ(tree.getLeaf(rockLeaf)->staticGameObjIdx, 0);
  // Outside every leaf: not taken; the root takes it when asked.
  SphereObject* outside = world.add(0x04000000, Vector3(-50.0f, 10.0f, 0.0f), 5.0f, true);
  EXPECT_FALSE(tree.addStaticObject(m, outside));
  ASSERT_TRUE(tree.addStaticObjectToRoot(m, outside));
  EXPECT_EQ(outside->d_leafIndex, 0);
  EXPECT_EQ(tree.getLeaf(0)->staticCount, 1);
  // The root's dynamic list without a leaf index.
  SphereObject* loose = world.add(0x01000001, Vector3(5.0f, 5.0f, 0.0f), 1.0f, false);
  ASSERT_TRUE(tree.addDynamicObjectToRoot(m, loose));
  EXPECT_EQ(loose->d_leafIndex, 0xFFFF);
  EXPECT_EQ(tree.getLeaf(0)->dynamicCount, 1);
}

// With every list in use, an object whose leaf can get none goes into the nearest ancestor
// that has one, where every walk through its leaf finds it; with none on its path it stays
// unfiled until a list comes free, but has not left the landscape.
TEST_F(TreeObjectsTest, WithoutAFreeListAnObjectGoesToAnAncestorAndStaysFindable) {
  CGameObjectManager* m = world.manager.get();
  getProjData()->setTree(&tree);  // the manager's own filing, on the authoritative machine
  allowAncestors = true;
  SphereObject* mover = world.add(0x01000001, Vector3(800.0f, 800.0f, 0.0f), 10.0f, false);
  SphereObject* anchor = world.add(0x01000001, Vector3(800.0f, 800.0f, 0.0f), 10.0f, false);
  SphereObject* pair[2] = {world.add(0x01000001, Vector3(1250.0f, 1250.0f, 0.0f), 10.0f, false),
                           world.add(0x01000001, Vector3(1250.0f, 1250.0f, 0.0f), 10.0f, false)};
  ASSERT_TRUE(tree.updateDynamicObject(m, mover));   // the root, across all four quadrants
  ASSERT_TRUE(tree.updateDynamicObject(m, anchor));  // keeps the root's list in use
  for (SphereObject* o : pair) ASSERT_TRUE(tree.updateDynamicObject(m, o));  // share a one-tile leaf
  const std::uint16_t pairLeaf = pair[0]->d_leafIndex;
  std::vector<std::uint16_t> taken;
  {
    testing_support::AssertCapture capture;  // the pool says once that it is full
    for (std::uint16_t idx = 0; m->allocDynamicList(&idx);) taken.push_back(idx);
    EXPECT_EQ(capture.count(), 1u);
  }
  EXPECT_EQ(taken.size() + 2, CGameObjectManager::MAX_LEAF_LISTS - 1);  // the root's, the pair's leaf's

  auto found = [&](SphereObject* o) {
    std::vector<std::uint32_t> handles;
    SphereObject* probe = world.add(0x01000001, o->position, 1.0f, false);
    tree.forEachObjectNear(
        m, probe, 5.0f,
        [](std::uint32_t h, std::int32_t, Vector3, void* c) {
          static_cast<std::vector<std::uint32_t>*>(c)->push_back(h);
          return true;
        },
        &handles);
    return std::count(handles.begin(), handles.end(), o->getResourceHandle()) == 1;
  };
  // First filing, a move down and a move sideways, each into a leaf without a list: the
  // root's list takes them.
  SphereObject* late = world.add(0x01000001, Vector3(150.0f, 150.0f, 0.0f), 10.0f, false);
  mover->position = Vector3(150.0f, 150.0f, 0.0f);
  pair[0]->position = Vector3(1250.0f, 150.0f, 0.0f);
  for (SphereObject* o : {late, mover, pair[0]}) {
    testing_support::AssertCapture capture;
    EXPECT_TRUE(tree.updateDynamicObject(m, o));
    EXPECT_EQ(o->d_leafIndex, 0);
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_TRUE(found(o));
  }
  EXPECT_EQ(pair[1]->d_leafIndex, pairLeaf);
  checkInvariants("after failed adds");

  // No list anywhere on its path: unfiled, not deleted, not disabled.
  for (SphereObject* o : {mover, anchor, late, pair[0]}) tree.removeDynamicObject(m, o);
  for (SphereObject* o : {mover, anchor, late, pair[0]}) o->d_leafIndex = 0xFFFF;
  ASSERT_EQ(tree.getLeaf(0)->dynamicGameObjIdx, 0);
  {
    testing_support::AssertCapture capture;
    for (std::uint16_t idx = 0; m->allocDynamicList(&idx);) taken.push_back(idx);  // the root's, given back
    EXPECT_EQ(capture.count(), 0u);                                                // said once already
  }
  m->updateTreePosition(late);
  EXPECT_EQ(late->d_leafIndex, 0xFFFF);
  EXPECT_TRUE(late->d_enabled);
  EXPECT_FALSE(late->d_queuedForDeletion);
  // Unfiled and then outside the landscape: that is leaving it.
  mover->position = Vector3(-500.0f, 150.0f, 0.0f);
  EXPECT_FALSE(tree.updateDynamicObject(m, mover));

  // Filed in its own leaf by the next step once lists are free again.
  for (std::uint16_t idx : taken) m->freeDynamicList(idx);
  allowAncestors = false;
  for (SphereObject* o : {late, anchor}) {
    m->updateTreePosition(o);
    EXPECT_NE(o->d_leafIndex, 0xFFFF);
  }
  checkInvariants("after lists came back");
  getProjData()->setTree(nullptr);
}

}  // namespace

}  // namespace tree_objects_test
