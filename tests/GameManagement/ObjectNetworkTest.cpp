// The network creation interface, network lookups and the near-query hand-over.
#include "Fenwold/flow/GameLogic.h"
#include "ObjectManagerFixture.h"
#include "ai/Senses.h"
#include "utility/FatalStop.h"

namespace object_network_test {

using namespace object_manager_test;
using testing_support::AssertCapture;

namespace {

constexpr std::uint32_t SAMPLE_SLEEPER = 0x01000030;  // partial kind

// Puts the object id in the upper 16 bits and the spawner id in the lower: key(1, 10) is
// 0x0001000A. Widening before the shift keeps a large object id out of signed arithmetic.
constexpr std::uint32_t key(std::uint16_t objectId, std::uint16_t spawnerId) {
  return (static_cast<std::uint32_t>(objectId) << 16) | spawnerId;
}

class NetworkTest : public ObjectManagerTest {
 protected:
  void SetUp() override {
    ObjectManagerTest::SetUp();
    // Partial keeps its default of true, so clearing active alone makes this a partial kind.
    addSampleKind("Sleeper", 0x30, KindFlags{.active = false});
  }
  // Casts down one base at a time from the network interface to the test type; a null result stays
  // null. The ids are set after creation, so key lookups can find the object only from then on.
  TestObject* createEmpty(std::uint32_t typeId, std::uint16_t objectId, std::uint16_t spawnerId) {
    auto* created = static_cast<TestObject*>(static_cast<CGameObject*>(
        static_cast<CNetworkObject*>(manager->createEmptyObject(typeId))));
    if (created) created->setNetworkIds(objectId, spawnerId);
    return created;
  }
};

// Supplies an address to pass through the query. FakeTree just records it, so notice() is not
// called.
class Senses : public CSensesBase {
 public:
  bool notice(std::uint32_t, std::uint32_t, const Vector3*) override { return true; }
};

}  // namespace

TEST_F(NetworkTest, EmptyObjectsAreFiledByKindAndWaitForTheirWakeUp) {
  TestObject* unit = createEmpty(SAMPLE_PLAIN, 1, 10);
  TestObject* sleeper = createEmpty(SAMPLE_SLEEPER, 1, 11);
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(sleeper, nullptr);
  // Creation has already run the network initialisation once, and the object is enabled, though it
  // has no leaf and isn't queued for activation.
  EXPECT_EQ(unit->networkInitialisations, 1);
  EXPECT_TRUE(unit->d_enabled);
  EXPECT_EQ(unit->d_leafIndex, 0xFFFF);
  EXPECT_TRUE(holds(manager->newRenderObjects, unit));
  EXPECT_FALSE(holds(manager->activeObjects, unit));
  EXPECT_FALSE(holds(&manager->getPendingActivations(), unit));
  // An inactive kind starts in the sleeping list instead of the new render list.
  EXPECT_TRUE(holds(manager->sleepingObjects, sleeper));
  EXPECT_FALSE(holds(manager->newRenderObjects, sleeper));

  // The wake-up finds the object by its network key and files it for updates.
  EXPECT_EQ(manager->findNetworkObject(key(1, 10)), static_cast<CNetworkInterface*>(unit));
  EXPECT_TRUE(holds(&manager->getPendingActivations(), unit));
  EXPECT_EQ(manager->findNetworkObject(key(1, 11)), static_cast<CNetworkInterface*>(sleeper));
  EXPECT_TRUE(holds(manager->partialObjects, sleeper));
  EXPECT_FALSE(holds(manager->sleepingObjects, sleeper));
  EXPECT_EQ(manager->findNetworkObject(key(1, 99)), nullptr);

  // A sleep message files it as sleeping; a second report still answers true.
  manager->update();
  ASSERT_TRUE(holds(manager->activeObjects, unit));
  EXPECT_TRUE(manager->acceptsNetworkObject(key(1, 10)));
  EXPECT_TRUE(holds(manager->sleepingObjects, unit));
  EXPECT_FALSE(holds(manager->activeObjects, unit));
  EXPECT_TRUE(manager->acceptsNetworkObject(key(1, 10)));
  // A second sleep report must not file the object twice, which holds() alone would miss.
  EXPECT_EQ(count(manager->sleepingObjects, unit), 1u);
  EXPECT_FALSE(manager->acceptsNetworkObject(key(1, 99)));
}

TEST_F(NetworkTest, SleepAndWakeNameOneObjectWhenSpawnerIdsRepeatAcrossNodes) {
  // Spawner ids are serials of the creating node: the server's 0/0 and a client's 0x0100/0.
  TestObject* servers = createEmpty(SAMPLE_PLAIN, 0, 0);
  TestObject* clients = createEmpty(SAMPLE_PLAIN, 0x0100, 0);
  ASSERT_TRUE(servers && clients);
  EXPECT_EQ(manager->findNetworkObject(key(0x0100, 0)), static_cast<CNetworkInterface*>(clients));
  EXPECT_EQ(manager->findNetworkObject(key(0, 0)), static_cast<CNetworkInterface*>(servers));
  // The lookups above woke both objects, so this step makes both active before one is put to
  // sleep.
  manager->update();
  ASSERT_TRUE(holds(manager->activeObjects, servers));
  ASSERT_TRUE(holds(manager->activeObjects, clients));

  EXPECT_TRUE(manager->acceptsNetworkObject(key(0x0100, 0)));
  EXPECT_TRUE(holds(manager->sleepingObjects, clients));
  EXPECT_TRUE(holds(manager->activeObjects, servers));
  // The spawner id is in use but the object id is not, so a match on half the key must fail.
  EXPECT_EQ(manager->findNetworkObject(key(0x0200, 0)), nullptr);
}

TEST_F(NetworkTest, TheGameInfoObjectGoesToTheGameLogic) {
  // Takes the client role; the next test shows that the same request stops the program when the
  // second flag is true.
  getProjData()->setNetwork(true, false, nullptr);
  CNetworkInterface* info = manager->createEmptyObject(0xFF000000);
  ASSERT_NE(info, nullptr);
  // The object isn't filed under a handle here but is reached through the game logic, which must
  // hold the very one returned.
  GameInfo* held = getProjData()->getGameLogic()->gameInfo;
  EXPECT_EQ(static_cast<CNetworkInterface*>(held), info);
  EXPECT_FALSE(manager->isGameInfoRunning());
  held->setServerRunning();
  EXPECT_TRUE(manager->isGameInfoRunning());
}

TEST_F(NetworkTest, NetworkCreationErrorsStopWithAFailureCode) {
  // The fast style forks without starting the program again, so the child has the manager built by
  // SetUp. Role changes made inside the statement stay in the child.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        getProjData()->setNetwork(true, true, nullptr);
        manager->createEmptyObject(0xFF000000);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  // The sample manager is registered but lists no kind 0x77; the next case has a type id for which
  // no manager is registered.
  EXPECT_EXIT(manager->createEmptyObject(0x01000077), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  EXPECT_EXIT(manager->createEmptyObject(0x42000001), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  // Were the code zero, the exits above could not be told from a normal end.
  EXPECT_NE(FATAL_EXIT_CODE, 0);
}

TEST_F(NetworkTest, DestroyByNetworkKeyTearsTheObjectDownEverywhere) {
  FakeTree tree;
  getProjData()->setTree(&tree);
  // Post-collision is switched on so that the object sits in one more list that destruction has to
  // clear.
  const std::uint32_t typeId = addSampleKind("Marked", 0x31, KindFlags{.postCollision = true});
  // Each case leaves the object in a different set of lists, and destruction by key must empty
  // them all.
  struct Case {
    const char* name;
    bool rendered;  // filed in a render-key list
    bool queued;    // already queued for deletion
  };
  for (const Case& c : {Case{"fresh", false, false}, Case{"rendered", true, false}, Case{"queued", true, true}}) {
    SCOPED_TRACE(c.name);
    CBlock block("Marked");
    block.addString("instancename", c.name);
    ASSERT_TRUE(manager->createObjectOfTypeFromBlock(typeId, &block, 0));
    manager->update();
    std::uint32_t handle = 0;
    ASSERT_TRUE(manager->findHandleByName(c.name, &handle));
    TestObject* o = object(handle);
    o->setNetworkIds(3, 40);
    o->renderKey = 5;
    // Rendering moves the object from the new render list to the list for key 5, so the two states
    // need separate cases.
    if (c.rendered) manager->renderKeyedObjects();
    if (c.queued) manager->queueDelete(o);
    const int destroyedBefore = TestObject::s_destroyed;

    EXPECT_TRUE(manager->destroyByNetworkKey((3u << 16) | 40u));
    EXPECT_EQ(TestObject::s_destroyed, destroyedBefore + 1);
    EXPECT_EQ(sample->getNumLive(), 0u);
    // From here on the pointer is stale: it is compared with list entries but must not be
    // dereferenced.
    EXPECT_FALSE(holds(manager->activeObjects, o));
    EXPECT_FALSE(holds(manager->postCollisionObjects, o));
    EXPECT_FALSE(holds(manager->newRenderObjects, o));
    EXPECT_FALSE(holds(manager->deletedObjects, o));
    EXPECT_FALSE(holds(&manager->getNameBucket(CGameObjectManager::nameHash(c.name)), o));
    LList* keyed = manager->getRenderKeyLists().find(5);
    // The list for key 5 may not exist if nothing was rendered under it, so absence is accepted.
    if (keyed) {
      EXPECT_FALSE(holds(keyed, o));
    }
    EXPECT_EQ(tree.removedDynamic.back(), o);
    EXPECT_FALSE(manager->findHandleByName(c.name, &handle));
    // Another step and render would touch the freed object if some list still held it.
    manager->update();
    manager->renderKeyedObjects();
  }
  // The same key written out, as 40 is 0x28; with every object gone it finds nothing.
  EXPECT_FALSE(manager->destroyByNetworkKey(0x00030028));
  getProjData()->setTree(nullptr);
}

// Covers three states before activation: asleep, created but not yet woken, and woken but still
// pending.
TEST_F(NetworkTest, ObjectsHeldAsleepOrAwaitingTheirWakeUpCanBeDestroyed) {
  TestObject* asleep = createEmpty(SAMPLE_SLEEPER, 4, 1);
  TestObject* waiting = createEmpty(SAMPLE_PLAIN, 4, 2);
  TestObject* woken = createEmpty(SAMPLE_PLAIN, 4, 3);
  ASSERT_TRUE(asleep && waiting && woken);
  ASSERT_NE(manager->findNetworkObject(key(4, 3)), nullptr);  // pending until the next update
  for (std::uint16_t spawner : {1, 2, 3}) EXPECT_TRUE(manager->destroyByNetworkKey((4u << 16) | spawner));
  EXPECT_EQ(sample->getNumLive(), 0u);
  EXPECT_TRUE(manager->sleepingObjects->Empty());
  EXPECT_TRUE(manager->getPendingActivations().Empty());
  EXPECT_TRUE(manager->newRenderObjects->Empty());
  EXPECT_EQ(manager->findNetworkObject(key(4, 2)), nullptr);
  // Runs a step over the emptied lists to show that no pending work still refers to the destroyed
  // objects.
  manager->update();
}

TEST_F(NetworkTest, FindByNetworkKeySearchesActiveObjects) {
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->createObjectNamedWithHandle(&handle, "Plain", 0));
  object(handle)->setNetworkIds(2, 7);
  // Unlike findNetworkObject, this lookup doesn't see a pending object and doesn't wake one.
  EXPECT_EQ(manager->findByNetworkKey(0x00020007), nullptr);  // still pending
  manager->update();
  EXPECT_EQ(manager->findByNetworkKey(0x00020007), object(handle));
}

TEST_F(NetworkTest, NearQueriesGoToTheTreeOnlyForFiledObjects) {
  FakeTree tree;
  Senses senses;
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->createObjectNamedWithHandle(&handle, "Plain", 0));
  TestObject* o = object(handle);
  // The leaf index is still 0xFFFF, so the call returns before it reaches the check for a tree.
  manager->queryObjectsNear(o, 50.0f, &senses);  // not in the tree yet
  // Set by hand, since no landscape has filed the object; any index but 0xFFFF counts as filed
  // here.
  o->d_leafIndex = 3;
  {
    AssertCapture asserts;
    manager->queryObjectsNear(o, 50.0f, &senses);  // no tree
    EXPECT_TRUE(asserts.sawExpression("pSenses && theTree"));
  }
  getProjData()->setTree(&tree);
  manager->queryObjectsNear(o, 50.0f, &senses);
  // One recorded query, with its four arguments passed on unchanged.
  ASSERT_EQ(tree.nearQueries.size(), 1u);
  EXPECT_EQ(tree.nearQueries[0].manager, manager);
  EXPECT_EQ(tree.nearQueries[0].object, o);
  EXPECT_EQ(tree.nearQueries[0].radius, 50.0f);
  EXPECT_EQ(tree.nearQueries[0].senses, &senses);
  getProjData()->setTree(nullptr);
}

}  // namespace object_network_test
