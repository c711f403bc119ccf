/*
 * Holds state-block handles whose references are counted by hand: assignment copies handles
 * without counting them, and the destructor frees only the name, so AddRef and Release calls must
 * balance.
 */
#include "D3DCore8/MultiBlock.h"

#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstring>

namespace {

// A count read from a file or a caller is never trusted to index the table.
std::uint32_t multiBlockChoices(std::uint32_t blocks) { return blocks < MAXSTATEBLOCKCHOICES ? blocks : MAXSTATEBLOCKCHOICES; }

}  // namespace

MultiBlock::~MultiBlock() {
  delete[] Name;
  Name = nullptr;
}

// The handles stay in StateBlock afterwards, so a second call gives up a second reference on each.
void MultiBlock::Release() {
  ASSERT(StateBlock[0] != 0xffffffff);
  for (std::uint32_t i = 0; i < multiBlockChoices(Blocks); ++i)
    if (StateBlock[i] != NO_STATEBLOCK) D3DCore.StateBlocks.Release(StateBlock[i]);
  delete[] Name;
  Name = nullptr;
}

void MultiBlock::AddRef() {
  ASSERT(StateBlock[0] != 0xffffffff);
  for (std::uint32_t i = 0; i < multiBlockChoices(Blocks); ++i)
    if (StateBlock[i] != NO_STATEBLOCK) D3DCore.StateBlocks.AddRef(StateBlock[i]);
}

void MultiBlock::SetName(const char* text) {
  if (text == nullptr) return;
  // Equal text returns before the delete, which also covers a caller passing Name itself.
  if (Name != nullptr && std::strcmp(Name, text) == 0) return;
  delete[] Name;
  Name = heapCopy(text);
}

MultiBlock& MultiBlock::operator=(const MultiBlock& other) {
  if (&other == this) return *this;
  delete[] Name;
  Name = nullptr;
  Blocks = other.Blocks;
  TransparentBlock = other.TransparentBlock;
  // Overwritten handles are not released here; references held on them must be given back before
  // assigning.
  for (std::uint32_t i = 0; i < MAXSTATEBLOCKCHOICES; ++i) StateBlock[i] = other.StateBlock[i];
  MainFVF = other.MainFVF;
  if (other.Name) Name = heapCopy(other.Name);
  return *this;
}
