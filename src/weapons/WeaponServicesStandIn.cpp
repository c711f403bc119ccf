// STAND-IN weapon services: see WeaponServicesStandIn.h.
#include "weapons/WeaponServicesStandIn.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace weapon_standin {
TLog& log() {
  static TLog s;
  return s;
}
void reset() { log() = TLog{}; }
}  // namespace weapon_standin

Weapon* createAIWeapon(const char* fileName, float, std::uint32_t owner) {
  auto& l = weapon_standin::log();
  const std::string name = fileName ? fileName : "";
  l.created.push_back(name);
  if (std::find(l.failing.begin(), l.failing.end(), name) != l.failing.end()) return nullptr;
  void* memory = allocateWeapon(sizeof(Weapon));
  if (!memory) return nullptr;
  auto* weapon = new (memory) Weapon;
  weapon->owner = owner;
  return weapon;
}

bool findMuzzleDummy(const CModelElement*, Vector3*) { return false; }

void WeaponElementDef::startLaunchEffects(const Vector3&, const Vector3&) {}
void WeaponElementDef::updateLaunchEffects(std::uint32_t, const Vector3&, const Vector3&, const Matrix3x3&) {}
void WeaponElementDef::stopEffects() {}

bool WeaponElement::canDamage(std::uint32_t handle) const {
  return damagesEverything && std::find(protectedHandles.begin(), protectedHandles.end(), handle) == protectedHandles.end();
}

bool WeaponElement::getDamageInfo(std::uint32_t out[7]) const {
  std::memset(out, 0, 7 * sizeof(std::uint32_t));
  std::memcpy(&out[4], &incendiary, sizeof incendiary);
  return true;
}
