// WeaponElementDef: the firing and charging sounds, and the element's appearance.
#include "weapons/WeaponElementDef.h"

#include "GameManagement/GameObjectManager.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"
#include "weapons/ElementTargeting.h"

#include <cstdio>

namespace {
constexpr std::uint32_t WEAPON_ELEMENT_SOUNDS_MODEL_OBJECT_MANAGER = 0x83000000;

// The frame of release already counts as not held, so the sounds stop at once instead of waiting
// for IDLE.
bool triggerNotHeld(const ElementTrigger& trigger) {
  return trigger.buttonPhase == ElementTrigger::JUST_RELEASED || trigger.buttonPhase == ElementTrigger::IDLE;
}

}  // namespace

// The sound belongs to the first launch effect, so with no launch effects there is nothing to move
// or stop, yet the handle is still cleared. Recoil counts as firing: the handle survives a
// released trigger until isRecoiling() turns false.
void WeaponElementDef::updateFiringSound() {
  WeaponSoundHolder* sound = nullptr;
  if (launchParticles.TotalEffects > 0) sound = &launchParticles.effects[0]->sound;
  if (firingSoundHandle && sound) sound->move(firingSoundHandle, currentLaunchPoint, Vector3());
  if (!isRecoiling() && triggerNotHeld(trigger)) {
    // Only a looping sound is stopped: a single shot's sound plays out.
    if (firingSoundHandle && sound && sound->isLooping()) sound->stop(firingSoundHandle);
    firingSoundHandle = 0;
  }
}

// Meant to be called repeatedly while the trigger is held, since each call starts, moves or
// repitches the sounds from the current charge. Zero in either handle means that sound has not
// been started.
void WeaponElementDef::updateChargeSounds(bool useGiven, float givenCharge) {
  if (triggerNotHeld(trigger)) {
    if (chargingSoundHandle) chargingSound.stop(chargingSoundHandle);
    if (fullyChargedSoundHandle) fullyChargedSound.stop(fullyChargedSoundHandle);
    chargingSoundHandle = 0;
    fullyChargedSoundHandle = 0;
    return;
  }
  float remaining;
  const ElementTargeting* targeting = getTargeting();
  // Lock-on progress takes precedence, even over a charge passed in by the caller; the trigger's
  // own charge is the last resort.
  if (targeting && targeting->kind == ElementTargeting::Targeting_GAMEOBJECT)
    remaining = static_cast<const GameObjectTargeting*>(targeting)->getLockOnRemainder();
  else if (useGiven)
    remaining = givenCharge;
  else
    remaining = trigger.getChargeRemainder();
  const float x = 1.0f - remaining;

  if (!chargingSoundHandle) {
    chargingSoundHandle = chargingSound.play(currentLaunchPoint);
  } else if (x <= 1.0f) {
    chargingSound.move(chargingSoundHandle, currentLaunchPoint, Vector3());
    // Pitch climbs with charge from 0.01 to 2.0, and half charge gives 0.5 * 1.99 + 0.01 = 1.005.
    // The offset keeps it above zero at the start.
    chargingSound.setPitch(chargingSoundHandle, x * 1.99f + 0.01f);
  }
  if (x == 1.0f) {
    if (!fullyChargedSoundHandle) {
      fullyChargedSoundHandle = fullyChargedSound.play(currentLaunchPoint);
    } else {
      fullyChargedSound.move(fullyChargedSoundHandle, currentLaunchPoint, Vector3());
      // Runs from the second fully charged update on. The handle is deliberately left non-zero
      // here, because clearing it would make the next call start the charging sound again.
      if (chargingSoundHandle) chargingSound.stop(chargingSoundHandle);
    }
  }
}

bool WeaponElementDef::setAppearance(const AppearanceRecord& record) {
  if (!theObjectManager || !record.modelName) return false;
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByName(WEAPON_ELEMENT_SOUNDS_MODEL_OBJECT_MANAGER, record.modelName, &handle)) return false;
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) {
    // The new instance is given back here, and the previous model stays in place because
    // modelHandle has not been touched yet.
    theObjectManager->releaseResource(handle);
    return false;
  }
  if (modelHandle) theObjectManager->releaseResource(modelHandle);
  modelHandle = handle;
  theObjectManager->getTypeIdByNameInManager(WEAPON_ELEMENT_SOUNDS_MODEL_OBJECT_MANAGER, record.modelName, &modelTypeId);
  if (record.MaterialID && record.MaterialID[0] != '\0') {
    std::uint32_t found = 0;
    std::uint32_t material = 0;
    // An unknown material is reported and zeroed but does not fail the call, as the model itself
    // has already been swapped.
    if (!MatCore::FindMaterialsByMatID(record.MaterialID, &material, 1, &found) || found == 0) {
      char message[160];
      std::snprintf(message, sizeof message, "Failed to find materialID %s", record.MaterialID);
      assertFailedMsg(message, "0", __FILE__, __LINE__);
      materialHandle = 0;
    } else {
      materialHandle = material;
    }
  }
  return true;
}
