#include "GameManagement/GameMemoryManager.h"

#include "utility/Assert.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARNEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUARNEL_ASAN 1
#endif
#ifdef QUARNEL_ASAN
#include <sanitizer/asan_interface.h>
#define POISON_REGION(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON_REGION(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON_REGION(p, n) ((void)(p), (void)(n))
#define UNPOISON_REGION(p, n) ((void)(p), (void)(n))
#endif

namespace {
std::size_t roundUp(std::size_t value, std::size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

void writeWord(unsigned char* p, std::uint32_t value) { std::memcpy(p, &value, sizeof value); }
std::uint32_t readWord(const unsigned char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
void writeLink(unsigned char* p, unsigned char* next) { std::memcpy(p, &next, sizeof next); }
unsigned char* readLink(const unsigned char* p) {
  unsigned char* next;
  std::memcpy(&next, p, sizeof next);
  return next;
}

// Slot memory given back by pools that keep it, for the next pools made. A few blocks only:
// the pools that ask are remade at every level load with the same sizes.
class SpareSlotMemory {
 public:
  struct Block {
    unsigned char* memory = nullptr;
    std::size_t bytes = 0;
  };
  // Never destroyed: a pool released by another static's destructor at exit still finds it.
  static SpareSlotMemory& instance() {
    static SpareSlotMemory* spares = new SpareSlotMemory;
    return *spares;
  }
  // The smallest kept block of at least `bytes`, unpoisoned; none when nothing fits.
  Block take(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto best = blocks_.end();
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
      if (it->bytes >= bytes && (best == blocks_.end() || it->bytes < best->bytes)) best = it;
    if (best == blocks_.end()) return {};
    Block block = *best;
    blocks_.erase(best);
    UNPOISON_REGION(block.memory, block.bytes);
    return block;
  }
  // Keeps the block, poisoned so that a record used after its pool was released is caught;
  // when full, the smallest block goes back to the heap.
  void keep(Block block) {
    POISON_REGION(block.memory, block.bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back(block);
    if (blocks_.size() <= MAX_BLOCKS) return;
    auto smallest = blocks_.begin();
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
      if (it->bytes < smallest->bytes) smallest = it;
    UNPOISON_REGION(smallest->memory, smallest->bytes);
    std::free(smallest->memory);
    blocks_.erase(smallest);
  }

 private:
  static constexpr std::size_t MAX_BLOCKS = 8;
  std::mutex mutex_;
  std::vector<Block> blocks_;
};
}  // namespace

CGameMemoryManager::CGameMemoryManager() = default;

CGameMemoryManager::~CGameMemoryManager() { releaseMemory(); }

bool CGameMemoryManager::registerType(std::uint32_t typeId, std::uint32_t size) {
  if (m_initialised) return false;
  TypeEntry* entry = new (std::nothrow) TypeEntry{typeId, size, nullptr};
  if (!entry) return true;  // nothing added; the slot size simply ignores this kind
  if (!m_pTypes) {
    m_pTypes = entry;
  } else {
    TypeEntry* last = m_pTypes;
    while (last->next) last = last->next;
    last->next = entry;
  }
  ++m_numTypes;
  return true;
}

bool CGameMemoryManager::initialiseMemory(std::uint32_t count, bool guards) {
  ASSERTMSG(!m_initialised, "initialiseMemory called twice on one pool");
  if (m_initialised) return false;

  m_guards = guards;
  m_largest = 0;
  for (const TypeEntry* t = m_pTypes; t; t = t->next)
    if (t->size > m_largest) m_largest = t->size;
  ASSERT(m_largest != 0);
  ASSERT(count != 0);
  if (m_largest == 0 || count == 0) return false;

  m_dataSize = m_largest;
  m_dataOffset = guards ? roundUp(sizeof(std::uint32_t), SLOT_ALIGNMENT) : 0;
  m_endGuardOffset = m_dataOffset + m_dataSize;
  std::size_t afterData = m_endGuardOffset + (guards ? sizeof(std::uint32_t) : 0);
  m_linkOffset = roundUp(afterData, alignof(unsigned char*));
  m_stride = roundUp(m_linkOffset + sizeof(unsigned char*), SLOT_ALIGNMENT);

  std::size_t total = m_stride * count;
  m_memoryBytes = total;
  if (m_keepReleased) {
    SpareSlotMemory::Block kept = SpareSlotMemory::instance().take(total);
    m_pMemory = kept.memory;
    if (m_pMemory) m_memoryBytes = kept.bytes;
  }
  if (!m_pMemory) m_pMemory = static_cast<unsigned char*>(std::aligned_alloc(SLOT_ALIGNMENT, total));
  m_pInUse = new (std::nothrow) bool[count]();
  ASSERT(m_pMemory);
  if (!m_pMemory || !m_pInUse) {
    releaseSlotMemory();
    delete[] m_pInUse;
    m_pInUse = nullptr;
    return false;
  }
  m_slotCount = count;
  m_pFreeHead = nullptr;
  m_numFree = count;
  m_initialised = true;
  // Slots are laid out when first handed out, from the top down, after any returned slot:
  // the order a list threaded through every slot up front would give, without touching
  // pages that a pool of thousands of slots mostly never uses. The data is not filled: a
  // slot's data is filled when it is handed out.
  m_untouched = count;
  if (m_poisonFreed) POISON_REGION(m_pMemory, total);
  if (guards) {
    // Guarded pools are laid out at once, so that validateMemory checks every slot.
    // Walking up through memory and pushing each slot makes the highest slot the head.
    for (std::uint32_t i = 0; i < count; ++i) {
      unsigned char* slot = slotStart(i);
      layOut(slot);
      writeLink(linkOf(slot), m_pFreeHead);
      m_pFreeHead = slot;
    }
    m_untouched = 0;
  }
  return true;
}

void CGameMemoryManager::layOut(unsigned char* slot) {
  if (m_poisonFreed) {
    UNPOISON_REGION(slot, m_stride);
    POISON_REGION(slot + m_dataOffset, m_dataSize);
  }
  if (m_guards) {
    writeWord(slot, GUARD_BYTES_START);
    writeWord(slot + m_endGuardOffset, GUARD_BYTES_END);
  }
}

bool CGameMemoryManager::allocate(std::uint32_t, std::uint32_t, void** ppBlock) {
  if (!m_initialised) return false;
  unsigned char* slot = m_pFreeHead;
  if (slot) {
    m_pFreeHead = readLink(linkOf(slot));
  } else if (m_untouched > 0) {
    slot = slotStart(--m_untouched);
    layOut(slot);
  } else {
    return false;
  }
  unsigned char* data = slot + m_dataOffset;
  if (m_poisonFreed) UNPOISON_REGION(data, m_dataSize);
  std::memset(data, FILL_ALLOCATED, m_dataSize);
  m_pInUse[(slot - m_pMemory) / m_stride] = true;
  --m_numFree;
  *ppBlock = data;
  return true;
}

bool CGameMemoryManager::ownsBlock(const void* p) const {
  if (!m_pMemory || !p) return false;
  const unsigned char* c = static_cast<const unsigned char*>(p);
  if (c < m_pMemory + m_dataOffset) return false;
  std::size_t offset = static_cast<std::size_t>(c - m_pMemory) - m_dataOffset;
  return offset % m_stride == 0 && offset / m_stride < m_slotCount;
}

bool CGameMemoryManager::free(std::uint32_t, std::uint32_t, void* pBlock) {
  ASSERT(m_initialised);
  if (!m_initialised) return false;
  // A foreign pointer or a second free would corrupt the free list and later
  // hand one slot to two owners; refuse both.
  ASSERTMSG(ownsBlock(pBlock), "freed block does not belong to this pool");
  if (!ownsBlock(pBlock)) return false;
  unsigned char* slot = static_cast<unsigned char*>(pBlock) - m_dataOffset;
  std::size_t index = static_cast<std::size_t>(slot - m_pMemory) / m_stride;
  ASSERTMSG(m_pInUse[index], "block freed twice");
  if (!m_pInUse[index]) return false;

  std::memset(pBlock, FILL_FREED, m_dataSize);
  if (m_poisonFreed) POISON_REGION(pBlock, m_dataSize);
  writeLink(linkOf(slot), m_pFreeHead);
  m_pFreeHead = slot;
  m_pInUse[index] = false;
  ++m_numFree;
  return true;
}

bool CGameMemoryManager::validateMemory() {
  if (!m_initialised || !m_guards) return false;
  for (std::uint32_t i = m_untouched; i < m_slotCount; ++i) {  // a guarded pool has none untouched
    const unsigned char* slot = slotStart(i);
    // The expression texts describe 32-bit slots, so the log reads the same
    // whatever the slot layout of this build.
    if (readWord(slot) != GUARD_BYTES_START)
      assertFailed("*(unsigned int*)pCurrent == GUARD_BYTES_START", __FILE__, __LINE__);
    if (readWord(slot + m_endGuardOffset) != GUARD_BYTES_END)
      assertFailed("*(unsigned int*)(pCurrent+4+m_dataSize) == GUARD_BYTES_END", __FILE__, __LINE__);
  }
  return false;
}

void CGameMemoryManager::freeTypeList() {
  while (m_pTypes) {
    TypeEntry* next = m_pTypes->next;
    delete m_pTypes;
    m_pTypes = next;
  }
  m_numTypes = 0;
}

void CGameMemoryManager::releaseSlotMemory() {
  if (!m_pMemory) return;
  if (m_keepReleased) {
    SpareSlotMemory::instance().keep({m_pMemory, m_memoryBytes});
  } else {
    if (m_poisonFreed) UNPOISON_REGION(m_pMemory, m_memoryBytes);
    std::free(m_pMemory);
  }
  m_pMemory = nullptr;
  m_memoryBytes = 0;
}

void CGameMemoryManager::releaseMemory() {
  releaseSlotMemory();
  delete[] m_pInUse;
  m_pInUse = nullptr;
  m_pFreeHead = nullptr;
  m_untouched = 0;
  m_initialised = false;
  m_slotCount = 0;
  m_numFree = 0;
  freeTypeList();
}
