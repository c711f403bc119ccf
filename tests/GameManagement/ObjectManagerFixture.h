/*
 * Builds a manager whose objects take their behaviour from data: a test writes flags for a type
 * id, and a TestObject copies them once, when constructed. A table entry must therefore be in
 * place before the object is created, and later edits don't reach it. SetUp resets the project
 * data, world manager and events before it builds the manager, and TearDown releases the objects
 * before the manager goes. TestObject counts the calls it receives, while RecordingNode and
 * FakeTree keep what they are passed for the test to inspect.
 */
#pragma once
// A fresh object manager for each test, with stand-in resource managers whose
// definitions make TestObject kinds. A kind's filing flags come from the table
// kindTable(), keyed by type id, so each test can describe the kinds it needs.
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/InertGameObject.h"
#include "GameObjects/CollisionSimpleShapes.h"
#include "GameObjects/CollisionSphere.h"
#include "support/TestResourceManager.h"
#include "ai/Events.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "global/NodeManagerLink.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "support/NullTree.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace object_manager_test {

// Member order matters: KindFlags{false, false} in SetUp fills active and partial by position, and
// designated initialisers must follow the same order.
struct KindFlags {
  bool active = true;
  bool partial = true;
  bool updateLast = false;
  bool postCollision = false;
  bool announce = false;
  bool refuseInitialise = false;
  bool takesArgument = false;  // initialise reads one int from the argument list
};

std::map<std::uint32_t, KindFlags>& kindTable();

class TestObject : public CInertGameObject {
 public:
  explicit TestObject(std::uint32_t typeId) : CInertGameObject(typeId) {
    // operator[] inserts a default entry for an id the table lacks, so a kind nobody described
    // behaves as active and partial.
    flags = kindTable()[typeId];
    d_updateLast = flags.updateLast;
  }
  ~TestObject() override { ++s_destroyed; }

  const char* getTypeName() const override { return "TestObject"; }
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override {
    CGameObject::initialise(ownerHandle, args);
    // va_arg consumes an int unchecked, so whoever creates such a kind must pass one. Without the
    // flag, or with a null list, the field stays -1.
    if (args && flags.takesArgument) initialiseArgument = va_arg(*args, int);
    // Refusal comes after the base class has initialised, so the manager meets an object that is
    // already set up and then fails.
    return !flags.refuseInitialise;
  }
  bool readParameters(CBlock* block, std::uint32_t ownerHandle) override {
    if (!CGameObject::readParameters(block, ownerHandle)) return false;
    char partner[64] = {};
    // partnerName changes only when the key is present; an empty name makes postLoad skip its
    // lookup.
    if (block->parseString("partner", partner, sizeof partner)) partnerName = partner;
    return !flags.refuseInitialise;
  }
  void update(std::uint32_t) override { ++updates; }
  void initialiseForNetwork() override { ++networkInitialisations; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  bool isActiveKind() override { return flags.active; }
  bool isPartialKind() override { return flags.partial; }
  bool needsPostCollision() override { return flags.postCollision; }
  bool alwaysAnnounce() override { return flags.announce; }
  std::uint32_t getRenderKey() override { return renderKey; }
  // Looks up the object named by its "partner" key, which may come later in the script.
  void postLoad() override {
    ++postLoads;
    if (!partnerName.empty() && theObjectManager)
      partnerFound = theObjectManager->findHandleByName(partnerName.c_str(), &partnerHandle);
  }

  // Gives the object an instance name as readParameters would.
  void setInstanceName(const char* name) {
    // The old name is freed before the copy, so the argument must not point into this object's
    // current name. The buffer comes from new[] to match the delete[] here.
    delete[] pInstanceName;
    pInstanceName = new char[std::strlen(name) + 1];
    std::strcpy(pInstanceName, name);
  }

  KindFlags flags;
  Vector3 position;
  std::uint32_t renderKey = 0;
  int initialiseArgument = -1;
  int updates = 0;
  int postLoads = 0;
  int networkInitialisations = 0;
  std::string partnerName;
  bool partnerFound = false;
  std::uint32_t partnerHandle = 0;
  // Shared by every TestObject and zeroed in SetUp; tests compare it before and after a call to
  // see that a destructor really ran.
  static int s_destroyed;
};

CResource* makeTestObject(std::uint32_t typeId);

// A node manager that records what it is told.
class RecordingNode : public CNodeManagerLink {
 public:
  bool registerObject(CNetworkObject* object, std::int32_t objectId, std::int32_t spawnerId) override {
    registered.push_back(object);
    lastIds = {objectId, spawnerId};
    return true;
  }
  void removeObject(CNetworkObject* object) override { removed.push_back(object); }
  std::vector<CNetworkObject*> registered;
  std::vector<CNetworkObject*> removed;
  std::pair<std::int32_t, std::int32_t> lastIds{0, 0};
};

// A landscape that files nothing and records what it is asked.
class FakeTree : public testing_support::NullTree {
 public:
  void removeStaticObject(CGameObjectManager*, CGameObject* o) override { removedStatic.push_back(o); }
  void removeDynamicObject(CGameObjectManager*, CGameObject* o) override { removedDynamic.push_back(o); }
  // Stores the raw pointers without visiting any object, so senses is not called back.
  void forEachObjectNearObject(CGameObjectManager* m, CGameObject* o, float radius, CSensesBase* senses) override {
    nearQueries.push_back({m, o, radius, senses});
  }

  struct NearQuery {
    CGameObjectManager* manager;
    CGameObject* object;
    float radius;
    CSensesBase* senses;
  };
  std::vector<NearQuery> nearQueries;
  std::vector<CGameObject*> removedStatic;
  std::vector<CGameObject*> removedDynamic;
};

// Type ids the fixture's managers list.
constexpr std::uint32_t SAMPLE_PLAIN = 0x01000001;  // "Plain": active kind
constexpr std::uint32_t SCRIPT_TIMER = 0x84000001;  // "Timer": script kind

class ObjectManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The element pool is global and TearDown leaves it in place, so it is set up only when
    // absent.
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    CEvents::clearAll();
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    kindTable().clear();
    kindTable()[SAMPLE_PLAIN] = KindFlags{};
    kindTable()[SCRIPT_TIMER] = KindFlags{false, false};
    TestObject::s_destroyed = 0;
    manager = new CGameObjectManager;
    sample = new CTestResourceManager(0x01000000, 64, false);
    sample->addKind("Plain", 1, makeTestObject);
    script = new CTestResourceManager(0x84000000, 64, false);
    script->addKind("Timer", 1, makeTestObject);
    ASSERT_TRUE(manager->registerResourceManager(sample));
    ASSERT_TRUE(manager->registerResourceManager(script));
    // Runs after both managers are registered; kinds added later need reloadDefinitions, as in
    // addSampleKind.
    manager->initialiseResourceManagers();
  }
  void TearDown() override {
    // Objects go while their manager still exists and before the project data is reset.
    manager->releaseAllObjects();
    delete manager;
    resetProjData();
    resetWorldMgr();
    CEvents::clearAll();
  }

  // Adds a kind to the sample manager and returns its type id.
  std::uint32_t addSampleKind(const char* name, std::uint32_t number, const KindFlags& flags) {
    const std::uint32_t typeId = 0x01000000 | number;
    kindTable()[typeId] = flags;
    sample->addKind(name, number, makeTestObject);
    manager->reloadDefinitions(0x01000000);
    return typeId;
  }
  // Gives null when the handle can't be acquired. The cast is unchecked, so the handle must belong
  // to a TestObject.
  TestObject* object(std::uint32_t handle) {
    CResource* resource = nullptr;
    if (!manager->acquireResource(handle, &resource)) return nullptr;
    return static_cast<TestObject*>(resource);
  }
  static bool holds(LList* list, const void* item) {
    for (LListElement* e = list->pHead; e; e = e->next)
      if (e->pData == item) return true;
    return false;
  }
  // Counts repeated entries, which holds() cannot tell from a single one.
  static std::uint32_t count(LList* list, const void* item) {
    std::uint32_t n = 0;
    for (LListElement* e = list->pHead; e; e = e->next) n += e->pData == item;
    return n;
  }

  testing_support::ScratchDir scratch;
  CGameObjectManager* manager = nullptr;
  CTestResourceManager* sample = nullptr;
  CTestResourceManager* script = nullptr;  // test kinds under the script objects' id
};

}  // namespace object_manager_test
