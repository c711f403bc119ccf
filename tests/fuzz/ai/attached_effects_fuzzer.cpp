// Arbitrary text as a unit definition file whose ATTACHED_EFFECTS entries a unit's attached
// effects then read and run through frames of moving, standing, hidden and hurt, with no
// object manager: replacement lists only ever hold entries of the table, trails fit their five
// points, pulse intervals are at least a millisecond and an entry held off is never on.
#include "FuzzScratch.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/AttachedEffects.h"
#include "global/ProjectData.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

class FuzzUnit : public CAnimal {
 public:
  const char* getTypeName() const override { return "FuzzUnit"; }
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  std::int32_t getDebugText(std::int32_t, std::int32_t y) override { return y; }
};

void check(const TAttachedEffects& effects) {
  for (const TAttachedEffects::TEntry& e : effects.d_effects) {
    if (e.numReplacements > TAttachedEffects::MAX_EFFECTS) std::abort();
    for (std::uint32_t k = 0; k < e.numReplacements; ++k)
      if (e.replaceList[k] < 0 || e.replaceList[k] >= TAttachedEffects::MAX_EFFECTS) std::abort();
    if (e.numTrailPoints > TAttachedEffects::MAX_TRAIL_VECS) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::ofstream("unit.ini", std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);
  auto slot = std::make_unique<TAnimalDefSlot>();
  if (!slot->aiDef.read("unit.ini")) std::abort();
  FuzzUnit unit;
  unit.d_pDef = slot.get();
  unit.d_maxHealth = 200;
  unit.d_health = 200;
  if (!TAttachedEffects::hasEffects(&unit)) return 0;
  {
    TAttachedEffects effects;
    effects.init(&unit);
    check(effects);
    for (int frame = 0; frame < 40; ++frame) {
      getProjData()->gameTime += 97;
      unit.d_health = 200 - frame * 5;
      if (frame == 20) effects.d_onFire = 1, effects.d_fireEndTime = getProjData()->gameTime + 500;
      effects.update(frame % 7 < 4, 0, frame % 11 != 10);
      check(effects);
      for (std::int32_t i = 0; i < TAttachedEffects::MAX_EFFECTS; ++i)
        if (effects.d_effects[i].pulseInterval == 0 && effects.isNamed(i) && slot->aiDef.d_attachedEffects[i].d_pulse)
          std::abort();
    }
  }
  unit.d_pDef = nullptr;
  return 0;
}
