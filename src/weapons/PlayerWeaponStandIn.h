#pragma once
// ===========================================================================================
// STAND-IN for the player weapon and what it needs that is built later:
//   - WeaponDesc, the player weapon, as a Weapon with the fields its weapons file sets (the
//     rest come with the player weapon);
//   - the gun model's muzzle dummy (the scene's dummy objects): none is found.
// Each part is deleted when its real one lands.
// ===========================================================================================
#include "utility/vectormath.h"
#include "weapons/Weapon.h"

#include <cstdint>

class CModelElement;

// The auto-aim record of a player weapon (its AutoAim block).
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
  TAutoAim autoAim;
  std::int32_t secondPressDelay = 0;
  std::int32_t uniqueWeaponIconID = 0;
  char weaponNameWav[32] = {};
  std::int32_t weaponNameStringID = 0;
  std::int32_t weaponNameAbbrStringID = 0;
  float maxCameraZoom = 0.0f;
  float objectDetectionHorizontalFOV = 0.6981317f;
  float objectDetectionVerticalFOV = 0.6981317f;
  bool drawLockOnCursor = true;
  bool wideCursorMode = false;
  bool showInfiniteAmmo = false;
  float maxTargetHeight = 15000.0f;
};

// The muzzle dummy's position on a gun model's root element; false when it has none.
bool findMuzzleDummy(const CModelElement* root, Vector3* outPosition);
