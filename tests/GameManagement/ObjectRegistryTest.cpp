// The object manager's registry: registration, initialisation order and the routing
// of handles to their managers.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/CameraManager.h"
#include "ObjectManagerFixture.h"
#include "utility/intersection.h"

namespace object_registry_test {

using namespace object_manager_test;
using testing_support::AssertCapture;

// Refusal leaves ownership with the caller: the registry keeps sample under the id and never takes
// second over, so the test has to free it through deleteSelf.
TEST_F(ObjectManagerTest, ASecondManagerOfAnIdIsRefusedAndTheFirstStays) {
  auto* second = new CTestResourceManager(0x01000000, 64, false);
  second->addKind("Other", 7, makeTestObject);
  EXPECT_FALSE(manager->registerResourceManager(second));
  EXPECT_EQ(manager->getResourceManager(0x01000000), sample);
  std::uint32_t typeId = 0;
  EXPECT_TRUE(manager->getTypeIdByName("Plain", &typeId));
  EXPECT_EQ(typeId, SAMPLE_PLAIN);
  // "Other" was added to the refused manager alone, so a failed lookup shows that none of its
  // definitions entered the search by name.
  EXPECT_FALSE(manager->getTypeIdByName("Other", &typeId));
  second->deleteSelf();
}

TEST(ObjectRegistry, ManagersAreInitialisedInAscendingIdOrderWhateverTheRegistrationOrder) {
  // A plain TEST runs without the fixture's set-up, so the list element pool is made here if
  // nothing has made it yet.
  if (!pElementMem) initListElementPool();
  auto* objectManager = new CGameObjectManager;
  // The order in which a level load registers them.
  // Collision objects, animals, herds, components, cameras, effect and script objects: plain stand-in managers of
  // their ids.
  std::vector<CTestResourceManager*> managers = {new CTestResourceManager(0x01000000, 64, false),
                                                    new CTestResourceManager(0x82000000, 4, false),
                                                    new CTestResourceManager(0x81000000, 4, true),
                                                    new CTestResourceManager(0x02000000, 4, false),
                                                    new CTestResourceManager(0x03000000, 4, false),
                                                    new CTestResourceManager(0x83000000, 4, false),
                                                    new CTestResourceManager(0x04000000, 4, false),
                                                    new CTestResourceManager(0x06000000, 4, false),
                                                    new CTestResourceManager(0x05000000, 4, true),
                                                    new CTestResourceManager(0x84000000, 4, false),
                                                    new CTestResourceManager(0x07000000, 4, false)};
  for (CTestResourceManager* m : managers) ASSERT_TRUE(objectManager->registerResourceManager(m));
  CTestResourceManager::s_initialiseCounter = 0;
  objectManager->initialiseResourceManagers();

  std::vector<std::pair<std::uint32_t, std::uint32_t>> idAndOrder;
  for (CTestResourceManager* m : managers) {
    EXPECT_EQ(m->getInitialisedWith(), objectManager);
    idAndOrder.emplace_back(m->getResourceManagerId(), m->getInitialiseOrder());
  }
  // Pairs sort by id first, so place i holds the i-th smallest id and its order must be i + 1. The
  // ids are unsigned: 0x07000000 comes seventh and 0x81000000 eighth, while 0x82000000, registered
  // second, is initialised ninth.
  std::sort(idAndOrder.begin(), idAndOrder.end());
  for (std::size_t i = 0; i < idAndOrder.size(); ++i) EXPECT_EQ(idAndOrder[i].second, i + 1) << std::hex << idAndOrder[i].first;
  delete objectManager;  // deletes the registered managers

  // The camera manager is the one the level's script cameras find while it exists.
  auto* cameraObjects = new CGameObjectManager;
  auto* cameras = new CCameraManager;
  ASSERT_TRUE(cameraObjects->registerResourceManager(cameras));
  EXPECT_EQ(cameraObjects->getResourceManager(0x06000000), m_pCameraManager);
  delete cameraObjects;
  // Deleting the object manager deletes the camera manager too. The global pointer must be cleared
  // with it, or later users would follow a dangling pointer.
  EXPECT_EQ(m_pCameraManager, nullptr);
}

TEST_F(ObjectManagerTest, HandlesOfUnregisteredManagersAreRefused) {
  // The top byte of a handle selects the manager, and none is registered under 0x09000000. Both
  // calls must report failure, and the output pointer must still be null afterwards.
  std::uint32_t handle = 0x09000000;
  CResource* resource = nullptr;
  EXPECT_FALSE(manager->acquireResource(handle, &resource));
  EXPECT_FALSE(manager->releaseResource(handle));
  EXPECT_EQ(resource, nullptr);
}

TEST_F(ObjectManagerTest, DebugFillPatternsAssertOnAcquire) {
  const std::pair<std::uint32_t, const char*> patterns[] = {
      {0xcdcdcdcd, "resourceHandle != 0xcdcdcdcd"},
      {0xdddddddd, "resourceHandle != 0xdddddddd"},
      {0xcccccccc, "resourceHandle != 0xcccccccc"},
      {0xfdfdfdfd, "resourceHandle != 0xfdfdfdfd"},
  };
  for (auto [value, text] : patterns) {
    // A new capture for each pattern keeps an assertion raised by an earlier value from satisfying
    // the check for the next one.
    AssertCapture asserts;
    std::uint32_t handle = value;
    CResource* resource = nullptr;
    EXPECT_FALSE(manager->acquireResource(handle, &resource));
    EXPECT_TRUE(asserts.sawExpression(text)) << text;
  }
}

TEST_F(ObjectManagerTest, DefinitionsAreFoundByNameAndTypeAcrossManagers) {
  std::uint32_t typeId = 0;
  EXPECT_TRUE(manager->getTypeIdByName("Timer", &typeId));
  EXPECT_EQ(typeId, SCRIPT_TIMER);
  // getTypeIdByName searches all managers, this call only the one named. "Timer" belongs to
  // 0x84000000, so asking 0x01000000 for it fails.
  EXPECT_FALSE(manager->getTypeIdByNameInManager(0x01000000, "Timer", &typeId));
  const char* name = nullptr;
  std::uint32_t plain = SAMPLE_PLAIN;
  ASSERT_TRUE(manager->getNameByTypeId(plain, &name));
  EXPECT_STREQ(name, "Plain");

  // Clearing one manager's definitions makes its names unknown to the search until
  // reloadDefinitions reads them in again.
  manager->clearDefinitions(0x84000000);
  EXPECT_FALSE(manager->getTypeIdByName("Timer", &typeId));
  manager->reloadDefinitions(0x84000000);
  EXPECT_TRUE(manager->getTypeIdByName("Timer", &typeId));

  // The capture starts after the valid clear and reload, so the two assertions counted come from
  // the two calls with an id that no manager has.
  AssertCapture asserts;
  manager->clearDefinitions(0x42000000);
  manager->reloadDefinitions(0x42000000);
  EXPECT_EQ(asserts.count(), 2u);
}

TEST_F(ObjectManagerTest, BareInstantiationByNameLearnsUnknownDefinitions) {
  // The run-time factory is what lets sample accept a name it has no definition for. The first
  // instantiation adds the definition, so the lookup afterwards finds "Crate" with the same type
  // id that the object carries.
  sample->setRuntimeFactory(makeTestObject);
  std::uint32_t handle = 1;
  ASSERT_TRUE(manager->instantiateByName(0x01000000, "Crate", &handle));
  std::uint32_t typeId = 0;
  EXPECT_TRUE(manager->getTypeIdByNameInManager(0x01000000, "Crate", &typeId));
  TestObject* crate = object(handle);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetType(), typeId);
  // Bare resources are in no list.
  EXPECT_FALSE(holds(manager->newRenderObjects, crate));

  EXPECT_FALSE(manager->instantiateByName(0x84000000, "Crate", &handle));  // no run-time definitions there
  // The handle still held the crate's value before the failed call, so zero here shows that
  // failure overwrites the output and does not leave an old handle behind.
  EXPECT_EQ(handle, 0u);
  EXPECT_TRUE(manager->instantiateAnyByName("Timer", &handle));
  EXPECT_EQ(handle & 0xFF000000, 0x84000000u);
  EXPECT_FALSE(manager->instantiateByTypeId(0x01000000, 0x01000055, &handle));
  EXPECT_EQ(handle, 0u);
}

TEST(ObjectRegistry, MakingTheManagerInstallsTheCrushRule) {
  // The hook is emptied first, so a rule left by an earlier test cannot make this one pass; only
  // the constructor below can put one in.
  setCrushWeakerObjectHook(nullptr);
  auto* objectManager = new CGameObjectManager;
  TestObject player(ANIMAL_VADAD);
  player.d_health = 100;
  collisionPairObject = &player;
  // With no other object in the pair, the rule has no weaker side to choose and takes the player's
  // health from 100 to 0.
  collisionPairOther = nullptr;
  crushCurrentContactPair();  // trapped alone: the rule settles it
  // The global points at a local object, so it is emptied before player goes out of scope.
  collisionPairObject = nullptr;
  EXPECT_EQ(player.d_health, 0);
  delete objectManager;
}

}  // namespace object_registry_test
