// Placeholder for the tree clump's drawing: the sway phase and the element actions only.
// The drawing of the merged clump and its near models replaces this file.
#include "GameObjects/GameClump.h"

#include "ai/WorldServicesStandIn.h"

bool CGameClump::animate(std::uint32_t stepMs) {
  d_ripplePhase += (getWorldMgr()->d_trees.ripplespeedfactor + 0.001f) * static_cast<float>(stepMs);
  return false;
}

void CGameClump::render() {
  if (!d_enabled) return;
  updateActions();
}
