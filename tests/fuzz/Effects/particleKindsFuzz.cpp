// Drawn particle kinds read from arbitrary block text: every top-level block named as a
// sprite, mesh or dynamic mesh particle kind is loaded with its key sub-blocks, a kind is
// made from it, stepped, and its keyed values and collision radii read over the life.
#include "Effects/DynamicMeshParticles.h"
#include "Effects/MeshParticles.h"
#include "Effects/ParticleComponents.h"
#include "Effects/SpriteParticles.h"
#include "Effects/EffectFuzzFiles.h"
#include "utility/VisualRandom.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The render core stops the program on a texture or material it cannot open, and model
// files are fuzzed on their own: such inputs are left out.
bool namesOtherFiles(const CBlock* block) {
  char text[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (effects_fuzz::namesOtherTextures(block)) return true;
  if (block->parseString("material", text, sizeof(text)) && std::strcmp(text, "data\\materials\\trail.mtl") != 0)
    return true;
  return block->parseString("model", text, sizeof(text));
}

template <typename Kind>
void exercise(Kind* kind, std::int32_t lifespan) {
  const std::int32_t count = kind->GetCount();
  const std::int32_t last = std::min(lifespan, 300);
  for (std::int32_t i = 0; i < count; ++i) kind->SetState(i, ParticleState::ALIVE);
  for (std::int32_t step = 0; step < 3; ++step) kind->Update(nullptr, nullptr);
  for (std::int32_t i = 0; i < count; ++i) {
    kind->OnBounce(i);
    kind->OnRespawn(i);
    for (std::int32_t age = -2; age <= last; ++age) {
      kind->ages[i] = age;
      (void)kind->GetCollisionRadius(i);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  initListElementPool();
  effects_fuzz::writeEffectFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/kinds.txt", data, size)) return 0;
  SimpleList<CBlock*> blocks;
  if (!loadBlockFile("data\\kinds.txt", blocks, 64)) {
    blocks.deleteAllItems();
    return 0;
  }
  for (auto* node = blocks.head; node; node = node->next)
    if (namesOtherFiles(node->value)) {
      blocks.deleteAllItems();
      return -1;
    }
  seedVisualRand(1);
  try {
    for (auto* node = blocks.head; node; node = node->next) {
      const CBlock* block = node->value;
      const ParticleKindEntry* entry = FindParticleKind(block->getName());
      if (!entry) continue;
      ParticleData* kindData = nullptr;
      // A few thousand particles are plenty to reach every path.
      std::int32_t count = 0;
      if (block->parseInt("count", &count) && count > 4096) continue;
      if (entry->load(block, &kindData)) {
        Particles* kind = entry->create(nullptr, kindData, nullptr);
        if (auto* sprites = dynamic_cast<SpriteParticles*>(kind)) exercise(sprites, kindData->lifespan);
        if (auto* meshes = dynamic_cast<MeshParticles*>(kind)) exercise(meshes, kindData->lifespan);
        if (auto* pieces = dynamic_cast<DynamicMeshParticles*>(kind)) exercise(pieces, kindData->lifespan);
        delete kind;
      }
      delete kindData;
    }
  } catch (const matcore_fuzz::FatalStop&) {
  }
  blocks.deleteAllItems();
  return 0;
}
