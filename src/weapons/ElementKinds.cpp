#include "weapons/ElementKinds.h"

#include "MatCore8/HWBaseObject.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ShotRecord.h"

#include <new>

namespace {
// Every field starts cleared; no light or effect is live.
void clearDrawData(ElementDrawData* d) {
  for (std::uint16_t& light : d->expireLights) light = NO_LIGHT_EFFECT;
  for (std::uint16_t& light : d->elementLights) light = NO_LIGHT_EFFECT;
  d->contactLight = NO_LIGHT_EFFECT;
  d->scale = Vector3(1.0f, 1.0f, 1.0f);
  d->firstContact = true;
}
}  // namespace

bool Element_INSTANT::createDrawData(ElementDrawData** out) {
  void* block = WeaponSystemMemoryManager::allocate(weapon_memory::INSTANT_DRAW_DATA, sizeof(ElementDrawData));
  *out = block ? new (block) ElementDrawData{} : nullptr;
  if (*out) clearDrawData(*out);
  return block != nullptr;
}

void Element_INSTANT::destroyDrawData(ElementDrawData* d) {
  WeaponSystemMemoryManager::free(weapon_memory::INSTANT_DRAW_DATA, sizeof(ElementDrawData), d);
}

bool Element_PROJECTILE::createDrawData(ElementDrawData** out) {
  void* block = WeaponSystemMemoryManager::allocate(weapon_memory::PROJECTILE_DRAW_DATA, sizeof(ProjectileDrawData));
  *out = block ? new (block) ProjectileDrawData{} : nullptr;
  if (*out) clearDrawData(*out);
  return block != nullptr;
}

void Element_PROJECTILE::destroyDrawData(ElementDrawData* d) {
  WeaponSystemMemoryManager::free(weapon_memory::PROJECTILE_DRAW_DATA, sizeof(ProjectileDrawData), d);
}

void Element_PROJECTILE::placeShotModels(const TCascadedNode& weaponTransform) {
  if (!VisibleBeforeLaunch) return;
  if ((spareMagazines <= 0 && shotsLeft <= 0) || (burstIndex == 0 && !canFire())) return;
  // Only the models move: the launch point stays the logic step's (the muzzle, set as the
  // weapon aims), since this is drawing and a pass that is not drawn must aim the same.
  for (std::int32_t i = burstIndex; i < NumberElementsPerShot && i < MAX_ELEMENT_PROJECTILES; ++i) {
    ShotRecord* shot = shots[i];
    if (!shot || !shot->modelInstance) continue;
    TCascadedNode placement = weaponTransform;
    placement.translation = weaponTransform.translation + shot->offset.multiplyByMatrix(weaponTransform.rotation);
    shot->setModelTransform(placement);
  }
}
