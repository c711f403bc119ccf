#pragma once
// The shape of the picture a player's view is projected into, as the in-game frame lays the
// views out: from the settings' aspect code and display type, the number of players and the
// split, never from the window's size. The logic's aim through the cursor needs the same
// shape as the drawn picture, and a demo must aim the same at every window size.
#include <cstdint>

// The settings' aspect code that lets each view's own shape decide its picture.
inline constexpr std::int32_t AUTOMATIC_PICTURE_ASPECT = 6;

// The picture's width over its height for each of `numPlayers` (1 to 4) views: the aspect
// code's ratio, or with the automatic code the display type's (4:3 or 16:9) stretched to a
// player's share of the screen.
float inGameFramePictureAspect(std::uint32_t numPlayers);
