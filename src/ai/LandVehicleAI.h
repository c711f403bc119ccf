#pragma once
// The world state and senses of the land vehicles (the two sides' tanks and the civilian
// car). The world state is the plain one under the kind's own name. The senses sort every
// sensed object by the vehicle's own type and the object's team: team 0 is the side of the
// _EF types, teams 1, 3, 4, 5 and 6 the side of the _ISC types, 2 and 7 are neutral; a
// civilian car registers nothing. Weapon hits cost health and may kill; other contacts mark
// the world state touched.
#include "ai/DefaultAI.h"
#include "ai/WorldState.h"

#include <cstdint>

class CLandVehicleWorldState : public CWorldState {};

class CLandVehicleAI : public CDefaultAI {
 public:
  static constexpr std::uint32_t WEAPON_ELEMENT_TYPE = 0x01000004;
  static constexpr std::uint32_t MELEE_WEAPON_TYPE = 0x01000005;
  // The definition slot of the team-0 unit that never breaks off a query for a new enemy.
  static constexpr std::uint32_t CALM_DEFINITION_SLOT = 25;

  CLandVehicleAI(CBrain* brain, CWorldState* pWorldState) : CDefaultAI(brain, pWorldState) {}

  // False when the object was just registered as a new enemy within sensing range (the
  // query may stop there); true otherwise. A handle that names nothing stops the program.
  bool notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) override;
  // Weapon hits cost health (the world's damage switch permitting); other contacts mark the
  // world state touched. A null object stops the program.
  void onHit(CGameObject* other, std::int32_t detail1, std::int32_t detail2) override;

  // The category of an object of a team for a vehicle of a type; false when none applies.
  // The air vehicles sort by the same sides.
  static bool categoryFor(std::uint32_t ownType, std::uint32_t objectType, std::int32_t team, std::uint32_t* category);

 protected:
  // True when a new enemy close by must not break off the query for this unit.
  virtual bool keepsSensing(CGameObject* me) const;
  // The category of a noticed object for this unit; false registers nothing. The walking
  // kinds sort by their own tables.
  virtual bool classify(CGameObject* me, CGameObject* object, std::uint32_t* category) const;
  // A wreck takes no more damage; a kind whose wreck still does says false.
  virtual bool ignoresHitsOnceDead() const { return true; }
};
