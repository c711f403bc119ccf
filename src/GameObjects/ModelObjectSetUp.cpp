// Model instances and their collision objects for the factory's kinds (see the header).
#include "GameObjects/ModelObjectSetUp.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionHierarchyBuilder.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "GameObjects/CollisionSphere.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"

namespace {
// Must stay equal to CModelObjectResourceManager::MANAGER_ID, or model requests go to the wrong
// manager.
constexpr std::uint32_t MODEL_MANAGER_ID = 0x83000000;
constexpr std::uint32_t COLLISION_MANAGER_ID = 0x81000000;
}  // namespace

// Works in two steps through the object manager: the first yields a handle, the second turns it
// into a pointer. outHandle is written only on success, and the caller then keeps the handle to
// give the instance back through releaseObjectResource.
CModelInst* instantiateModelObject(std::uint32_t modelTypeId, std::uint32_t* outHandle) {
  std::uint32_t handle = 0;
  if (!theObjectManager || !theObjectManager->instantiateByTypeId(MODEL_MANAGER_ID, modelTypeId, &handle)) {
    assertFailedMsg("Failed to instantiate model", "0", __FILE__, __LINE__);
    return nullptr;
  }
  CResource* resource = nullptr;
  // The resource type is checked because the static_cast below does no check of its own.
  if (!theObjectManager->acquireResource(handle, &resource) || !resource ||
      resource->getResourceType() != CResource::RESOURCETYPE_MODEL) {
    assertFailedMsg("Failed to acquire model", "0", __FILE__, __LINE__);
    theObjectManager->releaseResource(handle);
    return nullptr;
  }
  *outHandle = handle;
  return static_cast<CModelInst*>(resource);
}

// The collision object is given the addresses of the instance's translation and rotation, so it
// follows the instance without being updated. The instance must therefore outlive it: release the
// collision object first.
CCollisionObject* makeModelCollision(CModelInst* pModelInst) {
  ASSERT_TEXT(pModelInst, "d_pModelInst");
  if (!pModelInst || !pModelInst->GetModel() || !theObjectManager) return nullptr;
  Vector3* position = &pModelInst->transform.translation;
  const Matrix3x3* orientation = &pModelInst->transform.rotation;
  CCollisionSimpleHierarchy* pHierarchy = nullptr;
  // A failed build and a successful one without a hierarchy both fall through to the sphere below.
  if (buildCollisionHierarchy(pModelInst, &pHierarchy, nullptr, nullptr)) {
    // Success without a hierarchy would leave the object untouchable: the sphere stands in.
    ASSERT_TEXT(pHierarchy, "pHierarchy");
    if (pHierarchy) {
      pHierarchy->setTransform(position, orientation);
      return pHierarchy;
    }
  }
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByTypeId(COLLISION_MANAGER_ID, CCollisionObject::COLLISION_SPHERE, &handle)) {
    ASSERT_TEXT(false, "0");
    return nullptr;
  }
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) {
    theObjectManager->releaseResource(handle);
    ASSERT_TEXT(false, "pCollisionSphere");
    return nullptr;
  }
  auto* pCollisionSphere = static_cast<CCollisionSphere*>(resource);
  // The radius is copied once, while the two lines below store addresses and so track later
  // movement.
  pCollisionSphere->radius = pModelInst->GetModel()->radius;
  pCollisionSphere->position = position;
  pCollisionSphere->orientation = orientation;
  return pCollisionSphere;
}

void releaseObjectResource(std::uint32_t handle) {
  if (theObjectManager) theObjectManager->releaseResource(handle);
}
