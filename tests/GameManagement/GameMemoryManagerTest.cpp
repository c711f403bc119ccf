#include "GameManagement/GameMemoryManager.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_MEMORY_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GAME_MEMORY_TEST_ASAN 1
#endif
#ifdef GAME_MEMORY_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace game_memory_manager_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

bool allBytes(const void* p, std::size_t n, unsigned char value) {
  const unsigned char* c = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (c[i] != value) return false;
  return true;
}

std::vector<void*> takeAll(CGameMemoryManager& pool) {
  std::vector<void*> blocks;
  void* p = nullptr;
  while (pool.allocate(0, 0, &p)) blocks.push_back(p);
  return blocks;
}

// Failed assertions write the log; each test gets its own folder for it.
class GameMemoryManagerTest : public ::testing::Test {
  ScratchDir dir_;
};

}  // namespace

TEST_F(GameMemoryManagerTest, StrideHoldsTheLargestKindItsLinkAndGuards) {
  struct Case {
    bool guards;
  };
  for (Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.guards);
    CGameMemoryManager pool;
    ASSERT_TRUE(pool.registerType(1, 100));
    ASSERT_TRUE(pool.registerType(2, 228));
    ASSERT_TRUE(pool.registerType(3, 12));
    ASSERT_TRUE(pool.initialiseMemory(4, c.guards));
    EXPECT_EQ(pool.getNumTypes(), 3u);
    EXPECT_EQ(pool.getLargest(), 228u);
    EXPECT_EQ(pool.getDataSize(), 228u);
    std::size_t minimum = 228 + sizeof(void*) + (c.guards ? 2 * sizeof(std::uint32_t) : 0);
    EXPECT_GE(pool.getStride(), minimum);
    EXPECT_LT(pool.getStride(), minimum + 2 * CGameMemoryManager::SLOT_ALIGNMENT);
    EXPECT_EQ(pool.getStride() % CGameMemoryManager::SLOT_ALIGNMENT, 0u);
  }
}

TEST_F(GameMemoryManagerTest, BlocksAreAlignedDistinctAndDoNotOverlap) {
  for (bool guards : {false, true}) {
    CGameMemoryManager pool;
    pool.registerType(0, 37);
    ASSERT_TRUE(pool.initialiseMemory(16, guards));
    std::vector<void*> blocks = takeAll(pool);
    ASSERT_EQ(blocks.size(), 16u);
    std::set<std::uintptr_t> starts;
    for (void* b : blocks) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % CGameMemoryManager::SLOT_ALIGNMENT, 0u);
      starts.insert(reinterpret_cast<std::uintptr_t>(b));
    }
    ASSERT_EQ(starts.size(), 16u);
    std::uintptr_t previous = 0;
    for (std::uintptr_t s : starts) {
      if (previous) {
        EXPECT_GE(s - previous, 37u);
      }
      previous = s;
    }
    // Writing every byte of every block must leave the pool's own words intact.
    for (void* b : blocks) std::memset(b, 0x5A, 37);
    for (void* b : blocks) EXPECT_TRUE(pool.free(0, 37, b));
    EXPECT_EQ(takeAll(pool).size(), 16u);
  }
}

TEST_F(GameMemoryManagerTest, AllocateFillsWithCdAndFreeWithDd) {
  CGameMemoryManager pool;
  pool.registerType(7, 64);
  pool.registerType(8, 16);
  ASSERT_TRUE(pool.initialiseMemory(2));
  void* p = nullptr;
  // A small kind still gets the whole data area filled.
  ASSERT_TRUE(pool.allocate(8, 16, &p));
  EXPECT_TRUE(allBytes(p, 64, 0xCD));
  std::memset(p, 0, 64);
  ASSERT_TRUE(pool.free(8, 16, p));
  EXPECT_TRUE(allBytes(p, 64, 0xDD));
  void* again = nullptr;
  ASSERT_TRUE(pool.allocate(7, 64, &again));
  EXPECT_EQ(again, p);
  EXPECT_TRUE(allBytes(again, 64, 0xCD));
}

TEST_F(GameMemoryManagerTest, HandsOutHighestAddressFirstAndReusesTheLastFreed) {
  CGameMemoryManager pool;
  pool.registerType(0, 24);
  ASSERT_TRUE(pool.initialiseMemory(5));
  std::vector<void*> blocks = takeAll(pool);
  ASSERT_EQ(blocks.size(), 5u);
  for (std::size_t i = 1; i < blocks.size(); ++i)
    EXPECT_EQ(static_cast<char*>(blocks[i - 1]) - static_cast<char*>(blocks[i]),
              static_cast<std::ptrdiff_t>(pool.getStride()));

  void* extra = reinterpret_cast<void*>(0x1);
  EXPECT_FALSE(pool.allocate(0, 24, &extra));
  EXPECT_EQ(extra, reinterpret_cast<void*>(0x1)) << "a failed allocation leaves the out argument alone";

  ASSERT_TRUE(pool.free(0, 24, blocks[2]));
  void* p = nullptr;
  ASSERT_TRUE(pool.allocate(0, 24, &p));
  EXPECT_EQ(p, blocks[2]);
  EXPECT_FALSE(pool.allocate(0, 24, &p));

  // Half used: returned slots come back last-freed first, then the rest, still top down.
  CGameMemoryManager half;
  half.registerType(0, 24);
  ASSERT_TRUE(half.initialiseMemory(5));
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_TRUE(half.allocate(0, 24, &a));
  ASSERT_TRUE(half.allocate(0, 24, &b));
  ASSERT_TRUE(half.free(0, 24, a));
  ASSERT_TRUE(half.free(0, 24, b));
  std::vector<void*> order = takeAll(half);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], b);
  EXPECT_EQ(order[1], a);
  for (std::size_t i = 2; i < order.size(); ++i)
    EXPECT_EQ(static_cast<char*>(order[i - 1]) - static_cast<char*>(order[i]),
              static_cast<std::ptrdiff_t>(i == 2 ? 2 * half.getStride() : half.getStride()));
}

TEST_F(GameMemoryManagerTest, RegisteringAfterInitialisationIsRefused) {
  CGameMemoryManager pool;
  pool.registerType(0, 40);
  ASSERT_TRUE(pool.initialiseMemory(3));
  std::size_t stride = pool.getStride();
  EXPECT_FALSE(pool.registerType(1, 4000));
  EXPECT_EQ(pool.getNumTypes(), 1u);
  EXPECT_EQ(pool.getStride(), stride);
  EXPECT_EQ(pool.getDataSize(), 40u);
}

TEST_F(GameMemoryManagerTest, UninitialisedPoolRefusesWork) {
  AssertCapture asserts;
  CGameMemoryManager pool;
  pool.registerType(0, 8);
  void* p = nullptr;
  EXPECT_FALSE(pool.allocate(0, 8, &p));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(asserts.count(), 0u);
  int local = 0;
  EXPECT_FALSE(pool.free(0, 8, &local));
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_EQ(local, 0);
}

TEST_F(GameMemoryManagerTest, ImpossibleInitialisationReportsFailure) {
  AssertCapture asserts;
  CGameMemoryManager noKinds;
  EXPECT_FALSE(noKinds.initialiseMemory(4));
  EXPECT_TRUE(asserts.sawExpression("m_largest != 0"));

  CGameMemoryManager noSlots;
  noSlots.registerType(0, 8);
  EXPECT_FALSE(noSlots.initialiseMemory(0));

  CGameMemoryManager twice;
  twice.registerType(0, 8);
  ASSERT_TRUE(twice.initialiseMemory(2));
  asserts.clear();
  EXPECT_FALSE(twice.initialiseMemory(2));
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_EQ(twice.getSlotCount(), 2u);
}

TEST_F(GameMemoryManagerTest, ForeignAndRepeatedFreesAreRefused) {
  AssertCapture asserts;
  CGameMemoryManager pool;
  pool.registerType(0, 32);
  ASSERT_TRUE(pool.initialiseMemory(4));
  void* a = nullptr;
  ASSERT_TRUE(pool.allocate(0, 32, &a));

  int foreign = 0;
  EXPECT_FALSE(pool.free(0, 32, &foreign));
  EXPECT_FALSE(pool.free(0, 32, static_cast<char*>(a) + 4)) << "inside a slot but not its start";
  EXPECT_FALSE(pool.free(0, 32, nullptr));
  EXPECT_EQ(asserts.count(), 3u);

  ASSERT_TRUE(pool.free(0, 32, a));
  asserts.clear();
  EXPECT_FALSE(pool.free(0, 32, a));
  EXPECT_EQ(asserts.count(), 1u);
  // The free list still has each slot once.
  EXPECT_EQ(takeAll(pool).size(), 4u);
}

TEST_F(GameMemoryManagerTest, ValidateReportsDamagedGuardsOnly) {
  AssertCapture asserts;
  CGameMemoryManager pool;
  pool.registerType(0, 20);
  ASSERT_TRUE(pool.initialiseMemory(3, true));
  std::vector<void*> blocks = takeAll(pool);
  EXPECT_FALSE(pool.validateMemory());
  EXPECT_EQ(asserts.count(), 0u);

  // One byte past the data lands on the end guard; one byte before on the start guard.
  static_cast<unsigned char*>(blocks[0])[20] = 0;
  EXPECT_FALSE(pool.validateMemory());
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_TRUE(asserts.sawExpression("*(unsigned int*)(pCurrent+4+m_dataSize) == GUARD_BYTES_END"));

  asserts.clear();
  static_cast<unsigned char*>(blocks[1])[-CGameMemoryManager::SLOT_ALIGNMENT] = 0;
  pool.validateMemory();
  EXPECT_TRUE(asserts.sawExpression("*(unsigned int*)pCurrent == GUARD_BYTES_START"));
  EXPECT_EQ(asserts.count(), 2u);
}

TEST_F(GameMemoryManagerTest, ValidateWithoutGuardsChecksNothing) {
  AssertCapture asserts;
  CGameMemoryManager pool;
  pool.registerType(0, 20);
  ASSERT_TRUE(pool.initialiseMemory(3, false));
  EXPECT_FALSE(pool.validateMemory());
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(GameMemoryManagerTest, ReleaseEmptiesThePool) {
  CGameMemoryManager pool;
  pool.registerType(0, 20);
  pool.registerType(1, 30);
  ASSERT_TRUE(pool.initialiseMemory(3));
  pool.releaseMemory();
  EXPECT_EQ(pool.getNumTypes(), 0u);
  EXPECT_FALSE(pool.isInitialised());
  void* p = nullptr;
  EXPECT_FALSE(pool.allocate(0, 20, &p));
}

TEST_F(GameMemoryManagerTest, KeptMemoryGoesToTheNextPoolAsFreshAsNewMemory) {
  AssertCapture asserts;
  // A size no other test keeps, so that the second pool takes this block and no other.
  constexpr std::uint32_t KIND_SIZE = 1013;
  constexpr std::uint32_t SLOTS = 7;
  auto makePool = [](CGameMemoryManager& pool) {
    pool.registerType(0, KIND_SIZE);
    pool.setPoisonFreedSlots(true);
    pool.setKeepReleasedMemory(true);
    return pool.initialiseMemory(SLOTS, true);
  };

  std::vector<void*> first;
  {
    // Its memory new, not a block another test kept (which may be larger than this pool
    // needs): the block kept at its release is exactly this pool's size.
    CGameMemoryManager pool;
    pool.registerType(0, KIND_SIZE);
    pool.setPoisonFreedSlots(true);
    ASSERT_TRUE(pool.initialiseMemory(SLOTS, true));
    pool.setKeepReleasedMemory(true);
    first = takeAll(pool);
    // Leave it dirty: records written, a guard broken, two slots still taken at release.
    for (void* b : first) std::memset(b, 0x11, KIND_SIZE);
    static_cast<unsigned char*>(first[3])[KIND_SIZE] = 0;
    pool.free(0, KIND_SIZE, first[0]);
  }
  ASSERT_EQ(first.size(), SLOTS);
#ifdef GAME_MEMORY_TEST_ASAN
  // Kept, not given back to the heap: a record used after its pool is gone is still caught.
  for (void* b : first) EXPECT_TRUE(__asan_address_is_poisoned(b));
#endif

  {
    CGameMemoryManager pool;
    ASSERT_TRUE(makePool(pool));
    EXPECT_TRUE(pool.ownsBlock(first[0])) << "the kept block is taken again";
    EXPECT_EQ(pool.getNumFree(), SLOTS);
    pool.validateMemory();
    EXPECT_EQ(asserts.count(), 0u) << "every guard written afresh";
    std::vector<void*> second = takeAll(pool);
    EXPECT_EQ(second, first) << "handed out highest address first, as from new memory";
    for (void* b : second) EXPECT_TRUE(allBytes(b, KIND_SIZE, CGameMemoryManager::FILL_ALLOCATED));
  }

  // A larger pool does not fit in the kept block and gets memory of its own.
  CGameMemoryManager larger;
  larger.registerType(0, KIND_SIZE);
  larger.setKeepReleasedMemory(true);
  ASSERT_TRUE(larger.initialiseMemory(SLOTS + 1, true));
  EXPECT_FALSE(larger.ownsBlock(first[0]));
  EXPECT_EQ(takeAll(larger).size(), SLOTS + 1);
}

#ifdef GAME_MEMORY_TEST_ASAN
// Without guards the slots are laid out as they are first handed out: until then the data of
// every slot is poisoned like a freed slot's, and the pool's own words come to life with it.
TEST_F(GameMemoryManagerTest, UnusedSlotsOfAPoisonedPoolAreCaughtUntilHandedOut) {
  CGameMemoryManager pool;
  pool.registerType(0, 40);
  pool.setPoisonFreedSlots(true);
  ASSERT_TRUE(pool.initialiseMemory(4, false));
  void* first = nullptr;
  ASSERT_TRUE(pool.allocate(0, 40, &first));
  unsigned char* below = static_cast<unsigned char*>(first) - pool.getStride();  // not handed out yet
  EXPECT_TRUE(__asan_address_is_poisoned(below));
  EXPECT_FALSE(__asan_address_is_poisoned(first));
  void* second = nullptr;
  ASSERT_TRUE(pool.allocate(0, 40, &second));
  EXPECT_EQ(second, below);
  EXPECT_TRUE(allBytes(second, 40, CGameMemoryManager::FILL_ALLOCATED));
  ASSERT_TRUE(pool.free(0, 40, first));
  ASSERT_TRUE(pool.free(0, 40, second));
  EXPECT_TRUE(__asan_address_is_poisoned(first));
  EXPECT_EQ(takeAll(pool).size(), 4u);
}
#endif

}  // namespace game_memory_manager_test
