#pragma once
// CStaticObjectAI: the senses of a generic static object that thinks (a bunker, a turret).
// It sorts what it senses by the object's team: civilians and the remembered targets it
// no longer holds are neutral, its own side's units are friends, its own team's other objects are left out and
// everything else is an enemy. The scan stops at the first enemy close enough to matter, so
// a scenery object with many units around it does not read them all.
#include "ai/DefaultAI.h"

class CStaticObjectAI : public CDefaultAI {
 public:
  using CDefaultAI::CDefaultAI;
  bool notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) override;
};
