#pragma once
// CMechCameraState: one camera's record of the machine-following state: the placement in
// use and the blend toward a new one, the smoothing and pull-in of the camera, the free-aim
// blend, the zoom tween and the start values of the start spin. It is made with the camera
// and survives switches to other states, so the camera continues where it stopped.
#include "Fenwold/camera/CameraStates.h"
#include "utility/vectormath.h"

#include <cstdint>

class CGameCamera;

class CMechCameraState : public CCameraState {
 public:
  // Placements (the mode field).
  static constexpr std::int32_t MODE_START_SPIN = -2;
  static constexpr std::int32_t MODE_WALKER = 0;
  static constexpr std::int32_t MODE_TO_PLANE = 1;
  static constexpr std::int32_t MODE_TO_WALKER = 2;
  static constexpr std::int32_t MODE_PLANE = 3;
  static constexpr std::int32_t MODE_DEATH = 19;
  // Walking placements (the walk placement field).
  static constexpr std::int32_t WALK_FREE_AIM = 1;
  static constexpr std::int32_t WALK_FOLLOW = 2;
  // Plane placements (the plane sub-placement field): by the motion actuator's state.
  static constexpr std::int32_t PLANE_FOLLOW = 9;
  static constexpr std::int32_t PLANE_TARGET = 10;
  static constexpr std::int32_t PLANE_LOOK_AT = 12;
  static constexpr std::int32_t PLANE_LAG_LOOK_AT = 13;
  static constexpr std::int32_t PLANE_UP_LOCKED = 14;

  // The death camera's course: where it stopped, where it looks, and its shudder.
  struct TDeathRecord {
    Vector3 position;
    Vector3 direction;
    Vector3 side;
    float blend = 0.0f;  // between the current and the next noise samples
    float amplitude = 0.0f;
    float q0 = 0.0f, r0 = 0.0f, q1 = 0.0f, r1 = 0.0f;
    std::int32_t pause = 0;  // ms before the shudder starts
  };

  // Start values from the camera settings as they are now.
  CMechCameraState();
  std::int32_t GetType() const override { return CAMSTATE_MECH; }

  Vector3 upVector{0.0f, 0.0f, 1.0f};
  std::int32_t mode = MODE_START_SPIN;
  std::int32_t modeAtDeath = 0;
  std::int32_t walkPlacement = -1;
  Vector3 smoothedTarget;
  Vector3 pullInAnchor;
  float freeAimBlend = 2.0f;
  float transformBlend = 0.0f;
  float pullIn = 0.0f;
  float pullInRate = 0.0f;
  Vector3 transformUp{0.0f, 0.0f, 1.0f};
  Matrix3x3 transformOrientation;
  float modeBlend = 1.0f;
  Vector3 previousTarget;
  float nearPlaneHeight = 0.0f;
  float zoomStart = 0.0f;
  float zoomCurrent = 0.0f;
  float zoomTarget = 0.0f;
  float zoomBlend = 0.0f;
  float zoomRateOut = 0.0f;
  float spinAngle = 0.0f;  // radians
  Vector3 planeSpringVelocity;
  std::int32_t planeSubPlacement = PLANE_FOLLOW;
  TDeathRecord death;
  std::int32_t holdTimer = 0;  // ms
  bool zoomChanged = false;
  bool zoomActive = true;
  bool startSpin = true;
  bool dying = false;
  bool deathStarted = false;
  bool targetSmoothing = false;
  bool frozen = false;
};

// After a non-finite camera value: the camera at the machine's newest position, the record's
// blends and smoothing restarted (a new mode blend begins); rates, zoom, mode and flags kept.
void resetCameraAfterFault(CMechCameraState& record, CGameCamera& camera);
