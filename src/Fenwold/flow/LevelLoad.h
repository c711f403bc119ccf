#pragma once
// Loading and unloading a level, and the level's music.
//
// LoadLevel builds, in a fixed order, everything the level named by the project data's
// level path and mission extension needs: the per-level objects of the project data, the
// two parts of the level file through the world manager with the eleven resource managers
// registered between them, light effects, weapons, coms texts, wreck caches, the HUD, the
// sound precache, shadows, animals and the demo streams. UnloadLevel takes it all down.
// The state machine opens the level pack before LoadLevel and closes it after.
#include <cstdint>

// Always true; a second load while a level is loaded is reported and refused (false).
bool LoadLevel();
// Does nothing when no level is loaded.
void UnloadLevel();

// The in-game music stream (the link's InGameMusic); each does nothing with PlayMusic 0.
void startInGameMusic();
void stopInGameMusic();
void pauseInGameMusic();
void resumeInGameMusic();

// The level's "River" material and the ID handles of its two layers (-1 when missing),
// whose texture matrices the in-game frame scrolls.
struct RiverMaterial {
  std::uint32_t stateBlock = 0xFFFFFFFF;
  std::uint32_t layer[2] = {0xFFFFFFFF, 0xFFFFFFFF};
};
const RiverMaterial& riverMaterial();

// Whether the demo file is open for recording or for playback.
extern bool g_writingDemo;
extern bool g_playingDemo;
