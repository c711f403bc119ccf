/*
 * Checks how handles split into manager id and slot index, how definition names are stored and
 * compared, and how a manager hands out and takes back slots. A small manager built on the real
 * base class serves as the subject: it fills a table of pointers with objects allocated from its
 * own memory pool. The resource class reaches that pool through a static pointer, which the
 * manager sets when built and clears when destroyed, so one manager at a time may be alive. Bad
 * handles and foreign types are judged both by the return value and by the assertion text
 * captured.
 */
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/Resource.h"
#include "GameManagement/ResourceManager.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace resource_manager_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// The id fills the top byte and the slot index the lower 24 bits, so slot 2 of this manager has
// the handle 0x84000002.
constexpr std::uint32_t TEST_MANAGER_ID = 0x84000000;
constexpr std::uint32_t MAX_TEST_OBJECTS = 4;

// A resource kind that lives in its manager's pool.
class PooledResource : public CResource {
 public:
  // operator new is static and has no manager at hand, so the pool is found here. A second live
  // TestManager would redirect allocations and frees of the first to its own pool.
  static CGameMemoryManager* s_pool;
  // Because this operator is noexcept, a null return makes the new expression yield null without
  // running the constructor. instantiateResource depends on that when it tests the slot after new.
  static void* operator new(std::size_t size) noexcept {
    void* block = nullptr;
    return s_pool && s_pool->allocate(1, static_cast<std::uint32_t>(size), &block) ? block : nullptr;
  }
  // Deleting a table entry ends here and returns the block under the same type number and size it
  // was taken with, which is why getNumFree rises after a release.
  static void operator delete(void* block, std::size_t size) noexcept {
    if (block) s_pool->free(1, static_cast<std::uint32_t>(size), block);
  }
  std::uint32_t getResourceType() const override { return RESOURCETYPE_GAMEOBJECT; }
  const char* getTypeName() const override { return "PooledResource"; }
  std::uint32_t payload[6] = {};
};
CGameMemoryManager* PooledResource::s_pool = nullptr;

// The smallest manager that follows the rules: a table of MAX_TEST_OBJECTS
// pointers filled from a pool, one definition.
class TestManager : public CResourceManager {
 public:
  TestManager() {
    // The pool needs the block size of type 1 before its memory is laid out, and operator new and
    // delete use that same type number.
    pool.registerType(1, sizeof(PooledResource));
    pool.initialiseMemory(MAX_TEST_OBJECTS, true);
    PooledResource::s_pool = &pool;
  }
  ~TestManager() override {
    // The objects must go first: their operator delete still needs s_pool. The pool member itself
    // outlives this body, since members are destroyed after it.
    releaseAll();
    PooledResource::s_pool = nullptr;
  }
  bool addDefinition(const char*, TObjectDefinition*) override { return false; }
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t) override {
    // ownsTypeId reports a type of another manager, such as 0x81000001, before the call is
    // refused. Of this manager's own types only 0x84000001 exists.
    if (!ownsTypeId(typeId) || typeId != TEST_MANAGER_ID + 1) return false;
    // The lowest empty slot is taken, so a released slot is the next one reused if all slots below
    // it are full.
    for (std::uint32_t i = 0; i < MAX_TEST_OBJECTS; ++i) {
      if (table[i]) continue;
      table[i] = new PooledResource;
      if (!table[i]) return false;
      *outHandle = makeHandle(i);
      table[i]->setResourceHandle(*outHandle);
      return true;
    }
    return false;
  }
  bool releaseResource(std::uint32_t handle) override {
    std::uint32_t i;
    // The order of the tests matters: table[i] is read only once slotIndexOf has accepted the
    // index. The text passed in is the expression reported when it is out of range.
    if (!slotIndexOf(handle, MAX_TEST_OBJECTS, "resource < MAX_TEST_OBJECTS", &i) || !table[i]) return false;
    delete table[i];
    // Null marks the slot as free. Without it a second release would delete the same object twice.
    table[i] = nullptr;
    return true;
  }
  bool acquireResource(std::uint32_t handle, CResource** out) override {
    std::uint32_t i;
    // On refusal *out is not written, so a caller must go by the return value and not by the
    // pointer.
    if (!slotIndexOf(handle, MAX_TEST_OBJECTS, "resource < MAX_TEST_OBJECTS", &i) || !table[i]) return false;
    *out = table[i];
    return true;
  }
  std::uint32_t getNumDefinitions() override { return 1; }
  // The index is ignored: the one definition is copied into the caller's record, and that same
  // record is returned.
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t) override {
    out->typeId = TEST_MANAGER_ID + 1;
    out->setName("TestThing");
    return out;
  }
  bool getTypeIdByName(const char*, std::uint32_t*) override { return false; }
  std::uint32_t getResourceManagerId() const override { return TEST_MANAGER_ID; }
  void initialise(CGameObjectManager*) override {}
  // Valid only for a manager made with new; the tests that keep one on the stack must not call it.
  void deleteSelf() override { delete this; }
  void releaseAll() override {
    // Empty slots simply return false, so this can run on a partly filled table or twice in a row.
    for (std::uint32_t i = 0; i < MAX_TEST_OBJECTS; ++i) releaseResource(makeHandle(i));
  }

  CGameMemoryManager pool;
  CResource* table[MAX_TEST_OBJECTS] = {};
};

class ResourceManagerTest : public ::testing::Test {
  ScratchDir dir_;
};

}  // namespace

TEST(ResourceHandles, ManagerIdAndIndexTable) {
  struct Case {
    std::uint32_t handle;
    std::uint32_t managerId;
    std::uint32_t index;
  };
  const Case cases[] = {
      {0x84000000, 0x84000000, 0},  // index 0 is a valid first slot
      {0x81000257, 0x81000000, 0x257},
      {0x01FFFFFF, 0x01000000, CResourceManager::INDEX_NONE},
      {0x00000000, 0x00000000, 0},  // no manager has id 0
      {CResourceManager::HANDLE_NOT_CREATED, 0xFF000000, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.handle & CResourceManager::MASK_MANAGER, c.managerId) << std::hex << c.handle;
    EXPECT_EQ(CResourceManager::managerIdOf(c.handle), c.managerId);
    EXPECT_EQ(CResourceManager::indexOf(c.handle), c.index);
  }
  EXPECT_EQ(CResourceManager::MASK_MANAGER, 0xFF000000u);
  EXPECT_EQ(CResourceManager::HANDLE_NONE, 0u);
}

TEST(ObjectDefinitions, NamesAreCutTo95CharactersAndComparedOver96) {
  TObjectDefinition record;
  // Filling the field with 'x' leaves no terminator in it, so a length of 95 proves that setName
  // wrote its own at index 95.
  std::memset(record.name, 'x', sizeof record.name);
  const std::string longName(200, 'n');
  EXPECT_FALSE(record.setName(longName.c_str()));
  EXPECT_EQ(std::strlen(record.name), 95u);
  EXPECT_EQ(record.name[95], '\0');
  EXPECT_TRUE(record.nameMatches(longName.substr(0, 95).c_str()));

  const std::string exact(95, 'e');
  // Exactly 95 characters fit beside the terminator and count as uncut, hence true, where the 200
  // above gave false. A null name is stored as an empty one and also succeeds.
  EXPECT_TRUE(record.setName(exact.c_str()));
  EXPECT_TRUE(record.nameMatches(exact.c_str()));
  EXPECT_FALSE(record.nameMatches("e"));
  EXPECT_FALSE(record.nameMatches(nullptr));
  EXPECT_TRUE(record.setName(nullptr));
  EXPECT_STREQ(record.name, "");
}

TEST_F(ResourceManagerTest, InstantiateAcquireReleaseFollowTheRules) {
  TestManager manager;
  std::uint32_t handles[MAX_TEST_OBJECTS];
  for (std::uint32_t i = 0; i < MAX_TEST_OBJECTS; ++i) {
    ASSERT_TRUE(manager.instantiateResource(TEST_MANAGER_ID + 1, &handles[i], 1));
    EXPECT_EQ(handles[i], TEST_MANAGER_ID | i);
    CResource* r = nullptr;
    ASSERT_TRUE(manager.acquireResource(handles[i], &r));
    EXPECT_EQ(r->getResourceHandle(), handles[i]);
  }
  std::uint32_t extra = 0;
  EXPECT_FALSE(manager.instantiateResource(TEST_MANAGER_ID + 1, &extra, 1));  // no slot
  EXPECT_EQ(manager.pool.getNumFree(), 0u);

  // Released slots go back to the pool; a second release and an acquire of the empty slot fail.
  EXPECT_TRUE(manager.releaseResource(handles[2]));
  EXPECT_EQ(manager.pool.getNumFree(), 1u);
  EXPECT_FALSE(manager.releaseResource(handles[2]));
  // A made-up address that is never followed; it only shows whether the failed acquire wrote to
  // its output.
  CResource* untouched = reinterpret_cast<CResource*>(0x1234);
  EXPECT_FALSE(manager.acquireResource(handles[2], &untouched));
  EXPECT_EQ(untouched, reinterpret_cast<CResource*>(0x1234));
  EXPECT_TRUE(manager.instantiateResource(TEST_MANAGER_ID + 1, &extra, 1));
  // Slot 2 was the only free one, so the new object gets the old handle 0x84000002. A copy of the
  // handle kept from before the release would now reach the new object.
  EXPECT_EQ(extra, handles[2]);

  AssertCapture capture;
  EXPECT_FALSE(manager.instantiateResource(0x81000001, &extra, 1));  // another manager's type
  EXPECT_TRUE(capture.sawExpression("(typeId & MASK_MANAGER) == getResourceManagerId()"));
}

// An index at or above the table is reported and refused: no slot past the
// table is read or written. A handle of another manager is reported and the
// call goes on with its index.
TEST_F(ResourceManagerTest, OutOfRangeIndexesAreRefused) {
  TestManager manager;
  std::uint32_t handle = 0;
  // Slot 0 has to be filled, because the foreign handle 0x81000000 below is accepted with its
  // index 0 and needs an object there. Index 4 is the first one past the table.
  ASSERT_TRUE(manager.instantiateResource(TEST_MANAGER_ID + 1, &handle, 1));
  struct Case {
    std::uint32_t handle;
    bool accepted;
    const char* expression;
  };
  const Case cases[] = {
      {TEST_MANAGER_ID | MAX_TEST_OBJECTS, false, "resource < MAX_TEST_OBJECTS"},
      {TEST_MANAGER_ID | CResourceManager::INDEX_NONE, false, "resource < MAX_TEST_OBJECTS"},
      {0x81000000, true, "(resourceHandle & MASK_MANAGER) == getResourceManagerId()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    AssertCapture capture;
    CResource* r = nullptr;
    EXPECT_EQ(manager.acquireResource(c.handle, &r), c.accepted);
    EXPECT_TRUE(capture.sawExpression(c.expression));
  }
  AssertCapture capture;
  EXPECT_FALSE(manager.releaseResource(TEST_MANAGER_ID | 0x00ABCDEF));
  EXPECT_TRUE(capture.sawExpression("resource < MAX_TEST_OBJECTS"));
}

TEST_F(ResourceManagerTest, BaseDefaultsDoNothing) {
  // Made with new because the test ends in deleteSelf. TestManager overrides none of reset, update
  // and render, so the base versions run here.
  TestManager* manager = new TestManager;
  manager->reset();
  manager->update(nullptr);
  manager->render(nullptr, 1.0f);
  TObjectDefinition record;
  EXPECT_FALSE(manager->addDefinition("anything", &record));
  EXPECT_EQ(manager->getDefinition(&record, 0), &record);
  EXPECT_STREQ(record.name, "TestThing");
  manager->deleteSelf();
}

}  // namespace resource_manager_test
