#pragma once
// A singly linked list with a cursor over heap nodes, for short lists (block children,
// index lists). It does not own pointer items unless deleteAllItems is used.
#include <cstdint>
#include <new>

template <typename T>
class SimpleList {
 public:
  struct Node {
    T value;
    Node* next;
  };

  std::uint32_t count = 0;
  Node* head = nullptr;
  Node* cursor = nullptr;

  SimpleList() = default;
  ~SimpleList() { clear(); }
  SimpleList(const SimpleList&) = delete;
  SimpleList& operator=(const SimpleList&) = delete;

  std::uint32_t HowManyItems() const { return count; }

  // Adds at the end (the cursor stays). Returns 1, or 0 when no node could be allocated.
  int append(const T& value) {
    Node* node = new (std::nothrow) Node{value, nullptr};
    if (!node) return 0;
    if (!head) {
      head = node;
    } else {
      Node* last = head;
      while (last->next) last = last->next;
      last->next = node;
    }
    ++count;
    return 1;
  }

  void rewind() { cursor = head; }

  bool getCurrentListItem(T* value) const {
    if (!cursor) return false;
    *value = cursor->value;
    return true;
  }

  void advanceListCursor() {
    if (cursor) cursor = cursor->next;
  }

  // Unlinks and frees the first node whose value satisfies matches(value) and hands the
  // value out in *removed (an item is not deleted). A cursor on that node moves on to its
  // successor. False when no value matches.
  template <typename Predicate>
  bool removeFirstMatch(Predicate matches, T* removed) {
    Node* previous = nullptr;
    for (Node* node = head; node; previous = node, node = node->next) {
      if (!matches(node->value)) continue;
      if (previous) {
        previous->next = node->next;
      } else {
        head = node->next;
      }
      if (cursor == node) cursor = node->next;
      --count;
      if (removed) *removed = node->value;
      delete node;
      return true;
    }
    return false;
  }

  // Frees the nodes; the items are not touched.
  void clear() {
    while (head) {
      Node* next = head->next;
      delete head;
      head = next;
    }
    cursor = nullptr;
    count = 0;
  }

  // For lists of pointers to objects with virtual destructors: deletes the items too.
  void deleteAllItems() {
    while (count > 0 && head) {
      Node* node = head;
      head = node->next;
      if (cursor == node) cursor = nullptr;
      T item = node->value;
      delete node;
      --count;
      if (item) delete item;
    }
    count = 0;
    cursor = nullptr;
  }
};

// Deletes the object (through its virtual destructor) and clears the pointer.
template <typename T>
void safeDelete(T** object) {
  if (*object) {
    delete *object;
    *object = nullptr;
  }
}
