#pragma once
// What the HUD's shield, red-out, fuel and ammunition displays read from the player machine
// each frame, gathered in one place: health, the energy shield's energy and hit flags, the
// move mode and transformation times, the hover fuel, and the secondary weapons' rounds.
#include <cstdint>

class AnimalVadad;

struct THudWeaponRounds {
  bool present = false;
  std::int32_t shotsPerMagazine = 0;
  std::int32_t spareMagazines = 0;
  std::int32_t shotsLeft = 0;  // in the current magazine, as displayed
};

struct THudMachineView {
  std::int32_t health = 0, maxHealth = 0;
  float energy = 0.0f, maxEnergy = 0.0f;  // the energy shield's points
  std::uint8_t hit = 0;                   // handed positive damage this frame
  std::uint8_t bodyHit = 0;               // damage got past the shield (or bypassed it)
  std::int32_t lastHitAmount = 0;         // the whole damage of the last hit, truncated
  std::int32_t moveMode = 0;              // 0 walker, 1 to jet, 2 to walker, 3 jet
  float toPlaneTime = 0.0f, toMechTime = 0.0f;  // seconds
  float flyingBoostThreshold = 0.0f;
  float hoverFuel = 0.0f, hoverFuelMax = 0.0f;
  std::int32_t actuation = 0;  // the motion actuator's state; 6 hovers on jet fuel
  THudWeaponRounds mechSecondary, planeSecondary;
  std::int32_t player = 0;  // index of the player record
};

constexpr std::int32_t HUD_MACHINE_HOVER_STATE = 6;

// False without a machine (out left as it was).
bool readHudMachine(AnimalVadad* machine, THudMachineView& out);
