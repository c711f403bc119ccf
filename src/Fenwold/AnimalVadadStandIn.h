#pragma once
// ===========================================================================================
// STAND-IN for the player machine's game object (AnimalVadad) as the game-object managers,
// pickups, wrecks, water and weapons read it; tests set the values. The player machine's own
// game object replaces this file.
// ===========================================================================================
#include "GameObjects/GameObjectServicesStandIn.h"
#include "global/MultiplayerInfo.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

class CVadadBrain;

// The player machine's game object as others read it; tests set the values.
class AnimalVadad : public CInertGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x02000002;
  static constexpr std::uint32_t ANIMAL_VADAD = 0;
  static constexpr std::uint32_t ANIMAL_EFVADAD = 1;

  explicit AnimalVadad(std::uint32_t animalKind = ANIMAL_VADAD) : CInertGameObject(TYPE_ID), animalKind(animalKind) {}
  const char* getTypeName() const override { return "AnimalVadad"; }
  bool GetCurrentSpeed(float& out) override {
    out = currentSpeed;
    return true;
  }
  // False while it manoeuvres: homing elements lose it.
  bool isTrackable() const { return !manoeuvring; }
  // Both weapon lists and both secondary weapons full.
  bool areWeaponsFull() const { return weaponsFull; }
  // Refills the weapons by that fraction (pickups give 0.5).
  void addWeaponAmmo(float amount) { ammoAdded.push_back(amount); }
  std::uint32_t getPlayerNumber() const { return playerNumber; }
  const Vector3& getMotionVector() const { return motionVector; }
  // The energy shield is full at 1.0 or more.
  float getShieldMeter() const { return shieldMeter; }
  std::int32_t getMoveMode() const { return moveMode; }
  // The brain's dead flag, and the end of the death sequence after which the multiplayer
  // rules respawn the machine.
  bool isDead() override { return dead; }
  // Another player's auto-aim may take the machine while it lives.
  bool canBeTargeted() override { return !dead; }
  bool isDeathSequenceOver() const { return deathSequenceOver; }
  // A pickup's weapon for the plane list or the mech list (the weapon set's givePickupWeapon).
  void givePickupWeapon(bool isPlaneWeapon, const TPickupType& pickup) { pickupsGiven.push_back({isPlaneWeapon, pickup}); }
  // What the game camera reads: the brain (with the motion object), whether the player aims
  // freely and the weapon's camera zoom.
  CVadadBrain* GetVadadBrain() const { return brain; }
  bool isAimLockShown() const { return aimLockShown; }
  float getCameraZoom() const { return cameraZoom; }

  std::uint32_t animalKind;
  float currentSpeed = 0.0f;
  std::uint32_t playerNumber = 0;
  Vector3 motionVector{0.0f, 0.0f, 0.0f};
  // Two values of the motion record; the water divides the speed by their product.
  float motionRecordA = 1.0f, motionRecordB = 1.0f;
  float shieldMeter = 0.0f;
  std::int32_t moveMode = 0;
  bool manoeuvring = false;
  bool weaponsFull = false;
  CVadadBrain* brain = nullptr;
  bool aimLockShown = false;
  float cameraZoom = 0.0f;
  std::vector<float> ammoAdded;
  bool dead = false;
  bool deathSequenceOver = false;
  struct TPickupGiven {
    bool isPlaneWeapon;
    TPickupType pickup;
  };
  std::vector<TPickupGiven> pickupsGiven;
};
