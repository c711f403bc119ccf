#pragma once
// TEMPORARY stand-in used by block files until the shared SimpleList is on main:
// textseam::SimpleList mirrors the heap list that block files keep children in.
// Switch: include the shared list header instead of this one and delete this file.
#include <cstdint>
#include <new>

namespace textseam {

template <class T>
class SimpleList {
 public:
  struct Node {
    T value;
    Node* next;
  };
  SimpleList() = default;
  ~SimpleList() { clear(); }
  SimpleList(const SimpleList&) = delete;
  SimpleList& operator=(const SimpleList&) = delete;

  std::uint32_t HowManyItems() const { return count; }
  int append(T value) {
    Node* node = new (std::nothrow_t{}) Node{value, nullptr};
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
  bool getCurrentListItem(T* out) const {
    if (!cursor) return false;
    *out = cursor->value;
    return true;
  }
  void advanceListCursor() {
    if (cursor) cursor = cursor->next;
  }
  void clear() {
    while (head) {
      Node* next = head->next;
      delete head;
      head = next;
    }
    cursor = nullptr;
    count = 0;
  }
  void deleteAllItems() {
    while (count > 0 && head) {
      Node* node = head;
      head = head->next;
      T item = node->value;
      delete node;
      --count;
      if (item) delete item;
    }
    cursor = nullptr;
  }

  std::uint32_t count = 0;
  Node* head = nullptr;
  Node* cursor = nullptr;
};

}  // namespace textseam

using textseam::SimpleList;
