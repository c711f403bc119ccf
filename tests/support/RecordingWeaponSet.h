#pragma once
// A weapon set that keeps what pickups, the camera and a computer driver ask of a machine's
// weapons, for tests of what meets the machine: giveRecordingWeaponSet puts one in a brain in
// place of its own.
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "global/MultiplayerInfo.h"

#include <vector>

class RecordingWeaponSet : public CVadadWeaponSet {
 public:
  explicit RecordingWeaponSet(CVadadBrain* brain) : CVadadWeaponSet(brain) {}

  bool areWeaponsFull() const override { return weaponsFull; }
  void givePickupWeapon(bool isPlaneWeapon, const TPickupType& pickup) override {
    pickupsGiven.push_back({isPlaneWeapon, pickup});
  }
  void addWeaponAmmo(float fraction) override { ammoAdded.push_back(fraction); }
  float getCameraZoom() override { return cameraZoom; }
  Weapon* currentGun() const override { return gun; }

  struct TPickupGiven {
    bool isPlaneWeapon;
    TPickupType pickup;
  };
  std::vector<TPickupGiven> pickupsGiven;
  std::vector<float> ammoAdded;
  bool weaponsFull = false;
  float cameraZoom = 0.0f;
  Weapon* gun = nullptr;
};

// The brain owns the new set as it owned its own.
inline RecordingWeaponSet* giveRecordingWeaponSet(CVadadBrain* brain) {
  auto* set = new RecordingWeaponSet(brain);
  delete brain->d_pWeaponSet;
  brain->d_pWeaponSet = set;
  return set;
}
