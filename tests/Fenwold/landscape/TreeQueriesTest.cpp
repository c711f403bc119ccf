// Neighbourhood queries over the landscape's object lists, against brute force.
#include "TreeObjectsFixture.h"
#include "ai/Senses.h"
#include "support/AssertCapture.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>

namespace tree_queries_test {

using namespace tree_objects_test;

namespace {

constexpr float L = 100.0f;
constexpr std::uint32_t TREE_CLUMP = 0x01000003;
constexpr std::uint32_t GAME_CAMERA = 0x06000006;

struct Found {
  std::uint32_t handle;
  std::int32_t squared;
  Vector3 direction;
};

// Records what a query hands out; stops (returns false) at report number stopAt.
struct Recorder {
  std::vector<Found> found;
  std::size_t stopAt = SIZE_MAX;
  bool take(std::uint32_t handle, std::int32_t squared, const Vector3& direction) {
    found.push_back({handle, squared, direction});
    return found.size() - 1 != stopAt;
  }
  static bool callback(std::uint32_t handle, std::int32_t squared, Vector3 direction, void* context) {
    return static_cast<Recorder*>(context)->take(handle, squared, direction);
  }
};

class RecordingSenses : public CSensesBase {
 public:
  bool notice(std::uint32_t handle, std::uint32_t squared, const Vector3* direction) override {
    return recorder.take(handle, squared, *direction);
  }
  Recorder recorder;
};

class TreeQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildLeaves(leaves, 16, 5);
    installLeaves(tree, leaves, L);
  }
  CGameObjectManager* m() { return world.manager.get(); }

  // Random statics and movers; `maxBound` is the largest collision radius, `maxOffset` the
  // farthest a collision sphere lies from its object's position on each axis.
  void scatter(std::mt19937& rng, int count, float maxBound, float maxOffset = 0.0f) {
    std::uniform_real_distribution<float> pos(0.0f, 1600.0f), bound(0.0f, maxBound), offset(-maxOffset, maxOffset);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < count; ++i) {
      const int k = kind(rng);
      const bool isStatic = k < 4;
      const std::uint32_t type = k == 0 ? TREE_CLUMP : (k == 9 ? TREE_CLUMP : 0x01000001);
      SphereObject* o = world.add(type, Vector3(pos(rng), pos(rng), 0.0f), bound(rng), isStatic);
      o->sphere.offset = Vector3(offset(rng), offset(rng), 0.0f);
      if (isStatic) {
        if (!tree.addStaticObject(m(), o)) tree.addStaticObjectToRoot(m(), o);
      } else {
        tree.updateDynamicObject(m(), o);
      }
    }
  }

  // What the queries must report: objects within reach of p, itself and static clumps left out.
  std::set<std::uint32_t> bruteForce(SphereObject* self, const Vector3& p, float radius) {
    std::set<std::uint32_t> out;
    for (auto& o : world.objects) {
      if (o.get() == self || o->d_leafIndex == 0xFFFF) continue;
      if (o->staticObject && o->GetType() == TREE_CLUMP) continue;
      const float dx = o->position.x - p.x, dy = o->position.y - p.y, dz = o->position.z - p.z;
      const float r = o->sphere.radius + radius;
      if (dx * dx + dy * dy + dz * dz <= r * r) out.insert(o->getResourceHandle());
    }
    return out;
  }
  SphereObject* byHandle(std::uint32_t handle) { return world.objects[(handle & 0xFFFFFF) - 1].get(); }
  // Which list an object was found in: (leaf, static flag).
  std::pair<std::uint16_t, bool> listKey(std::uint32_t handle) {
    SphereObject* o = byHandle(handle);
    return {o->d_leafIndex, o->staticObject};
  }

  // A stop at report k: the reports up to k as in the full run, then only the rest of that list.
  void checkStops(const std::vector<Found>& full, const std::vector<Found>& stopped, std::size_t k) {
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i <= k; ++i) expected.push_back(full[i].handle);
    for (std::size_t i = k + 1; i < full.size(); ++i)
      if (listKey(full[i].handle) == listKey(full[k].handle)) expected.push_back(full[i].handle);
    std::vector<std::uint32_t> got;
    for (const Found& f : stopped) got.push_back(f.handle);
    EXPECT_EQ(got, expected) << "stop at " << k;
  }

  std::vector<CLeaf> leaves;
  CTree tree;
  TreeWorld world;
};

std::set<std::uint32_t> handles(const std::vector<Found>& found) {
  std::set<std::uint32_t> out;
  for (const Found& f : found) out.insert(f.handle);
  return out;
}

TEST_F(TreeQueriesTest, ForEachObjectNearMatchesBruteForceAndStopsAfterTheCurrentList) {
  std::mt19937 rng(77);
  // Point-sized objects: everything within reach lies inside the query box.
  scatter(rng, 500, 0.0f);
  std::uniform_int_distribution<std::size_t> who(0, world.objects.size() - 1);
  std::uniform_real_distribution<float> radius(1.0f, 400.0f);
  int stopsChecked = 0;
  for (int q = 0; q < 200; ++q) {
    SphereObject* self = world.objects[who(rng)].get();
    const float r = radius(rng);
    Recorder full;
    tree.forEachObjectNear(m(), self, r, Recorder::callback, &full);
    ASSERT_EQ(full.found.size(), handles(full.found).size()) << "an object reported twice";
    ASSERT_EQ(handles(full.found), bruteForce(self, self->position, r)) << "query " << q;
    for (const Found& f : full.found) {
      SphereObject* o = byHandle(f.handle);
      const Vector3 d(o->position.x - self->position.x, o->position.y - self->position.y, 0.0f);
      EXPECT_EQ(f.squared, static_cast<std::int32_t>(d.x * d.x + d.y * d.y));
      // The direction is d scaled to unit length.
      const float length = std::sqrt(d.x * d.x + d.y * d.y);
      if (f.squared > 0) {
        EXPECT_NEAR(f.direction.x * d.x + f.direction.y * d.y, length, 0.01f * length + 0.01f);
      }
    }
    if (full.found.size() >= 3) {
      for (std::size_t k : {std::size_t{0}, full.found.size() / 2, full.found.size() - 1}) {
        Recorder stopped;
        stopped.stopAt = k;
        tree.forEachObjectNear(m(), self, r, Recorder::callback, &stopped);
        checkStops(full.found, stopped.found, k);
        ++stopsChecked;
      }
    }
  }
  EXPECT_GT(stopsChecked, 50);
}

// The walk without box pruning below the start leaf: every leaf of the start subtree with
// objects below it, then the ancestors. The pruned walk must hand out the same reports.
std::vector<Found> unprunedWalk(CTree& tree, CGameObjectManager* manager, SphereObject* self, float radius) {
  std::vector<Found> out;
  CLeaf* leaves = tree.getLeaves();
  const Vector3 p = self->position;
  const float minX = p.x - radius, maxX = p.x + radius, minY = p.y - radius, maxY = p.y + radius;
  auto contains = [&](const CLeaf& l) {
    return l.x * L <= minX && (l.x + l.size) * L >= maxX && l.y * L <= minY && (l.y + l.size) * L >= maxY;
  };
  std::uint16_t start = 0;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (std::uint16_t child : leaves[start].childLeafIdxs)
      if (child != 0 && contains(leaves[child])) {
        start = child;
        deeper = true;
        break;
      }
  }
  auto visitList = [&](LList* list, bool skipClumps) {
    for (LListElement* e = list ? list->pHead : nullptr; e; e = e->next) {
      auto* o = static_cast<SphereObject*>(static_cast<CGameObject*>(e->pData));
      if (o == self || (skipClumps && o->GetType() == TREE_CLUMP)) continue;
      const Vector3 d(o->position.x - p.x, o->position.y - p.y, o->position.z - p.z);
      const float r = o->sphere.radius + radius;
      const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
      if (lengthSq > r * r) continue;
      const float inv = lengthSq > 0.0f ? fastInvSqrt(lengthSq) : 0.0f;
      out.push_back({o->getResourceHandle(), static_cast<std::int32_t>(lengthSq),
                     Vector3(d.x * inv, d.y * inv, d.z * inv)});
    }
  };
  auto visitLeaf = [&](CLeaf leaf) {
    visitList(leaf.dynamicGameObjIdx ? &manager->getDynamicList(leaf.dynamicGameObjIdx) : nullptr, false);
    visitList(leaf.staticGameObjIdx ? &manager->getStaticList(leaf.staticGameObjIdx) : nullptr, true);
  };
  auto subtree = [&](auto&& walk, std::uint16_t idx) -> void {
    visitLeaf(leaves[idx]);
    for (std::uint16_t child : leaves[idx].childLeafIdxs)
      if (child != 0 && (leaves[child].dynamicCount > 0 || leaves[child].staticCount > 0)) walk(walk, child);
  };
  subtree(subtree, start);
  for (std::uint16_t a = leaves[start].parent; a != 0xFFFF; a = leaves[a].parent) visitLeaf(leaves[a]);
  return out;
}

TEST_F(TreeQueriesTest, ForEachObjectNearSkipsOnlySquaresWithNothingInReach) {
  for (std::uint32_t seed : {3u, 41u, 2024u}) {
    // Each seed adds its objects to those already filed.
    std::mt19937 rng(seed);
    // Large bounds too: objects near a square's border reach across it only by their own radius.
    scatter(rng, 600, seed == 3u ? 0.0f : 150.0f);
    std::uniform_int_distribution<std::size_t> who(0, world.objects.size() - 1);
    std::uniform_real_distribution<float> radius(0.0f, 500.0f);
    for (int q = 0; q < 300; ++q) {
      SphereObject* self = world.objects[who(rng)].get();
      const float r = radius(rng);
      Recorder pruned;
      tree.forEachObjectNear(m(), self, r, Recorder::callback, &pruned);
      const std::vector<Found> expected = unprunedWalk(tree, m(), self, r);
      ASSERT_EQ(pruned.found.size(), expected.size()) << "seed " << seed << " query " << q;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pruned.found[i].handle, expected[i].handle) << "seed " << seed << " query " << q << " #" << i;
        EXPECT_EQ(pruned.found[i].squared, expected[i].squared);
        EXPECT_EQ(std::memcmp(&pruned.found[i].direction, &expected[i].direction, sizeof(Vector3)), 0);
      }
    }
  }
}

// An object is filed by its collision volume but found by its position: where the two lie
// far apart (a volume offset from its owner), the walk still finds it in reach exactly as
// the walk of every leaf below the start does, with movers refiled as they move.
TEST_F(TreeQueriesTest, ForEachObjectNearFindsObjectsWhoseVolumeLiesAwayFromTheirPosition) {
  // One by hand: a mover at (810, 150) whose sphere lies at (1250, 1250), filed in the
  // north-east quadrant; a query from (800, 150) straddles the line x = 800, so it starts
  // at the root, and reaches the mover's position.
  SphereObject* offsetOne = world.add(0x01000001, Vector3(810.0f, 150.0f, 0.0f), 10.0f, false);
  offsetOne->sphere.offset = Vector3(440.0f, 1100.0f, 0.0f);
  ASSERT_TRUE(tree.updateDynamicObject(m(), offsetOne));
  ASSERT_EQ(tree.getLeaf(offsetOne->d_leafIndex)->x, 8);
  ASSERT_EQ(tree.getLeaf(offsetOne->d_leafIndex)->y, 8);
  SphereObject* self = world.add(0x01000001, Vector3(800.0f, 150.0f, 0.0f), 1.0f, false);
  ASSERT_TRUE(tree.updateDynamicObject(m(), self));
  Recorder one;
  tree.forEachObjectNear(m(), self, 5.0f, Recorder::callback, &one);
  ASSERT_EQ(one.found.size(), 1u);
  EXPECT_EQ(one.found[0].handle, offsetOne->getResourceHandle());

  for (std::uint32_t seed : {5u, 61u, 777u}) {
    std::mt19937 rng(seed);
    scatter(rng, 500, 60.0f, 400.0f);
    std::uniform_int_distribution<std::size_t> who(0, world.objects.size() - 1);
    std::uniform_real_distribution<float> radius(0.0f, 300.0f), step(-80.0f, 80.0f);
    for (int round = 0; round < 4; ++round) {
      for (int q = 0; q < 250; ++q) {
        SphereObject* querier = world.objects[who(rng)].get();
        const float r = radius(rng);
        Recorder pruned;
        tree.forEachObjectNear(m(), querier, r, Recorder::callback, &pruned);
        const std::vector<Found> expected = unprunedWalk(tree, m(), querier, r);
        ASSERT_EQ(pruned.found.size(), expected.size()) << "seed " << seed << " round " << round << " query " << q;
        for (std::size_t i = 0; i < expected.size(); ++i)
          ASSERT_EQ(pruned.found[i].handle, expected[i].handle) << "seed " << seed << " query " << q << " #" << i;
      }
      // The movers move and are filed again, as each step does.
      for (auto& o : world.objects) {
        if (o->staticObject || o->d_leafIndex == 0xFFFF) continue;
        o->position = Vector3(o->position.x + step(rng), o->position.y + step(rng), 0.0f);
        if (!tree.updateDynamicObject(m(), o.get())) o->d_leafIndex = 0xFFFF;
      }
    }
  }
}

// Positions change between filings: a unit's update moves another, a script places an
// object, a placed (static) object is moved and never filed again. The walk measures every
// filed object where it lies at the query, so it reports exactly what the walk of every leaf
// below the start reports, however far an object went since its filing.
TEST_F(TreeQueriesTest, ForEachObjectNearFindsObjectsMovedSinceTheyWereFiled) {
  // One by hand: a static object filed in a small leaf at (850, 850), then moved beside a
  // querier at (1200, 1200); the query's box straddles the line 1200, so the walk starts at
  // the north-east quadrant, which holds the object's leaf.
  SphereObject* moved = world.add(0x01000001, Vector3(850.0f, 850.0f, 0.0f), 10.0f, true);
  ASSERT_TRUE(tree.addStaticObject(m(), moved));
  ASSERT_EQ(tree.getLeaf(moved->d_leafIndex)->size, 1);
  SphereObject* querier = world.add(0x01000001, Vector3(1200.0f, 1200.0f, 0.0f), 1.0f, false);
  ASSERT_TRUE(tree.updateDynamicObject(m(), querier));
  moved->position = Vector3(1250.0f, 1250.0f, 0.0f);
  Recorder one;
  tree.forEachObjectNear(m(), querier, 100.0f, Recorder::callback, &one);
  EXPECT_EQ(handles(one.found), std::set<std::uint32_t>{moved->getResourceHandle()});
  if (one.found.size() == 1) {
    EXPECT_EQ(one.found[0].squared, 5000);
  }

  for (std::uint32_t seed : {4u, 23u, 58u, 612u, 2718u, 31337u}) {
    std::mt19937 rng(seed);
    scatter(rng, 300, 60.0f);
    std::uniform_int_distribution<std::size_t> who(0, world.objects.size() - 1);
    std::uniform_real_distribution<float> radius(0.0f, 400.0f), nudge(-150.0f, 150.0f), place(0.0f, 1600.0f),
        chance(0.0f, 1.0f);
    for (int round = 0; round < 4; ++round) {
      // Moved after the step's filing: some a little, some placed anywhere on the map.
      for (auto& o : world.objects) {
        const float c = chance(rng);
        if (c < 0.25f) {
          o->position = Vector3(o->position.x + nudge(rng), o->position.y + nudge(rng), 0.0f);
        } else if (c < 0.35f) {
          o->position = Vector3(place(rng), place(rng), 0.0f);
        }
      }
      for (int q = 0; q < 150; ++q) {
        SphereObject* self = world.objects[who(rng)].get();
        const float r = radius(rng);
        Recorder pruned;
        tree.forEachObjectNear(m(), self, r, Recorder::callback, &pruned);
        const std::vector<Found> expected = unprunedWalk(tree, m(), self, r);
        ASSERT_EQ(pruned.found.size(), expected.size())
            << "seed " << seed << " round " << round << " query at (" << self->position.x << ", "
            << self->position.y << ") radius " << r;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          ASSERT_EQ(pruned.found[i].handle, expected[i].handle) << "seed " << seed << " query " << q << " #" << i;
          EXPECT_EQ(pruned.found[i].squared, expected[i].squared);
        }
      }
      // The next step files the movers where they are; placed objects stay in their leaves.
      for (auto& o : world.objects) {
        if (o->staticObject || o->d_leafIndex == 0xFFFF) continue;
        if (!tree.updateDynamicObject(m(), o.get())) o->d_leafIndex = 0xFFFF;
      }
    }
  }
}

TEST_F(TreeQueriesTest, ForEachObjectNearObjectMatchesBruteForceAndStops) {
  std::mt19937 rng(99);
  // Collision radii up to one tile: the tile box's margin still covers them.
  scatter(rng, 500, 100.0f);
  std::uniform_int_distribution<std::size_t> who(0, world.objects.size() - 1);
  std::uniform_real_distribution<float> radius(1.0f, 400.0f);
  for (int q = 0; q < 200; ++q) {
    SphereObject* self = world.objects[who(rng)].get();
    if (self->d_leafIndex == 0xFFFF) continue;
    const float r = radius(rng);
    RecordingSenses full;
    tree.forEachObjectNearObject(m(), self, r, &full);
    ASSERT_EQ(full.recorder.found.size(), handles(full.recorder.found).size());
    ASSERT_EQ(handles(full.recorder.found), bruteForce(self, self->position, r)) << "query " << q;
    if (full.recorder.found.size() >= 2) {
      const std::size_t k = full.recorder.found.size() / 2;
      RecordingSenses stopped;
      stopped.recorder.stopAt = k;
      tree.forEachObjectNearObject(m(), self, r, &stopped);
      checkStops(full.recorder.found, stopped.recorder.found, k);
    }
  }
}

TEST_F(TreeQueriesTest, DistancesAndDirectionsAsHandedOut) {
  SphereObject* self = world.add(0x01000001, Vector3(500.0f, 500.0f, 0.0f), 1.0f, false);
  SphereObject* close = world.add(0x01000001, Vector3(500.0f, 500.0f + std::sqrt(0.9f), 0.0f), 1.0f, false);
  SphereObject* same = world.add(0x01000001, Vector3(500.0f, 500.0f, 0.0f), 1.0f, false);
  SphereObject* east = world.add(0x01000001, Vector3(530.0f, 500.0f, 0.0f), 1.0f, false);
  for (SphereObject* o : {self, close, same, east}) ASSERT_TRUE(tree.updateDynamicObject(m(), o));
  Recorder near;
  tree.forEachObjectNear(m(), self, 50.0f, Recorder::callback, &near);
  ASSERT_EQ(near.found.size(), 3u);
  for (const Found& f : near.found) {
    if (f.handle == close->getResourceHandle()) {
      EXPECT_EQ(f.squared, 0);  // 0.9 truncated
      EXPECT_NEAR(f.direction.y, 1.0f, 0.01f);
    } else if (f.handle == same->getResourceHandle()) {
      EXPECT_EQ(f.squared, 0);
      EXPECT_EQ(f.direction.x, 0.0f);
      EXPECT_EQ(f.direction.y, 0.0f);
      EXPECT_EQ(f.direction.z, 0.0f);
    } else {
      EXPECT_EQ(f.handle, east->getResourceHandle());
      EXPECT_EQ(f.squared, 900);
      EXPECT_NEAR(f.direction.x, 1.0f, 0.01f);
    }
  }
}

TEST_F(TreeQueriesTest, DistancesBeyondTheIntegerRangeSaturate) {
  installLeaves(tree, leaves, 10000.0f);  // 160,000 units a side
  SphereObject* self = world.add(0x01000001, Vector3(1000.0f, 1000.0f, 0.0f), 1.0f, false);
  SphereObject* far = world.add(0x01000001, Vector3(51000.0f, 1000.0f, 0.0f), 1.0f, false);
  for (SphereObject* o : {self, far}) ASSERT_TRUE(tree.updateDynamicObject(m(), o));
  Recorder near;
  tree.forEachObjectNear(m(), self, 60000.0f, Recorder::callback, &near);
  RecordingSenses senses;
  tree.forEachObjectNearObject(m(), self, 60000.0f, &senses);
  for (const std::vector<Found>* found : {&near.found, &senses.recorder.found}) {
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().squared, INT32_MAX);  // 2.5e9 squared units
    EXPECT_NEAR(found->front().direction.x, 1.0f, 0.01f);
  }

  // A query object far off the map (its leaf not yet updated) finds nothing near it.
  self->position = Vector3(3.0e13f, -3.0e13f, 0.0f);
  RecordingSenses offMap;
  tree.forEachObjectNearObject(m(), self, 10.0f, &offMap);
  EXPECT_TRUE(offMap.recorder.found.empty());
}

// An object without a position: reported, and the query finds nothing (the program goes on).
TEST_F(TreeQueriesTest, AQueryObjectWithoutPositionIsReportedAndVisitsNothing) {
  SphereObject* self = world.add(0x01000001, Vector3(500.0f, 500.0f, 0.0f), 1.0f, false);
  SphereObject* other = world.add(0x01000001, Vector3(510.0f, 500.0f, 0.0f), 1.0f, false);
  ASSERT_TRUE(tree.updateDynamicObject(m(), self));
  ASSERT_TRUE(tree.updateDynamicObject(m(), other));
  self->hasPosition = false;
  testing_support::AssertCapture capture;
  Recorder near;
  tree.forEachObjectNear(m(), self, 50.0f, Recorder::callback, &near);
  RecordingSenses senses;
  tree.forEachObjectNearObject(m(), self, 50.0f, &senses);
  EXPECT_TRUE(near.found.empty());
  EXPECT_TRUE(senses.recorder.found.empty());
  EXPECT_EQ(capture.count(), 2u);
}

TEST_F(TreeQueriesTest, CollectObjectsTouchingMatchesBruteForceWithoutCameras) {
  std::mt19937 rng(5);
  scatter(rng, 400, 60.0f);
  // Cameras are filed like movers but never collected.
  for (int i = 0; i < 20; ++i) {
    std::uniform_real_distribution<float> pos(0.0f, 1600.0f);
    SphereObject* camera = world.add(GAME_CAMERA, Vector3(pos(rng), pos(rng), 0.0f), 30.0f, false);
    tree.updateDynamicObject(m(), camera);
  }
  std::uniform_real_distribution<float> pos(0.0f, 1600.0f), reach(1.0f, 200.0f);
  for (int q = 0; q < 200; ++q) {
    Vector3 at(pos(rng), pos(rng), 0.0f);
    CCollisionSphere query(&at, reach(rng));
    LList out;
    if (!tree.collectObjectsTouching(&query, 0.0f, &out)) {
      EXPECT_TRUE(out.Empty());
      continue;
    }
    std::set<const void*> got, expected;
    for (LListElement* e = out.pHead; e; e = e->next) got.insert(e->pData);
    EXPECT_EQ(got.size(), out.getNumItems());
    for (auto& o : world.objects) {
      if (o->d_leafIndex == 0xFFFF || o->GetType() == GAME_CAMERA) continue;
      const float dx = o->position.x - at.x, dy = o->position.y - at.y, r = o->sphere.radius + query.radius;
      if (dx * dx + dy * dy <= r * r) expected.insert(o.get());
    }
    EXPECT_EQ(got, expected) << "query " << q;
  }
  // Outside the landscape: false, the list as it was.
  Vector3 outside(-300.0f, 50.0f, 0.0f);
  CCollisionSphere query(&outside, 10.0f);
  LList out;
  out.pCurrent = out.pTail;
  out.insertAfterCurrent(&outside);
  EXPECT_FALSE(tree.collectObjectsTouching(&query, 0.0f, &out));
  EXPECT_EQ(out.getNumItems(), 1u);
}

TEST_F(TreeQueriesTest, GroundHeightComesFromTheAIMapAndTheRayNeverHits) {
  Vector3 p(250.0f, 250.0f, 40.0f);
  EXPECT_EQ(tree.getGroundHeight(&p, 0, nullptr), -1.0f);  // no map
  auto map = std::make_unique<CAIMap>(8);
  CAIMap* raw = map.get();
  getWorldMgr()->setAIMap(std::move(map));
  Vector3 viaTree, viaMap;
  const float h = tree.getGroundHeight(&p, 0, &viaTree);
  EXPECT_EQ(h, raw->getGroundHeight(p.x, p.y, &viaMap));
  EXPECT_EQ(viaTree.z, viaMap.z);
  EXPECT_EQ(tree.getGroundOffset(&p, nullptr), h - 40.0f);
  float t = 5000.0f;
  Vector3 start(0, 0, 100), dir(0, 0, -1), hit(7, 7, 7), normal(8, 8, 8);
  EXPECT_FALSE(tree.rayIntersect(&start, &dir, &t, &hit, &normal));
  EXPECT_EQ(t, 5000.0f);
  EXPECT_EQ(hit.x, 7.0f);
  EXPECT_EQ(normal.x, 8.0f);
}

}  // namespace

}  // namespace tree_queries_test
