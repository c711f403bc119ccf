// The buffer allocator: best fit from the free list while recycling, the counters, and
// pointers it never handed out.
#include "MatCore8/BufferAllocator.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace buffer_allocator_test {

using testing_support::AssertCapture;

namespace {

class BufferAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    a = CBufferAllocator::GetInstance();
    ASSERT_NE(a, nullptr);
  }
  void TearDown() override { resetBufferAllocator(); }

  struct Counters {
    std::uint64_t taken, out, free, held;
    bool operator==(const Counters&) const = default;
  };
  Counters counters() const { return {a->BytesTaken(), a->BytesHandedOut(), a->BytesFree(), a->BytesHeld()}; }

  testing_support::ScratchDir dir;
  CBufferAllocator* a = nullptr;
};

TEST_F(BufferAllocatorTest, FreshBlocksCarryTheirSizeAndCountWithTheirSizeWord) {
  void* p = a->Allocate(100);
  void* q = a->Allocate(0);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(CBufferAllocator::BlockSize(p), 100u);
  std::memset(p, 0xAB, 100);  // the whole block is the caller's
  EXPECT_EQ((Counters{108, 100, 0, 100}), counters());
  EXPECT_EQ(a->BlocksHandedOut(), 2u);

  // Recycling off: a freed block goes back to the heap; only the total taken stays.
  a->Free(p);
  a->Free(q);
  EXPECT_EQ((Counters{108, 0, 0, 0}), counters());
  EXPECT_EQ(a->BlocksFree(), 0u);
}

TEST_F(BufferAllocatorTest, RecyclingHandsOutTheBestFittingFreeBlock) {
  a->EnableRecycling();
  void* b64 = a->Allocate(64);
  void* b128 = a->Allocate(128);
  void* b112 = a->Allocate(112);
  a->Free(b64);
  a->Free(b128);
  a->Free(b112);
  EXPECT_EQ((Counters{304 + 12, 0, 304, 304}), counters());

  void* p = a->Allocate(100);
  EXPECT_EQ(p, b112);
  EXPECT_EQ(CBufferAllocator::BlockSize(p), 112u);  // a reused block keeps its size
  EXPECT_EQ((Counters{316, 112, 192, 304}), counters());

  // Back on the free list with its size 112: the next request of 112 takes it again.
  a->Free(p);
  EXPECT_EQ((Counters{316, 0, 304, 304}), counters());
  EXPECT_EQ(a->Allocate(112), b112);
  // Nothing free is large enough: a new heap block.
  void* big = a->Allocate(129);
  EXPECT_NE(big, b128);
  EXPECT_EQ(a->BytesTaken(), 316u + 133u);
  EXPECT_EQ(a->Allocate(1), b64);  // smallest that fits
}

TEST_F(BufferAllocatorTest, EqualBlocksGoOutInListOrder) {
  a->EnableRecycling();
  void* first = a->Allocate(128);
  void* second = a->Allocate(128);
  a->Free(first);
  a->Free(second);
  EXPECT_EQ(a->Allocate(100), first);
  EXPECT_EQ(a->Allocate(100), second);
}

TEST_F(BufferAllocatorTest, DisablingRecyclingGivesTheFreeListBack) {
  a->EnableRecycling();
  void* p = a->Allocate(40);
  void* q = a->Allocate(60);
  a->Free(p);
  a->DisableRecycling();
  EXPECT_FALSE(a->RecyclingEnabled());
  EXPECT_EQ((Counters{108, 60, 0, 60}), counters());
  EXPECT_EQ(a->BlocksFree(), 0u);
  a->Free(q);  // recycling off: straight back to the heap
  EXPECT_EQ((Counters{108, 0, 0, 0}), counters());
}

TEST_F(BufferAllocatorTest, APointerItNeverHandedOutIsReportedAndChangesNothing) {
  a->EnableRecycling();
  void* p = a->Allocate(32);
  void* kept = a->Allocate(32);
  a->Free(kept);
  const Counters before = counters();
  int local = 0;
  AssertCapture asserts;
  a->Free(&local);
  a->Free(static_cast<char*>(p) + 4);  // inside a live block
  a->Free(kept);                       // already freed
  EXPECT_EQ(asserts.count(), 3u);
  EXPECT_TRUE(asserts.sawMessage("Bad pointer passed to CBufferAllocator::Free"));
  EXPECT_EQ(before, counters());
  EXPECT_EQ(a->BlocksHandedOut(), 1u);
  EXPECT_EQ(a->BlocksFree(), 1u);
  a->Free(p);
  EXPECT_EQ(asserts.count(), 3u);
}

TEST_F(BufferAllocatorTest, DestroyReportsBlocksStillHandedOutAndANewInstanceFollows) {
  a->EnableRecycling();
  void* live = a->Allocate(16);
  a->Free(a->Allocate(24));
  {
    AssertCapture asserts;
    CBufferAllocator::Destroy();
    EXPECT_TRUE(asserts.sawExpression("d_usedList.getNumItems() == 0"));
  }
  a = CBufferAllocator::GetInstance();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->RecyclingEnabled());
  EXPECT_EQ((Counters{0, 0, 0, 0}), counters());
  std::free(static_cast<char*>(live) - 4);  // the caller's block outlived its allocator
}

}  // namespace

}  // namespace buffer_allocator_test
