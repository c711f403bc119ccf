#pragma once
// Small game-object kinds for the tests: every pure operation answers as a kind
// that is not replicated and does nothing, and objects live in the slots of one
// pool the fixture creates, the way the real kinds live in their manager's pool.
#include "GameManagement/GameMemoryManager.h"
#include "GameObjects/InertGameObject.h"
#include "ai/Events.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/intersection.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <new>

namespace game_object_test {

constexpr std::uint32_t TEST_POOL_SLOTS = 8;

class PlainObject : public CInertGameObject {
 public:
  explicit PlainObject(std::uint32_t typeId = 0x01000000) : CInertGameObject(typeId) {}

  static CGameMemoryManager* s_pool;
  static void* operator new(std::size_t size) noexcept {
    void* block = nullptr;
    if (!s_pool || size > s_pool->getDataSize() || !s_pool->allocate(0, static_cast<std::uint32_t>(size), &block))
      return nullptr;
    return block;
  }
  static void operator delete(void* block, std::size_t size) noexcept {
    if (block) s_pool->free(0, static_cast<std::uint32_t>(size), block);
  }

  const char* getTypeName() const override { return "PlainObject"; }
  std::uint16_t getUpdateMessageSize() override { return updateSize; }

  std::uint16_t updateSize = 0;
};

// A unit whose death is counted instead of asserted.
class UnitObject : public PlainObject {
 public:
  explicit UnitObject(std::uint32_t typeId) : PlainObject(typeId) {}
  void die(void* data) override {
    ++dieCalls;
    lastDieData = data;
  }
  int dieCalls = 0;
  void* lastDieData = reinterpret_cast<void*>(1);
};

// The pool, the list-element pool, the event table and the world manager, fresh for each test.
class GameObjectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    pool.registerType(0, sizeof(UnitObject) + 128);  // room for the kinds tests derive from these
    ASSERT_TRUE(pool.initialiseMemory(TEST_POOL_SLOTS, true));
    PlainObject::s_pool = &pool;
    CEvents::clearAll();
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    resetWorldMgr();
  }
  void TearDown() override {
    CEvents::clearAll();
    resetWorldMgr();
    setCrushWeakerObjectHook(nullptr);
    currentContactPair = TContactPair{};
    PlainObject::s_pool = nullptr;
  }
  testing_support::ScratchDir scratch;
  CGameMemoryManager pool;
};

}  // namespace game_object_test
