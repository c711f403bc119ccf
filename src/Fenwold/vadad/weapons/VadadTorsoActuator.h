#pragma once
// ===========================================================================================
// CVadadTorsoActuator: decides where the player machine aims. Each frame it turns the aim
// orientation (the torso) freely, level with the body, or toward the target its auto-aim
// tracker holds, then casts the brain's aim ray from the player's camera: the first object or
// terrain point the ray meets beyond the machine becomes the aim point the weapons fire at and
// the HUD draws. It also raises the HUD's aim-too-high and out-of-range flags.
//
//   CVadadTorsoActuator torso(&brain);
//   torso.setAutoAimParams(weapon->autoAim);   // whenever the weapon changes
//   torso.beginFollowAim();                    // the behaviour states pick the state
//   torso.update();                            // once per frame
//   fireAt(torso.aimPoint);
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>

class CAutoAimTracker;
class CVadadBrain;
class CWorldObjectBuffer;
struct TAutoAim;

class CVadadTorsoActuator {
 public:
  enum TActuateState : std::int32_t { NONE = 0, FREE_AIM = 1, FOLLOW_BODY = 2 };
  static constexpr float AIM_RAY_MAX_LENGTH = 10000.0f;
  // A hit nearer than this (squared) is pushed out to NEAR_HIT_DISTANCE along the ray, so the
  // guns never converge on a point right in front of the machine.
  static constexpr float NEAR_HIT_SQUARED = 200000.0f;
  static constexpr float NEAR_HIT_DISTANCE = 447.0f;

  explicit CVadadTorsoActuator(CVadadBrain* brain);
  virtual ~CVadadTorsoActuator();
  CVadadTorsoActuator(const CVadadTorsoActuator&) = delete;
  CVadadTorsoActuator& operator=(const CVadadTorsoActuator&) = delete;

  virtual void update();
  virtual bool isIdle() const { return d_state == NONE; }

  // One tracker step; false when the tracker has nothing to aim at and rests.
  bool autoAimStep();
  bool isAimTooHigh() const { return d_aimTooHigh != 0; }
  bool isOutOfRange() const { return d_outOfRange != 0; }
  void setAutoAimParams(const TAutoAim& autoAim);
  // State 1: the motion actuator keeps the walking and strafing speeds unless they are too
  // slow to matter.
  void beginFreeAim();
  void beginFollowAim() { d_state = FOLLOW_BODY; }
  void stopAiming();
  std::int32_t GetCurrentState() const { return d_state; }

  // The aim distance's step toward the longest ray: a fifth of the remaining way.
  static std::int32_t approachMaxDistance(std::int32_t distance, float maxLength);
  // Whether the aim is levelled with the body in the follow state for a motion state.
  static bool levelsInMotionState(std::int32_t motionState);
  // Steps 7 to 9 of the update: the ray from start along unit direction, length long, against
  // the objects of the buffer (hits nearer than nearLimit ignored), then the terrain.
  // defaultPoint stays when nothing is hit. Answers whether an object was hit.
  bool castAimRay(const Vector3& start, const Vector3& direction, float length, float nearLimit,
                  const CWorldObjectBuffer* buffer, const Vector3& defaultPoint);

  CVadadBrain* d_pBrain;
  CAutoAimTracker* d_pTracker;
  std::uint32_t d_targetHandle = 0;
  Vector3 aimPoint;
  std::int32_t d_state = FOLLOW_BODY;
  std::uint8_t d_aimTooHigh = 0;
  std::uint8_t d_outOfRange = 0;
  std::int32_t d_aimDistance = 0;

 private:
  void placeAimRay(float length);
};
