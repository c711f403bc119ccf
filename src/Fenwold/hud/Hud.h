#pragma once
// CHud: one player's head-up display. It holds the frame it draws in (first the quarter or
// half of the screen the level gave it, from the first drawn frame on the used part of its
// player's viewport), the elements, and the opacity the elements fade with; it follows the
// machine whose handle the player's record holds, across respawns.
//
//   hud.init(0, 0, 1, 1, &player.vadadHandle);    // level load
//   hud.setViewport(info);  hud.updateFade(dt);  hud.updateAndRender(dt, true, 1.0f);
#include "D3DCore8/D3DCore.h"
#include "Fenwold/hud/HudAmmoScore.h"
#include "Fenwold/hud/HudFuelGauge.h"
#include "Fenwold/hud/HudRedOut.h"
#include "Fenwold/hud/HudShieldDisplay.h"
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudHealthBar.h"
#include "Fenwold/hud/HudRadar.h"
#include "Fenwold/hud/HudTargetCursors.h"
#include "Fenwold/hud/HudWeaponPanes.h"

#include <cstdint>

class AnimalVadad;

class CHud {
 public:
  void init(float xf, float yf, float wf, float hf, const std::uint32_t* machineReference);
  void reset();
  void setViewport(const ViewportInfo& v);
  // Opacity towards 255 while fading in, towards 0 while fading out; a full fade takes one
  // second. Nothing while the player's game camera held control in the last frame.
  void updateFade(std::uint32_t frameTimeMs);
  void updateAndRender(std::uint32_t frameTimeMs, bool drawRadar, float scale);
  void free();
  // The machine the HUD follows, or null.
  AnimalVadad* getPlayerMachine() const;
  // The frame's elements in the order they are updated.
  HudElement* const* elements() const { return m_updateOrder; }

  HudFrame frame;
  HudTargetCursors targetCursors;
  const std::uint32_t* machineReference = nullptr;
  HudWeaponPanes weaponPanes;
  std::uint8_t opacity = 0;
  HudShieldDisplay shieldDisplay;
  HudRedOut redOut;
  HudFuelGauge fuelGauge;
  HudAmmoScore ammoScore;
  HudRadar radar;
  HudHealthBar healthBar;
  bool fadingIn = false;
  bool fadingOut = false;
  bool hidden = false;
  // Draws even while hidden (the level's load draws the HUD off screen once).
  bool warmingUp = false;

 private:
  void readSettings();
  void renderRadar(std::uint32_t frameTimeMs);

  HudElement* m_updateOrder[8] = {&shieldDisplay, &targetCursors, &redOut, &fuelGauge,
                                  &ammoScore,     &radar,         &healthBar, &weaponPanes};
};
