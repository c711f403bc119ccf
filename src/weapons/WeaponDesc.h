#pragma once
// WeaponDesc: a weapon of the player machine. On top of a Weapon it keeps the player keys of
// its weapons file (names, icon, auto-aim record, cursor modes, detection wedge, maximum
// target height, camera zoom), a list of target candidates refreshed every 300 ms from the
// machine's radar list (the objects inside the detection wedge around the line of aim, each
// confirmed by a line test against the object and the terrain), the lock-on bookkeeping the
// HUD draws, and a secondary trigger for lock-and-fire weapons.
//
// A frame of a normal weapon is one aimAndUpdate; a weapon used with the secondary trigger
// gets updateWithSecondaryTrigger every frame and pressSecondaryTrigger per press. Player
// weapons come from the weapon pool (allocateWeaponDesc) and spread their candidate refreshes
// 150 ms apart in the order they are made (resetWeaponStagger realigns them at a level start).
#include "utility/vectormath.h"
#include "weapons/TargetObjectsBuffer.h"
#include "weapons/Weapon.h"

#include <cstdint>

class CCollisionRay;
class CWorldObjectBuffer;

// The auto-aim record of a player weapon (its AutoAim block), all 0 (no auto-aim) until read.
struct TAutoAim {
  float moveOntoTargetDelay = 0.0f;
  float moveOffTargetDelay = 0.0f;
  float horizontalThreshold = 0.0f;
  float verticalThreshold = 0.0f;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  float pitchSpeed = 0.0f;
  bool doLOS = false;
  bool prioritiseLowLevelTargets = false;
};

class WeaponDesc : public Weapon {
 public:
  // Secondary trigger states.
  enum SecondaryState : std::int32_t { SECONDARY_DISARMED = 0, SECONDARY_ARMED = 1, SECONDARY_FIRING = 3 };
  // Lock states handed to the HUD.
  enum LockState : std::int32_t { LOCK_NONE = 0, LOCK_BUILDING = 1, LOCK_LOCKED = 2 };
  static constexpr std::uint32_t ACQUISITION_INTERVAL_MS = 300;

  WeaponDesc();
  ~WeaponDesc() override;

  // --- per frame ---
  // A normal weapon: aims from the mount at target (which may be pulled onto the line of aim
  // and is handed back), refreshes the target, runs every element's trigger and fires.
  void aimAndUpdate(const Vector3& mount, Vector3& target, float angle, float launchSpeed, std::uint32_t frameTimeMs,
                    const CWorldObjectBuffer* radar);
  // A lock-and-fire weapon: gathers locks while armed and fires a burst at them once a press
  // arms the firing state. lockSoundAndOcclusion also hides candidates behind others.
  void updateWithSecondaryTrigger(const Vector3& launch, const Vector3& target, float angle, float launchSpeed,
                                  std::uint32_t frameTimeMs, const CWorldObjectBuffer* radar,
                                  bool lockSoundAndOcclusion, std::int32_t team);
  // A press of the secondary trigger; true when element i is to fire now.
  bool pressSecondaryTrigger(const Vector3& launch, const Vector3& target, float angle, float launchSpeed,
                             std::int32_t i);
  // The object on the line of aim the element aims at (0: none); the candidate list is rebuilt
  // from the radar once the interval has passed.
  std::uint32_t acquireTarget(std::int32_t i, std::uint32_t frameTimeMs, const CWorldObjectBuffer* radar,
                              bool checkOcclusion, std::int32_t maxTargets, std::int32_t team);

  // --- for the HUD and the player machine ---
  std::int32_t getLockedTargetCount() const;
  // False (outs 0) without element i or lock-on targeting.
  bool getLockState(std::int32_t* state, std::int32_t i, float* remaining, std::uint32_t* handle);
  std::uint32_t getAimedAtObject(std::int32_t j, std::int32_t i);
  float getMaxRange();
  // The name text of the text database, or the file's name when the text is missing.
  const char* getWeaponName();
  // The short name in a buffer shared by all weapons (the next call overwrites it); null
  // when the text is missing.
  const char* getWeaponNameAbbr();
  // True when a sphere of radius r at p touches the wedge around direction d from o.
  bool isInDetectionCone(const Vector3& p, const Vector3& o, const Vector3& d, float r) const;
  // A charging multi-element weapon: the other elements use up the shots element i fired.
  void consumeOtherElementsShots(std::int32_t i, std::int32_t fired);

  TargetObjectsBuffer candidates;
  TAutoAim autoAim;
  std::int32_t secondaryState = SECONDARY_ARMED;
  // Not given by every file: no delay until read.
  std::uint32_t secondPressDelay = 0;
  std::uint32_t secondaryTimer = 0;
  Vector3 rayStart;
  Vector3 rayDirection;
  std::uint32_t rayHandle = 0;
  CCollisionRay* ray = nullptr;
  std::uint32_t currentTarget = 0;
  std::int32_t lockedCount = 0;
  std::uint32_t acquisitionTimer = 0;
  std::uint32_t acquisitionInterval = ACQUISITION_INTERVAL_MS;
  std::uint32_t staggerOffset = 0;
  std::int32_t uniqueWeaponIconID = 0;
  float maxTargetHeight = 15000.0f;
  char weaponNameWav[32] = {};
  std::int32_t weaponNameStringID = 0;
  std::int32_t weaponNameAbbrStringID = 0;
  bool targetTooHigh = false;
  float maxCameraZoom = 0.0f;
  float objectDetectionHorizontalFOV = 0.6981317f;
  float objectDetectionVerticalFOV = 0.6981317f;
  bool drawLockOnCursor = true;
  bool wideCursorMode = false;
  bool showInfiniteAmmo = false;
  Matrix3x3 aimMatrix;

 private:
  // Rebuilds the candidates from the radar list.
  void refreshCandidates(WeaponElementDef* element, const CWorldObjectBuffer* radar, bool checkOcclusion,
                         std::int32_t maxTargets, std::int32_t team);
  void considerCandidate(WeaponElementDef* element, std::uint32_t handle, std::uint32_t key, std::int32_t maxRange);
  // The candidate passes the line tests toward its aim point: it is the target (or the
  // too-high flag is raised).
  void confirmCandidate(WeaponElementDef* element, std::uint32_t handle, std::int32_t maxRange);
  void startBurst(WeaponElementDef* element);
};
