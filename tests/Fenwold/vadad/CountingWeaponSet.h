#pragma once
// A weapon set that counts what the behaviour states ask of it and does nothing else, so a
// state's test sees which requests its controls made.
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include <cstdint>

class CountingWeaponSet : public CVadadWeaponSet {
 public:
  explicit CountingWeaponSet(CVadadBrain* brain) : CVadadWeaponSet(brain) {}

  void requestPrimaryFire() override { ++primaryShots; }
  void cycleWeapon() override { ++cycles; }
  void fireSecondary() override { ++secondaryShots; }
  void selectWeaponByInput(const CInputMap&) override { ++selections; }
  void reselectCurrentWeapon() override { ++refreshes; }
  void setHandMode(std::int32_t mode) override { handMode = mode; }
  void fireDeathWeapon() override { ++deathWeaponShots; }
  void updateDeathWeapons() override { ++deathWeaponUpdates; }
  void stopPlaneWeaponEffects() override { ++planeEffectStops; }
  bool isHandWeaponInThirdBlow() const override { return thirdBlow; }

  // The counters back to 0 and the guns in hand.
  void resetCounts() {
    primaryShots = cycles = secondaryShots = selections = refreshes = 0;
    deathWeaponShots = deathWeaponUpdates = planeEffectStops = 0;
    handMode = HAND_GUNS;
  }

  std::uint32_t primaryShots = 0, cycles = 0, secondaryShots = 0, selections = 0, refreshes = 0;
  std::uint32_t deathWeaponShots = 0, deathWeaponUpdates = 0, planeEffectStops = 0;
  bool thirdBlow = false;  // what the hand weapon's blow is said to be
};
