#pragma once
// The world state and senses of the herd animal. It has no sides: a living herd mate is its
// own kind, a dead one (a carcass to shy away from) and any player machine are enemies, and
// everything else is neutral. Weapon hits cost health; the shooter hears of the kill once.
#include "ai/DefaultAI.h"
#include "ai/WorldState.h"

#include <cstdint>

class CStegWorldState : public CWorldState {};

class CStegAI : public CDefaultAI {
 public:
  CStegAI(CBrain* brain, CWorldState* pWorldState) : CDefaultAI(brain, pWorldState) {}

  // False when the object was just registered as a new enemy within sensing range (the
  // query may stop there); true otherwise. A handle that names nothing stops the program.
  bool notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) override;
  // Weapon hits cost health (the world's damage switch permitting); other contacts mark the
  // world state touched. A null object stops the program.
  void onHit(CGameObject* other, std::int32_t detail1, std::int32_t detail2) override;

  // The category a herd animal files an object of this type into; deadMate says whether
  // another herd animal has died.
  static std::uint32_t categoryFor(std::uint32_t objectType, bool deadMate);
};
