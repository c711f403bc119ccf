// Stand-in animal manager (see the header).
#include "ai/AnimalMgrStandIn.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/vectormath.h"

// Creates a pickup at the owner's current position through the object manager, passing on the
// owner's handle and team, then looks the new object up by its handle to name it.
bool CAnimalMgr::spawnAmmoPickup(CGameObject* owner) {
  if (!owner || !theObjectManager) return false;
  Vector3 position;
  owner->GetCurrentPosition(position);
  Matrix3x3 orientation;
  std::uint32_t handle = 0;
  if (!theObjectManager->createObjectOfTypeWithHandle(&handle, PICKUP_TYPE_ID, owner->getResourceHandle(), &position,
                                                      &orientation, static_cast<std::int32_t>(owner->d_team)))
    return false;
  CResource* resource = nullptr;
  if (theObjectManager->acquireResource(handle, &resource) && resource)
    theObjectManager->renameObject(static_cast<CGameObject*>(resource), "sp-ammo pickup");
  // A pickup that cannot be looked up stays unnamed but still counts as made.
  return true;
}
