#pragma once
// HudFuelGauge: the bar at the bottom-left of a HUD that shows the machine's shield energy
// (the hover jet's fuel while it hovers), with a backdrop and a label. The bar's second
// texture slides sideways by a texture matrix, so the fill needs no geometry of its own.
// The gauge fades out as the machine starts changing into the jet and in as it changes
// back, and flashes red on a hit or when the fill drops below the boost threshold.
//
//   fuel.init(&frame);  fuel.update(machine);  fuel.render(dt);  fuel.free();
#include "Fenwold/hud/HudElement.h"
#include "Fenwold/hud/HudPulse.h"

#include <cstdint>

class HudFuelGauge : public HudElement {
 public:
  static constexpr std::uint32_t BASE_COLOUR = 0xFF89FFFFu;
  static constexpr std::int32_t LABEL_TEXT_ID = 171;

  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void update(AnimalVadad* machine) override;
  void free() override;
  void reset();
  // The fade's alpha now: rising with the timer while fading in, falling otherwise.
  std::int32_t fadeAlpha() const;
  // The second texture's horizontal shift for the fill: 0 full, sprite width / 128 empty.
  float textureShift() const;

  float fill = 0.0f;
  float lowThreshold = 0.0f;
  std::int32_t backdropPage = -1, barPage = -1, labelPage = -1;
  std::uint32_t fadeDuration = 300;
  std::uint32_t fadeTimer = 0;
  bool fadingIn = true;
  std::uint32_t moveMode = 0, previousMoveMode = 0;
  CHudPulse pulse;
};
