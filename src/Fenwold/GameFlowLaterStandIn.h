#pragma once
// ===========================================================================================
// STAND-IN for the player machines the game flow makes at a level's start: none yet, so each
// view keeps its overview camera. Replaced as a whole by the player machine's spawn.
// ===========================================================================================
#include <cstdint>

// The player machine made for a player at a level's start (0: none).
std::uint32_t spawnPlayerMachine(std::uint32_t player);
