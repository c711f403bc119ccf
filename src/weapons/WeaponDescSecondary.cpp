// The secondary trigger of lock-and-fire weapons: while armed the weapon gathers locks; a
// press later than SecondPressDelay after the last change, with at least one lock, fires a
// burst at the locked objects; the burst's end (or an empty magazine) disarms it until the
// element can fire again.
#include "weapons/WeaponDesc.h"

#include "Fenwold/hud/HudTargetCursors.h"
#include "weapons/ElementController.h"
#include "weapons/ElementTargeting.h"

// Splits lock-and-fire into a per-frame update and a press handler that share secondaryState,
// secondaryTimer and lockedCount across the weapon's elements. The press handler fires nothing
// itself: it moves an armed weapon to firing, and the next update starts the burst and launches
// the shots. The update arms a disarmed weapon, collects locks while armed, and disarms it after
// the burst. Both write the launch speed into the element's controller and the target position
// into its targeting.
void WeaponDesc::updateWithSecondaryTrigger(const Vector3& launch, const Vector3& target, float angle,
                                            float launchSpeed, std::uint32_t frameTimeMs,
                                            const CWorldObjectBuffer* radar, bool lockSoundAndOcclusion,
                                            std::int32_t team) {
  launchPosition = launch;
  angleValue = angle;
  secondaryTimer += frameTimeMs;
  const bool infinite = infiniteAmmo != 0;
  for (std::int32_t i = 0; i < MAX_WEAPON_ELEMENTS; ++i) {
    WeaponElementDef* element = elements[i];
    if (!element) continue;
    if (element->controller) element->controller->launchSpeed = launchSpeed;
    ElementTargeting* targeting = element->getTargeting();
    if (targeting) targeting->setTargetPosition(target);
    currentTarget =
        acquireTarget(i, frameTimeMs, radar, lockSoundAndOcclusion, element->NumberElementsPerShot, team);
    element->updateTimers(frameTimeMs);
    element->trigger.update(frameTimeMs);
    element->angleValue = angleValue;
    if (targeting && targeting->kind == ElementTargeting::Targeting_GAMEOBJECT) {
      if (!element->fireRequested && secondaryState == SECONDARY_FIRING) startBurst(element);
      // An empty magazine alone does not disarm: with shotsLeft 0 and spareMagazines 1 the else
      // branch still runs.
      if (element->shotsLeft <= 0 && element->spareMagazines <= 0) {
        secondaryState = SECONDARY_DISARMED;
      } else {
        if (element->canFire() && secondaryState == SECONDARY_DISARMED) secondaryState = SECONDARY_ARMED;
        // Locks are gathered while armed and not while firing, so lockedCount stays as it was at
        // the press for the length of the burst. Arming just above takes effect in this same pass.
        if (secondaryState == SECONDARY_ARMED) {
          if (element->controller)
            element->controller->acquireTargets(launch, target, frameTimeMs, currentTarget, ElementTrigger::HELD,
                                                &candidates);
          const std::int32_t before = lockedCount;
          lockedCount = targeting->getNumAimedAtObjects();
          // The sound marks a rise in the count: going from 1 lock to 2 plays it, while staying at
          // 2 or falling to 1 is silent.
          if (lockedCount > before && lockSoundAndOcclusion) element->lockedOnSound.play(launch);
        }
      }
    }
    element->currentLaunchPoint = launch;
    if ((element->trigger.getFireSignal() != 0 || element->fireRequested) && lockedCount > 0) {
      if (targeting)
        for (std::int32_t k = 0; k < lockedCount; ++k) AddTargetCursorToMainHud(targeting->getAimedAtObject(k));
      std::uint8_t fired = 0;
      Vector3 point = launch;
      element->fire(point, infinite, owner, angleValue, &fired);
      if (!element->fireRequested) secondaryState = SECONDARY_DISARMED;  // the burst is over
    }
  }
}

bool WeaponDesc::pressSecondaryTrigger(const Vector3& launch, const Vector3& target, float angle, float launchSpeed,
                                       std::int32_t i) {
  angleValue = angle;
  launchPosition = launch;
  if (secondaryState == SECONDARY_DISARMED) {
    // A late press on a disarmed weapon still restarts the delay. With a delay of 500, a press at
    // 900 resets the timer to 0, and a press 300 ms later is refused even if the weapon has armed
    // meanwhile.
    if (secondaryTimer > secondPressDelay) secondaryTimer = 0;
  } else if (secondaryState == SECONDARY_ARMED) {
    if (secondaryTimer > secondPressDelay) {
      secondaryState = SECONDARY_FIRING;
      secondaryTimer = 0;
    }
  }
  // Without a lock the press falls back to armed, but the timer was already reset, so the next
  // press has to wait out the delay again.
  if (lockedCount == 0 && secondaryState == SECONDARY_FIRING) secondaryState = SECONDARY_ARMED;
  WeaponElementDef* element = (i >= 0 && i < MAX_WEAPON_ELEMENTS) ? elements[i] : nullptr;
  if (!element || secondaryState != SECONDARY_FIRING) return false;
  if (element->controller) element->controller->launchSpeed = launchSpeed;
  if (ElementTargeting* targeting = element->getTargeting()) targeting->setTargetPosition(target);
  return true;
}
