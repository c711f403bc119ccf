#pragma once
// Doubly linked lists with a stored cursor, over one global pool of list elements.
// A list links items it does not own. Iteration idiom:
//
//   list.gotoHead();
//   if (!list.Empty()) do { use(list.getCurrentItem()); } while (list.gotoNextItem());
#include "utility/Assert.h"

#include <cstddef>
#include <cstdint>

class LListElement {
 public:
  void* pData = nullptr;
  LListElement* next = nullptr;
  LListElement* prev = nullptr;

  // Elements of exactly this size come from the pool; larger derived classes from the heap.
  // Returns null (after the assertion "0") when the pool is exhausted or missing.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* element, std::size_t size) noexcept;
};

// The pool: maxElements elements reserved once; free elements form a chain through `next`
// that starts at headOfFreeElements (released ones first, latest first, then the never-used
// ones in index order).
constexpr std::uint32_t maxElements = 1500000;
extern LListElement* pElementMem;
extern LListElement* headOfFreeElements;
extern std::uint32_t numElements;  // handed out

void initListElementPool();
void freeListElementPool();

class LList {
 public:
  std::uint32_t numItems = 0;
  LListElement* pHead = nullptr;
  LListElement* pTail = nullptr;
  LListElement* pCurrent = nullptr;

  LList() = default;
  ~LList() { removeAllListElements(); }
  // Two lists must never share elements.
  LList(const LList&) = delete;
  LList& operator=(const LList&) = delete;

  void constructEmptyList() {
    numItems = 0;
    pHead = pTail = pCurrent = nullptr;
  }
  std::uint32_t getNumItems() const { return numItems; }
  bool Empty() const { return numItems == 0; }
  void gotoHead() { pCurrent = pHead; }

  void* getCurrentItem() const {
    ASSERT(pCurrent);
    return pCurrent ? pCurrent->pData : nullptr;
  }

  // False (cursor kept) on the last element.
  bool gotoNextItem() {
    ASSERT(pCurrent);
    if (!pCurrent) return false;
    ASSERT(pCurrent->next!=pCurrent);
    if (!pCurrent->next || pCurrent->next == pCurrent) return false;
    pCurrent = pCurrent->next;
    return true;
  }

  // Each insert makes the new element current and returns the new numItems.
  std::uint32_t insertAfterCurrent(void* item);
  std::uint32_t insertAfterCurrentGetElement(void* item, LListElement** element);
  std::uint32_t insertBeforeCurrent(void* item);
  // Unlinks the current element; the cursor goes to its successor, else its predecessor.
  // Returns 1, or 0 when there is no current element.
  int removeCurrent();
  // Empties the list; once the pool is gone only the count is cleared.
  void removeAllListElements();
};
