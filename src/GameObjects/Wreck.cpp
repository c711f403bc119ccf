// The wreck game object (see the header).
#include "GameObjects/Wreck.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/ModelObjectSetUp.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "Fenwold/camera/GameCamera.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "utility/intersection.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Type ids of what runs into wrecks.
constexpr std::uint32_t WRECK_WEAPON_ELEMENT = 0x01000004;
constexpr std::uint32_t WRECK_ANIMAL_STEG = 0x02000000;
constexpr std::uint32_t ANIMAL_LANDVEHICLE_EF = 0x02000005;
constexpr std::uint32_t ANIMAL_LANDVEHICLE_ISC = 0x02000006;
constexpr std::uint32_t WRECK_COLLISION_MANAGER_ID = 0x81000000;

bool isInfantry(std::uint32_t type) { return type == ANIMAL_BLOKE_ISC || type == ANIMAL_BLOKE_EF; }

bool takesWreckCollisions(std::uint32_t type) {
  return type == WRECK_WEAPON_ELEMENT || type == WRECK_ANIMAL_STEG || type == ANIMAL_LANDVEHICLE_EF ||
         type == ANIMAL_LANDVEHICLE_ISC;
}

}  // namespace

bool CWreck::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(CWreck), [](void* block, std::uint32_t) -> CGameObject* { return new (block) CWreck; });
}

CWreck::~CWreck() {
  // The collision object goes before the model, because a ghost's point holds the address of the
  // model instance's translation. That address is cleared only if it is still this wreck's, since
  // another ghost may have redirected the point in the meantime.
  if (d_pCollisionObject) {
    // The shared point is everyone's: it must not keep pointing into this wreck's model.
    if (d_pCollisionObject->getType() == CCollisionObject::COLLISION_POINT && d_pModelInst &&
        d_pCollisionObject->position == &d_pModelInst->transform.translation)
      d_pCollisionObject->position = nullptr;
    releaseObjectResource(d_collisionHandle);
    d_pCollisionObject = nullptr;
  }
  if (d_pModelInst) {
    releaseObjectResource(d_modelHandle);
    d_pModelInst = nullptr;
  }
}

// The order of the va_arg reads is the contract with the creator: model type id, position pointer,
// orientation pointer, flags. d_flags has to be set before setUpModelAndCollision, which reads it.
bool CWreck::initialise(std::uint32_t ownerHandle, std::va_list* args) {
  CGameObject::initialise(ownerHandle, args);
  ASSERT_TEXT(args, "args");
  if (!args) return false;
  d_team = 2;
  d_modelTypeId = va_arg(*args, std::uint32_t);
  const Vector3* pPosition = va_arg(*args, const Vector3*);
  const Matrix3x3* pOrientation = va_arg(*args, const Matrix3x3*);
  d_flags = va_arg(*args, std::uint32_t);
  ASSERT_TEXT(pPosition, "pPosition");
  ASSERT_TEXT(pOrientation, "pOrientation");
  if (!pPosition || !pOrientation) return false;
  if (!setUpModelAndCollision(*pPosition, *pOrientation)) return false;

  d_enabled = true;
  d_health = 0;
  showEnergyBar = false;
  movable = false;
  energyToDamage = 0.0f;
  energyToDamageStationary = 0.0f;
  passThru = PENETRABLE_NO;
  maxVelocity = 0.0f;
  damageThreshold = 0.0f;
  mass = MASS;
  // The target starts at the creation height and d_settled starts as 1, so the wreck stays put
  // until setTargetHeight clears d_settled.
  d_targetHeight = pPosition->z;
  d_newWreckCountdown = (d_flags & FLAG_NO_COUNTDOWN) ? 0 : NEW_WRECK_UPDATES;
  return true;
}

// Makes the model instance first, since both kinds of collision object are tied to it. On failure
// nothing is undone here: what was made stays in the members and the destructor gives it back.
bool CWreck::setUpModelAndCollision(const Vector3& position, const Matrix3x3& orientation) {
  d_pModelInst = instantiateModelObject(d_modelTypeId, &d_modelHandle);
  if (!d_pModelInst) return false;
  d_pModelInst->transform.translation = position;
  d_pModelInst->transform.rotation = orientation;
  d_pModelInst->transform.scale = Vector3(1.0f, 1.0f, 1.0f);
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr) {
    d_fadeDistance = vis->defaultfadedistance;
    d_drawDistance = vis->defaultdrawdistance;
  }
  if (CModel* model = d_pModelInst->GetModel()) model->visibilityType = CModel::VISIBLE_CUSTOM;

  if (d_flags & FLAG_GHOST) {
    // A ghost files itself into the landscape by its position and touches nothing.
    d_collisionFlags.d_collidable = false;
    d_enabled = true;
    std::uint32_t handle = 0;
    // From here on a ghost succeeds even without its collision point; it is still drawn, and
    // onContact leaves early on the null d_pCollisionObject.
    if (!theObjectManager->instantiateByTypeId(WRECK_COLLISION_MANAGER_ID, CCollisionObject::COLLISION_POINT, &handle)) {
      assertFailedMsg("Failed to instantiate collision point for ghost wreck", "0", __FILE__, __LINE__);
      return true;
    }
    CResource* resource = nullptr;
    if (!theObjectManager->acquireResource(handle, &resource) || !resource) {
      theObjectManager->releaseResource(handle);
      assertFailedMsg("Failed to acquire collision point for ghost wreck", "0", __FILE__, __LINE__);
      return true;
    }
    d_pCollisionObject = static_cast<CCollisionObject*>(resource);
    // The point keeps an address, not a copy, so it follows the model while animate moves it.
    d_pCollisionObject->position = &d_pModelInst->transform.translation;
    d_collisionHandle = handle;
    return true;
  }

  d_pCollisionObject = makeModelCollision(d_pModelInst);
  if (!d_pCollisionObject) return false;
  d_collisionHandle = d_pCollisionObject->getResourceHandle();
  // The collision object is kept either way; only the flag differs.
  if (!(d_flags & FLAG_SOLID)) d_collisionFlags.d_collidable = false;
  d_enabled = true;
  return true;
}

void CWreck::update(std::uint32_t) {
  // Counts calls, not milliseconds, and stops at 0.
  if (d_newWreckCountdown > 0) --d_newWreckCountdown;
}

bool CWreck::animate(std::uint32_t stepMs) {
  if (d_settled || !d_pModelInst) return false;
  float& z = d_pModelInst->transform.translation.z;
  const float dz = d_targetHeight - z;
  // The floor takes over below 50 units (0.1 / 0.002). With 100 units left and a 50 ms step, rate
  // is 0.2 and the model moves 10; with 10 units left, the floor makes it move 5.
  const float rate = std::max(std::fabs(dz) * SETTLE_RATE, MIN_SETTLE_SPEED);
  const float reach = rate * static_cast<float>(stepMs);
  if (dz < -SETTLE_TOLERANCE) {
    // The min ends the step at the target, so a long frame cannot overshoot and swing back.
    z -= std::min(-dz, reach);
    return true;
  }
  if (dz > SETTLE_TOLERANCE) {
    z += std::min(dz, reach);
    return true;
  }
  // Reached only when a call finds the height already within tolerance. The step that arrives
  // still returns true, and the wreck counts as moving until the next call.
  d_settled = 1;
  return false;
}

void CWreck::render() {
  if (!d_enabled || !d_pModelInst) return;
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr) vis->setModelDistances(d_pModelInst->GetModel(), d_fadeDistance, d_drawDistance);
  d_pModelInst->Render();
}

void CWreck::onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) {
  // Looks at the countdown alone, whereas onContact also removes a wreck that is still settling.
  if (other && other->GetType() == ANIMAL_VADAD && d_newWreckCountdown != 0 && theObjectManager)
    theObjectManager->queueDelete(this);
}

void CWreck::onContact(CGameObject* other) {
  currentContactPair.first = this;
  currentContactPair.second = other;
  if (!other) return;
  const std::uint32_t type = other->GetType();
  if (isInfantry(type)) return;
  if (type == CGameCamera::TYPE_ID) {
    other->onContact(this);
    return;
  }
  if (!d_pCollisionObject || !other->d_pCollisionObject) return;
  Vector3 ownMotion = getStepMotion();
  const Vector3 otherMotion = other->getStepMotion();
  LList intersections;
  Vector3 point, normal;
  float time = 0.0f;
  // Sweeps both objects along their motion for the step, so a hit between the start and end
  // positions is found as well.
  if (d_pCollisionObject->intersectTemporal(other->d_pCollisionObject, &ownMotion, &otherMotion, &point, &normal,
                                            &time, &intersections)) {
    if (type == ANIMAL_VADAD) {
      if (isRemovedByMachine()) {
        if (theObjectManager) theObjectManager->queueDelete(this);
      } else {
        other->onCollision(this, point, normal, &intersections);
      }
    } else if (takesWreckCollisions(type)) {
      other->onCollision(this, point, normal, &intersections);
    }
  }
  // The early returns above leave before the list exists; past that point every path ends here, so
  // its elements are given back with or without a hit.
  deleteIntersectionList(&intersections);
}

bool CWreck::GetCurrentPosition(Vector3& out) {
  if (!d_pModelInst) return false;
  out = d_pModelInst->transform.translation;
  return true;
}

// Hands out an address inside the model instance, valid only while that instance lives.
bool CWreck::getOrientation(const Matrix3x3** out) {
  if (!d_pModelInst) return false;
  *out = &d_pModelInst->transform.rotation;
  return true;
}
