#pragma once
// HudHealthBar: the HUD element that tags what the player's weapons aim at. Once a weapon has
// held the same target for the switch-on time, the target gets an indicator: four corner
// brackets over its projected position, a small vertical health bar beside them and its
// distance in metres. An indicator lasts the switch-off time and is raised again while the
// target stays held; up to 20 live in a ring, the 21st taking the oldest slot.
//
//   bar.init(&hud.frame);  bar.readSettings(firstBlockOfHudIni);
//   bar.update(machine);   bar.render(frameTimeMs);      // each drawn frame
#include "Fenwold/hud/HudElement.h"
#include "utility/vectormath.h"

#include <cstddef>
#include <cstdint>

class CBlock;

class HudHealthBar : public HudElement {
 public:
  static constexpr std::int32_t MAX_INDICATORS = 20;
  // Sprites of the health layout: a set of six for team 0 from here, one for every other team
  // from 0 (brackets top-left, top-right, bottom-left, bottom-right, bar background, fill).
  static constexpr std::int32_t TEAM0_SPRITES = 6;

  struct Indicator {
    std::uint32_t handle = 0;
    std::uint32_t expiry = 0;  // element clock, ms
  };

  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void update(AnimalVadad* machine) override;
  void free() override;

  // The HealthBar sub-block's two durations; false when the block or a key is missing.
  bool readSettings(CBlock* first);
  void reset();
  // The dwell step of update for the targets the two weapons aim at now (0: none).
  void trackTargets(std::uint32_t first, std::uint32_t second);
  void addIndicator(std::uint32_t handle);
  void drawTarget(std::uint32_t handle);
  // S: screen pixels and depth; fraction: health left, above 0.
  void drawIndicator(const Vector3& S, float fraction, std::uint32_t colour, float width, float height, float distance,
                     std::int32_t team);

  Indicator indicators[MAX_INDICATORS];
  std::int32_t next = 0;
  std::uint32_t clock = 0;
  std::int32_t switchOnTimeDuration = 0, switchOffTimeDuration = 0;
  std::uint32_t firstTarget = 0, secondTarget = 0;
  std::uint32_t firstDwell = 0, secondDwell = 0;
  std::int32_t playerId = 0;
  Vector3 centre;  // the machine's centre point
  std::int32_t healthPage = -1, additivePage = -1, distanceFont = -1;
};

// "%.1f M": the distance in metres (17 world units to the metre).
void formatHealthBarDistance(float distance, char* out, std::size_t capacity);

// The objects the machine's two weapons aim at, as the health bar counts them: the handle when
// the object exists and shows an energy bar, else 0. Jet mode and a machine without twin
// weapons have no second target.
std::uint32_t healthBarFirstTarget(AnimalVadad* machine);
std::uint32_t healthBarSecondTarget(AnimalVadad* machine);
