// STAND-IN: see HudElementsStandIn.h.
#include "Fenwold/HudElementsStandIn.h"

#include "utility/blockFile.h"

bool HudRadar::readSettings(CBlock* first) {
  CBlock* block = nullptr;
  if (!first || !first->findSubBlock("Radar", &block)) return false;
  if (!block->parseInt("RadarCloseRangeDistance", &closeRangeDistance)) return false;
  if (!block->parseFloat("RadarHieghtModifier", &heightModifier)) return false;
  float radius = 0.0f;
  if (!block->parseFloat("RadarMissileCloseRadius", &radius)) return false;
  missileCloseRadiusSquared = (2.0f * radius) * (2.0f * radius);
  return true;
}

