#pragma once
// What the start-up leaves for the rest of the game flow: the main viewport, the state the
// game-state machine begins in, whether pads are in use, and the relaunch that the
// shut-down arranges. See GameFlow.h for the four entry points themselves.
#include "R3Adudez/SceneCore.h"

#include <cstdint>

// The whole-screen viewport of the scene; the per-player viewports derive theirs from it.
extern TViewportSetup mainViewport;
// The state of the game-state machine's first pass (0 the disclaimer, 11 prepare a level).
extern std::int32_t firstGameState;
// True when the input layer has a pad in use (the demo input frame reads it).
extern bool padInputInUse;
// Set by the shut-down from the link's Reboot setting; FinalShutdown then relaunches.
extern bool relaunchPending;

constexpr const char* DAMAGE_MATERIAL_FILE = "data\\materials\\damage_base.mtl";
// What a hit object is drawn with for a frame (the hit flash, MatCore::EnableHighlight).
constexpr const char* HIGHLIGHT_MATERIAL_FILE = "data\\materials\\highlight.mtl";
constexpr const char* GAMECONFIG_FILE = "data\\gameconfig.txt";
// Main viewport's far distance at start-up (the level load sets the game's own).
constexpr float START_FAR_Z = 640000.0f;

// The materials start-up loads once the device exists: the damage marks' and the hit
// flash's (released with the device).
void loadStartupMaterials();

// Test fixtures: the values above back to their program-start state.
void resetStartupState();
