// Effect objects of the player machine's helper objects.
#include "Fenwold/vadad/weapons/VadadEffectObjects.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameEffect.h"
#include "utility/Assert.h"
#include "weapons/WeaponEffectObjects.h"

#include <string>

// Makes an effect by name in three steps, create, acquire and start, and hands back a handle that
// the caller owns and returns through releaseNamedEffect.
std::uint32_t startNamedEffect(const char* definitionName, const Vector3& position, const Matrix3x3& orientation) {
  if (!definitionName || !*definitionName || !theObjectManager) return 0;
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByName(EFFECT_OBJECT_MANAGER, definitionName, &handle) || !handle) {
    assertFailedMsg((std::string("Failed to create particle effect ") + definitionName).c_str(), "false", __FILE__,
                    __LINE__);
    return 0;
  }
  CParticleSystemEffect* effect = acquireEffectObject(handle);
  if (!effect || !effect->start(position, orientation, nullptr)) {
    assertFailedMsg((std::string("Failed to start particle effect ") + definitionName).c_str(), "false", __FILE__,
                    __LINE__);
    // The effect already exists here, and returning 0 leaves the caller nothing to release, so it
    // is given back now.
    theObjectManager->releaseResource(handle);
    return 0;
  }
  effect->turnOn();
  return handle;
}

// An empty handle is accepted, so callers can release a slot before filling it.
void releaseNamedEffect(std::uint32_t* handle) {
  if (*handle && theObjectManager) theObjectManager->releaseResource(*handle);
  *handle = 0;
}
