// Arbitrary text as a block file of rumble effects: every top-level block is read as an
// effect for a player of the input's choosing, and the effects are played through many
// frames. Stage ends never fall below the pause, and no level is NaN from finite settings.
#include "Fenwold/vadad/Rumble.h"
#include "FuzzScratch.h"
#include "global/ProjectData.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("rumble.cfg", data, size)) std::abort();
  rumble::reset();
  CGlobal* projData = getProjData();
  projData->maxFrameTime = size > 0 ? static_cast<std::int32_t>(data[0] % 64) : 30;
  for (int p = 0; p < 4; ++p) projData->playerController[p] = (p + (size > 1 ? data[1] : 0)) % 6;

  SimpleList<CBlock*> blocks;
  loadBlockFile("rumble.cfg", blocks, MAX_BLOCK_NESTING);
  std::vector<CRumbleEffect> effects(blocks.HowManyItems());
  std::size_t i = 0;
  CBlock* block = nullptr;
  for (blocks.rewind(); blocks.getCurrentListItem(&block); blocks.advanceListCursor(), ++i) {
    ReadRumbleEffect(&effects[i], block, static_cast<std::int32_t>(i % 5));
    addActiveRumble(&effects[i]);
    effects[i].start();
  }
  for (int frame = 0; frame < 40; ++frame) {
    updateRumble(frame * 37 % 500);
    if (frame == 20) stopAllRumbles();
  }
  for (const CRumbleEffect& e : effects) {
    for (const CRumbleChannel* c : {&e.left, &e.right}) {
      check(c->elapsed <= RUMBLE_IDLE_ELAPSED);
      const bool finite = std::isfinite(c->attackRate) && std::isfinite(c->sustainLevel) && std::isfinite(c->decayRate);
      if (finite) check(!std::isnan(c->level));
    }
  }
  rumble::reset();
  blocks.deleteAllItems();
  return 0;
}
