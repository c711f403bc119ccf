// The game-object factory: every type by id from one shared pool, the types it refuses, the
// handles it reuses and the ids it caches for the sample objects.
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "support/AssertCapture.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace sample_object_factory_test {

using testing_support::AssertCapture;

namespace {

// Stands in for the classes of the later types.
class FactoryTestObject : public CInertGameObject {
 public:
  // The count rises with each construction and falls with each destruction, so a zero in TearDown
  // shows that objects still live when the manager was deleted had their destructors run.
  explicit FactoryTestObject(std::uint32_t typeId) : CInertGameObject(typeId) { ++s_live; }
  ~FactoryTestObject() override { --s_live; }
  const char* getTypeName() const override { return "FactoryTestObject"; }
  static int s_live;
};
int FactoryTestObject::s_live = 0;

// Builds the object inside the block it is handed and allocates nothing, so the block must hold
// sizeof(FactoryTestObject), the size passed to setConstructor along with this function.
CGameObject* constructTestObject(void* block, std::uint32_t typeId) { return new (block) FactoryTestObject(typeId); }

// 0x01000008 is left out, so position and id part there: position 7 holds 0x01000007, but position
// 8 holds 0x01000009.
constexpr std::uint32_t TYPE_IDS[] = {0x01000000, 0x01000001, 0x01000002, 0x01000003, 0x01000004, 0x01000005,
                                      0x01000006, 0x01000007, 0x01000009, 0x0100000a, 0x0100000b};
constexpr std::uint32_t TREE_CLUMP = 0x01000003;

class SampleObjectFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    CSampleObjectResourceManager::resetConstructors();
    for (std::uint32_t typeId : TYPE_IDS) {
      if (typeId == TREE_CLUMP) continue;
      ASSERT_TRUE(CSampleObjectResourceManager::setConstructor(typeId, sizeof(FactoryTestObject), constructTestObject));
    }
    FactoryTestObject::s_live = 0;
    objects = new CGameObjectManager;
    // The level loader's order: factory, physics, collision, ..., models.
    factory = new CSampleObjectResourceManager;
    auto* collision = new CTestResourceManager(0x81000000, 4, true);
    collision->addKind("CollisionFiniteRay", 3, nullptr);
    auto* models = new CTestResourceManager(0x83000000, 4, false);
    models->addKind("data\\models\\dressing\\bullet\\bullet.rsm", 5, nullptr);
    ASSERT_TRUE(objects->registerResourceManager(factory));
    ASSERT_TRUE(objects->registerResourceManager(new CPhysicsObjectResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(collision));
    ASSERT_TRUE(objects->registerResourceManager(models));
    // Has to follow all four registrations: the ids the factory caches belong to managers
    // registered after it.
    objects->initialiseResourceManagers();
  }
  void TearDown() override {
    // The registered managers go with the object manager and are not deleted here; the null pool
    // pointer below shows that the factory went too.
    delete objects;
    EXPECT_EQ(FactoryTestObject::s_live, 0);
    EXPECT_EQ(sampleObjectsMemoryManager, nullptr);
    CSampleObjectResourceManager::resetConstructors();
  }

  CGameObjectManager* objects = nullptr;
  CSampleObjectResourceManager* factory = nullptr;
};

TEST_F(SampleObjectFactoryTest, EveryTypeIsMadeByIdAndPickupIsNotKnownByName) {
  for (std::uint32_t typeId : TYPE_IDS) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(factory->instantiateResource(typeId, &handle, 1)) << std::hex << typeId;
    CResource* resource = nullptr;
    ASSERT_TRUE(factory->acquireResource(handle, &resource));
    EXPECT_EQ(static_cast<CGameObject*>(resource)->GetType(), typeId);
    EXPECT_EQ(resource->getResourceHandle(), handle);
  }
  std::uint32_t handle = 0;
  EXPECT_TRUE(objects->instantiateByName(0x01000000, "Wreck", &handle));
  // The factory does know this name, as the lookup below proves; only creation by name refuses it.
  EXPECT_FALSE(objects->instantiateByName(0x01000000, "Pickup", &handle));
  std::uint32_t typeId = 0;
  // Lookup ignores case but wants the whole name: "pickup" finds "Pickup", while the mere
  // beginning "Sample" finds nothing.
  EXPECT_TRUE(factory->getTypeIdByName("pickup", &typeId));
  EXPECT_EQ(typeId, 0x0100000bu);
  EXPECT_TRUE(factory->getTypeIdByName("sampleobjectbullet", &typeId));
  EXPECT_EQ(typeId, 0x01000000u);
  EXPECT_FALSE(factory->getTypeIdByName("Sample", &typeId));
  TObjectDefinition definition;
  // Rows are packed although the ids have a gap: row 10 is the last and holds 0x0100000b, and row
  // 11 reads back as type 0.
  EXPECT_STREQ(factory->getDefinition(&definition, 10)->name, "Pickup");
  EXPECT_EQ(factory->getDefinition(&definition, 11)->typeId, 0u);

  // The unused id and those past the table are not types.
  for (std::uint32_t bad : {0x01000008u, 0x0100000cu, 0x01000100u, 0x02000000u}) {
    AssertCapture asserts;
    EXPECT_FALSE(factory->instantiateResource(bad, &handle, 1)) << std::hex << bad;
  }
}

TEST_F(SampleObjectFactoryTest, TheTableAndPoolHold2048AndReleasedHandlesComeBack) {
  std::vector<std::uint32_t> handles;
  for (std::uint32_t i = 0; i < CSampleObjectResourceManager::MAX_SAMPLE_OBJECTS; ++i) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(factory->instantiateResource(TYPE_IDS[i % 11 == 3 ? 0 : i % 11], &handle, 1)) << i;
    // A handle is the slot number over the factory's base and says nothing of the type: slot 700
    // is 0x010002bc.
    EXPECT_EQ(handle, 0x01000000u | i);
    handles.push_back(handle);
  }
  EXPECT_EQ(sampleObjectsMemoryManager->getNumFree(), 0u);
  std::uint32_t handle = 0;
  EXPECT_FALSE(factory->instantiateResource(0x01000000, &handle, 1));
  ASSERT_TRUE(factory->releaseResource(handles[700]));
  // Slot 700 is the only free one, so an object of another type must receive the very same handle.
  ASSERT_TRUE(factory->instantiateResource(0x01000009, &handle, 1));
  EXPECT_EQ(handle, handles[700]);

  AssertCapture asserts;
  CResource* resource = nullptr;
  // 0x800 is 2048, the first slot past the table.
  EXPECT_FALSE(factory->acquireResource(0x01000800, &resource));
  EXPECT_FALSE(factory->releaseResource(0x01000800));
  ASSERT_TRUE(factory->releaseResource(handles[5]));
  EXPECT_FALSE(factory->releaseResource(handles[5]));
  EXPECT_FALSE(factory->acquireResource(handles[5], &resource));
  EXPECT_EQ(resource, nullptr);
  EXPECT_TRUE(asserts.sawExpression("resource < MAX_SAMPLE_OBJECTS"));
}

TEST_F(SampleObjectFactoryTest, InitialiseCachesTheRayPhysicsAndBulletModelIds) {
  EXPECT_EQ(collisionFiniteRayTypeId, 0x81000003u);
  EXPECT_EQ(physicsNoneTypeId, 0x82000000u);
  EXPECT_EQ(bulletModelTypeId, 0x83000005u);
}

TEST_F(SampleObjectFactoryTest, ATypeWhoseClassIsNotBuiltSaysSo) {
  delete objects;
  CSampleObjectResourceManager::resetConstructors();
  objects = new CGameObjectManager;
  factory = new CSampleObjectResourceManager;
  ASSERT_TRUE(objects->registerResourceManager(factory));
  AssertCapture asserts;
  std::uint32_t handle = 0;
  EXPECT_FALSE(factory->instantiateResource(0x0100000b, &handle, 1));
  EXPECT_TRUE(asserts.sawMessage("No game-object class is built for type \"Pickup\" yet"));
}

}  // namespace

}  // namespace sample_object_factory_test
