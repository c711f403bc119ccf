// The object manager's step over a real landscape tree: contact pairs, movement and
// filing, activation, destruction; the per-frame pass and keyed rendering.
#include "Fenwold/landscape/TreeObjectsFixture.h"
#include "ObjectManagerFixture.h"
#include "utility/collision.h"
#include "utility/intersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace object_manager_step_test {

using namespace object_manager_test;
using tree_objects_test::SphereObject;

namespace {

// Side of one grid cell: leaf x, y and size are in cells and are multiplied by this to get world
// coordinates.
constexpr float L = 100.0f;
constexpr std::uint32_t BALL = 0x82000001;

// A ball that counts its updates and renders.
class Ball : public SphereObject {
 public:
  // The position and radius given here are placeholders that newBall overwrites before the first
  // step.
  explicit Ball(std::uint32_t typeId) : SphereObject(typeId, Vector3(800.0f, 800.0f, 0.0f), 10.0f, false) {}
  const char* getTypeName() const override { return "Ball"; }
  void update(std::uint32_t) override { ++updates; }
  void render() override { renders.push_back(this); }
  std::uint32_t getRenderKey() override { return renderKey; }
  int updates = 0;
  std::uint32_t renderKey = 0;
  // Shared by the balls so that it records the draw order across them; SetUp clears it because it
  // outlives each test.
  static std::vector<Ball*> renders;
};
std::vector<Ball*> Ball::renders;

CResource* makeBall(std::uint32_t typeId) { return new Ball(typeId); }

// Extends the base fixture with a third resource manager for balls and a real tree. The leaves
// vector stays a member because the brute-force helpers climb its parent links, while the object
// counts come from the tree.
class ObjectStepTest : public ObjectManagerTest {
 protected:
  void SetUp() override {
    ObjectManagerTest::SetUp();
    physics = new CTestResourceManager(0x82000000, 512, false);
    physics->addKind("Ball", 1, makeBall);
    ASSERT_TRUE(manager->registerResourceManager(physics));
    // The base SetUp has already initialised the managers, so this one's definitions are loaded by
    // its id.
    manager->reloadDefinitions(0x82000000);
    tree_objects_test::buildLeaves(leaves, 16, 5);
    tree_objects_test::installLeaves(tree, leaves, L);
    ::getProjData()->setTree(&tree);
    Ball::renders.clear();
  }
  // Detaches the tree first, so the base class releases the objects with no landscape set.
  void TearDown() override {
    ::getProjData()->setTree(nullptr);
    ObjectManagerTest::TearDown();
  }

  // Creates a ball through the manager, then sets its place and size directly. This must happen
  // before the next update, since filing in the tree works from these values.
  Ball* newBall(Vector3 at, float radius) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(manager->createObjectOfTypeWithHandle(&handle, BALL, 0));
    CResource* resource = nullptr;
    EXPECT_TRUE(manager->acquireResource(handle, &resource));
    auto* ball = static_cast<Ball*>(resource);
    ball->position = at;
    ball->sphere.radius = radius;
    return ball;
  }

  // Not the opposite of isStill: a ball whose speed is unknown and that isn't always moving is
  // neither. The pair rules below depend on this third state.
  bool isMoving(SphereObject* o) { return o->d_collisionFlags.d_alwaysMoving || (o->speedKnown && o->speed > 0.0f); }
  bool isStill(SphereObject* o) { return !o->d_collisionFlags.d_alwaysMoving && o->speedKnown && o->speed <= 0.0f; }
  bool takesPart(SphereObject* o) { return o->d_enabled && o->d_collisionFlags.d_collidable; }
  // Starts at the parent, so a leaf is not its own ancestor; 0xFFFF marks the end of the chain
  // above the root.
  bool isAncestor(std::uint16_t a, std::uint16_t leaf) {
    for (std::uint16_t p = leaves[leaf].parent; p != 0xFFFF; p = leaves[p].parent)
      if (p == a) return true;
    return false;
  }
  // Every leaf below `from` down to `to` has static objects below it and meets X's square.
  bool staticPathOpen(SphereObject* x, std::uint16_t from, std::uint16_t to) {
    // Climbs from the lower leaf towards the upper one, which itself is not tested. Reaching
    // 0xFFFF means `from` was not above `to`; equal leaves give true at once.
    for (std::uint16_t k = to; k != from; k = leaves[k].parent) {
      if (k == 0xFFFF) return false;
      const CLeaf* leaf = tree.getLeaf(k);
      if (leaf->staticCount == 0) return false;
      if (!x->sphere.overlapsRect(leaf->x * L, leaf->y * L, (leaf->x + leaf->size) * L, (leaf->y + leaf->size) * L,
                                    120.0f))
        return false;
    }
    return true;
  }
  // Position of each dynamic object in its leaf list.
  std::map<SphereObject*, std::size_t> listPositions() {
    std::map<SphereObject*, std::size_t> out;
    for (std::uint32_t i = 0; i < leaves.size(); ++i) {
      const CLeaf* leaf = tree.getLeaf(static_cast<std::uint16_t>(i));
      // Index 0 means the leaf has no dynamic list. In the others the head counts as position 0.
      if (!leaf->dynamicGameObjIdx) continue;
      std::uint16_t idx = leaf->dynamicGameObjIdx;
      std::size_t n = 0;
      for (LListElement* e = manager->getDynamicList(idx).pHead; e; e = e->next)
        out[static_cast<SphereObject*>(e->pData)] = n++;
    }
    return out;
  }

  CTestResourceManager* physics = nullptr;
  std::vector<CLeaf> leaves;
  CTree tree;
};

TEST_F(ObjectStepTest, ContactPairsEqualABruteForceListFilteredByTheRules) {
  // The fixed seed gives the same layout on each run, so a failure can be repeated.
  std::mt19937 rng(42);
  // Far enough from the map's edges for every ball to be filed (radius plus the 120 margin).
  std::uniform_real_distribution<float> pos(250.0f, 1350.0f), radius(0.0f, 120.0f);
  // Twelve equal outcomes set the mix: 0 to 2 make a quarter of the balls static on average, and 8
  // to 11 make a third moving.
  std::uniform_int_distribution<int> kind(0, 11);
  std::vector<Ball*> balls;
  for (int i = 0; i < 300; ++i) {
    Ball* b = newBall(Vector3(pos(rng), pos(rng), 0.0f), radius(rng));
    switch (kind(rng)) {
      case 0: case 1: case 2: b->staticObject = true; break;
      case 3: case 4: b->speed = 0.0f; break;                         // still
      case 5: b->speedKnown = false; break;                           // speed unknown
      case 6: b->d_collisionFlags.d_alwaysMoving = true; break;
      case 7: b->d_collisionFlags.d_collidable = false; b->speed = 3.0f; break;
      default: b->speed = 2.0f; break;                                // moving
    }
    balls.push_back(b);
  }
  manager->update();  // activation
  manager->update();  // first movement: everything filed
  for (Ball* b : balls) ASSERT_NE(b->d_leafIndex, 0xFFFF);
  // Drops contacts from the earlier steps, so that only the step measured below is compared.
  for (Ball* b : balls) b->contacts.clear();

  // Brute force over all ordered pairs: (receiver, other).
  std::multiset<std::pair<CGameObject*, CGameObject*>> expected;
  // Leaves and list order are read before the measured step, so the expectation relies on the
  // balls keeping their filing until contacts are found. The test sets speeds but no velocity.
  const auto positions = listPositions();
  for (Ball* x : balls) {
    // Pairs are built from the dynamic side, so two static balls never form one.
    if (x->staticObject || !takesPart(x)) continue;
    const std::uint16_t lx = x->d_leafIndex;
    for (Ball* o : balls) {
      // At least one of the two must be moving; two balls of unknown speed give no contact.
      if (o == x || !takesPart(o) || !(isMoving(x) || isMoving(o))) continue;
      const std::uint16_t lo = o->d_leafIndex;
      if (!o->staticObject) {
        // The loops meet two dynamic balls of one leaf twice, once from each side. Comparing list
        // positions keeps one: with positions 0 and 1, the ball at 0 receives the contact.
        if (lo == lx && positions.at(x) < positions.at(o)) expected.insert({x, o});
        // Across leaves the ball filed higher up is the receiver. The reverse case needs no
        // branch, because the pair also comes round with the roles swapped.
        if (isAncestor(lo, lx)) expected.insert({o, x});
      } else if (!isStill(x)) {
        if (lo == lx || isAncestor(lo, lx) || (isAncestor(lx, lo) && staticPathOpen(x, lx, lo)))
          expected.insert({o, x});
      }
    }
  }
  manager->update();
  // A multiset keeps repeats, so a contact reported twice fails the comparison just as a missing
  // one does.
  std::multiset<std::pair<CGameObject*, CGameObject*>> got;
  for (Ball* b : balls)
    for (CGameObject* other : b->contacts) got.insert({b, other});
  // Guards against a layout with so few pairs that the equality would prove little.
  EXPECT_GT(expected.size(), 100u);
  EXPECT_EQ(got, expected);
}

TEST_F(ObjectStepTest, ASingleStepRunsOnceAndNewObjectsWaitForTheNextStep) {
  Ball* a = newBall(Vector3(500.0f, 500.0f, 0.0f), 5.0f);
  manager->update();
  EXPECT_EQ(a->updates, 0);  // created before this step: activated at its end
  EXPECT_EQ(a->d_leafIndex, 0xFFFF);
  manager->update();
  EXPECT_EQ(a->updates, 1);
  EXPECT_NE(a->d_leafIndex, 0xFFFF);  // filed by its first movement pass

  // With running off, the step flag lets exactly one update through and is cleared by it, so the
  // count goes from 1 to 2 and stays there.
  manager->m_objectsRunning = false;
  manager->m_objectsStep = true;
  manager->update();
  EXPECT_EQ(a->updates, 2);
  EXPECT_FALSE(manager->m_objectsStep);
  manager->update();
  EXPECT_EQ(a->updates, 2);
}

namespace {
int g_crushes = 0;
void countCrush(CGameObject*, CGameObject*) { ++g_crushes; }
}  // namespace

// A contact handler may leave its pair set; a later test that meets a non-finite value
// must not crush the objects of that earlier contact.
TEST_F(ObjectStepTest, TheContactPairIsClearedAfterEveryContact) {
  Ball* a = newBall(Vector3(500.0f, 500.0f, 0.0f), 5.0f);
  // The centres are 2 apart and the radii add up to 10, so the balls overlap; the speed given to
  // the first makes the pair eligible.
  Ball* b = newBall(Vector3(502.0f, 500.0f, 0.0f), 5.0f);
  a->speed = 2.0f;
  manager->update();
  manager->update();
  a->contacts.clear();
  b->contacts.clear();
  currentContactPair = TContactPair{a, b};  // as a handler left it
  manager->update();
  // Shows that a contact did happen in this step, which the cleared pair below depends on. Either
  // ball may be the receiver.
  ASSERT_FALSE(a->contacts.empty() && b->contacts.empty());
  EXPECT_EQ(currentContactPair.first, nullptr);
  EXPECT_EQ(currentContactPair.second, nullptr);
  g_crushes = 0;
  setCrushWeakerObjectHook(&countCrush);
  // A NaN ray origin makes the intersection test meet a non-finite value. It returns false with or
  // without a pair; only the crush count differs.
  const float nan = std::nanf("");
  Vector3 point, normal;
  float t = 0.0f;
  const auto nonFiniteTest = [&] {
    return intersectFiniteRaySphere(Vector3(nan, 0, 0), Vector3(1, 0, 0), Vector3(5, 0, 0), 1.0f, t, point, normal);
  };
  EXPECT_FALSE(nonFiniteTest());
  EXPECT_EQ(g_crushes, 0);
  currentContactPair = TContactPair{a, b};  // with a pair set the same test does crush
  EXPECT_FALSE(nonFiniteTest());
  EXPECT_EQ(g_crushes, 1);
  // The pair and the hook are global, so both are put back for later tests.
  currentContactPair = TContactPair{};
  setCrushWeakerObjectHook(nullptr);
}

TEST_F(ObjectStepTest, LeavingTheLandscapeDeletesOnTheServerAndKeepsOnAClient) {
  Ball* server = newBall(Vector3(500.0f, 500.0f, 0.0f), 5.0f);
  manager->update();
  manager->update();
  ASSERT_NE(server->d_leafIndex, 0xFFFF);
  // Fast enough towards negative x to carry a ball at 500 past the map's edge within one step.
  server->velocity = Vector3(-2000.0f, 0.0f, 0.0f);
  manager->update();  // moves out, queued and destroyed at the end of the same step
  EXPECT_EQ(physics->getNumLive(), 0u);
  EXPECT_TRUE(manager->deletedObjects->Empty());
  EXPECT_EQ(tree.getLeaf(0)->dynamicCount, 0);

  RecordingNode node;
  // The ball is created and filed before the network is switched on, so its departure is the only
  // part that runs as a client.
  Ball* client = newBall(Vector3(500.0f, 500.0f, 0.0f), 5.0f);
  manager->update();
  manager->update();
  ::getProjData()->setNetwork(true, false, &node);
  client->velocity = Vector3(-2000.0f, 0.0f, 0.0f);
  manager->update();
  // The ball stays enabled and unqueued but loses its leaf.
  EXPECT_TRUE(client->d_enabled);
  EXPECT_EQ(client->d_leafIndex, 0xFFFF);
  EXPECT_FALSE(holds(manager->deletedObjects, client));
  ::getProjData()->setNetwork(false, false, nullptr);
}

TEST_F(ObjectStepTest, DestructionTakesTheObjectOutOfTheTreeAndReleasesIt) {
  Ball* a = newBall(Vector3(500.0f, 500.0f, 0.0f), 5.0f);
  Ball* b = newBall(Vector3(520.0f, 500.0f, 0.0f), 5.0f);
  // Set before the first filing, so the ball is counted as static from the start.
  b->staticObject = true;
  manager->update();
  manager->update();
  ASSERT_NE(a->d_leafIndex, 0xFFFF);
  ASSERT_NE(b->d_leafIndex, 0xFFFF);
  EXPECT_EQ(tree.getLeaf(0)->dynamicCount, 1);
  EXPECT_EQ(tree.getLeaf(0)->staticCount, 1);
  manager->queueDelete(a);
  manager->queueDelete(b);
  manager->update();
  EXPECT_EQ(tree.getLeaf(0)->dynamicCount, 0);
  EXPECT_EQ(tree.getLeaf(0)->staticCount, 0);
  EXPECT_EQ(physics->getNumLive(), 0u);
  EXPECT_TRUE(manager->deletedObjects->Empty());
  // One list stays outside the free count even with nothing filed, hence the -1. Index 0 is also
  // what a leaf holds when it has no list.
  EXPECT_EQ(manager->getNumFreeDynamicLists(), manager->getNumDynamicListsMade() - 1);
  EXPECT_EQ(manager->getNumFreeStaticLists(), manager->getNumStaticListsMade() - 1);
}

TEST_F(ObjectStepTest, PerFrameUpdatePassesFramesSinceTheStep) {
  ::getProjData()->setTime(1000);
  manager->update();
  ::getProjData()->setTime(1050);
  manager->perFrameUpdate();
  // 50 time units after the step make 1.5 frames, so one frame is about 33.3 units.
  EXPECT_FLOAT_EQ(manager->m_elapsedFrames, 1.5f);
}

TEST_F(ObjectStepTest, KeyedRenderingUsesChunksOf28AndSkipsTheNoKeyValue) {
  std::vector<Ball*> balls;
  // Keys run from 100 to 128: the first 28 fill one chunk and 128 opens a second. The twin reuses
  // key 100 and needs no new entry.
  for (std::uint32_t k = 0; k < 29; ++k) {
    Ball* b = newBall(Vector3(500.0f, 500.0f, 0.0f), 1.0f);
    b->renderKey = 100 + k;
    balls.push_back(b);
  }
  Ball* hidden = newBall(Vector3(500.0f, 500.0f, 0.0f), 1.0f);
  hidden->renderKey = 0xFFFFFFFF;
  Ball* twin = newBall(Vector3(500.0f, 500.0f, 0.0f), 1.0f);
  twin->renderKey = 100;
  // No update has run, so newly created objects are drawn without waiting for activation.
  manager->renderKeyedObjects();
  EXPECT_EQ(manager->getRenderKeyLists().numChunks(), 2u);
  // 29 balls plus the twin; the hidden one is left out.
  EXPECT_EQ(Ball::renders.size(), 30u);
  EXPECT_EQ(std::count(Ball::renders.begin(), Ball::renders.end(), hidden), 0);
  // The 29th key went into a new chunk at the head: drawn first.
  EXPECT_EQ(Ball::renders.front(), balls[28]);
  // Objects of one key are drawn in the order they came.
  auto first = std::find(Ball::renders.begin(), Ball::renders.end(), balls[0]);
  ASSERT_NE(first, Ball::renders.end());
  EXPECT_EQ(*(first + 1), twin);
}

}  // namespace

}  // namespace object_manager_step_test
