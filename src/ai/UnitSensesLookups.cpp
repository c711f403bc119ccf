/*
 * Resolves handles to game objects through the object manager, checking the resource type before
 * the cast. The two look-ups differ in how they take a failed search: a sensed object must exist,
 * while a weapon may outlive its owner.
 */
#include "ai/UnitSensesLookups.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

#include <string>

CGameObject* acquireSensedObject(std::uint32_t handle, const char* who) {
  CResource* resource = nullptr;
  // A missing object manager counts as a handle not found.
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) {
    ASSERT_TEXT(0, "0");
    fatalStop((std::string(who) + " sensed an object that cannot be found by its handle").c_str());
  }
  const bool isObject = resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
  ASSERT_TEXT(isObject, "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  return isObject ? static_cast<CGameObject*>(resource) : nullptr;
}

CGameObject* acquireWeaponOwner(const CGameObject* weapon) {
  if (!weapon || !theObjectManager) return nullptr;
  CResource* resource = nullptr;
  std::uint32_t owner = weapon->d_ownerHandle;
  // No assertion here: an owner that has gone is an ordinary case, and the caller must handle
  // null.
  if (!theObjectManager->acquireResource(owner, &resource)) return nullptr;
  ASSERT_TEXT(resource, "pResource");
  const bool isObject = resource && resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
  ASSERT_TEXT(isObject, "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  return isObject ? static_cast<CGameObject*>(resource) : nullptr;
}
