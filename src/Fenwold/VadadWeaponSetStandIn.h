#pragma once
// STAND-IN for the player machine's weapon set (CVadadWeaponSet): replaced by the weapon set
// of the player machine's brain, which fires, cycles and selects the weapons of its lists.
// This one keeps the weapon mode and counts the requests the behaviour states make.
#include "global/MultiplayerInfo.h"

#include <cstdint>
#include <vector>

class Weapon;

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

  // The current weapon's camera zoom (tests set it).
  float getCameraZoom() const { return cameraZoom; }
  float cameraZoom = 0.0f;
  // A pickup's weapon for the plane list or the mech list, kept as given.
  struct TPickupGiven {
    bool isPlaneWeapon;
    TPickupType pickup;
  };
  void givePickupWeapon(bool isPlaneWeapon, const TPickupType& pickup) { pickupsGiven.push_back({isPlaneWeapon, pickup}); }
  std::vector<TPickupGiven> pickupsGiven;

  // The gun the gun actuator holds now: a computer driver's unit borrows it (tests set it).
  Weapon* currentGun() const { return gun; }
  Weapon* gun = nullptr;
};
