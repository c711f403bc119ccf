#pragma once
// ===========================================================================================
// STAND-IN for the HUD's elements, built by later issues: target cursors, radar and weapon
// panes. Each is an empty HudElement that draws nothing. The hud.ini settings readers keep
// their keys (the HUD reports a reader that fails) and the weapon panes remember a banner
// request. Replaced element by element by the HUD element issues.
// ===========================================================================================
#include "Fenwold/HudElement.h"

#include <cstdint>

class CBlock;

class HudTargetCursors : public HudElement {
 public:
  void reset() {}
};

class HudRadar : public HudElement {
 public:
  // The Radar sub-block's keys, read in order up to the first missing one; false then.
  bool readSettings(CBlock* first);
  void reset() {}
  // Whether the radar has anything to draw in its own 3D pass: the stand-in has not, and the
  // HUD then leaves the viewport and projection alone.
  bool drawsInPass() const { return false; }
  std::int32_t closeRangeDistance = 0;
  float heightModifier = 1.0f;
  float missileCloseRadiusSquared = 0.0f;
};

class HudWeaponPanes : public HudElement {
 public:
  void showBanner() { bannerVisible = true; }
  void free() override { bannerVisible = false; }
  bool bannerVisible = false;
};
