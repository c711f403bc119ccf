/*
 * Hands out and takes back fixed-size blocks from arrays allocated once at start-up. The table
 * memDef sets each stack's block size, block count and locking, and initMemStacks threads every
 * array into a free chain. Allocation pops the head of that chain and freeing pushes onto it, so
 * both take constant time and the block freed last is reused first. initMemStacks must run before
 * other calls, and freeMemStacks after the last block is out of use.
 */
#include "utility/MemStacks.h"

#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

const TMemDef memDef = {
    {
        {200, 200, 1},
        {200, 1000, 0},
    },
    2,
};

TMemStack* pStacks[TMemDef::MAX_MEM_STACKS] = {};

namespace {

CRITICAL_SECTION g_locks[TMemDef::MAX_MEM_STACKS];

// A free block holds the address of the next one in its first bytes.
constexpr std::uint32_t LINK_SIZE = sizeof(void*);

// memcpy reads the link without asking for pointer alignment or a pointer object in the raw bytes.
void* linkOf(void* block) {
  void* next;
  std::memcpy(&next, block, sizeof next);
  return next;
}

void setLink(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

// Misuse of a stack cannot be recovered from: the assertion is logged first, and the
// program ends with a failure code rather than pretending all went well.
[[noreturn]] void stackMisuse(const char* why) {
  ASSERT(0);
  fatalStop((std::string("Memory stack error: ") + why).c_str());
}

bool lockedRow(std::uint32_t index) { return memDef.rows[index].useLock == 1; }

// Ends the program for a bad index; the lock is not held yet.
TMemStack* stackFor(std::uint32_t index) {
  if (index >= TMemDef::MAX_MEM_STACKS || index >= static_cast<std::uint32_t>(memDef.d_numDefinitions) ||
      !pStacks[index])
    stackMisuse("bad stack index");
  return pStacks[index];
}

// Ends the program for an oversized request, leaving the lock first.
void checkSize(const TMemStack* stack, std::uint32_t size, std::uint32_t index) {
  // A request of exactly the block size passes: with 200-byte blocks, 200 is served and 201 ends
  // the program.
  if (size > memDef.rows[index].blockSize || size > stack->blockSize) {
    if (lockedRow(index)) LeaveCriticalSection(&g_locks[index]);
    stackMisuse("request larger than the stack's blocks");
  }
}

}  // namespace

void initMemStacks() {
  ASSERT(memDef.d_numDefinitions>0);
  ASSERT(memDef.d_numDefinitions<TMemDef::MAX_MEM_STACKS);
  for (int i = 0; i < memDef.d_numDefinitions && i < TMemDef::MAX_MEM_STACKS; ++i) {
    ASSERT(!pStacks[i]);
    if (pStacks[i]) continue;
    const TMemDef::Row& row = memDef.rows[i];
    // A smaller block would let its link spill into the block after it.
    if (row.blockSize < LINK_SIZE) stackMisuse("block too small for its free-chain link");
    auto* stack = new (std::nothrow) TMemStack{};
    pStacks[i] = stack;
    ASSERT(pStacks[i]);
    // The slot stays null here and no lock is created, so later use of this index ends in
    // stackMisuse.
    if (!stack) continue;
    stack->blockSize = row.blockSize;
    stack->numBlocks = row.numBlocks;
    stack->numUsed = 0;
    stack->d_pMem = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(row.blockSize) * row.numBlocks];
    ASSERT_TEXT(stack->d_pMem, "d_pMem");
    // With no blocks the stack still exists but counts as exhausted, so allocations return null.
    if (!stack->d_pMem) stack->numBlocks = 0;
    for (std::uint32_t k = 0; k < stack->numBlocks; ++k) {
      std::uint8_t* block = stack->d_pMem + static_cast<std::size_t>(k) * row.blockSize;
      // Each block links to its neighbour and the last one to null, which ends the chain.
      setLink(block, k + 1 < stack->numBlocks ? block + row.blockSize : nullptr);
    }
    stack->freeHead = stack->numBlocks ? stack->d_pMem : nullptr;
    if (row.useLock == 1) InitializeCriticalSection(&g_locks[i]);
  }
}

void freeMemStacks() {
  ASSERT(memDef.d_numDefinitions>0);
  ASSERT(memDef.d_numDefinitions<TMemDef::MAX_MEM_STACKS);
  for (int i = 0; i < memDef.d_numDefinitions && i < TMemDef::MAX_MEM_STACKS; ++i) {
    ASSERT(pStacks[i]);
    if (!pStacks[i]) continue;
    delete[] pStacks[i]->d_pMem;
    delete pStacks[i];
    // Clearing the slot makes stackFor refuse the index and lets initMemStacks build the stack
    // again.
    pStacks[i] = nullptr;
    if (memDef.rows[i].useLock == 1) DeleteCriticalSection(&g_locks[i]);
  }
}

void* allocFromMemStack(std::uint32_t size, std::uint32_t index) {
  TMemStack* stack = stackFor(index);
  if (lockedRow(index)) EnterCriticalSection(&g_locks[index]);
  checkSize(stack, size, index);
  void* block = nullptr;
  if (stack->numUsed < stack->numBlocks && stack->freeHead) {
    block = stack->freeHead;
    // The link must be read before the block is handed out, since the caller's data will overwrite
    // it.
    stack->freeHead = linkOf(block);
    ++stack->numUsed;
  }
  if (lockedRow(index)) LeaveCriticalSection(&g_locks[index]);
  if (!block) ASSERT(0);  // exhausted: the caller must cope with null
  return block;
}

void freeToMemStack(void* block, std::uint32_t size, std::uint32_t index) {
  if (!block) return;
  TMemStack* stack = stackFor(index);
  if (lockedRow(index)) EnterCriticalSection(&g_locks[index]);
  checkSize(stack, size, index);
  // The link replaces the block's first bytes, so its contents are gone from here on. The block
  // must come from this same stack and be returned once; a second return in a row would link it to
  // itself.
  setLink(block, stack->freeHead);
  stack->freeHead = block;
  --stack->numUsed;
  if (lockedRow(index)) LeaveCriticalSection(&g_locks[index]);
}
