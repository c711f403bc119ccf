/*
 * Hands out heap blocks with a size word in front and tracks them on a used list. Free moves a
 * block to the free list while recycling is on, or else returns it to the heap; Allocate searches
 * the free list before calling malloc. The lists hold block starts, while the index is keyed by
 * the caller's address, one size word further on. The one shared instance takes no lock.
 */
#include "MatCore8/BufferAllocator.h"

#include "utility/Assert.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

CBufferAllocator* s_instance = nullptr;

constexpr std::size_t kSizeWord = sizeof(std::uint32_t);

std::uint32_t StoredSize(const std::uint8_t* block) {
  std::uint32_t size = 0;
  std::memcpy(&size, block, kSizeWord);
  return size;
}

}  // namespace

CBufferAllocator* CBufferAllocator::GetInstance() {
  if (s_instance == nullptr) s_instance = new (std::nothrow) CBufferAllocator;
  return s_instance;
}

void CBufferAllocator::Destroy() {
  delete s_instance;
  s_instance = nullptr;
}

CBufferAllocator::~CBufferAllocator() {
  ASSERT(d_usedList.getNumItems() == 0);
  DisableRecycling();
  // Blocks still handed out stay with their callers; only the bookkeeping goes.
  d_usedList.removeAllListElements();
  d_freeList.removeAllListElements();
}

std::uint32_t CBufferAllocator::BlockSize(const void* pointer) {
  return StoredSize(static_cast<const std::uint8_t*>(pointer) - kSizeWord);
}

void* CBufferAllocator::Allocate(std::uint32_t size) {
  if (d_recycling && !d_freeList.Empty()) {
    LListElement* best = nullptr;
    std::uint32_t bestSize = 0;
    for (LListElement* e = d_freeList.pHead; e != nullptr; e = e->next) {
      // With free blocks of 64, 128 and 96 bytes, a request for 90 takes the 96. The block keeps
      // its stored size, so the counters move by 96, not 90.
      const std::uint32_t blockSize = StoredSize(static_cast<std::uint8_t*>(e->pData));
      // Strictly smaller only: on equal waste the earlier block stays chosen.
      if (blockSize >= size && (best == nullptr || blockSize < bestSize)) {
        best = e;
        bestSize = blockSize;
      }
    }
    if (best != nullptr) {
      auto* block = static_cast<std::uint8_t*>(best->pData);
      LListElement* used = nullptr;
      d_usedList.insertAfterCurrentGetElement(block, &used);
      if (used != nullptr) {
        // removeCurrent acts on pCurrent, so the chosen element has to be made current first.
        d_freeList.pCurrent = best;
        d_freeList.removeCurrent();
        d_bytesFree -= bestSize;
        d_bytesInUse += bestSize;
        d_usedIndex[block + kSizeWord] = used;
        return block + kSizeWord;
      }
      return nullptr;  // no list element to track it: the block stays free
    }
  }

  auto* block = static_cast<std::uint8_t*>(std::malloc(std::size_t{size} + kSizeWord));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, kSizeWord);
  LListElement* used = nullptr;
  d_usedList.insertAfterCurrentGetElement(block, &used);
  if (used == nullptr) {
    std::free(block);
    return nullptr;
  }
  d_usedIndex[block + kSizeWord] = used;
  // The total taken never drops and includes the size word: a request for 96 adds 100 here but 96
  // to d_bytesHeld.
  d_bytesTaken += std::uint64_t{size} + kSizeWord;
  d_bytesHeld += size;
  d_bytesInUse += size;
  return block + kSizeWord;
}

void CBufferAllocator::Free(void* pointer) {
  ASSERT(!d_usedList.Empty());
  const auto found = d_usedIndex.find(pointer);
  // Looking the address up first means an unknown or already freed pointer is turned away before
  // its size word is read.
  if (found == d_usedIndex.end()) {
    ASSERTMSG(false, "Bad pointer passed to CBufferAllocator::Free");
    return;
  }
  auto* block = static_cast<std::uint8_t*>(found->second->pData);
  const std::uint32_t size = StoredSize(block);
  d_usedList.pCurrent = found->second;
  d_usedList.removeCurrent();
  d_usedIndex.erase(found);
  d_bytesInUse -= size;
  if (d_recycling) {
    LListElement* kept = nullptr;
    d_freeList.insertAfterCurrentGetElement(block, &kept);
    if (kept != nullptr) {
      d_bytesFree += size;
      return;
    }
  }
  ReturnToHeap(block);
}

void CBufferAllocator::ReturnToHeap(std::uint8_t* block) {
  // The size has to be read before the block is freed.
  d_bytesHeld -= StoredSize(block);
  std::free(block);
}

void CBufferAllocator::DisableRecycling() {
  d_recycling = false;
  for (LListElement* e = d_freeList.pHead; e != nullptr; e = e->next) {
    auto* block = static_cast<std::uint8_t*>(e->pData);
    d_bytesFree -= StoredSize(block);
    ReturnToHeap(block);
  }
  // The elements are dropped only after the walk, which still needs their next pointers.
  d_freeList.removeAllListElements();
}

void resetBufferAllocator() {
  if (s_instance == nullptr) return;
  // Empties the used list before Destroy, because the destructor asserts that no block is still
  // handed out. The free list is left to the destructor.
  for (LListElement* e = s_instance->d_usedList.pHead; e != nullptr; e = e->next) {
    auto* block = static_cast<std::uint8_t*>(e->pData);
    s_instance->d_bytesInUse -= StoredSize(block);
    s_instance->ReturnToHeap(block);
  }
  s_instance->d_usedList.removeAllListElements();
  s_instance->d_usedIndex.clear();
  CBufferAllocator::Destroy();
}
