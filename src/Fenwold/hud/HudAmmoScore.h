#pragma once
// HudAmmoScore: the rounds left in the machine's secondary weapon (the jet's in jet mode,
// the walker's otherwise) at the bottom-left of a HUD, with an icon and a label; in a
// multiplayer game also the player's score and deaths at the top-left.
//
//   ammo.init(&frame);  ammo.update(machine);  ammo.render(dt);  ammo.free();
#include "Fenwold/hud/HudElement.h"

#include <cstdint>

class HudAmmoScore : public HudElement {
 public:
  static constexpr std::uint32_t TEXT_COLOUR = 0xFF89FFFFu;
  static constexpr std::int32_t LABEL_TEXT_ID = 90;

  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void update(AnimalVadad* machine) override;
  void free() override;

  std::int32_t rounds = 0;
  std::int32_t score = 0;
  std::uint32_t deaths = 0;
  std::int32_t iconPage = -1, digitsPage = -1, labelPage = -1;
};
