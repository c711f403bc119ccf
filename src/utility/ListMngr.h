#pragma once
// An owning doubly linked list over items that carry their own `Prev` and `Next` links.
// The list deletes its items when they are removed and when it is destroyed.
#include "utility/Assert.h"

#include <cstdint>

// Links item at the tail of a chain of items carrying their own `Prev` and `Next`; shared by
// every list that keeps its head, tail and count under its own names.
template <class T>
void linkAtTail(T*& head, T*& tail, std::uint32_t& count, T* item) {
  item->Next = nullptr;
  item->Prev = tail;
  if (tail) tail->Next = item;
  else head = item;
  tail = item;
  ++count;
}

template <class T>
struct ListMngr {
  std::uint32_t Objects = 0;
  T* Head = nullptr;
  T* Tail = nullptr;

  ListMngr() = default;
  ListMngr(const ListMngr&) = delete;
  ListMngr& operator=(const ListMngr&) = delete;
  ~ListMngr() { DeleteAll(); }

  // Appends at the tail and returns the item.
  T* Append(T* item) {
    linkAtTail(Head, Tail, Objects, item);
    return item;
  }

  // Inserts item before `before` (at the tail when `before` is null).
  T* InsertBefore(T* item, T* before) {
    if (before == nullptr) return Append(item);
    item->Next = before;
    item->Prev = before->Prev;
    if (before->Prev) before->Prev->Next = item;
    else Head = item;
    before->Prev = item;
    ++Objects;
    return item;
  }

  // Unlinks and destroys item; returns the item that followed it.
  T* Remove(T* item) {
    ASSERT(Objects >= 1);
    T* next = item->Next;
    if (item->Prev) item->Prev->Next = item->Next;
    else Head = item->Next;
    if (item->Next) item->Next->Prev = item->Prev;
    else Tail = item->Prev;
    --Objects;
    delete item;
    return next;
  }

  void DeleteAll() {
    T* item = Head;
    while (item) {
      T* next = item->Next;
      delete item;
      item = next;
    }
    Objects = 0;
    Head = Tail = nullptr;
  }

  // The item at a position counted from the head, or null.
  T* At(std::uint32_t index) const {
    T* item = Head;
    while (item && index-- > 0) item = item->Next;
    return item;
  }
};
