#pragma once
// ===========================================================================================
// STAND-IN for the animal manager (the level's AI units, built with the AI units issue). The
// world manager makes it empty in load part 1, gives it its per-step hook and deletes it in
// releaseAnimalMgrAndAIMap; it reads no animal lists yet. Added for the pickups: the ammunition
// drop of a destroyed unit. Replaced as a whole by the real one.
// ===========================================================================================
#include <cstdint>

class CGameObject;

class CAnimalMgr {
 public:
  virtual ~CAnimalMgr() = default;
  // The world's per-step hook; the real manager does nothing here either.
  void update() { ++d_updates; }
  std::uint32_t d_updates = 0;
  // Added for the game logic: makes player i's machine and gives its handle (0: the level
  // disables that player). The stand-in makes none until the player machine exists.
  std::uint32_t spawnPlayerMachine(std::uint32_t /*player*/) { return 0; }

  static constexpr std::uint32_t PICKUP_TYPE_ID = 0x0100000b;
  // A destroyed object that carries one leaves an ammo pickup where it stands: made with the
  // owner's handle as its first value, an identity orientation and the owner's team, and
  // named "sp-ammo pickup". False when there is no owner or the pickup cannot be made.
  static bool spawnAmmoPickup(CGameObject* owner);
};
