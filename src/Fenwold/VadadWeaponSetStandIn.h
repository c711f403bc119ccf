#pragma once
// STAND-IN for the player machine's weapon set (CVadadWeaponSet): replaced by the weapon set
// of the player machine's brain, which fires, cycles and selects the weapons of its lists.
// This one keeps the weapon mode and counts the requests the behaviour states make.
#include <cstdint>
#include <vector>

class CVadadWeaponSet {
 public:
  static constexpr std::int32_t MODE_NORMAL = 0;
  static constexpr std::int32_t MODE_PLANE = 1;
  static constexpr std::int32_t MODE_HAND_WEAPON = 2;
  static constexpr std::int32_t MODE_TWIN = 3;

  void firePrimary() { ++primaryShots; }
  void cycleWeapon() { ++cycles; }
  void fireSecondary() { ++secondaryShots; }
  void selectFromInput() { ++selections; }
  void refreshMode() { ++refreshes; }
  void fireDeathWeapon() { ++deathWeaponShots; }
  void updateDeathWeapon() { ++deathWeaponUpdates; }

  std::int32_t weaponMode = MODE_NORMAL;
  std::uint32_t primaryShots = 0, cycles = 0, secondaryShots = 0, selections = 0, refreshes = 0;
  std::uint32_t deathWeaponShots = 0, deathWeaponUpdates = 0;

  void setMode(std::int32_t mode) { weaponMode = mode; }
  // Weapon::stopEffects on the current plane weapon.
  void stopPlaneWeaponEffects() { ++planeEffectStops; }
  std::uint32_t planeEffectStops = 0;

  // The machine's pickups ask these: every list full, and a refill of every weapon by a fraction.
  bool allFull() const { return weaponsFull; }
  void addAmmoAll(float fraction) { ammoAdded.push_back(fraction); }
  bool weaponsFull = false;
  std::vector<float> ammoAdded;
};
