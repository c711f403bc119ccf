#pragma once
// ===========================================================================================
// STAND-IN for the parts of the weapons subsystem that are built later:
//   - WeaponDesc, the player weapon, as a Weapon with the fields its weapons file sets (the
//     rest come with the player weapon);
//   - the launch effects of an element (the particle files run them): nothing is shown;
//   - the gun model's muzzle dummy (the scene's dummy objects): none is found;
//   - the fired weapon element: a game object of type 0x1000004 with its team rule and
//     damage information, as the clumps meet it (the fired-element files replace it).
// Each part is deleted when its real one lands.
// ===========================================================================================
#include "GameObjects/InertGameObject.h"
#include "utility/vectormath.h"
#include "weapons/Weapon.h"

#include <cstdint>
#include <string>
#include <vector>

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

// A fired weapon element: a game object of type 0x1000004, as the clumps see it (added for
// the tree clumps, which meet it as the other object of a contact).
class WeaponElement : public CInertGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x1000004;
  WeaponElement() : CInertGameObject(TYPE_ID) {}
  const char* getTypeName() const override { return "WeaponElement"; }
  // Whether the element may hurt the object with this handle (team rules).
  bool canDamage(std::uint32_t handle) const;
  // Seven words of damage information; the fifth is the Incendiary value.
  bool getDamageInfo(std::uint32_t out[7]) const;
  // A stopped element has hit something and makes no more splashes (added for the water).
  bool isStopped() const { return stopped; }

  bool damagesEverything = true;
  std::vector<std::uint32_t> protectedHandles;
  float incendiary = 0.0f;
  std::int32_t damage = 0;  // hit points one hit removes
  bool stopped = false;
};
