// Arbitrary text as a mech configuration file for the player machine's sound registry and
// as its VadadParticleEffects block: every sound either registers or is reported with the
// file, and only registered records play.
#include "Fenwold/vadad/VadadParticles.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "FuzzScratch.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("mech.cfg", data, size)) std::abort();
  auto sfx = std::make_unique<CVadadSfxRegistry>();
  sfx->readSettings("mech.cfg");
  std::int32_t registered = 0;
  for (std::int32_t id = 0; id < CVadadSfxRegistry::MAX_REGISTERED_SFX; ++id) {
    registered += sfx->record(id).registered;
    // No audio manager here: a registered record plays nothing, an unregistered one is refused.
    if (sfx->play(id, Vector3(0, 0, 0)) != 0) std::abort();
  }
  if (registered != sfx->TotalRegistered) std::abort();

  // The particle block, wherever the file holds one (no object manager: every name fails).
  SimpleList<CBlock*> blocks;
  if (loadBlockFile("mech.cfg", blocks, 8)) {
    blocks.rewind();
    for (CBlock* b = nullptr; blocks.getCurrentListItem(&b); blocks.advanceListCursor()) {
      CBlock* effects = nullptr;
      if (!b || !b->findSubBlock("VadadParticleEffects", &effects)) continue;
      CVadadParticles particles;
      if (particles.defineFromBlock(effects, "mech.cfg") != 0) std::abort();
      for (std::int32_t id = 0; id < CVadadParticles::MAX_VADAD_PARTICLES; ++id) particles.start(id);
    }
  }
  blocks.deleteAllItems();
  return 0;
}
