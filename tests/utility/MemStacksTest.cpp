/*
 * Exercises a pool allocator that hands out blocks of 200 bytes from two stacks, index 0 and 1.
 * The fixture builds the stacks before each test and frees them afterwards, so counts start at
 * zero. Exhaustion is an assertion and a null result, while a bad index or an oversized request
 * ends the process, which is why those cases run as death tests in a child.
 */
#include "utility/MemStacks.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace mem_stacks_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

class MemStacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // the dying child writes into this scratch folder
    initMemStacks();
  }
  void TearDown() override { freeMemStacks(); }
  ScratchDir dir;
};

TEST_F(MemStacksTest, HandsOutEveryBlockOnceThenFailsAndReusesTheLastReleased) {
  std::set<void*> blocks;
  for (int i = 0; i < 200; ++i) {
    void* block = allocFromMemStack(200, 0);  // exactly the block size
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 200);  // the whole block is usable
    blocks.insert(block);
  }
  EXPECT_EQ(blocks.size(), 200u);
  EXPECT_EQ(pStacks[0]->numUsed, 200u);
  {
    AssertCapture asserts;
    EXPECT_EQ(allocFromMemStack(16, 0), nullptr);
    EXPECT_TRUE(asserts.sawExpression("0"));
  }
  // Taken from the middle of the address order, so getting it back shows that the last released
  // block is reused first.
  void* released = *std::next(blocks.begin(), 57);
  freeToMemStack(released, 200, 0);
  EXPECT_EQ(allocFromMemStack(1, 0), released);
  // The block released above was handed out again, so all 200 are in use and each is freed once.
  for (void* block : blocks) freeToMemStack(block, 200, 0);
  EXPECT_EQ(pStacks[0]->numUsed, 0u);
}

TEST_F(MemStacksTest, UnlockedStackWorksTheSameAndNullReleaseIsIgnored) {
  void* a = allocFromMemStack(100, 1);
  void* b = allocFromMemStack(100, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  freeToMemStack(nullptr, 100, 1);
  EXPECT_EQ(pStacks[1]->numUsed, 2u);
  freeToMemStack(a, 100, 1);
  EXPECT_EQ(allocFromMemStack(100, 1), a);
}

TEST_F(MemStacksTest, OversizedRequestEndsTheProgramWithAFailureCode) {
  EXPECT_EXIT(allocFromMemStack(201, 0), ::testing::ExitedWithCode(1), "larger than the stack's blocks");
  EXPECT_NE(dir.readFile("quarnel.log").find("Expression: 0"), std::string::npos);
}

TEST_F(MemStacksTest, BadIndexOrOversizedReleaseEndsTheProgramWithAFailureCode) {
  EXPECT_EXIT(allocFromMemStack(8, 2), ::testing::ExitedWithCode(1), "bad stack index");
  EXPECT_EXIT(allocFromMemStack(8, 10), ::testing::ExitedWithCode(1), "bad stack index");
  // The failing release happens in the child's copy of memory, so the parent still owns the block
  // and frees it below.
  void* block = allocFromMemStack(8, 0);
  EXPECT_EXIT(freeToMemStack(block, 300, 0), ::testing::ExitedWithCode(1), "larger");
  freeToMemStack(block, 8, 0);
}

}  // namespace

}  // namespace mem_stacks_test
