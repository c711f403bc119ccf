#pragma once
// ===========================================================================================
// CGriskMeter: the player machine's Grisk gauge. It fills as the player fights and is spent
// on a list of Grisk weapons of its own; it is divided into three blocks whose running sums
// are its thresholds (the last is its maximum), and each of its three states shows its own
// particle effect. The machine's weapon control fills it (a victim's maximum health per kill)
// and fires its weapons; the state follows the value, and the weapons fire only in state 2.
//
// Settings come from the machine's weapons file: block MechGriskMeterEffects (ParticleEffect1
// to 3) and block MechGriskWeapons (GriskMeterBlockSize1 to 3 and the list GriskWeapon1, ...).
//
//   meter.readSettings(data.WeaponsFile);
//   meter.loadWeapons(data.WeaponsFile, args);
//   meter.add(victimMaxHealth);           // from the second threshold on: state 2
//   meter.fire(0, launch, target, angle, speed);
// ===========================================================================================
#include "Fenwold/vadad/weapons/VadadWeaponList.h"
#include "utility/vectormath.h"

#include <cstdint>

class CGriskMeter {
 public:
  static constexpr std::int32_t MAX_STATES = 3;
  static constexpr std::int32_t FIRING_STATE = 2;

  CGriskMeter() = default;
  ~CGriskMeter() { release(); }
  CGriskMeter(const CGriskMeter&) = delete;
  CGriskMeter& operator=(const CGriskMeter&) = delete;

  // The state effects and the thresholds; false (reported) when the file cannot be read. A
  // file without all three effects is reported once and the meter goes on without them.
  bool readSettings(const char* weaponsFile);
  // Fill or refill the Grisk weapons (block MechGriskWeapons, keys GriskWeapon1, ...).
  bool loadWeapons(const char* weaponsFile, const TWeaponCreation& args);
  bool reloadWeapons(const char* weaponsFile, const TWeaponCreation& args);
  // Capped at the maximum; a negative amount is reported and ignored. The state follows.
  void add(std::int32_t amount);
  // Floored at 0; a negative amount is reported and ignored. The state follows.
  void subtract(std::int32_t amount);
  // The state is the block being filled: 0 below the first threshold, 1 below the second,
  // 2 (firing) from the second on. A meter without a maximum never fires.
  void updateState();
  // In state 2 only: weapon i becomes current and its first element fires. False otherwise,
  // and (reported) for an index that is no weapon of the list.
  bool fire(std::int32_t i, const Vector3& launch, const Vector3& target, float angle, float launchSpeed);
  // Gives back the effects and destroys the weapons.
  void release();

  std::int32_t maximum() const { return thresholds[2]; }

  std::int32_t thresholds[3] = {0, 0, 0};
  std::int32_t value = 0;
  std::uint32_t stateEffects[MAX_STATES] = {0, 0, 0};
  Vector3 effectPosition{0.0f, 0.0f, 0.0f};
  Matrix3x3 effectOrientation;
  CVadadWeaponList weapons;
  std::int32_t state = 0;

 private:
  bool createStateEffect(std::int32_t i, const char* name);
};
