// The sphere's tests, queries and debug display.
#include "GameObjects/CollisionSphere.h"

#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionInfiniteRay.h"
#include "GameObjects/CollisionSimpleShapes.h"
#include "GameObjects/CollisionDebugView.h"
#include "utility/Assert.h"
#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"
#include "utility/LList.h"

// The block comes from the resource manager's store of spheres. As the operator is noexcept, a
// null return makes the new expression yield null without running the constructor, so whoever
// creates a sphere has to check the pointer.
void* CCollisionSphere::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateSphere(size) : nullptr;
}

// Hands the block back to the manager that operator new took it from; with no manager it does
// nothing.
void CCollisionSphere::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager()) manager->freeSphere(size, block);
}

// Both pointers may be null here: a sphere fresh from the manager has neither until its owner sets
// them, so each is checked only when present.
void CCollisionSphere::validate() {
  if (position) ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
  if (orientation)
    for (float v : orientation->M) ASSERT_TEXT(isValidFloat(v), "isValidFloat(M[i])");
}

// Works from the pose as it stands and touches no cache, which lets updateWorldTransform and
// getCentre share it. The position must be set. An owner at (10, 0, 0) with offset (2, 0, 0) and
// no orientation gives (12, 0, 0).
Vector3 CCollisionSphere::centreNow() const {
  return orientation ? *position + offset.multiplyByMatrix(*orientation) : *position + offset;
}

// The stamp is compared before anything is read, so a repeat call in the same frame costs one
// comparison. An owner that moves after the first call in frame 7 is still tested at its old place
// until frame 8. The position must be set by the time a new frame's first call comes.
void CCollisionSphere::updateWorldTransform() {
  const std::uint32_t frame = currentWorldFrame();
  if (frame == frameStamp) return;
  ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
  worldCentre = centreNow();
  frameStamp = frame;
  countWorldTransformRecomputation();
}

// ---- static tests ----

bool CCollisionSphere::intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  // The cast is unchecked: the caller must have chosen this method by the other object's type. The
  // casts in the tests below rely on the same rule.
  auto* ray = static_cast<CCollisionInfiniteRay*>(other);
  updateWorldTransform();
  return intersectInfiniteRaySphere(*ray->position, ray->direction, worldCentre, radius, *point, *normal);
}

// The hit goes into locals first, so point and normal keep their old values on a miss or when the
// hit lies beyond the ray's end. With a length of 50, a hit at t = 50 counts and one at 50.1 does
// not.
bool CCollisionSphere::intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* ray = static_cast<CCollisionRay*>(other);
  updateWorldTransform();
  float t = 0.0f;
  Vector3 p, n;
  if (!intersectFiniteRaySphere(*ray->position, *ray->direction, worldCentre, radius, t, p, n) || t > ray->length)
    return false;
  *point = p;
  *normal = n;
  return true;
}

// Either sphere may be meeting its first test of the frame, so both are brought up to date before
// the centres are compared.
bool CCollisionSphere::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  updateWorldTransform();
  sphere->updateWorldTransform();
  return intersectSphereSphere(sphere->worldCentre, sphere->radius, worldCentre, radius, *point, *normal);
}

// The routine's normal points out of the cylinder; from the sphere's side it is reversed.
bool CCollisionSphere::intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  updateWorldTransform();
  cylinder->updateWorldTransform();
  if (!intersectSphereCylinder(worldCentre, radius, cylinder->worldBase, cylinder->worldOrientation, cylinder->radius,
                               cylinder->height, *point, *normal))
    return false;
  *normal = -*normal;
  // The record is made after the normal has been reversed, so it holds the same normal the caller
  // receives. A null list asks for no record, and when none can be created the hit is still
  // reported.
  if (list)
    if (CIntersection* record = createIntersectionRecord(*point, *normal, this, cylinder))
      insertIntersectionAtTail(list, record);
  return true;
}

// The hull's face normals, reversed (here and in every record) so they point at the hull.
bool CCollisionSphere::intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  updateWorldTransform();
  hull->updateWorldTransform();
  *normal = Vector3(0, 0, 0);
  // The routine is given the list and the pair of objects, so the records are made inside it and
  // not here as for the cylinder.
  if (!intersectSphereConvexHull(worldCentre, radius, hull->worldCentre, hull->frame(), hull->numPlanes,
                                 hull->pPlaneNormals, hull->pPlaneD, *point, *normal, false, this, hull, list))
    return false;
  *normal = -*normal;
  if (list)
    for (LListElement* e = list->pHead; e; e = e->next) {
      // The list stores untyped pointers; the cast relies on it holding nothing but intersection
      // records.
      auto* record = static_cast<CIntersection*>(e->pData);
      record->normal = -record->normal;
    }
  return true;
}

// Only the sphere is updated, because the triangle's corners, plane normal and edge normals are
// already in world space.
bool CCollisionSphere::intersectPoly(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* poly = static_cast<CCollisionPoly*>(other);
  updateWorldTransform();
  return intersectSpherePoly(worldCentre, radius, poly->corner(0), poly->corner(1), poly->corner(2),
                             poly->planeNormal, poly->edgeNormals[0], poly->edgeNormals[1], poly->edgeNormals[2],
                             *point, *normal);
}

// Turns the call round: the hierarchy runs its own sphere test with this sphere as the argument.
// The list is not passed on, so the caller gets one point and normal but no records.
bool CCollisionSphere::intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  updateWorldTransform();
  other->updateWorldTransform();
  return other->intersectSphere(this, point, normal, nullptr);
}

bool CCollisionSphere::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  updateWorldTransform();
  // The hierarchy places what its test needs: its node frames only when its root is hit.
  return other->intersectSphere(this, point, normal, nullptr);
}

// ---- swept tests ----

bool CCollisionSphere::intersectTemporalInfiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                    const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                    float* time, LList*) {
  // An infinite ray uses the same swept routine as a finite one, with infinity as its length, so
  // no hit is cut off by distance.
  auto* ray = static_cast<CCollisionInfiniteRay*>(other);
  updateWorldTransform();
  return sweptRaySphere(*ray->position, ray->direction, floatPositiveInfinity, worldCentre, radius, *thisMotion,
                        *otherMotion, *point, *normal, *time);
}

// The ray's length goes into the routine, so no check against it follows here, unlike in the
// static test.
bool CCollisionSphere::intersectTemporalFiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                  const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                  float* time, LList*) {
  auto* ray = static_cast<CCollisionRay*>(other);
  updateWorldTransform();
  return sweptRaySphere(*ray->position, *ray->direction, ray->length, worldCentre, radius, *thisMotion,
                        *otherMotion, *point, *normal, *time);
}

// The motions go in the same order as the spheres, this one's first; swapping one pair without the
// other would give each sphere the wrong motion.
bool CCollisionSphere::intersectTemporalSphere(CCollisionObject* other, const Vector3* thisMotion,
                                               const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                               float* time, LList*) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  updateWorldTransform();
  sphere->updateWorldTransform();
  return sweptSphereSphere(worldCentre, radius, sphere->worldCentre, sphere->radius, *thisMotion, *otherMotion,
                           *point, *normal, *time);
}

// Follows the static cylinder test, with two differences: this routine takes the height before the
// radius, and its normal is passed on without being reversed.
bool CCollisionSphere::intersectTemporalCylinder(CCollisionObject* other, const Vector3* thisMotion,
                                                 const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                 float* time, LList* list) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  updateWorldTransform();
  cylinder->updateWorldTransform();
  if (!sweptSphereCylinder(worldCentre, radius, cylinder->worldBase, cylinder->worldOrientation, cylinder->height,
                           cylinder->radius, *thisMotion, *otherMotion, *point, *normal, *time))
    return false;
  if (list)
    if (CIntersection* record = createIntersectionRecord(*point, *normal, this, cylinder))
      insertIntersectionAtTail(list, record);
  return true;
}

// The routine adds its own records to the list, as in the static hull test, but here the normal
// and the records are left as it gives them.
bool CCollisionSphere::intersectTemporalConvexHull(CCollisionObject* other, const Vector3* thisMotion,
                                                   const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                   float* time, LList* list) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  updateWorldTransform();
  hull->updateWorldTransform();
  return sweptSphereConvexHull(worldCentre, radius, hull->worldCentre, hull->frame(), hull->numPlanes,
                               hull->pPlaneNormals, hull->pPlaneD, *thisMotion, *otherMotion, *point, *normal, *time,
                               true, this, hull, list);
}

// The hierarchy becomes the object under test and the sphere its argument, so the motions change
// places too: the hierarchy's own motion has to come first. Unlike the static version, the list is
// passed on.
bool CCollisionSphere::intersectTemporalHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                  const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                  float* time, LList* list) {
  return other->intersectTemporalSphere(this, otherMotion, thisMotion, point, normal, time, list);
}

bool CCollisionSphere::intersectTemporalSimpleHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                        const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                        float* time, LList* list) {
  updateWorldTransform();
  other->updateWorldTransform();
  return other->intersectTemporalSphere(this, otherMotion, thisMotion, point, normal, time, list);
}

// Water is met only through this swept test, since the static intersectWater reports no hit. The
// motions are swapped for the same reason as with the hierarchies.
bool CCollisionSphere::intersectTemporalWater(CCollisionObject* other, const Vector3* thisMotion,
                                              const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                              float* time, LList* list) {
  return other->intersectTemporalSphere(this, otherMotion, thisMotion, point, normal, time, list);
}

// ---- queries ----

bool CCollisionSphere::getPosition(Vector3* out) {
  *out = *position;
  return true;
}

// Recomputed on each call, so it follows a move made since the frame's first update.
bool CCollisionSphere::getCentre(Vector3* out) {
  *out = centreNow();
  return true;
}

bool CCollisionSphere::getBoundingRadius(float* out) {
  *out = radius;
  return true;
}

// Gives the cached centre, the one this frame's tests use; it can differ from getCentre when the
// owner has moved during the frame.
bool CCollisionSphere::getWorldPosition(Vector3* out) {
  updateWorldTransform();
  *out = worldCentre;
  return true;
}

// The whole sphere must fit, and touching a face still counts as inside. In a box from 0 to 10 on
// each axis, a radius of 5 fits only with the centre at 5, and a radius of 6 never fits.
bool CCollisionSphere::isInsideBox(const Vector3* min, const Vector3* max) {
  updateWorldTransform();
  const Vector3& c = worldCentre;
  return c.x - min->x >= radius && c.y - min->y >= radius && c.z - min->z >= radius && max->x - c.x >= radius &&
         max->y - c.y >= radius && max->z - c.z >= radius;
}

// Height is ignored. The margin widens the radius: for a rectangle from 0 to 100 with radius 10
// and margin 5, the reach is 15 and the centre must lie between 15 and 85 on both axes.
bool CCollisionSphere::isInsideRect(float minX, float minY, float maxX, float maxY, float margin) {
  updateWorldTransform();
  const Vector3& c = worldCentre;
  const float reach = margin + radius;
  return c.x - minX >= reach && c.y - minY >= reach && maxX - c.x >= reach && maxY - c.y >= reach;
}

bool CCollisionSphere::isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) {
  return isInsideRect(min->x, min->y, max->x, max->y, margin);
}

// Tests the square around the circle, not the circle itself, so it can say yes just off a corner.
// With the rectangle from 0 to 100 and a reach of 15, a centre at (-14, -14) passes although the
// corner is about 19.8 away.
bool CCollisionSphere::overlapsRect(float minX, float minY, float maxX, float maxY, float margin) {
  updateWorldTransform();
  const Vector3& c = worldCentre;
  const float reach = margin + radius;
  return minX - c.x <= reach && minY - c.y <= reach && c.x - maxX <= reach && c.y - maxY <= reach;
}

// The radius is added unscaled, so the axis must have unit length for the interval to be right. A
// centre 10 along the axis with radius 3 gives 7 to 13.
float* CCollisionSphere::projectOntoAxis(const Vector3* axis, float* outInterval) {
  const float along = worldCentre.dot(*axis);
  outInterval[0] = along - radius;
  outInterval[1] = along + radius;
  return outInterval;
}

// ---- debug display ----

bool CCollisionSphere::checkDebugRender() {
  ASSERT_TEXT(collisionSphereDebugModel != 0, "d_renderableResourceHandle");
  return true;
}

void CCollisionSphere::renderDebug() {
  // Draws from the cached centre, so the display shows the place the tests use in this frame.
  updateWorldTransform();
  static const Matrix3x3 identity;
  renderDebugModel(collisionSphereDebugModel, worldCentre, orientation ? *orientation : identity, radius);
}
