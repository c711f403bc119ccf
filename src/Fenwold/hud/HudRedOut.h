#pragma once
// HudRedOut: flashes a player's whole viewport red when damage gets past the machine's
// energy shield to its body. The flash is as strong as the hit against hud.ini's MaxDamage,
// never below a floor, and a stronger hit also flashes longer.
//
//   redOut.init(&frame);  redOut.readSettings(firstBlock);  redOut.update(m);  redOut.render(dt);
#include "Fenwold/hud/HudElement.h"
#include "Fenwold/hud/HudPulse.h"

#include <cstdint>

class CBlock;

class HudRedOut : public HudElement {
 public:
  static constexpr float FLOOR_STRENGTH = 95.0f;

  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void update(AnimalVadad* machine) override;
  void free() override;
  void reset() { pulse.reset(); }
  // The RedOut sub-block's MaxDamage; false when the block or the key is missing.
  bool readSettings(CBlock* first);
  // The flash's peak alpha for a hit: 95 to 255.
  float strength() const;

  std::uint8_t bodyHit = 0;
  std::int32_t hitAmount = 0;
  std::int32_t maxDamage = 100;
  CHudPulse pulse;
  std::int32_t page = -1;
};
