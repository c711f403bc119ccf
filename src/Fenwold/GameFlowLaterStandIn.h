#pragma once
// ===========================================================================================
// STAND-IN for what later issues give the game flow: the camera settings file and
// the god camera, the lens flare and sun glare, the level's animals, the player machines
// and the multiplayer time limit. Each has a no-op body (or counts its calls for
// tests); the issues that build them replace this file as a whole.
// ===========================================================================================
#include <cstdint>

struct D3DVIEWPORT8;

void LoadLensFlare();
void ReleaseLensFlare();
void LensFlare();
void SunGlare();
void createLevelAnimals();
// The player machine made for a player at a level's start (0: none). Makes none until the
// player machine is built, so each view keeps its overview camera.
std::uint32_t spawnPlayerMachine(std::uint32_t player);
// The camera settings file read again, and player 0's game camera switched to the god or the
// machine camera (the in-game debug keys).
void loadCameraSetup();
void switchToGodCam();
void switchToMechCam();
// True when the multiplayer time limit has been reached.
bool multiplayerTimeLimitReached();

// How often the stand-ins were called since the last reset (test fixtures read them).
struct LaterStandInCalls {
  std::uint32_t lensFlares = 0, animalsCreated = 0;
  std::uint32_t cameraSetupLoads = 0, godCamSwitches = 0, mechCamSwitches = 0;
};
LaterStandInCalls& laterStandInCalls();
void resetLaterStandIns();
