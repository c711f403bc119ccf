#pragma once
// ===========================================================================================
// STAND-IN camera manager of the player machine and cameras, until they exist: a resource
// manager of id 0x06 whose cameras are plain game objects of the six camera types (the game
// camera with its position and orientation). The real subsystem replaces this file; the
// player machine's game object is Fenwold/AnimalVadad.h. (The rumble effects are real, in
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
class AnimalVadad;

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
  AnimalVadad* m_pMyVadad = nullptr;  // the machine it follows, linked by the machine's spawn
};
