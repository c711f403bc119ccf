// Objects as the targeting sees them (see the header).
#include "weapons/TargetObjects.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"

namespace target_objects {

CGameObject* acquire(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  // A handle to a resource that is not a game object also gives null.
  return dynamic_cast<CGameObject*>(r);
}

// Falls back to the current position also when the collision object cannot supply a centre. The
// object must not be null, here and in radiusOf.
Vector3 centreOf(CGameObject* object) {
  Vector3 centre;
  if (!object->d_pCollisionObject || !object->d_pCollisionObject->getCentre(&centre)) object->GetCurrentPosition(centre);
  return centre;
}

float radiusOf(CGameObject* object) {
  float radius = 0.0f;
  if (object->d_pCollisionObject) object->d_pCollisionObject->getBoundingRadius(&radius);
  return radius;
}

}  // namespace target_objects
