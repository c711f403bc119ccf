#pragma once
// Whether a player's game camera holds control (its start spin runs): the HUD then neither
// draws nor fades that player's display, and the coms manager holds back its main channel
// while player 0's camera does.
#include <cstdint>

bool playerCameraHoldsControl(std::uint32_t player);
