// STAND-IN: see HudElementsStandIn.h.
#include "Fenwold/HudElementsStandIn.h"

#include "utility/blockFile.h"

// A null block or missing sub-block returns early, leaving maxDamage at 100.
bool HudRedOut::readSettings(CBlock* first) {
  CBlock* block = nullptr;
  if (!first || !first->findSubBlock("RedOut", &block)) return false;
  return block->parseInt("MaxDamage", &maxDamage);
}

// The switch-on key is parsed only after switch-off succeeds, so false can follow a half-finished
// read.
bool HudHealthBar::readSettings(CBlock* first) {
  CBlock* block = nullptr;
  if (!first || !first->findSubBlock("HealthBar", &block)) return false;
  return block->parseInt("SwitchOffTimeDuration", &switchOffTimeDuration) &&
         block->parseInt("SwitchOnTimeDuration", &switchOnTimeDuration);
}
