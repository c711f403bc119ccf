#pragma once
// ===========================================================================================
// STAND-IN for what later issues give the game flow: the lens flare and sun glare, and the
// call that places the level's animals. Each has a no-op body (or counts its calls for
// tests); the issues that build them replace this file as a whole.
// ===========================================================================================
#include <cstdint>

struct D3DVIEWPORT8;

void LoadLensFlare();
void ReleaseLensFlare();
void LensFlare();
void SunGlare();
void createLevelAnimals();
// How often the stand-ins were called since the last reset (test fixtures read them).
struct LaterStandInCalls {
  std::uint32_t lensFlares = 0, animalsCreated = 0;
};
LaterStandInCalls& laterStandInCalls();
void resetLaterStandIns();
