#pragma once
// ===========================================================================================
// CAutoAimTracker: picks the target the player machine's guns aim at among the objects of the
// world-object buffer, and turns the gun pitch toward it at a limited speed after a delay;
// without a target it waits another delay and turns the pitch back to rest. It also keeps a
// smoothed aim range. The torso actuator owns one and applies its pitch and range only when
// update answers true; the twin weapon's aiming object keeps two filled from the same block.
//
//   CAutoAimTracker tracker(2);
//   tracker.setSettings(weapon->autoAim, mechData.TargetFarDistance);
//   if (tracker.update(from, yaw, pitch, &target, stepMs, &buffer, excluded, 0, reselect))
//     aim.pitch = tracker.pitch;
//
// The held target lives in the caller's handle; the tracker only reads and rewrites it.
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>

class CGameObject;
class CWorldObjectBuffer;
struct TAutoAim;

class CAutoAimTracker {
 public:
  static constexpr std::uint32_t FOUND = 0;
  static constexpr std::uint32_t NONE = 1;

  // The argument is not used.
  explicit CAutoAimTracker(std::int32_t unused = 0);
  void reset();

  // The weapon's AutoAim values (the distances already scaled by the weapon reader), with the
  // sine and cosine of both thresholds; defaultRange is the machine's aim range without a target.
  void setSettings(const TAutoAim& autoAim, float defaultRange);

  // One logic step: false when there is no target and the pitch is at rest. reselect 1 chooses
  // freely; any other value keeps a valid held target.
  bool update(const Vector3& from, float yaw, float currentPitch, std::uint32_t* target, std::uint32_t ms,
              const CWorldObjectBuffer* buffer, std::uint32_t excluded, std::int32_t unused, std::int32_t reselect);

  void selectTarget(float yaw);
  void setHeading(float yaw, float unused = 0.0f);
  // FOUND with the centre and the handle written, else NONE.
  std::uint32_t chooseTarget(const Vector3& from, Vector3* outCentre, std::uint32_t* target,
                             const CWorldObjectBuffer* buffer, std::int32_t reselect, std::uint32_t excluded);
  // The distance ahead along the heading, or -1 outside the distance band or both cones.
  float scoreTarget(const Vector3& centre, const Vector3& from, float radius) const;
  // False only when both are components of one compound.
  static bool isSeparateFromExcluded(std::uint32_t excluded, CGameObject* candidate);
  // True when the pitch is at rest.
  bool returnToRest(float currentPitch, std::uint32_t ms);
  void trackTarget(const Vector3& from, float currentPitch, std::uint32_t ms);

  Vector3 aimPoint;
  float horizontalThreshold = 0.0f;
  float horizontalSine = 0.0f;
  float horizontalCosine = 1.0f;
  float verticalThreshold = 0.0f;
  float verticalSine = 0.0f;
  float verticalCosine = 1.0f;
  float maxDistance = 0.0f;
  float minDistance = 0.0f;
  float restPitch = 0.0f;
  std::uint8_t doLineOfSight = 0;
  Matrix3x3 heading;
  std::uint32_t lastResult = NONE;
  float moveOntoTargetDelay = 0.0f;  // seconds
  float moveOffTargetDelay = 0.0f;   // seconds
  float defaultRange = 10000.0f;
  float pitchSpeed = 0.0f;  // rad/s
  float pitch = 0.0f;
  float targetPitch = 0.0f;
  float startPitch = 0.0f;
  std::uint8_t moving = 0;
  std::uint32_t ontoTimer = 0;  // ms
  std::uint32_t offTimer = 0;   // ms
  float targetRange = 10000.0f;
  float range = 10000.0f;
  float startRange = 10000.0f;
  std::uint32_t lastSelectTime = 0;
  std::uint8_t hasTarget = 0;
  Vector3 targetPosition;
  std::uint8_t returning = 0;
  std::uint8_t prioritiseLowTargets = 0;
};
