#pragma once
// ===========================================================================================
// STAND-IN for what later issues give the game flow: the lens flare and sun glare, the
// level's animals and the player machines. Each has a no-op body (or counts its calls for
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
// How often the stand-ins were called since the last reset (test fixtures read them).
struct LaterStandInCalls {
  std::uint32_t lensFlares = 0, animalsCreated = 0;
};
LaterStandInCalls& laterStandInCalls();
void resetLaterStandIns();
