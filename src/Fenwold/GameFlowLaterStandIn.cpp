// STAND-IN: see GameFlowLaterStandIn.h.
#include "Fenwold/GameFlowLaterStandIn.h"

#include "ai/AnimalMgr.h"
#include "ai/WorldMgr.h"

namespace {
LaterStandInCalls g_calls;
}

void LoadLensFlare() {}
void ReleaseLensFlare() {}
void LensFlare() { ++g_calls.lensFlares; }
void SunGlare() {}
// The real placement of the level's roaming animals and herds; the call is still counted.
void createLevelAnimals() {
  ++g_calls.animalsCreated;
  if (CAnimalMgr* animals = getWorldMgr()->d_pAnimalMgr) animals->createLevelAnimals(getWorldMgr()->getHerdRouteImporter());
}

LaterStandInCalls& laterStandInCalls() { return g_calls; }
void resetLaterStandIns() { g_calls = LaterStandInCalls{}; }

