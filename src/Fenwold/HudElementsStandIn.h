#pragma once
// ===========================================================================================
// STAND-IN for the HUD's elements, built by later issues: the shield display, red-out, fuel
// gauge, ammunition and score panel, and the health bar.
// Each is an empty HudElement that draws nothing. The hud.ini settings readers keep their
// keys (the HUD reports a reader that fails). Replaced element by element by the HUD element
// issues.
// ===========================================================================================
#include "Fenwold/HudElement.h"

#include <cstdint>

class CBlock;

class HudShieldDisplay : public HudElement {
 public:
  void reset() {}
};

class HudRedOut : public HudElement {
 public:
  // The RedOut sub-block's MaxDamage; false when the block or the key is missing.
  bool readSettings(CBlock* first);
  void reset() {}
  std::int32_t maxDamage = 100;
};

class HudFuelGauge : public HudElement {
 public:
  void reset() {}
};

class HudAmmoScore : public HudElement {};

class HudHealthBar : public HudElement {
 public:
  // The HealthBar sub-block's two durations; false when the block or a key is missing.
  bool readSettings(CBlock* first);
  void reset() {}
  std::int32_t switchOffTimeDuration = 0, switchOnTimeDuration = 0;
};

