#include "utility/LList.h"

#include "platform/win32/Win32Kernel.h"

#include <new>
#include <sys/mman.h>

LListElement* pElementMem = nullptr;
LListElement* headOfFreeElements = nullptr;
std::uint32_t numElements = 0;

namespace {
CRITICAL_SECTION g_poolLock;
// Elements from here on have never been handed out. They are not chained in advance:
// the free chain runs through the released elements and ends at the first never-used
// one, which stands for all the others in index order. The pool is thus reserved at start-up
// without touching its pages, and elements go out in the order a chain built in
// advance would give.
std::uint32_t g_firstUntouched = 0;

LListElement* firstUntouched() { return g_firstUntouched < maxElements ? &pElementMem[g_firstUntouched] : nullptr; }

constexpr std::size_t kPoolBytes = std::size_t{maxElements} * sizeof(LListElement);

// Fresh zero pages straight from the system: nothing is written until an element is
// used, whereas a heap block this size is cleared and (in sanitizer builds) poisoned
// and unpoisoned whole on every allocation and release.
LListElement* reservePool() {
  void* memory = mmap(nullptr, kPoolBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<LListElement*>(memory);
}
}  // namespace

void initListElementPool() {
  ASSERT(maxElements>0 && pElementMem==NULL && numElements==0);
  if (pElementMem) return;
  pElementMem = reservePool();
  ASSERT(pElementMem);
  if (!pElementMem) return;
  numElements = 0;
  g_firstUntouched = 0;
  headOfFreeElements = &pElementMem[0];
  InitializeCriticalSection(&g_poolLock);
}

void freeListElementPool() {
  if (!pElementMem) return;
  munmap(pElementMem, kPoolBytes);
  pElementMem = nullptr;
  headOfFreeElements = nullptr;
  numElements = 0;
  g_firstUntouched = 0;
  DeleteCriticalSection(&g_poolLock);
}

void* LListElement::operator new(std::size_t size) noexcept {
  if (size != sizeof(LListElement)) return ::operator new(size, std::nothrow);
  // Without a pool there is no lock to take either.
  if (!pElementMem) {
    ASSERT(0);
    return nullptr;
  }
  EnterCriticalSection(&g_poolLock);
  if (numElements >= maxElements) {
    LeaveCriticalSection(&g_poolLock);
    ASSERT(0);
    return nullptr;
  }
  LListElement* element = headOfFreeElements;
  ASSERT(headOfFreeElements);
  if (!element) {
    LeaveCriticalSection(&g_poolLock);
    return nullptr;
  }
  if (element == firstUntouched()) {
    ++g_firstUntouched;
    headOfFreeElements = firstUntouched();
  } else {
    headOfFreeElements = element->next;
  }
  ++numElements;
  LeaveCriticalSection(&g_poolLock);
  return element;
}

void LListElement::operator delete(void* memory, std::size_t size) noexcept {
  if (!memory) return;
  if (size != sizeof(LListElement)) {
    ::operator delete(memory);
    return;
  }
  if (!pElementMem) return;  // the pool is gone and took the element with it
  auto* element = static_cast<LListElement*>(memory);
  EnterCriticalSection(&g_poolLock);
  element->next = headOfFreeElements;
  headOfFreeElements = element;
  --numElements;
  LeaveCriticalSection(&g_poolLock);
}

namespace {

LListElement* takeElement(void* item) {
  LListElement* pE = new LListElement;
  ASSERT(pE);
  if (pE) pE->pData = item;
  return pE;
}

}  // namespace

std::uint32_t LList::insertAfterCurrentGetElement(void* item, LListElement** element) {
  if (element) *element = nullptr;
  LListElement* pE = takeElement(item);
  if (!pE) return numItems;
  if (numItems == 0) {
    pHead = pTail = pCurrent = pE;
  } else {
    // A cursor that was never placed inserts at the tail.
    ASSERT(pCurrent);
    LListElement* after = pCurrent ? pCurrent : pTail;
    pE->prev = after;
    pE->next = after->next;
    if (after->next)
      after->next->prev = pE;
    else
      pTail = pE;
    after->next = pE;
    pCurrent = pE;
  }
  ++numItems;
  if (element) *element = pE;
  return numItems;
}

std::uint32_t LList::insertAfterCurrent(void* item) { return insertAfterCurrentGetElement(item, nullptr); }

std::uint32_t LList::insertBeforeCurrent(void* item) {
  LListElement* pE = takeElement(item);
  if (!pE) return numItems;
  if (numItems == 0) {
    pHead = pTail = pCurrent = pE;
  } else {
    ASSERT(pCurrent);
    LListElement* before = pCurrent ? pCurrent : pHead;
    pE->next = before;
    pE->prev = before->prev;
    if (before->prev)
      before->prev->next = pE;
    else
      pHead = pE;
    before->prev = pE;
    pCurrent = pE;
  }
  ++numItems;
  return numItems;
}

int LList::removeCurrent() {
  if (!pCurrent) return 0;
  LListElement* gone = pCurrent;
  if (gone->prev)
    gone->prev->next = gone->next;
  else
    pHead = gone->next;
  if (gone->next)
    gone->next->prev = gone->prev;
  else
    pTail = gone->prev;
  pCurrent = gone->next ? gone->next : gone->prev;
  delete gone;
  --numItems;
  return 1;
}

void LList::removeAllListElements() {
  pCurrent = pHead;
  if (numItems != 0 && pElementMem) {
    while (removeCurrent()) {
    }
  }
  numItems = 0;
  if (!pElementMem) pHead = pTail = pCurrent = nullptr;
}
