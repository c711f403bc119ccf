#pragma once
// The in-game frame's debug tools: the collision-object count log, the collision debug
// drawing, the per-player debug text, the wreck dropped at the player's machine and the
// switch that turns the mouse off for the rest of the run. The frame calls them; the keys
// that ask for them are its own.
#include <cstdint>

// Logs "Num Allocated collision objects = %d" for the level's collision manager.
void logCollisionObjectCount();
// The collision manager draws its debug shapes (only while [Debug] ShowCollisionSpheres is on).
void drawCollisionDebug();
// The debug text of the current player's view (drawn only in the debug text modes that show it).
void drawPlayerDebugText(std::uint32_t player, std::uint32_t monitorType, std::uint32_t aspectIndex);
// Drops the test wreck model at the current player's machine; false when it could not.
bool dropWreckAtPlayer(std::uint32_t player);
// Brain-debug picking for the current player's view. While the key is on, the object nearest
// the camera along its view (within 10000) is picked; the picked unit is shown by the animal
// manager's debug display, and the key switches itself off (keyOn cleared) once that display
// is done with it. While off, a picked unit that still exists keeps being shown.
void brainDebugPass(bool* keyOn);
// The picked unit's handle; 0 while none is picked.
std::uint32_t brainDebugPickedHandle();
// Forgets the picked unit (level unload, test fixtures).
void resetBrainDebug();
// Releases the mouse and disables it for the rest of the run.
void disableMouse();

// The wreck model the drop key places.
constexpr const char* DEBUG_WRECK_MODEL = "data\\models\\ef\\ef_doodlebug1\\wreck\\ef_doodlebug_wreck.rsm";
