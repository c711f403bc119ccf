#pragma once
// What the game-state machine does to the doors script around a menu movie (the outro chosen
// in the main menu, the campaign's end): show its movie screen, and close or reset its
// continue element. A doors script without them is left as it is.
#include <cstdint>

void doorsGotoMovieScreen();
// The continue element told to close (its value -1).
void doorsCloseContinue();
void doorsSetContinue(std::int32_t value);
