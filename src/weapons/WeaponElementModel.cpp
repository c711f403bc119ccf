#include "weapons/WeaponElementModel.h"

#include "GameManagement/GameObjectManager.h"
#include "R3Adudez/ModelInst.h"
#include "weapons/ElementDrawData.h"

namespace {
constexpr std::uint32_t WEAPON_ELEMENT_MODEL_MODEL_OBJECT_MANAGER = 0x83000000;
}

bool instantiateElementModel(std::uint32_t modelTypeId, ElementDrawData* d) {
  // A weapon file without an Appearance block gives its element no model: the shot flies and
  // collides unseen. Refusing it would leave the launched element without its collision shape
  // and explosion sphere while it still flies.
  if (modelTypeId == 0) {
    d->modelHandle = 0;
    d->modelInstance = nullptr;
    return true;
  }
  std::uint32_t handle = 0;
  if (!theObjectManager || !theObjectManager->instantiateByTypeId(WEAPON_ELEMENT_MODEL_MODEL_OBJECT_MANAGER, modelTypeId, &handle))
    return false;
  CResource* resource = nullptr;
  auto* instance = theObjectManager->acquireResource(handle, &resource) ? dynamic_cast<CModelInst*>(resource) : nullptr;
  if (!instance) {
    theObjectManager->releaseResource(handle);
    return false;
  }
  d->modelHandle = handle;
  d->modelInstance = instance;
  return true;
}

void drawElementModel(ElementDrawData* d) {
  CModelInst* instance = d->modelInstance;
  if (!instance) return;
  instance->transform.translation = d->position;
  instance->transform.rotation = d->orientation;
  instance->transform.scale = d->scale;
  if (instance->model) instance->Render();
}
