#pragma once
// HudShieldDisplay: the ring of 20 pips in the bottom-right corner of a HUD that shows the
// machine's shield energy, with a backdrop and the machine's health in percent. The pips
// fade into a grey layer while the machine changes into the jet (the shield does not guard
// the jet) and back while it changes into the walker; they flash red on a hit and pulse
// while energy or health run low. The pips' places come from a model used as a layout: a
// chain of elements whose offsets and turns put pairs of pips along a curve.
//
//   shield.init(&frame);  shield.update(machine);  shield.render(dt);  shield.free();
#include "Fenwold/hud/HudElement.h"
#include "Fenwold/hud/HudPulse.h"

#include <cstdint>

class CModelElement;

class HudShieldDisplay : public HudElement {
 public:
  static constexpr std::int32_t MAX_ENERGY_UNITS = 20;
  // Elements of the layout chain that place pips: two pips each.
  static constexpr std::int32_t MAX_LAYOUT_ELEMENTS = MAX_ENERGY_UNITS / 2;
  static constexpr std::uint32_t BASE_COLOUR = 0xFF89FFFFu;
  static constexpr std::uint32_t HIT_COLOUR = 0xFFFF0000u;

  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void update(AnimalVadad* machine) override;
  void free() override;
  void reset();
  // The pips' offsets from the chain below root (its first child, then first children),
  // scaled by the global HUD scale; false (positions kept) without a root.
  bool layoutPips(const CModelElement* root, float globalScale);

  CHudPulse lowHealthPulse;
  CHudPulse hitPulse;
  float pipX[MAX_ENERGY_UNITS] = {};
  float pipY[MAX_ENERGY_UNITS] = {};  // model y, upward
  float energy = 0.0f, maxEnergy = 0.0f;
  std::uint32_t baseColour = BASE_COLOUR;
  std::uint32_t hitColour = 0;
  std::int32_t toJetTime = 0, toMechTime = 0;
  std::int32_t modeTimer = 0;
  std::int32_t moveMode = 0;
  float healthRatio = 0.0f;
  float anchorX = 0.0f, anchorY = 0.0f;
  std::int32_t maxAlpha = 255;
  std::int32_t shieldPage = -1, backdropPage = -1, digitsPage = -1, greyPage = -1;

 private:
  void loadLayoutModel();
  void drawBackdrop(float ax, float ay, std::uint32_t colour) const;
  void drawGreyPips(float ax, float ay) const;
  void drawGreyLayer(float ax, float ay, std::uint32_t colour) const;
  void drawLitPips(float ax, float ay, std::int32_t upTo, float hitBlend) const;
  void drawHealthDigits(float ax, float ay, std::uint32_t colour) const;
};
