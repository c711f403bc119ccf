// STAND-IN: see GameFlowLaterStandIn.h.
#include "Fenwold/GameFlowLaterStandIn.h"

#include "ai/AnimalMgr.h"
#include "ai/WorldMgr.h"

namespace {
LaterStandInCalls g_calls;
}

void HudLevelInit(std::uint32_t) { ++g_calls.hudInits; }
void HudFree() { ++g_calls.hudFrees; }
void HudUpdate(std::uint32_t) { ++g_calls.hudUpdates; }
void HudSetViewport(const void*) {}
void HudFadeIn(std::uint32_t) { ++g_calls.hudFadeIns; }
void InitComs(const char*, const char*) {}
void ShutdownComs() {}
void SetupMissionComs(const char*, const char*) { ++g_calls.comsSetups; }
void UpdateComs(std::uint32_t, std::uint32_t, bool) {}
void PauseComs() {}
void ResumeComs() {}
void FlushComs() {}
void LoadLensFlare() {}
void ReleaseLensFlare() {}
void LensFlare() { ++g_calls.lensFlares; }
void SunGlare() {}
// The real placement of the level's roaming animals and herds; the call is still counted.
void createLevelAnimals() {
  ++g_calls.animalsCreated;
  if (CAnimalMgr* animals = getWorldMgr()->d_pAnimalMgr) animals->createLevelAnimals(getWorldMgr()->getHerdRouteImporter());
}
void loadCameraSetup() { ++g_calls.cameraSetupLoads; }
void switchToGodCam() { ++g_calls.godCamSwitches; }
void switchToMechCam() { ++g_calls.mechCamSwitches; }
bool multiplayerTimeLimitReached() { return false; }

LaterStandInCalls& laterStandInCalls() { return g_calls; }
void resetLaterStandIns() { g_calls = LaterStandInCalls{}; }
void HudResetAll() { ++g_calls.hudResets; }
std::uint32_t hudResets() { return g_calls.hudResets; }

