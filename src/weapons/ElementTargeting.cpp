// The targeting base, set-direction steering, the beam's nearest target and the steering
// seam the fired elements call.
#include "weapons/ElementTargeting.h"
#include "Fenwold/kinematics/Orientation.h"

#include "GameObjects/CollisionRay.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementSteering.h"
#include "weapons/TargetObjects.h"
#include "weapons/TargetObjectsBuffer.h"

#include <limits>

// --- base ---

void ElementTargeting::acquireTargets(const Vector3& position, std::uint32_t, std::uint32_t, std::int32_t,
                                      TargetObjectsBuffer* buffer) {
  // The base uses only the position and the buffer. The buffer is kept by pointer, so it must
  // still exist when findNearestRayHit reads it.
  setTargetPosition(position);
  targetBuffer = buffer;
}

std::uint32_t ElementTargeting::getAimedAtObject(std::int32_t) { return 0; }

void ElementTargeting::getDirectionRolled(Vector3& out, ElementDrawData*, float) { out.set(1.0f, 0.0f, 0.0f); }

// A fixed X axis, whatever the element is doing; a kind that steers overrides it.
void ElementTargeting::getDirection(Vector3& out, ElementDrawData*) { out.set(1.0f, 0.0f, 0.0f); }

// Rebuilds the orientation from the direction of flight and the given roll. Callers set
// d->direction first.
void ElementTargeting::turnModel(ElementDrawData* d, float roll) {
  float pitch = 0.0f, yaw = 0.0f;
  computeYawPitchBetweenPoints(d->position, d->position + d->direction, &pitch, &yaw);
  eulerZYXToMatrix(yaw, -pitch, roll, d->orientation);
}

// Points the element from its own position at the target position and writes the result into
// d->direction. Without followGunDirection neither direction nor orientation is touched.
void ElementTargeting::followGun(ElementDrawData* d, float roll) {
  if (!followGunDirection) return;
  const Vector3 toTarget = targetPosition - d->position;
  d->direction = toTarget * fastInvSqrt(toTarget.lengthSquared());
  turnModel(d, roll);
}

// Tries every listed object and keeps the closest hit. A false return leaves both outputs
// unwritten; a true return with handle 0 means the list was searched and nothing was met.
bool ElementTargeting::findNearestRayHit(CCollisionObject* ray, float* outDistance, std::uint32_t* outHandle,
                                         float length) {
  if (!targetBuffer) return false;
  if (ray->getType() != CCollisionObject::COLLISION_FINITE_RAY) {
    assertFailedMsg("Cant get collision primitive length for non ray primitive",
                    "CollObj->getType()==CCollisionObjectResourceManager::COLLISION_FINITE_RAY", __FILE__, __LINE__);
    return false;
  }
  auto* finite = static_cast<CCollisionRay*>(ray);
  *outHandle = 0;
  // The caller's own ray is lent the search length, so nothing between here and the restore may
  // return early.
  const float savedLength = finite->length;
  finite->length = length;
  Vector3 start;
  finite->getCentre(&start);
  float best = std::numeric_limits<float>::max();
  for (std::int32_t i = 0; i < targetBuffer->count; ++i) {
    ASSERT_TEXT(i < MAX_TARGET_OBJECTS_BUFFER, "i< MAX_TARGET_OBJECTS_BUFFER");
    // A listed object may no longer be found by its handle; it is passed over and the search goes
    // on.
    CGameObject* object = target_objects::acquire(targetBuffer->entries[i].handle);
    if (!object) {
      ASSERT_TEXT(false, "pResource");
      continue;
    }
    if (!object->getCollisionFlags()->d_collidable || !object->d_pCollisionObject) continue;
    Vector3 point, normal;
    if (!object->d_pCollisionObject->intersect(ray, &point, &normal, nullptr)) continue;
    // Measured from where the beam starts: the nearest object along it is the one it meets.
    const float distance = (point - start).length();
    // Hits at 120, 80 and 95 leave 80 and the second object's handle. On equal distances the
    // earlier entry stays.
    if (distance < best) {
      best = distance;
      *outHandle = targetBuffer->entries[i].handle;
    }
  }
  finite->length = savedLength;
  *outDistance = best;
  return true;
}

// --- SETDIRECTION ---

void SetDirectionTargeting::getDirectionRolled(Vector3& out, ElementDrawData* d, float roll) {
  // Must run before the copy, since it renews d->direction in place. Without gun following, the
  // element's present direction is the answer.
  followGun(d, roll);
  out = d->direction;
}

void SetDirectionTargeting::getDirection(Vector3& out, ElementDrawData* d) { getDirectionRolled(out, d, 0.0f); }

// --- the seam: an element read without a targeting block flies straight ---

void getSteeringDirection(ElementTargeting* targeting, ElementDrawData* d, Vector3& out) {
  // Answering with the element's own direction leaves LinearController::steer no gap to close, so
  // the flight stays straight.
  if (targeting)
    targeting->getDirection(out, d);
  else
    out = d->direction;
}

void getSteeringDirectionRolled(ElementTargeting* targeting, ElementDrawData* d, float roll, Vector3& out) {
  if (targeting)
    targeting->getDirectionRolled(out, d, roll);
  else
    out = d->direction;
}

void updateSteeringTarget(ElementTargeting* targeting, ElementDrawData* d) {
  if (targeting) targeting->updateTarget(d);
}

bool hasSteeringHitTarget(ElementTargeting* targeting, ElementDrawData* d) {
  // Without a targeting there is no target to reach, so the answer is false.
  return targeting && targeting->hasHitTarget(d);
}

bool findNearestRayHit(ElementTargeting* targeting, CCollisionObject* ray, float* outDistance,
                       std::uint32_t* outHandle, float length) {
  // A null targeting answers like one without a list: false, with the outputs unwritten, so
  // callers must test the result before reading them.
  return targeting && targeting->findNearestRayHit(ray, outDistance, outHandle, length);
}

std::uint32_t nextAimedAtObject(ElementTargeting* targeting) { return targeting ? targeting->nextAimedAtObject() : 0; }
