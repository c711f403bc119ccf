#pragma once
// The world state and senses of the air vehicles (the two sides' gunships). They sort what
// they sense by the same sides as the land vehicles, and any new enemy close by breaks off the
// query. A hit still costs a wreck health on its way down; only the first kill is reported.
#include "ai/LandVehicleAI.h"

class CAirVehicleWorldState : public CWorldState {};

class CAirVehicleAI : public CLandVehicleAI {
 public:
  CAirVehicleAI(CBrain* brain, CWorldState* pWorldState) : CLandVehicleAI(brain, pWorldState) {}

 protected:
  bool keepsSensing(CGameObject*) const override { return false; }
  bool ignoresHitsOnceDead() const override { return false; }
};
