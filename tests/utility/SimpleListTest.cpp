/*
 * Checks a singly linked list that carries its own cursor, both through its methods and by
 * following head and next directly. The list stores plain values; when the values are pointers,
 * deleteAllItems also deletes what they point to, while clear is tested on ints only. A static
 * count of live objects shows whether deletion really happened.
 */
#include "utility/SimpleList.h"

#include <gtest/gtest.h>

#include <vector>

namespace simple_list_test {

namespace {

TEST(SimpleList, AppendsAtTheEndAndWalksWithTheCursor) {
  SimpleList<int> list;
  EXPECT_EQ(list.append(1), 1);
  // Puts the cursor back on the first node, so the next append shows that new items go to the end
  // and not to the cursor.
  list.rewind();
  EXPECT_EQ(list.append(2), 1);
  EXPECT_EQ(list.append(3), 1);
  EXPECT_EQ(list.HowManyItems(), 3u);
  std::vector<int> seen;
  int value;
  for (list.rewind(); list.getCurrentListItem(&value); list.advanceListCursor()) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  list.advanceListCursor();  // past the end stays at the end
  EXPECT_FALSE(list.getCurrentListItem(&value));
  list.clear();
  EXPECT_EQ(list.HowManyItems(), 0u);
  EXPECT_EQ(list.head, nullptr);
}

TEST(SimpleList, RemoveFirstMatchRelinksHeadMiddleAndTail) {
  SimpleList<int> list;
  for (int v : {1, 2, 3, 2, 4}) list.append(v);
  auto is = [](int wanted) { return [wanted](int v) { return v == wanted; }; };
  // Follows the links without touching the cursor, so it can be called between cursor checks and
  // shows a wrong relink at once.
  auto values = [&list] {
    std::vector<int> seen;
    for (auto* node = list.head; node; node = node->next) seen.push_back(node->value);
    return seen;
  };
  int removed = 0;
  // The cursor sits on the first 2; removing it moves the cursor to the successor.
  list.rewind();
  list.advanceListCursor();
  EXPECT_TRUE(list.removeFirstMatch(is(2), &removed));
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(values(), (std::vector<int>{1, 3, 2, 4}));
  int current = 0;
  ASSERT_TRUE(list.getCurrentListItem(&current));
  EXPECT_EQ(current, 3);

  EXPECT_TRUE(list.removeFirstMatch(is(1), &removed));  // head
  EXPECT_TRUE(list.removeFirstMatch(is(4), nullptr));   // tail
  EXPECT_FALSE(list.removeFirstMatch(is(9), &removed));
  EXPECT_EQ(values(), (std::vector<int>{3, 2}));
  EXPECT_EQ(list.HowManyItems(), 2u);
  list.append(5);  // the last node's link was cleared with the tail
  EXPECT_EQ(values(), (std::vector<int>{3, 2, 5}));
}

// alive is shared by the tests below, which expect exact counts, so each must delete what it
// creates. The virtual destructor lets a Counted pointer release the vector in DerivedCounted.
struct Counted {
  static int alive;
  Counted() { ++alive; }
  virtual ~Counted() { --alive; }
};
int Counted::alive = 0;
struct DerivedCounted : Counted {
  std::vector<int> payload = std::vector<int>(8);
};

TEST(SimpleList, DeleteAllItemsDeletesThroughVirtualDestructors) {
  SimpleList<Counted*> list;
  list.append(new Counted);
  // A null entry takes a place in the list but adds nothing to alive: four items, three objects.
  list.append(nullptr);
  list.append(new DerivedCounted);
  list.append(new Counted);
  EXPECT_EQ(Counted::alive, 3);
  list.deleteAllItems();
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(list.HowManyItems(), 0u);
  EXPECT_EQ(list.head, nullptr);
}

TEST(SimpleList, SafeDeleteClearsThePointerOnce) {
  Counted* object = new DerivedCounted;
  safeDelete(&object);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Counted::alive, 0);
  // The pointer is already null here; the call must simply return.
  safeDelete(&object);
}

}  // namespace

}  // namespace simple_list_test
