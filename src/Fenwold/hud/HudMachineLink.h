#pragma once
// ===========================================================================================
// The HUD's one view of the player machine it follows. Every HUD element reads the machine
// through readHudMachine, never through the machine's brain, motion or weapon set, so a test
// can hand the elements any machine it describes by defining this function itself. The view
// only reads: nothing the HUD draws or skips reaches the machine.
//
//   HudMachineState m;
//   if (readHudMachine(machine, &m)) draw at m.centre, turned by m.yaw ...
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>

class AnimalVadad;
class CVadadRadarList;
class CVadadWeaponList;
class WeaponDesc;

// A secondary weapon's rounds as the ammunition panel counts them.
struct THudWeaponRounds {
  bool present = false;
  std::int32_t shotsPerMagazine = 0;
  std::int32_t spareMagazines = 0;
  std::int32_t shotsLeft = 0;  // in the current magazine, as displayed
};

// The weapon set's lists; every pointer null while the machine carries none.
struct HudWeaponState {
  const CVadadWeaponList* mech = nullptr;
  const CVadadWeaponList* jet = nullptr;
  WeaponDesc* mechSecondary = nullptr;
  WeaponDesc* jetSecondary = nullptr;
  // 3: the twin pair, whose left-hand weapon's target colours the cursor when the current
  // weapon has none.
  std::int32_t handMode = 0;
  // The current weapon's name and information text; null when the machine gives none.
  const char* name = nullptr;
  const char* infoText = nullptr;
};

constexpr std::int32_t HUD_MACHINE_HOVER_STATE = 6;

struct HudMachineState {
  std::uint32_t handle = 0;
  std::int32_t playerIndex = 0;  // the player record the machine answers to
  std::int32_t team = 0;
  std::int32_t moveMode = 0;        // 0 walker, 1 to jet, 2 to walker, 3 jet
  std::int32_t transformState = 0;  // 1: changing to the jet, 2: back to the walker
  bool dead = false;

  // --- body and energy shield ---
  std::int32_t health = 0, maxHealth = 0;
  float energy = 0.0f, maxEnergy = 0.0f;  // the energy shield's points
  std::uint8_t hit = 0;                   // handed positive damage this frame
  std::uint8_t bodyHit = 0;               // damage got past the shield (or bypassed it)
  std::int32_t lastHitAmount = 0;         // the whole damage of the last hit, truncated

  // --- motion ---
  float toPlaneTime = 0.0f, toMechTime = 0.0f;  // seconds
  float flyingBoostThreshold = 0.0f;
  float hoverFuel = 0.0f, hoverFuelMax = 0.0f;
  std::int32_t actuation = 0;  // the motion actuator's state; HUD_MACHINE_HOVER_STATE hovers on jet fuel
  // The body's heading and roll, radians.
  float yaw = 0.0f, roll = 0.0f;
  // Where the radar is centred: the motion's reference point.
  Vector3 centre{0.0f, 0.0f, 0.0f};

  // --- aim ---
  // True while the player aims freely: the aim indicator closes in on the cursor.
  bool aimIndicator = false;
  bool aimTooHigh = false;
  // The point the torso aims at (world units).
  Vector3 aimPosition{0.0f, 0.0f, 0.0f};

  // --- weapons ---
  bool hasWeapons = false;
  HudWeaponState weapons;
  THudWeaponRounds mechSecondary, planeSecondary;

  // The machine's radar contacts; null while the brain keeps none.
  const CVadadRadarList* radarList = nullptr;
  // What the machine's radar found in its last logic step: a hostile missile closing in, the
  // re-energiser in view (0: none) and an ammunition source on the radar.
  bool missileClose = false;
  std::uint32_t reEnergiser = 0;
  bool ammunitionSource = false;
};

// False (state untouched) without a machine.
bool readHudMachine(AnimalVadad* machine, HudMachineState* out);
