// STAND-IN weapon services: see WeaponServicesStandIn.h.
#include "weapons/WeaponServicesStandIn.h"

#include <algorithm>
#include <cstring>
#include <new>

bool findMuzzleDummy(const CModelElement*, Vector3*) { return false; }

void WeaponElementDef::startLaunchEffects(const Vector3&, const Vector3&) {}
void WeaponElementDef::updateLaunchEffects(std::uint32_t, const Vector3&, const Vector3&, const Matrix3x3&) {}
void WeaponElementDef::stopEffects() {}

// With damagesEverything off nothing can be hurt, whatever the list holds; with it on, the listed
// handles are the exceptions.
bool WeaponElement::canDamage(std::uint32_t handle) const {
  return damagesEverything && std::find(protectedHandles.begin(), protectedHandles.end(), handle) == protectedHandles.end();
}

bool WeaponElement::getDamageInfo(std::uint32_t out[7]) const {
  std::memset(out, 0, 7 * sizeof(std::uint32_t));
  // Copies the float's bits without converting them: 1.0 arrives in the word as 0x3F800000.
  std::memcpy(&out[4], &incendiary, sizeof incendiary);
  return true;
}
