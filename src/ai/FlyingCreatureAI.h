#pragma once
// The world state and senses of the flying creature. It hunts the players: their machines
// and anything of the players' teams are enemies, other creatures its own kind. Its sensing
// pass keeps the player it has chosen for at least TARGET_KEEP_MS even when another comes
// closer, so a swarm does not flit between targets. Shots fired by other creatures do it no
// harm; others cost health, and at 0 the shooter hears of the kill once.
#include "ai/DefaultAI.h"
#include "ai/WorldState.h"

#include <cstdint>

class CDoodlebugWorldState : public CWorldState {};

class CDoodlebugAI : public CDefaultAI {
 public:
  static constexpr std::uint32_t TARGET_KEEP_MS = 2000;

  CDoodlebugAI(CBrain* brain, CWorldState* pWorldState) : CDefaultAI(brain, pWorldState) {}

  // False when the object was just registered as a new enemy within sensing range (the
  // query may stop there); true otherwise. A handle that names nothing stops the program.
  bool notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) override;
  // The pass: what is near, then every player's machine, then the kept target made the
  // closest enemy while it is young enough.
  void sense() override;
  // A null object stops the program.
  void onHit(CGameObject* other, std::int32_t detail1, std::int32_t detail2) override;

 private:
  void keepTarget();
};
