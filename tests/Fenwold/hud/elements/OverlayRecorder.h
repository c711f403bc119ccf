#pragma once
// A recorder in place of the overlay drawing, the HUD's page loads and the screen mapping, for
// tests of the HUD elements: a program that links OverlayRecorder.cpp gets its own definitions
// of those functions; one that also links OverlayRecorderMachine.cpp gets the machine below in
// place of the HUD's view of the player machine. Pages are made up with
// sprite n measuring (8 + n % 5) x (6 + n % 3) pixels; the screen is 640 x 480; WorldToScreen
// maps (x, y, z) to (320 + x, 240 - y) at depth z, WorldToViewport to (100 + x, 100 - y) at
// depth 0.5 - z / 1000.
#include "Fenwold/hud/HudMachineLink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace overlay_recorder {

struct Call {
  enum Kind { BEGIN, END, SPRITE, ROTATED, TEXT, TEXMATRIX, CLEAR_TEXMATRIX } kind = BEGIN;
  std::int32_t page = -1;  // the open page (BEGIN: the page begun)
  std::int32_t sprite = -1;
  float x = 0, y = 0, sx = 0, sy = 0, angle = 0;
  std::uint32_t colour = 0;
  std::string text;
  float matrix21 = 0;  // TEXMATRIX: the vertical translation
};

std::vector<Call>& calls();
// The sprite calls (plain and rotated) drawn on a page, in order.
std::vector<Call> spritesOn(std::int32_t page);
// The page loaded with this material (or font texture) name, -1 when none was.
std::int32_t pageOf(const std::string& material);
float spriteWidth(std::int32_t sprite);
float spriteHeight(std::int32_t sprite);

// What the machine view hands the elements; present false gives no machine.
struct Machine {
  bool present = true;
  HudMachineState state;
  bool hasWeapons = false;
  HudWeaponState weapons;
};
Machine& machine();

// Clears the calls, the pages and the machine.
void reset();

}  // namespace overlay_recorder
