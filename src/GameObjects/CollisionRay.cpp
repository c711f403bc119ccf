// The finite ray's tests, filing queries and debug line.
#include "GameObjects/CollisionRay.h"

#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionDebugView.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSimpleShapes.h"
#include "GameObjects/CollisionSphere.h"
#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"

// Tests a line segment against other collision shapes, still or moving, and tells whether it lies
// in or near a box or rectangle. The shape tests cast the other object without checking its type,
// so the caller must pick the method that matches the shape. Spheres, cylinders, hulls and
// polygons are handed to geometry functions, while hierarchies and water run the test from their
// own side through the finite-ray methods of the other object. Position and direction are
// dereferenced without a null check, so both must be set first. A false result means that the
// output values must not be used.
void* CCollisionRay::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  // As this operator is noexcept, a null result makes the new expression yield null without
  // running the constructor, so whoever creates a ray must check for it.
  return manager ? manager->allocateObject(COLLISION_FINITE_RAY, size) : nullptr;
}

// Hands the block back under the same type id it was allocated with. Without a current manager the
// block is left alone.
void CCollisionRay::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager())
    manager->freeObject(COLLISION_FINITE_RAY, size, block);
}

// ---- static tests: the reported normal points into the shape the ray struck ----

bool CCollisionRay::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  // The world centre is read below, so the placement has to be refreshed first. Hits beyond the
  // segment are dropped by comparing t with length: with length 50, a hit at t 60 is a miss and
  // one at t 50 still counts. The outputs are written only after both checks pass.
  auto* sphere = static_cast<CCollisionSphere*>(other);
  sphere->updateWorldTransform();
  float t = 0.0f;
  Vector3 p, n;
  if (!intersectFiniteRaySphere(*position, *direction, sphere->worldCentre, sphere->radius, t, p, n) || t > length)
    return false;
  *point = p;
  *normal = -n;
  return true;
}


// Reversed normals: they point into the shape the ray struck.
bool CCollisionRay::intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  cylinder->updateWorldTransform();
  float t = 0.0f;
  Vector3 p, n;
  if (!intersectRayCylinder(*position, *direction, cylinder->worldBase, cylinder->worldOrientation, cylinder->radius,
                            cylinder->height, t, p, n) ||
      t > length)
    return false;
  *point = p;
  *normal = -n;
  return true;
}

bool CCollisionRay::intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  hull->updateWorldTransform();
  float t = 0.0f;
  Vector3 p, n;
  // The planes are passed together with the hull's world centre and frame, which is why the
  // transform is updated before this call.
  if (!intersectRayConvexHull(*position, *direction, hull->worldCentre, hull->frame(), hull->numPlanes,
                              hull->pPlaneNormals, hull->pPlaneD, false, t, p, n) ||
      t > length)
    return false;
  *point = p;
  *normal = -n;
  return true;
}

// The direction is scaled by the length before the call, so the polygon test receives the whole
// segment and no distance check follows: direction (0, 0, 1) with length 50 becomes (0, 0, 50).
// The normal is the polygon's own plane normal, whichever side the ray comes from.
bool CCollisionRay::intersectPoly(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* poly = static_cast<CCollisionPoly*>(other);
  Vector3 p;
  if (!intersectSegmentPoly(*position, *direction * length, poly->planeNormal, poly->corner(0), poly->corner(1),
                            poly->corner(2), poly->edgeNormals[0], poly->edgeNormals[1], poly->edgeNormals[2], p))
    return false;
  *point = p;
  *normal = poly->planeNormal;
  return true;
}

// The hierarchy does the work with this ray as its argument, and its normal is passed on
// unchanged, whereas intersectSimpleHierarchy negates it.
bool CCollisionRay::intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  other->updateWorldTransform();
  return other->intersectFiniteRay(this, point, normal, nullptr);
}

bool CCollisionRay::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  // The hierarchy places what its test needs: its node frames only when its root is hit.
  if (!other->intersectFiniteRay(this, point, normal, nullptr)) return false;
  *normal = -*normal;
  return true;
}

// ---- swept tests: rays do not move, so the time is 0 ----

bool CCollisionRay::intersectTemporalSphere(CCollisionObject* other, const Vector3* thisMotion,
                                            const Vector3* otherMotion, Vector3* point, Vector3* normal, float* time,
                                            LList*) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  sphere->updateWorldTransform();
  Vector3 p, n;
  float t = 0.0f;
  // Results go into locals first, so a miss leaves the caller's point, normal and time untouched.
  if (!sweptRaySphere(*position, *direction, length, sphere->worldCentre, sphere->radius, *thisMotion, *otherMotion,
                      p, n, t))
    return false;
  *point = p;
  *normal = -n;
  *time = t;
  return true;
}

bool CCollisionRay::intersectTemporalCylinder(CCollisionObject* other, const Vector3* thisMotion,
                                              const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                              float* time, LList*) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  cylinder->updateWorldTransform();
  // The caller's outputs go straight to the swept test, and its normal is returned without a sign
  // change here.
  return sweptRayCylinder(*position, *direction, length, cylinder->worldBase, cylinder->worldOrientation,
                          cylinder->height, cylinder->radius, *thisMotion, *otherMotion, *point, *normal, *time);
}

bool CCollisionRay::intersectTemporalConvexHull(CCollisionObject* other, const Vector3* thisMotion,
                                                const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                float* time, LList*) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  hull->updateWorldTransform();
  return sweptRayConvexHull(*position, *direction, length, hull->worldCentre, hull->frame(), hull->numPlanes,
                            hull->pPlaneNormals, hull->pPlaneD, *thisMotion, *otherMotion, true, *point, *normal,
                            *time);
}

bool CCollisionRay::intersectTemporalHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                               const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                               float* time, LList* list) {
  // The call swaps the roles of the two objects, so the motions swap too: the other object's
  // motion comes first. Keep this order in all the forwarding swept tests.
  return other->intersectTemporalFiniteRay(this, otherMotion, thisMotion, point, normal, time, list);
}

bool CCollisionRay::intersectTemporalSimpleHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                     const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                     float* time, LList* list) {
  other->updateWorldTransform();
  return other->intersectTemporalFiniteRay(this, otherMotion, thisMotion, point, normal, time, list);
}

// The water meets the whole line; only contacts within the segment count.
bool CCollisionRay::intersectTemporalWater(CCollisionObject* other, const Vector3* thisMotion,
                                           const Vector3* otherMotion, Vector3* point, Vector3* normal, float* time,
                                           LList* list) {
  if (!other->intersectTemporalFiniteRay(this, otherMotion, thisMotion, point, normal, time, list)) return false;
  // The dot product gives the distance from the start to the contact along the ray, which holds
  // only for a direction of unit length. From height 100 straight down with length 30, water at 80
  // gives 20 and counts, while water at 60 gives 40 and does not. By then the outputs may already
  // be filled, even though the result is false.
  return (*point - *position).dot(*direction) <= length;
}

// ---- filing queries: both end points decide ----

bool CCollisionRay::isInsideBox(const Vector3* min, const Vector3* max) {
  auto inside = [&](const Vector3& p) {
    return p.x >= min->x && p.y >= min->y && p.z >= min->z && p.x <= max->x && p.y <= max->y && p.z <= max->z;
  };
  // A box is convex, so when both ends are inside, the whole segment is. Points on the border
  // count as inside.
  return inside(*position) && inside(end());
}

// Only x and y are compared; height plays no part.
bool CCollisionRay::isInsideRect(float minX, float minY, float maxX, float maxY, float) {
  auto inside = [&](const Vector3& p) { return p.x >= minX && p.y >= minY && p.x <= maxX && p.y <= maxY; };
  return inside(*position) && inside(end());
}

bool CCollisionRay::isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) {
  return isInsideRect(min->x, min->y, max->x, max->y, margin);
}

// A quick rejection, not an exact test: it fails only when both ends lie on or beyond the same
// side. For a rectangle from 0 to 10 on both axes, the segment from (-5, 8) to (5, 18) passes the
// corner outside, yet the answer is true. A segment running exactly along a border gives false,
// although isInsideRect accepts it.
bool CCollisionRay::overlapsRect(float minX, float minY, float maxX, float maxY, float) {
  const Vector3 a = *position, b = end();
  if (a.x <= minX && b.x <= minX) return false;
  if (a.y <= minY && b.y <= minY) return false;
  if (a.x >= maxX && b.x >= maxX) return false;
  if (a.y >= maxY && b.y >= maxY) return false;
  return true;
}

// Drawn 5000 units long whatever the length, so short shots stay visible.
void CCollisionRay::renderDebug() { renderDebugLine(*position, *direction, 0); }
