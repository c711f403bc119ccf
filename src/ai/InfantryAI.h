#pragma once
// The world state and senses of the walking kinds: the two sides' infantry, the civilians
// and the computer-driven walking machines. Soldiers sort what they sense by the same sides
// as the vehicles; a civilian fears only the _EF side (team 0) and counts everything else
// neutral; a walking machine sorts by the player's allies (teams 3 to 6), its own kind and
// the civilians' team 7. A new enemy close by always breaks off the query. A shot shows
// the unit's pain effect where it strikes and costs health; only the first kill is reported.
#include "ai/LandVehicleAI.h"

class CBlokeWorldState : public CWorldState {};

class CBlokeAI : public CLandVehicleAI {
 public:
  CBlokeAI(CBrain* brain, CWorldState* pWorldState) : CLandVehicleAI(brain, pWorldState) {}

  // Weapon elements and melee weapons hurt (the hit effect first); anything else marks the
  // world state touched. The hit point and direction are the weapon object's position and
  // direction of travel. A null object stops the program.
  void onHit(CGameObject* other, std::int32_t detail1, std::int32_t detail2) override;

  // The category of an object of a type and team for a unit of a type and team; false when
  // nothing is registered (an unknown team of the soldiers' is reported).
  static bool categoryFor(std::uint32_t ownType, std::int32_t ownTeam, std::uint32_t objectType,
                          std::int32_t team, std::uint32_t* category);

 protected:
  bool keepsSensing(CGameObject*) const override { return false; }
  bool classify(CGameObject* me, CGameObject* object, std::uint32_t* category) const override;
};
