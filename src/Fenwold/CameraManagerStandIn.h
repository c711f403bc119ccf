#pragma once
// ===========================================================================================
// STAND-IN camera manager of the player machine and cameras, until they exist: a resource
// manager of id 0x06 whose cameras are plain game objects of the six camera types, and (for
// the weapons) the yaw and pitch between two points and the rumble effect record. The real
// camera manager and player machine replace this file.
// ===========================================================================================
#include "GameObjects/GameObjectServicesStandIn.h"

#include "utility/vectormath.h"

#include <cstdint>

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

// Added for the weapons: yaw of (to - from) in the x-y plane from +x, 0 to 2 pi; pitch the
// angle between (to - from) and +z less pi/2 (negative upward). Both 0 when the points meet.
void computeYawPitchBetweenPoints(const Vector3& from, const Vector3& to, float* outPitch, float* outYaw);

// Added for the weapons: a rumble envelope of a game pad, both channels. Weapons restart it
// with stop (elapsed times back to 0) to play it again.
struct CRumbleChannel {
  std::int32_t PauseTime = 0, AttackTime = 0, SustainTime = 0, DecayTime = 0;
  float AttackSpeed = 0.0f, SustainSpeed = 0.0f, DecaySpeed = 0.0f;
  std::uint32_t elapsed = 0;
};
struct CRumbleEffect {
  CRumbleChannel left, right;
  std::int32_t gamePad = 0;
  static void stop(CRumbleEffect* effect) { effect->left.elapsed = effect->right.elapsed = 0; }
};
