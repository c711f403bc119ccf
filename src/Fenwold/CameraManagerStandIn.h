#pragma once
// ===========================================================================================
// STAND-IN camera manager of the player machine and cameras, until they exist: a resource
// manager of id 0x06 whose cameras are plain game objects of the six camera types (the game
// camera with its position and orientation). Added for the game-object managers, pickups,
// wrecks, water and weapons: the player machine's game object (AnimalVadad) with what they
// read of it. The real subsystem replaces this file. (The rumble effects are real, in
// Fenwold/Rumble.h, included here for the users of this file; so is the melee weapon, in
// Fenwold/MeleeWeapon.h.)
// ===========================================================================================
#include "Fenwold/Orientation.h"
#include "Fenwold/Rumble.h"
#include "GameObjects/GameObjectServicesStandIn.h"
#include "MatCore8/HWBaseObject.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

class CBlock;

constexpr std::uint32_t CAMERA_OBJECT_RESOURCE_MANAGER_ID = 0x06;
constexpr std::uint32_t PATH_CAMERA = 1;
constexpr std::uint32_t MECH_CAMERA = 2;
constexpr std::uint32_t TWEENING_CAMERA = 4;
constexpr std::uint32_t SCRIPT_CAMERA = 5;
constexpr std::uint32_t GAME_CAMERA = 6;

class CCameraManager : public CStandInResourceManager {
 public:
  // Lists one definition per camera kind (type ids 0x06000001 to 0x06000006).
  CCameraManager();
  ~CCameraManager() override;
};

// The one camera manager; set while it exists.
extern CCameraManager* m_pCameraManager;

// The game camera (0x06000006): its collision sphere and cylinder point at these members.
class CGameCamera : public CInertGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x06000006;
  CGameCamera() : CInertGameObject(TYPE_ID) {}
  const char* getTypeName() const override { return "GameCamera"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }

  Vector3 position{0.0f, 0.0f, 0.0f};
  Matrix3x3 orientation;  // first row: the view direction
};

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
  std::vector<float> ammoAdded;
};
