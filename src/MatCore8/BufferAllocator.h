#pragma once
// Plain memory blocks for geometry that is still being gathered (dynamic meshes before
// their commit). Each block carries its size in a word in front of the caller's bytes.
// With recycling on, freed blocks wait on a free list and are handed out again by best
// fit, so that a level load reuses them instead of going back to the heap each time.
//
//   CBufferAllocator* a = CBufferAllocator::GetInstance();
//   void* p = a->Allocate(3 * 32);
//   ...
//   a->Free(p);
#include "utility/LList.h"

#include <cstdint>
#include <unordered_map>

class CBufferAllocator {
 public:
  // The instance, made on the first call; null when it cannot be made.
  static CBufferAllocator* GetInstance();
  // Frees the blocks on the free list and the instance; the next GetInstance makes a new
  // one. Blocks still handed out are reported.
  static void Destroy();

  // size bytes behind a size word; null when the heap or the list pool refuses.
  void* Allocate(std::uint32_t size);
  // Takes back a block this allocator handed out; any other pointer is reported and ignored.
  void Free(void* pointer);
  void EnableRecycling() { d_recycling = true; }
  // Recycling off, and every block on the free list goes back to the heap.
  void DisableRecycling();

  bool RecyclingEnabled() const { return d_recycling; }
  std::uint64_t BytesTaken() const { return d_bytesTaken; }      // from the heap in all, size words included
  std::uint64_t BytesHandedOut() const { return d_bytesInUse; }  // blocks held by callers now
  std::uint64_t BytesFree() const { return d_bytesFree; }        // blocks on the free list now
  std::uint64_t BytesHeld() const { return d_bytesHeld; }        // from the heap now, size words not counted
  std::uint32_t BlocksHandedOut() const { return d_usedList.getNumItems(); }
  std::uint32_t BlocksFree() const { return d_freeList.getNumItems(); }

  // Stored size of a block this allocator handed out (a reused block may be larger than asked).
  static std::uint32_t BlockSize(const void* pointer);

 private:
  CBufferAllocator() = default;
  ~CBufferAllocator();
  CBufferAllocator(const CBufferAllocator&) = delete;
  CBufferAllocator& operator=(const CBufferAllocator&) = delete;

  void ReturnToHeap(std::uint8_t* block);
  friend void resetBufferAllocator();

  LList d_usedList;  // blocks handed out (items: the heap blocks)
  LList d_freeList;  // blocks kept for reuse
  bool d_recycling = false;
  std::uint64_t d_bytesTaken = 0;
  std::uint64_t d_bytesInUse = 0;
  std::uint64_t d_bytesFree = 0;
  std::uint64_t d_bytesHeld = 0;
  // Caller address -> its element of the used list, so that a free finds its block
  // without walking thousands of live ones.
  std::unordered_map<const void*, LListElement*> d_usedIndex;
};

// Test fixtures: frees every block, handed out or not, and the instance, without reports.
void resetBufferAllocator();
