// The infinite ray's tests.
#include "GameObjects/CollisionInfiniteRay.h"

#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSimpleShapes.h"
#include "GameObjects/CollisionSphere.h"
#include "utility/Assert.h"
#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"

// Answers the pair tests of a half-line against the other shapes and takes the ray's memory from
// the collision manager's object pool. The tests against spheres, cylinders, hulls and polygons
// cast the other shape to its class, get its world placement and pass it with the ray's origin and
// direction to a geometry routine. Hierarchies, and water in swept tests, are handed the pair back
// and run their own infinite-ray test. The casts are unchecked, so a test may be called only with
// a shape of the type it is named for, as the dispatch in CCollisionObject does.
void* CCollisionInfiniteRay::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateObject(COLLISION_INFINITE_RAY, size) : nullptr;
}

// The size goes back with the block because the pool serves several classes. The manager clears
// its global pointer only after deleting its pools, so without a manager there is no pool to give
// the block to.
void CCollisionInfiniteRay::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager())
    manager->freeObject(COLLISION_INFINITE_RAY, size, block);
}

// Checks the origin only when the ray has one; direction is not looked at.
void CCollisionInfiniteRay::validate() {
  if (position) ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
}

bool CCollisionInfiniteRay::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  // worldCentre is a cache stamped with the world frame, so it must be brought up to date before
  // it is read.
  sphere->updateWorldTransform();
  return intersectInfiniteRaySphere(*position, direction, sphere->worldCentre, sphere->radius, *point, *normal);
}


// The cylinder's world placement is computed here from its owner's pose, leaving its cache alone.
bool CCollisionInfiniteRay::intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  Vector3 base;
  Matrix3x3 world;
  cylinder->placementNow(&base, &world);
  // The routine reports the distance along the ray as well, but a static test has no output for
  // it, so t is dropped here.
  float t = 0.0f;
  return intersectRayCylinder(*position, direction, base, world, cylinder->radius, cylinder->height, t, *point,
                              *normal);
}

bool CCollisionInfiniteRay::intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  // Refreshes the hull's cached centre and frame before the call below reads them. The plane
  // arrays need no refresh: they are passed together with that frame.
  hull->updateWorldTransform();
  float t = 0.0f;
  return intersectRayConvexHull(*position, direction, hull->worldCentre, hull->frame(), hull->numPlanes,
                                hull->pPlaneNormals, hull->pPlaneD, false, t, *point, *normal);
}

bool CCollisionInfiniteRay::intersectPoly(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* poly = static_cast<CCollisionPoly*>(other);
  // The hit goes into a local first, so a miss leaves the caller's point and normal as they were.
  Vector3 p;
  if (!rayIntersectsTriangle(*position, direction, poly->planeNormal, poly->corner(0), poly->corner(1),
                             poly->corner(2), poly->edgeNormals[0], poly->edgeNormals[1], poly->edgeNormals[2], p))
    return false;
  *point = p;
  *normal = poly->planeNormal;
  // The normal is the polygon's stored plane normal; it is not turned to face the ray, whichever
  // side was hit.
  return true;
}

bool CCollisionInfiniteRay::intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  // The hierarchy's cached placement must be current before its own test runs. That test then gets
  // the ray as the other shape, and no list.
  other->updateWorldTransform();
  return other->intersectInfiniteRay(this, point, normal, nullptr);
}

bool CCollisionInfiniteRay::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                     LList*) {
  // The hierarchy places what its test needs: its node frames only when its root is hit.
  return other->intersectInfiniteRay(this, point, normal, nullptr);
}

bool CCollisionInfiniteRay::intersectTemporalSphere(CCollisionObject* other, const Vector3* thisMotion,
                                                    const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                    float* time, LList*) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  sphere->updateWorldTransform();
  // The swept routine takes a ray length; infinity makes the ray a half-line. Both motions are
  // dereferenced, so neither pointer may be null.
  return sweptRaySphere(*position, direction, floatPositiveInfinity, sphere->worldCentre, sphere->radius,
                        *thisMotion, *otherMotion, *point, *normal, *time);
}

bool CCollisionInfiniteRay::intersectTemporalCylinder(CCollisionObject* other, const Vector3* thisMotion,
                                                      const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                      float* time, LList*) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  // Unlike the static cylinder test, this one reads the cached worldBase and worldOrientation, so
  // the update has to come first.
  cylinder->updateWorldTransform();
  return sweptRayCylinder(*position, direction, floatPositiveInfinity, cylinder->worldBase,
                          cylinder->worldOrientation, cylinder->height, cylinder->radius, *thisMotion, *otherMotion,
                          *point, *normal, *time);
}

bool CCollisionInfiniteRay::intersectTemporalConvexHull(CCollisionObject* other, const Vector3* thisMotion,
                                                        const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                        float* time, LList*) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  // Same order as in the static hull test: update the cache, then read the centre and frame from
  // it.
  hull->updateWorldTransform();
  return sweptRayConvexHull(*position, direction, floatPositiveInfinity, hull->worldCentre, hull->frame(),
                            hull->numPlanes, hull->pPlaneNormals, hull->pPlaneD, *thisMotion, *otherMotion, false,
                            *point, *normal, *time);
}

bool CCollisionInfiniteRay::intersectTemporalHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                       const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                       float* time, LList* list) {
  // The motions change places because the hierarchy runs the test and expects its own motion
  // first. The caller's list is passed on, which the static version does not do.
  return other->intersectTemporalInfiniteRay(this, otherMotion, thisMotion, point, normal, time, list);
}

bool CCollisionInfiniteRay::intersectTemporalSimpleHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                             const Vector3* otherMotion, Vector3* point,
                                                             Vector3* normal, float* time, LList* list) {
  // The swept test refreshes the simple hierarchy up front, where the static one leaves the
  // placing to the hierarchy.
  other->updateWorldTransform();
  return other->intersectTemporalInfiniteRay(this, otherMotion, thisMotion, point, normal, time, list);
}

bool CCollisionInfiniteRay::intersectTemporalWater(CCollisionObject* other, const Vector3* thisMotion,
                                                   const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                   float* time, LList* list) {
  // Water runs the test itself, so its motion goes first here too.
  return other->intersectTemporalInfiniteRay(this, otherMotion, thisMotion, point, normal, time, list);
}

// Gives an interval of zero width: for direction (0, 0, 1) and axis (0.6, 0, 0.8) both ends are
// 0.8.
float* CCollisionInfiniteRay::projectOntoAxis(const Vector3* axis, float* outInterval) {
  const float along = direction.dot(*axis);
  outInterval[0] = along;
  outInterval[1] = along;
  return outInterval;
}
