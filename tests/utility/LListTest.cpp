/*
 * Tests LList, a doubly linked list with a cursor, together with the pool that its elements come
 * from. Inserting takes an element from the free list at headOfFreeElements and moves the cursor
 * to it; removing gives the element back. numElements counts the elements in use, and the pool has
 * to be initialised before a list can take one, which the fixture does for each test.
 */
#include "utility/LList.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace l_list_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

class LListTest : public ::testing::Test {
 protected:
  void SetUp() override { initListElementPool(); }
  void TearDown() override { freeListElementPool(); }

  // The items from head to tail, following `next`, checking the back links on the way.
  static std::vector<long> items(const LList& list) {
    std::vector<long> result;
    const LListElement* previous = nullptr;
    for (const LListElement* e = list.pHead; e; e = e->next) {
      // For the head this expects a null back link, since previous starts as null.
      EXPECT_EQ(e->prev, previous);
      result.push_back(reinterpret_cast<long>(e->pData));
      previous = e;
    }
    // After the loop previous is the last element visited, or null for an empty list, and the tail
    // must match in both cases.
    EXPECT_EQ(list.pTail, previous);
    EXPECT_EQ(list.numItems, result.size());
    return result;
  }
  // Numbers stand in for item pointers; they are compared and never followed.
  static void* item(long value) { return reinterpret_cast<void*>(value); }
  static long current(const LList& list) { return reinterpret_cast<long>(list.getCurrentItem()); }

  ScratchDir dir;  // assertions write the log here
};

TEST_F(LListTest, InsertsAroundTheCursor) {
  LList list;
  list.insertAfterCurrent(item(1));  // empty list: head, tail and cursor
  list.insertAfterCurrent(item(3));  // cursor on the tail: appended
  EXPECT_EQ(list.pTail, list.pCurrent);
  list.gotoHead();
  list.insertAfterCurrent(item(2));  // after the head
  list.gotoHead();
  list.insertBeforeCurrent(item(0));  // before the head: new head
  EXPECT_EQ(list.pHead, list.pCurrent);
  EXPECT_EQ(items(list), (std::vector<long>{0, 1, 2, 3}));
  ASSERT_TRUE(list.gotoNextItem());
  ASSERT_TRUE(list.gotoNextItem());
  // From the head 0, two steps lead to 2, so 9 goes between 1 and 2. The return value is the new
  // number of items.
  EXPECT_EQ(list.insertBeforeCurrent(item(9)), 5u);  // in the middle
  EXPECT_EQ(items(list), (std::vector<long>{0, 1, 9, 2, 3}));
  EXPECT_EQ(current(list), 9);
  EXPECT_EQ(numElements, 5u);
}

TEST_F(LListTest, RemovingMovesTheCursorToTheSuccessorElseThePredecessor) {
  LList list;
  for (long i = 1; i <= 4; ++i) list.insertAfterCurrent(item(i));
  list.gotoHead();
  list.gotoNextItem();
  // Removing 2 from 1, 2, 3, 4 puts the cursor on 3. Removing the tail 4 later has no successor to
  // offer, so the cursor falls back to 3.
  EXPECT_EQ(list.removeCurrent(), 1);  // middle
  EXPECT_EQ(current(list), 3);
  list.gotoNextItem();
  EXPECT_EQ(list.removeCurrent(), 1);  // tail
  EXPECT_EQ(current(list), 3);
  EXPECT_EQ(list.pTail, list.pCurrent);
  list.gotoHead();
  EXPECT_EQ(list.removeCurrent(), 1);  // head
  EXPECT_EQ(list.pHead, list.pCurrent);
  EXPECT_EQ(items(list), (std::vector<long>{3}));
  EXPECT_EQ(list.removeCurrent(), 1);  // the only one
  EXPECT_EQ(list.numItems, 0u);
  EXPECT_EQ(list.pHead, nullptr);
  EXPECT_EQ(list.pTail, nullptr);
  EXPECT_EQ(list.pCurrent, nullptr);
  // An empty list returns 0 where a removal returns 1.
  EXPECT_EQ(list.removeCurrent(), 0);
  EXPECT_EQ(numElements, 0u);
}

TEST_F(LListTest, WalkEndsOnTheLastElementAndRemovalDuringTheWalkContinues) {
  LList list;
  for (long i = 1; i <= 5; ++i) list.insertAfterCurrent(item(i));
  std::vector<long> seen;
  list.gotoHead();
  while (!list.Empty()) {
    long value = current(list);
    seen.push_back(value);
    if (value % 2 == 0) {
      list.removeCurrent();
      // The cursor already stands on the successor, so stepping on would skip an item: once 2 is
      // gone it is on 3. This works because the tail, 5, is kept; removing the tail would move the
      // cursor back to an item already seen.
      continue;
    }
    if (!list.gotoNextItem()) break;
  }
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 4, 5}));
  EXPECT_EQ(items(list), (std::vector<long>{1, 3, 5}));
  EXPECT_EQ(current(list), 5);
  // At the end the step is refused and the cursor stays on the last element instead of becoming
  // null.
  EXPECT_FALSE(list.gotoNextItem());
  EXPECT_EQ(current(list), 5);
}

TEST_F(LListTest, ExhaustedPoolFailsOnceAndRecoversWithTheReleasedElement) {
  LList list;
  for (std::uint32_t i = 0; i < maxElements; ++i) list.insertAfterCurrent(item(1));
  ASSERT_EQ(numElements, maxElements);
  {
    // Captured in a scope of its own, so the expected assertions do not count towards the later
    // check for none.
    AssertCapture asserts;
    // The count comes back unchanged, so a caller can tell the failure by it. Two assertions fire
    // on the way.
    EXPECT_EQ(list.insertAfterCurrent(item(2)), maxElements);
    EXPECT_EQ(list.numItems, maxElements);
    EXPECT_TRUE(asserts.sawExpression("0"));
    EXPECT_TRUE(asserts.sawExpression("pE"));
  }
  list.gotoHead();
  LListElement* released = list.pCurrent;
  list.removeCurrent();
  AssertCapture asserts;
  LListElement* reused = nullptr;
  // One item was removed and one added, so the list is full again, this time without an assertion.
  EXPECT_EQ(list.insertAfterCurrentGetElement(item(3), &reused), maxElements);
  EXPECT_EQ(reused, released);
  EXPECT_EQ(asserts.count(), 0u);
  list.removeAllListElements();
  EXPECT_EQ(numElements, 0u);
}

TEST_F(LListTest, ElementsGoOutInPoolOrderAndReleasedOnesComeBackFirst) {
  EXPECT_EQ(headOfFreeElements, &pElementMem[0]);
  LList list;
  std::vector<LListElement*> taken;
  for (long i = 0; i < 4; ++i) {
    LListElement* e = nullptr;
    list.insertAfterCurrentGetElement(item(i), &e);
    taken.push_back(e);
  }
  EXPECT_EQ(taken, (std::vector<LListElement*>{&pElementMem[0], &pElementMem[1], &pElementMem[2], &pElementMem[3]}));
  EXPECT_EQ(headOfFreeElements, &pElementMem[4]);
  // Release the second, then the first: the latest released is the next one out.
  list.gotoHead();
  list.gotoNextItem();
  list.removeCurrent();
  list.gotoHead();
  // The releases leave the free list starting with slots 0, 1, 4. The next three inserts take them
  // in that order, which brings the count from 2 to 5.
  list.removeCurrent();
  EXPECT_EQ(headOfFreeElements, &pElementMem[0]);
  EXPECT_EQ(numElements, 2u);
  std::vector<LListElement*> again;
  for (long i = 0; i < 3; ++i) {
    LListElement* e = nullptr;
    list.insertAfterCurrentGetElement(item(i), &e);
    again.push_back(e);
  }
  EXPECT_EQ(again, (std::vector<LListElement*>{&pElementMem[0], &pElementMem[1], &pElementMem[4]}));
  EXPECT_EQ(headOfFreeElements, &pElementMem[5]);
  EXPECT_EQ(numElements, 5u);
}

TEST_F(LListTest, LargerDerivedElementsComeFromTheHeap) {
  // The extra array makes this type larger than a pool slot, so new has to take its memory from
  // elsewhere.
  struct Bigger : LListElement {
    long extra[4];
  };
  Bigger* big = new Bigger;
  EXPECT_EQ(numElements, 0u);
  // The address must lie before the first or past the last slot of the pool.
  EXPECT_TRUE(reinterpret_cast<LListElement*>(big) < pElementMem ||
              reinterpret_cast<LListElement*>(big) >= pElementMem + maxElements);
  // Deleting through the derived type must not put the memory on the free list or lower the pool's
  // count.
  delete big;
  EXPECT_EQ(numElements, 0u);
}

TEST_F(LListTest, ListsOutlivingThePoolOnlyForgetTheirElements) {
  LList list;
  list.insertAfterCurrent(item(1));
  list.insertAfterCurrent(item(2));
  // The list still refers to two elements whose memory is now gone. The removal that follows has
  // to reset the list without reading them or returning them to the pool.
  freeListElementPool();
  list.removeAllListElements();
  EXPECT_EQ(list.numItems, 0u);
  EXPECT_EQ(list.pHead, nullptr);  // no pointer into the freed pool is kept
  AssertCapture asserts;
  EXPECT_EQ(list.insertAfterCurrent(item(3)), 0u);  // no pool: nothing to take
  EXPECT_TRUE(asserts.sawExpression("0"));
  initListElementPool();  // for TearDown
}

}  // namespace

}  // namespace l_list_test
