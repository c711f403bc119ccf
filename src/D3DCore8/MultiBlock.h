#pragma once
// Up to four alternative materials (state-block handles) for one piece of geometry, with
// the vertex format that serves all of them. The material loader takes one reference per
// choice; users copy the block and give the references back with Release.
#include "D3DCore8/FVFFormat.h"

#include <cstdint>

constexpr std::uint32_t MAXSTATEBLOCKCHOICES = 4;
constexpr std::uint32_t NO_STATEBLOCK = 0xFFFFFFFF;

struct MultiBlock {
  MultiBlock() = default;
  ~MultiBlock();
  MultiBlock(const MultiBlock&) = delete;

  std::uint32_t Blocks = 1;
  std::uint32_t TransparentBlock = NO_STATEBLOCK;
  std::uint32_t StateBlock[MAXSTATEBLOCKCHOICES] = {NO_STATEBLOCK, NO_STATEBLOCK, NO_STATEBLOCK, NO_STATEBLOCK};
  FVFFormat MainFVF;
  char* Name = nullptr;  // heap, owned

  // Gives up one reference on every valid choice and frees the name. The transparency
  // choice holds no reference of its own.
  void Release();
  void AddRef();
  void SetName(const char* text);
  // Copies the choices, format and name; takes no references.
  MultiBlock& operator=(const MultiBlock& other);
};
