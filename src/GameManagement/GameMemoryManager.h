#pragma once
// Fixed-slot memory pool. Every kind that will live in the pool is registered
// with its size first; the pool is then created once with a slot count, every
// slot as large as the largest kind, so any kind can take any slot. Taking and
// returning a slot are list-head operations; nothing is allocated during play.
//
//   CGameMemoryManager pool;
//   pool.registerType(TYPE_A, sizeof(A));
//   pool.registerType(TYPE_B, sizeof(B));
//   pool.initialiseMemory(200, false);
//   void* block;
//   if (pool.allocate(TYPE_A, sizeof(A), &block)) { ... pool.free(TYPE_A, sizeof(A), block); }
//
// Slot layout (offsets from the slot start; the slot start is what the free
// list links):
//   [start guard, padded to the slot alignment]  guards only
//   [data, m_dataSize bytes]                      handed to the caller, aligned
//   [end guard, 4 bytes]                          guards only, right after the data
//   [link word, a pointer]                        next free slot while free
// The link word lives after the data so handing a slot out never overwrites it.
#include <cstddef>
#include <cstdint>

class CGameMemoryManager {
 public:
  static constexpr std::uint32_t GUARD_BYTES_START = 0xBEEFBEEF;
  static constexpr std::uint32_t GUARD_BYTES_END = 0xFEEDFEED;
  static constexpr unsigned char FILL_ALLOCATED = 0xCD;
  static constexpr unsigned char FILL_FREED = 0xDD;
  // Data areas are aligned for any object a class allocator may place there.
  static constexpr std::size_t SLOT_ALIGNMENT = alignof(std::max_align_t);

  CGameMemoryManager();
  ~CGameMemoryManager();
  CGameMemoryManager(const CGameMemoryManager&) = delete;
  CGameMemoryManager& operator=(const CGameMemoryManager&) = delete;

  // Refused (false) once the pool is initialised.
  bool registerType(std::uint32_t typeId, std::uint32_t size);
  bool initialiseMemory(std::uint32_t count, bool guards = false);
  // Under the address sanitizer the data of every free slot is poisoned, so a block used
  // after its free is caught. Set before initialiseMemory.
  void setPoisonFreedSlots(bool on) { m_poisonFreed = on; }
  // Off by default. On, the slot memory is kept when the pool is released (poisoned for the
  // address sanitizer) and taken by the next pool that asks for no more than it holds: a pool
  // made at every level load then takes no fresh pages from the system. Set before
  // initialiseMemory.
  void setKeepReleasedMemory(bool on) { m_keepReleased = on; }
  // The type id and size select nothing: every slot fits every registered kind.
  bool allocate(std::uint32_t typeId, std::uint32_t size, void** ppBlock);
  bool free(std::uint32_t typeId, std::uint32_t size, void* pBlock);
  // Reports damaged guard words through assertions; always false.
  bool validateMemory();
  void releaseMemory();

  std::uint32_t getNumTypes() const { return m_numTypes; }
  std::uint32_t getLargest() const { return m_largest; }
  std::uint32_t getDataSize() const { return m_dataSize; }
  std::size_t getStride() const { return m_stride; }
  std::uint32_t getSlotCount() const { return m_slotCount; }
  std::uint32_t getNumFree() const { return m_numFree; }
  bool hasGuards() const { return m_guards; }
  bool isInitialised() const { return m_initialised; }
  // True when p is the data address of one of this pool's slots.
  bool ownsBlock(const void* p) const;

 private:
  struct TypeEntry {
    std::uint32_t typeId;
    std::uint32_t size;
    TypeEntry* next;
  };

  unsigned char* slotStart(std::uint32_t index) const { return m_pMemory + index * m_stride; }
  unsigned char* linkOf(unsigned char* slot) const { return slot + m_linkOffset; }
  // Writes the guard words of a slot handed out for the first time, and poisons only its data.
  void layOut(unsigned char* slot);
  void freeTypeList();
  // Gives the slot memory back to the heap, or to the kept blocks when the pool keeps it.
  void releaseSlotMemory();

  std::uint32_t m_numTypes = 0;
  TypeEntry* m_pTypes = nullptr;
  unsigned char* m_pMemory = nullptr;
  unsigned char* m_pFreeHead = nullptr;
  std::uint32_t m_largest = 0;
  std::uint32_t m_dataSize = 0;
  bool m_guards = false;
  bool m_poisonFreed = false;
  bool m_keepReleased = false;
  bool m_initialised = false;
  std::uint32_t m_slotCount = 0;
  std::size_t m_memoryBytes = 0;  // what m_pMemory holds, at least m_stride * m_slotCount

  std::size_t m_stride = 0;
  std::size_t m_dataOffset = 0;
  std::size_t m_endGuardOffset = 0;
  std::size_t m_linkOffset = 0;
  std::uint32_t m_numFree = 0;
  // Slots below this index were never handed out; they follow the free list, top down.
  std::uint32_t m_untouched = 0;
  // One flag per slot so that a foreign or repeated free is refused instead of
  // linking a slot into the free list twice.
  bool* m_pInUse = nullptr;
};
