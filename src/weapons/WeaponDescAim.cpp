// WeaponDesc::aimAndUpdate: a normal player weapon's frame - the line of aim from the mount,
// the muzzle's launch point, the target on the line of aim, and every element's trigger, lock
// bookkeeping and firing.
#include "weapons/WeaponDesc.h"

#include "Fenwold/hud/HudTargetCursors.h"
#include "weapons/ElementController.h"
#include "weapons/ElementTargeting.h"

#include <cmath>

namespace {
constexpr float TINY_SQUARED = 0.000001f;
// How far across the line of aim the muzzle may shoot before the target is moved onto it.
constexpr float CROSSING_LIMIT = 0.09f;
}  // namespace

void WeaponDesc::aimAndUpdate(const Vector3& mount, Vector3& target, float angle, float launchSpeed,
                              std::uint32_t frameTimeMs, const CWorldObjectBuffer* radar) {
  angleValue = angle;
  const bool infinite = infiniteAmmo != 0;

  if (WeaponElementDef* first = elements[0]) {
    const Vector3 toTarget = target - mount;
    // A target on the mount has no direction: the previous aim stands.
    if (toTarget.lengthSquared() > 0.0f) aimDirection = toTarget * fastInvSqrt(toTarget.lengthSquared());
    Vector3 angles;
    first->directionToAngles(angles, mount, aimDirection);
    eulerZYXToMatrix(angles.z, -angles.y, angleValue, aimMatrix);
  }

  const Vector3 launch = mount + muzzleOffset.multiplyByMatrix(launchOrientation);
  if (muzzleOffset.lengthSquared() > TINY_SQUARED) {
    const Vector3 fromLaunch = target - launch;
    const Vector3 n = fromLaunch * fastInvSqrt(fromLaunch.lengthSquared());
    const Vector3 across(n.y, -n.x, 0.0f);
    if (across.lengthSquared() > TINY_SQUARED && std::abs(across.dot(aimDirection)) > CROSSING_LIMIT) {
      // The muzzle sits off the line of aim: a near target would be shot at across it.
      target = launch + aimDirection * fromLaunch.length();
    }
  }

  launchPosition = launch;
  currentTarget = acquireTarget(0, frameTimeMs, radar, false, 0, 2);

  float charge = 1.0f;
  getChargeFraction(&charge);

  for (std::int32_t i = 0; i < MAX_WEAPON_ELEMENTS; ++i) {
    WeaponElementDef* element = elements[i];
    if (!element) continue;
    element->angleValue = angleValue;
    if (element->controller) element->controller->launchSpeed = launchSpeed;
    element->updateLaunchEffects(frameTimeMs, launch, target, aimMatrix);
    element->updateTimers(frameTimeMs);
    element->trigger.update(frameTimeMs);
    element->updateFiringSound();
    element->updateChargeSounds(chargingMultiElement != 0, charge);
    if (!element->fireRequested && element->trigger.getFireSignal() == 1) startBurst(element);
    element->currentLaunchPoint = launch;
    if (element->controller)
      element->controller->acquireTargets(launch, target, frameTimeMs, currentTarget, element->trigger.buttonPhase,
                                          &candidates);
    ElementTargeting* targeting = element->getTargeting();
    const std::int32_t before = lockedCount;
    lockedCount = targeting ? targeting->getNumAimedAtObjects() : 0;
    if (lockedCount > before) element->lockedOnSound.play(launch);
    std::uint8_t fired = 0;
    if (element->trigger.getFireSignal() == 1 || element->fireRequested) {
      if (drawLockOnCursor && targeting)
        for (std::int32_t k = 0; k < lockedCount; ++k) AddTargetCursorToAllHuds(targeting->getAimedAtObject(k));
      Vector3 point = launch;
      element->fire(point, infinite, owner, angleValue, &fired);
    }
    if (chargingMultiElement) consumeOtherElementsShots(i, fired);
  }
}
