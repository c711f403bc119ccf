// Element_INSTANT on a fired element: a beam (finite ray) or a cylinder from the launch point,
// cut short where it meets the ground or the nearest object, fading out over its burst.
#include "weapons/ElementKinds.h"
#include "Fenwold/kinematics/Orientation.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionRay.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/ModelInst.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "weapons/ElementController.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementSteering.h"
#include "weapons/WeaponElement.h"
#include "weapons/WeaponElementModel.h"

#include <algorithm>

namespace {
// Passed to instantiateByName for both collision shapes made here.
constexpr std::uint32_t COLLISION_MANAGER = 0x81000000;

// Null when the element has no shape or its shape is not a finite ray, so a cylinder passes
// through the callers untouched. The type is checked first because the static_cast does not check
// it.
CCollisionRay* rayOf(ElementDrawData* d) {
  return d->collisionObject && d->collisionObject->getType() == CCollisionObject::COLLISION_FINITE_RAY
             ? static_cast<CCollisionRay*>(d->collisionObject)
             : nullptr;
}
}  // namespace

// Aims the element, gives it a shape and then its model. The result depends on the model alone: a
// shape that cannot be made leaves collisionObject as it was and is not a failure.
bool Element_INSTANT::initialiseElement(ElementDrawData* d, const Vector3*, const float*, WeaponElement* e,
                                        const float*) {
  d->scale = Vector3(1.0f, 1.0f, 1.0f);
  d->expireFinished = false;
  d->targetHandle = controller ? controller->nextAimedAtObject() : 0;
  d->position = d->launchPosition;
  // Writes d->direction, which the yaw and pitch below are derived from, so it has to come before
  // them.
  getSteeringDirection(getTargeting(), d, d->direction);
  float pitch = 0.0f, yaw = 0.0f;
  computeYawPitchBetweenPoints(d->position, d->position + d->direction, &pitch, &yaw);
  eulerZYXToMatrix(yaw, -pitch, 0.0f, d->orientation);

  // Without its shape the beam still shows; it just hits nothing.
  std::uint32_t handle = 0;
  CResource* resource = nullptr;
  if (collisionPrimitive == PRIMITIVE_RAY) {
    if (theObjectManager && theObjectManager->instantiateByName(COLLISION_MANAGER, "CollisionFiniteRay", &handle) &&
        theObjectManager->acquireResource(handle, &resource)) {
      if (auto* ray = dynamic_cast<CCollisionRay*>(resource)) {
        // The ray points into d rather than copying from it, so moveElement turns and shifts the
        // ray just by writing position and direction. d must therefore stay in place for as long
        // as the ray is used.
        ray->position = &d->position;
        ray->direction = &d->direction;
        ray->length = CollisionLength;
        e->d_pCollisionObject = ray;
        d->collisionObject = ray;
        // Run at once, so that the beam has its shortened length before it is first drawn.
        checkCollisions(d, 0);
      }
    }
  } else if (theObjectManager && theObjectManager->instantiateByName(COLLISION_MANAGER, "CollisionCylinder", &handle) &&
             theObjectManager->acquireResource(handle, &resource)) {
    if (auto* cylinder = dynamic_cast<CCollisionCylinder*>(resource)) {
      cylinder->position = &d->position;
      cylinder->orientation = &d->orientation;
      cylinder->offset = Vector3();
      cylinder->localOrientation.setIdentity();
      cylinder->radius = CollisionRadius;
      cylinder->height = CollisionLength;
      e->d_pCollisionObject = cylinder;
      d->collisionObject = cylinder;
    }
  }
  return instantiateElementModel(modelTypeId, d);
}

// Works on rays only. The ground is tested first and the nearest object second, so that the object
// has to beat the length the ground left. With ground at 80 and an object at 50, the ray ends at
// 55 with its contact at 50; an object at 90 does not replace the ground contact.
void Element_INSTANT::checkCollisions(ElementDrawData* d, std::uint32_t) {
  CCollisionRay* ray = rayOf(d);
  if (!ray) return;
  if (StopCollisionAtGround) {
    if (CAIMap* map = getWorldMgr()->getAIMap()) {
      Vector3 point, normal;
      std::int32_t distance = 0;
      if (map->intersectRay(d->position, d->direction, static_cast<std::int32_t>(CollisionLength), &point, &normal,
                            &distance)) {
        d->groundContact = true;
        ray->length = static_cast<float>(distance);
        d->contactPoint = point;
        d->contactNormal = normal;
        d->contactDirection = normal;
      }
    }
  }
  if (!StopCollisionAtObject) return;
  float distance = 0.0f;
  std::uint32_t handle = 0;
  if (!findNearestRayHit(getTargeting(), ray, &distance, &handle, CollisionLength)) return;
  if (handle && distance < ray->length) {
    // A little past the surface, so the beam's end is inside what it hit.
    ray->length = distance * 1.1f;
    d->contactPoint = d->position + d->direction * distance;
    d->hitObjectHandle = handle;
    d->groundContact = false;
    d->hitThisStep = true;
  } else if (d->hitObjectHandle) {
    // An object hit earlier is still recorded, so the beam keeps reaching to that contact point,
    // measured anew from the present position.
    ray->length = (d->contactPoint - d->position).length() * 1.1f;
    d->groundContact = false;
    d->hitThisStep = true;
  }
}

// With followGunDirection the start point follows the gun, shifted by this shot's own offset;
// otherwise only the direction is renewed.
void Element_INSTANT::moveElement(ElementDrawData* d, std::uint32_t, CCollisionObject*) {
  ElementTargeting* targeting = getTargeting();
  if (targeting && targeting->followGunDirection)
    d->position = currentLaunchPoint + d->shotOffset.multiplyByMatrix(d->orientation);
  getSteeringDirectionRolled(targeting, d, angleValue, d->direction);
}

// The longer of the two durations counts: with 300 and 500 the element ends once its age passes
// 500.
bool Element_INSTANT::isExpired(std::uint32_t age, ElementDrawData*) {
  return age > std::max(BurstDuration, CollisionDuration);
}

// Only ever switches collision off, so a caller's earlier decision to disable it stands.
void Element_INSTANT::limitCollision(ElementDrawData* d, std::uint8_t* collisionEnabled) {
  if (d->elementAge > CollisionDuration) *collisionEnabled = 0;
}

// Returns 0 for fully visible and 1 for gone. FadeOutDuration is used as the age at which fading
// starts, not as a length: with 300 and a BurstDuration of 500, age 400 gives 100 / 200 = 0.5.
float Element_INSTANT::fadeAt(std::uint32_t age) const {
  const std::uint32_t begin = FadeOutDuration;  // BeginFadeOutDuration
  if (age <= begin) return 0.0f;
  // A burst no longer than its fade start is faded out at once.
  if (BurstDuration <= begin) return 1.0f;
  // Age and BurstDuration both exceed begin here, so neither subtraction goes below zero and the
  // divisor is not zero.
  const float f = static_cast<float>(age - begin) / static_cast<float>(BurstDuration - begin);
  return std::clamp(f, 0.0f, 1.0f);
}

void Element_INSTANT::renderElement(ElementDrawData* d) {
  CModelInst* instance = d->modelInstance;
  if (!instance) return;
  const float f = fadeAt(d->elementAge);
  // The alpha goes to a material of the element definition, not to this one element, so it is set
  // again before each draw.
  MatCore::SetMaterialAlpha(materialHandle, static_cast<std::int32_t>((1.0f - f) * 255.0f));
  // Stretches the model along x to the ray's current length, so a beam cut short by a hit is also
  // drawn short.
  if (CCollisionRay* ray = rayOf(d)) d->scale.x = ray->length;
  drawElementModel(d);
}
