#pragma once
// ===========================================================================================
// STAND-IN for what later issues give the game flow: the HUD, the camera settings file and
// the god camera, the coms manager's start and end (no coms data is read), its mission texts
// and speech pausing, the lens flare and sun glare, the level's animals and the multiplayer
// time limit. Each has a no-op body (or counts its calls for
// tests); the issues that build them replace this file as a whole.
// ===========================================================================================
#include <cstdint>

struct D3DVIEWPORT8;

void HudLevelInit(std::uint32_t numPlayers);
void HudFree();
void HudUpdate(std::uint32_t gameTime);
void HudSetViewport(const void* viewportInfo);
// Fades the player's HUD in (a machine's spawn); counted as hudFadeIns.
void HudFadeIn(std::uint32_t player);
void InitComs(const char* comsDataPath, const char* language);
void ShutdownComs();
void SetupMissionComs(const char* levelPath, const char* missionExt);
void UpdateComs(std::uint32_t player, std::uint32_t gameTime, bool comsFlag);
void PauseComs();
void ResumeComs();
void FlushComs();
void LoadLensFlare();
void ReleaseLensFlare();
void LensFlare();
void SunGlare();
void createLevelAnimals();
// The camera settings file read again, and player 0's game camera switched to the god or the
// machine camera (the in-game debug keys).
void loadCameraSetup();
void switchToGodCam();
void switchToMechCam();
// True when the multiplayer time limit has been reached.
bool multiplayerTimeLimitReached();
// Resets every HUD at a level's start (counted as hudResets).
void HudResetAll();
std::uint32_t hudResets();

// How often the stand-ins were called since the last reset (test fixtures read them).
struct LaterStandInCalls {
  std::uint32_t hudResets = 0, hudInits = 0, hudFrees = 0, hudUpdates = 0, comsSetups = 0, lensFlares = 0, animalsCreated = 0;
  std::uint32_t cameraSetupLoads = 0, godCamSwitches = 0, mechCamSwitches = 0;
  std::uint32_t hudFadeIns = 0;
};
LaterStandInCalls& laterStandInCalls();
void resetLaterStandIns();
