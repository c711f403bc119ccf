#pragma once
// What the HUD's elements read from the player machine they follow, and what the radar hands
// back to it, gathered in one place so the elements never reach into the machine's brain,
// motion or weapon set themselves.
//
//   HudMachineState m;
//   if (readHudMachine(machine, &m)) draw at m.centre, turned by m.yaw ...
//   HudWeaponState w;  readHudWeapons(machine, &w);
#include "utility/vectormath.h"

#include <cstdint>

class AnimalVadad;
class CVadadRadarList;
class CVadadWeaponList;
class WeaponDesc;

struct HudMachineState {
  std::uint32_t handle = 0;
  std::int32_t playerIndex = 0;
  std::int32_t moveMode = 0;        // 3: jet
  std::int32_t transformState = 0;  // 1: changing to the jet
  std::int32_t team = 0;
  bool dead = false;
  // True while the player aims freely: the aim indicator closes in on the cursor.
  bool aimIndicator = false;
  bool aimTooHigh = false;
  // The body's heading and roll, radians.
  float yaw = 0.0f, roll = 0.0f;
  // Where the radar is centred: the motion's reference point.
  Vector3 centre{0.0f, 0.0f, 0.0f};
  // The point the torso aims at (world units).
  Vector3 aimPosition{0.0f, 0.0f, 0.0f};
  // The machine's radar contacts; null while the brain keeps none.
  const CVadadRadarList* radarList = nullptr;
};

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

// False (state untouched) without a machine.
bool readHudMachine(AnimalVadad* machine, HudMachineState* out);
// The weapon set's lists; false (state untouched) while the machine has none.
bool readHudWeapons(AnimalVadad* machine, HudWeaponState* out);
// The radar's findings of its last draw pass: the manoeuvre hint when a hostile fired
// element is close, the re-energiser in view (0: none) and whether an ammunition source is
// on the radar.
void handRadarResults(AnimalVadad* machine, bool missileClose, std::uint32_t reEnergiser, bool ammunitionSource);
