// None, point and polygon shapes.
#include "GameObjects/CollisionSimpleShapes.h"

#include "GameObjects/CollisionInfiniteRay.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "utility/Assert.h"
#include "utility/collision.h"

#include <algorithm>

// ---- none ----

void* CCollisionNone::operator new(std::size_t size) noexcept {
  // Without a manager the noexcept operator returns null, and the new expression yields null
  // without running a constructor.
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateObject(COLLISION_NONE, size) : nullptr;
}

void CCollisionNone::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager())
    manager->freeObject(COLLISION_NONE, size, block);
}

float* CCollisionNone::projectOntoAxis(const Vector3*, float* outInterval) {
  // An interval lying wholly at +infinity overlaps no finite interval, so an axis comparison finds
  // this shape apart from any ordinary one.
  outInterval[0] = floatPositiveInfinity;
  outInterval[1] = floatPositiveInfinity;
  return outInterval;
}

// ---- point ----

void CCollisionPoint::validate() {
  if (position) ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
}

bool CCollisionPoint::getPosition(Vector3* out) {
  ASSERT(position);
  if (position) *out = *position;
  return false;
}

// A point has no extent and no cached transform, so its centre and world position are both read
// straight from position.
bool CCollisionPoint::getCentre(Vector3* out) { return getPosition(out); }
bool CCollisionPoint::getWorldPosition(Vector3* out) { return getPosition(out); }

float* CCollisionPoint::projectOntoAxis(const Vector3* axis, float* outInterval) {
  // A point has no width, so both ends are equal: (1,2,3) on the axis (0,1,0) gives [2,2].
  // position must be set before this call.
  const float along = position->dot(*axis);
  outInterval[0] = along;
  outInterval[1] = along;
  return outInterval;
}

// ---- polygon: every contact reports the plane normal ----

void* CCollisionPoly::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateObject(COLLISION_POLY, size) : nullptr;
}

void CCollisionPoly::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager())
    manager->freeObject(COLLISION_POLY, size, block);
}

bool CCollisionPoly::intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* ray = static_cast<CCollisionInfiniteRay*>(other);
  Vector3 p;
  // The hit goes into a local first, so a miss leaves the caller's point and normal as they were.
  if (!rayIntersectsTriangle(*ray->position, ray->direction, planeNormal, corner(0), corner(1), corner(2),
                             edgeNormals[0], edgeNormals[1], edgeNormals[2], p))
    return false;
  *point = p;
  *normal = planeNormal;
  return true;
}

bool CCollisionPoly::intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* ray = static_cast<CCollisionRay*>(other);
  Vector3 p;
  // The segment is passed as a start and a full offset: direction (0,0,1) with length 5 becomes
  // (0,0,5).
  if (!intersectSegmentPoly(*ray->position, *ray->direction * ray->length, planeNormal, corner(0), corner(1),
                            corner(2), edgeNormals[0], edgeNormals[1], edgeNormals[2], p))
    return false;
  *point = p;
  *normal = planeNormal;
  return true;
}

bool CCollisionPoly::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  // worldCentre is a cached value and must be refreshed before the test reads it.
  sphere->updateWorldTransform();
  Vector3 p, n;
  // n only receives the normal found by the test and is then dropped, since the polygon reports
  // its plane normal even for a contact on an edge or corner.
  if (!intersectSpherePoly(sphere->worldCentre, sphere->radius, corner(0), corner(1), corner(2), planeNormal,
                           edgeNormals[0], edgeNormals[1], edgeNormals[2], p, n))
    return false;
  *point = p;
  *normal = planeNormal;
  return true;
}

bool CCollisionPoly::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  // The hierarchy is brought up to date and then asked. CCollisionSimpleHierarchy::intersectPoly
  // answers false, so this pairing reports no contact.
  other->updateWorldTransform();
  return other->intersectPoly(this, point, normal, nullptr);
}

float* CCollisionPoly::projectOntoAxis(const Vector3* axis, float* outInterval) {
  // A triangle reaches its extremes along an axis at its corners, so three projections are enough:
  // 2, -1 and 4 give [-1,4].
  const float a = corner(0).dot(*axis), b = corner(1).dot(*axis), c = corner(2).dot(*axis);
  outInterval[0] = std::min({a, b, c});
  outInterval[1] = std::max({a, b, c});
  return outInterval;
}
