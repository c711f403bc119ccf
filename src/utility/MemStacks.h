#pragma once
// Memory stacks: fixed-size block allocators for small records allocated and freed at a
// high rate. Each stack is one preallocated array of equal blocks on a free chain; a
// stack may be guarded by its own critical section. A bad stack index or a request larger
// than the stack's blocks is a programming error that ends the program.
#include <cstdint>

struct TMemDef {
  static constexpr int MAX_MEM_STACKS = 10;
  struct Row {
    std::uint32_t blockSize;
    std::uint32_t numBlocks;
    std::uint8_t useLock;  // 1: may be used from any thread
  };
  Row rows[MAX_MEM_STACKS];
  std::int32_t d_numDefinitions;
};

// Stack 0 holds the network's message buffers; stack 1 is reserved.
extern const TMemDef memDef;

struct TMemStack {
  std::uint8_t* d_pMem;
  std::uint32_t blockSize;
  std::uint32_t numUsed;
  std::uint32_t numBlocks;
  void* freeHead;  // a free block's first bytes hold the next free block's address
};

extern TMemStack* pStacks[TMemDef::MAX_MEM_STACKS];

void initMemStacks();
void freeMemStacks();
// Null (after the assertion "0") when the stack is exhausted.
void* allocFromMemStack(std::uint32_t size, std::uint32_t index);
void freeToMemStack(void* block, std::uint32_t size, std::uint32_t index);
