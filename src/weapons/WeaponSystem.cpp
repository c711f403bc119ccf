// Start and stop of the weapon system: the pools and the shared immovable physics object.
#include "GameManagement/GameObjectManager.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponMemory.h"

namespace {
constexpr std::uint32_t PHYSICS_OBJECT_MANAGER = 0x82000000;
std::uint32_t g_physicsHandle = 0;
std::uint32_t g_stagger = 0;
}  // namespace

// The pools come first, and without them no physics object is asked for. A false answer can also
// come after the pools were made, when the object manager or the object is missing.
bool startWeaponSystem() {
  if (!WeaponSystemMemoryManager::createPools()) return false;
  g_physicsHandle = 0;
  if (!theObjectManager) return false;
  return theObjectManager->instantiateByName(PHYSICS_OBJECT_MANAGER, "PhysicsImmovable", &g_physicsHandle);
}

void stopWeaponSystem() {
  WeaponSystemMemoryManager::releasePools();
  g_physicsHandle = 0;
}

std::uint32_t weaponSystemPhysicsHandle() { return g_physicsHandle; }

void resetWeaponStagger() { g_stagger = 0; }
std::uint32_t weaponStagger() { return g_stagger; }
// Answers the offset before raising it: 0, 150, 300 and so on after a reset.
std::uint32_t takeWeaponStagger() {
  const std::uint32_t offset = g_stagger;
  g_stagger += 150;
  return offset;
}
