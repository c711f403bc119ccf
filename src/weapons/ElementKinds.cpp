#include "weapons/ElementKinds.h"

#include "MatCore8/HWBaseObject.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ShotRecord.h"

bool Element_INSTANT::createDrawData(ElementDrawData** out) {
  void* block = WeaponSystemMemoryManager::allocate(weapon_memory::INSTANT_DRAW_DATA, sizeof(ElementDrawData));
  *out = static_cast<ElementDrawData*>(block);
  return block != nullptr;
}

bool Element_PROJECTILE::createDrawData(ElementDrawData** out) {
  void* block = WeaponSystemMemoryManager::allocate(weapon_memory::PROJECTILE_DRAW_DATA, sizeof(ProjectileDrawData));
  *out = static_cast<ElementDrawData*>(block);
  return block != nullptr;
}

void Element_PROJECTILE::placeShotModels(const TCascadedNode& weaponTransform) {
  if (!VisibleBeforeLaunch) return;
  if ((spareMagazines <= 0 && shotsLeft <= 0) || (burstIndex == 0 && !canFire())) return;
  currentLaunchPoint = weaponTransform.translation;
  for (std::int32_t i = burstIndex; i < NumberElementsPerShot && i < MAX_ELEMENT_PROJECTILES; ++i) {
    ShotRecord* shot = shots[i];
    if (!shot || !shot->modelInstance) continue;
    TCascadedNode placement = weaponTransform;
    placement.translation = weaponTransform.translation + shot->offset.multiplyByMatrix(weaponTransform.rotation);
    shot->setModelTransform(placement);
  }
}
