#pragma once
// ===========================================================================================
// STAND-IN for the animal manager (the level's AI units, built with the AI units issue). The
// world manager makes it empty in load part 1, gives it its per-step hook and deletes it in
// releaseAnimalMgrAndAIMap; it reads no animal lists yet. Added for the pickups: the ammunition
// drop of a destroyed unit, and the in-game frame's brain-debug display. Replaced as a whole
// by the real one.
// ===========================================================================================
#include <cstdint>

class CGameObject;

class CAnimalMgr {
 public:
  virtual ~CAnimalMgr() = default;
  // The world's per-step hook; the real manager does nothing here either.
  void update() { ++d_updates; }
  std::uint32_t d_updates = 0;

  static constexpr std::uint32_t PICKUP_TYPE_ID = 0x0100000b;
  // A destroyed object that carries one leaves an ammo pickup where it stands: made with the
  // owner's handle as its first value, an identity orientation and the owner's team, and
  // named "sp-ammo pickup". False when there is no owner or the pickup cannot be made.
  static bool spawnAmmoPickup(CGameObject* owner);
  // The brain-debug display of a picked unit at (x, y): the next free line, 0 when the object
  // is not one of the manager's units (none is, in the stand-in).
  std::int32_t drawDebug(std::int32_t, std::int32_t, CGameObject*, bool* isAnimal) {
    *isAnimal = false;
    return 0;
  }
};
