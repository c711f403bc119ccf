// The convex hull's tests, filing queries and debug display.
#include "GameObjects/CollisionConvexHull.h"

#include "D3DCore8/D3DCore.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionDebugMesh.h"
#include "GameObjects/CollisionDebugView.h"
#include "GameObjects/CollisionInfiniteRay.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"

// Because this is noexcept, a null return makes the new expression yield null without running the
// constructor, so code creating a hull has to check the pointer.
void* CCollisionConvexHull::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateObject(COLLISION_CONVEXHULL, size) : nullptr;
}

// The block goes back under the same type and size it was allocated with. Without a resource
// manager nothing is freed.
void CCollisionConvexHull::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager())
    manager->freeObject(COLLISION_CONVEXHULL, size, block);
}

// Shared plane sets belong to the hierarchy builder; the debug display list to the device.
CCollisionConvexHull::~CCollisionConvexHull() {
  // A hull that only borrows its planes must leave them alone, as other users may still point to
  // the same arrays.
  if (!ownsPlanes) return;
  delete[] pPlaneNormals;
  delete[] pPlaneD;
}

// Both pointers may be null here and are then passed over; what is checked is that the numbers
// behind them are valid floats.
void CCollisionConvexHull::validate() {
  if (position) ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
  if (orientation)
    for (float v : orientation->M) ASSERT_TEXT(isValidFloat(v), "isValidFloat(M[i])");
}

// A hull without an orientation counts as unturned. Returning a reference to one shared identity
// lets callers use the result without testing for null.
const Matrix3x3& CCollisionConvexHull::frame() const {
  static const Matrix3x3 identity;
  return orientation ? *orientation : identity;
}

// The offset is given in the hull's own frame, so it is turned before it is added. Unturned, a
// position of (10, 0, 0) and an offset of (0, 0, 2) give (10, 0, 2). The position pointer must be
// set.
Vector3 CCollisionConvexHull::centreNow() const { return *position + offset.multiplyByMatrix(frame()); }

// Recomputes the world centre at most once per world step. If the position behind the pointer
// changes again within a step already stamped, worldCentre keeps the earlier value until the step
// number changes. The tests below call this before they read worldCentre.
void CCollisionConvexHull::updateWorldTransform() {
  const std::uint32_t step = currentWorldFrame();
  if (step == updateStamp) return;
  worldCentre = centreNow();
  updateStamp = step;
  countWorldTransformRecomputation();
}

// ---- static tests: every normal is this hull's outward face normal in world space ----

bool CCollisionConvexHull::intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  // The cast is unchecked: the caller must have picked this method by the other object's type. The
  // same holds for the other tests here that cast.
  auto* ray = static_cast<CCollisionInfiniteRay*>(other);
  updateWorldTransform();
  float t = 0.0f;
  return intersectRayConvexHull(*ray->position, ray->direction, worldCentre, frame(), numPlanes, pPlaneNormals, pPlaneD,
                                false, t, *point, *normal);
}

// The ray is first tested without regard to its length, then a hit beyond its end is dropped: t of
// 12 on a ray of length 10 is a miss. The results go through locals so that a miss leaves the
// caller's point and normal untouched.
bool CCollisionConvexHull::intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* ray = static_cast<CCollisionRay*>(other);
  updateWorldTransform();
  float t = 0.0f;
  Vector3 p, n;
  if (!intersectRayConvexHull(*ray->position, *ray->direction, worldCentre, frame(), numPlanes, pPlaneNormals,
                              pPlaneD, false, t, p, n) ||
      t > ray->length)
    return false;
  *point = p;
  *normal = n;
  return true;
}

// The normal is cleared first, so it has a defined value even if the test sets none.
bool CCollisionConvexHull::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  updateWorldTransform();
  sphere->updateWorldTransform();
  *normal = Vector3(0, 0, 0);
  return intersectSphereConvexHull(sphere->worldCentre, sphere->radius, worldCentre, frame(), numPlanes,
                                   pPlaneNormals, pPlaneD, *point, *normal, false, this, sphere, nullptr);
}

bool CCollisionConvexHull::intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  updateWorldTransform();
  cylinder->updateWorldTransform();
  return intersectCylinderConvexHull(cylinder->worldBase, cylinder->worldOrientation, cylinder->height,
                                     cylinder->radius, worldCentre, frame(), numPlanes, pPlaneNormals, pPlaneD,
                                     *point, *normal, this, cylinder, list);
}

// Bounding spheres only: hull pairs are cheap tests.
bool CCollisionConvexHull::intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  // The planes are not looked at, so two hulls of radius 2 and 3 whose centres are 4 apart are
  // handed over as overlapping spheres even where their faces do not touch.
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  updateWorldTransform();
  hull->updateWorldTransform();
  return intersectSphereSphere(worldCentre, radius, hull->worldCentre, hull->radius, *point, *normal);
}

// The roles are turned round: the hierarchy runs its own hull test with this hull as the argument,
// and its point and normal are passed back unchanged.
bool CCollisionConvexHull::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                    LList*) {
  updateWorldTransform();
  // The hierarchy places what its test needs: its node frames only when its root is hit.
  return other->intersectConvexHull(this, point, normal, nullptr);
}

// ---- swept tests: the mover's motion first, this hull's second ----

bool CCollisionConvexHull::intersectTemporalInfiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                        const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                        float* time, LList*) {
  auto* ray = static_cast<CCollisionInfiniteRay*>(other);
  updateWorldTransform();
  ray->updateWorldTransform();
  // An infinite length lets the endless ray share the sweep used for finite rays. The ray is the
  // mover, so otherMotion is passed before thisMotion; exchanging the two would reverse the
  // relative movement.
  return sweptRayConvexHull(*ray->position, ray->direction, floatPositiveInfinity, worldCentre, frame(), numPlanes,
                            pPlaneNormals, pPlaneD, *otherMotion, *thisMotion, false, *point, *normal, *time);
}

bool CCollisionConvexHull::intersectTemporalFiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                      const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                      float* time, LList*) {
  auto* ray = static_cast<CCollisionRay*>(other);
  updateWorldTransform();
  ray->updateWorldTransform();
  // Here the sweep gets the real length, so no comparison follows it as in the static test.
  return sweptRayConvexHull(*ray->position, *ray->direction, ray->length, worldCentre, frame(), numPlanes,
                            pPlaneNormals, pPlaneD, *otherMotion, *thisMotion, false, *point, *normal, *time);
}

bool CCollisionConvexHull::intersectTemporalSphere(CCollisionObject* other, const Vector3* thisMotion,
                                                   const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                   float* time, LList* list) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  updateWorldTransform();
  sphere->updateWorldTransform();
  return sweptSphereConvexHull(sphere->worldCentre, sphere->radius, worldCentre, frame(), numPlanes, pPlaneNormals,
                               pPlaneD, *otherMotion, *thisMotion, *point, *normal, *time, false, this, sphere, list);
}

bool CCollisionConvexHull::intersectTemporalCylinder(CCollisionObject* other, const Vector3* thisMotion,
                                                     const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                     float* time, LList* list) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  updateWorldTransform();
  cylinder->updateWorldTransform();
  // The radius is passed before the height here, while intersectCylinder passes the height first.
  // Both are plain numbers, so a mix-up would not be caught by the compiler.
  return sweptCylinderConvexHull(cylinder->worldBase, cylinder->worldOrientation, cylinder->radius, cylinder->height,
                                 worldCentre, frame(), numPlanes, pPlaneNormals, pPlaneD, *otherMotion, *thisMotion,
                                 *point, *normal, *time, this, cylinder, list);
}

// The other hull's bounding sphere moves against this hull's planes.
bool CCollisionConvexHull::intersectTemporalConvexHull(CCollisionObject* other, const Vector3* thisMotion,
                                                       const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                       float* time, LList* list) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  updateWorldTransform();
  hull->updateWorldTransform();
  // Unlike the static pair test, this one uses this hull's planes. The other hull is reduced to
  // its sphere, so the answer can depend on which of the two hulls is asked.
  return sweptSphereConvexHull(hull->worldCentre, hull->radius, worldCentre, frame(), numPlanes, pPlaneNormals,
                               pPlaneD, *otherMotion, *thisMotion, *point, *normal, *time, false, this, hull, list);
}

bool CCollisionConvexHull::intersectTemporalHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                      const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                      float* time, LList* list) {
  // Since the hierarchy becomes the object that is asked, the two motions change places with it:
  // its own motion goes first and this hull's second.
  return other->intersectTemporalConvexHull(this, otherMotion, thisMotion, point, normal, time, list);
}

// Hands over with swapped motions like intersectTemporalHierarchy, but brings both world
// transforms up to date first.
bool CCollisionConvexHull::intersectTemporalSimpleHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                            const Vector3* otherMotion, Vector3* point,
                                                            Vector3* normal, float* time, LList* list) {
  updateWorldTransform();
  other->updateWorldTransform();
  return other->intersectTemporalConvexHull(this, otherMotion, thisMotion, point, normal, time, list);
}

bool CCollisionConvexHull::intersectTemporalWater(CCollisionObject* other, const Vector3* thisMotion,
                                                  const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                  float* time, LList* list) {
  // The water answers through its own swept hull test, again with the motions exchanged to match
  // the new roles.
  return other->intersectTemporalConvexHull(this, otherMotion, thisMotion, point, normal, time, list);
}

// ---- queries: the bounding sphere ----

bool CCollisionConvexHull::getPosition(Vector3* out) {
  *out = *position;
  return true;
}

// Computed afresh on each call, so it follows a move within the current step, which
// getWorldPosition, reading the stamped centre, may not show.
bool CCollisionConvexHull::getCentre(Vector3* out) {
  *out = centreNow();
  return true;
}

bool CCollisionConvexHull::getBoundingRadius(float* out) {
  *out = radius;
  return true;
}

bool CCollisionConvexHull::getWorldPosition(Vector3* out) {
  updateWorldTransform();
  *out = worldCentre;
  return true;
}

// True only when the whole bounding sphere lies in the box; touching a side still counts. With a
// radius of 3 and a box from 0 to 10, the centre may run from 3 to 7 on that axis. A box narrower
// than twice the radius can never hold the hull.
bool CCollisionConvexHull::isInsideBox(const Vector3* min, const Vector3* max) {
  updateWorldTransform();
  const Vector3& c = worldCentre;
  return c.x - min->x >= radius && c.y - min->y >= radius && c.z - min->z >= radius && max->x - c.x >= radius &&
         max->y - c.y >= radius && max->z - c.z >= radius;
}

// Height is ignored. The margin is added to the radius: with radius 3, margin 1 and a side from 0
// to 10, the centre must lie between 4 and 6.
bool CCollisionConvexHull::isInsideRect(float minX, float minY, float maxX, float maxY, float margin) {
  updateWorldTransform();
  const Vector3& c = worldCentre;
  const float reach = radius + margin;
  return c.x - minX >= reach && c.y - minY >= reach && maxX - c.x >= reach && maxY - c.y >= reach;
}

// The z of both corners is not used.
bool CCollisionConvexHull::isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) {
  return isInsideRect(min->x, min->y, max->x, max->y, margin);
}

bool CCollisionConvexHull::overlapsRect(float minX, float minY, float maxX, float maxY, float margin) {
  updateWorldTransform();
  const Vector3& c = worldCentre;
  const float reach = radius + margin;
  return !(minX - c.x > reach || minY - c.y > reach || c.x - maxX > reach || c.y - maxY > reach);
}

// The interval is that of the bounding sphere, from the stored world centre: a projection of 10
// with radius 3 gives 7 to 13. The axis must have unit length, as the radius is not scaled by it.
// The returned pointer is the caller's own array.
float* CCollisionConvexHull::projectOntoAxis(const Vector3* axis, float* outInterval) {
  const float along = worldCentre.dot(*axis);
  outInterval[0] = along - radius;
  outInterval[1] = along + radius;
  return outInterval;
}

// ---- debug display ----

bool CCollisionConvexHull::checkDebugRender() {
  // The set only points to the hull's arrays and owns nothing.
  const TCollisionPlaneSet planes{numPlanes, pPlaneNormals, pPlaneD};
  return buildCollisionDebugMesh(planes, &debugDisplayList);
}

void CCollisionConvexHull::renderDebug() {
  updateWorldTransform();
  // Leaves before any matrix is built or drawn when the viewer does not see the centre.
  if (!debugViewerSees(worldCentre)) return;
  const Matrix3x3& m = frame();
  Matrix4x4 world;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) world.M[4 * r + c] = m.M[3 * r + c];
  // The translation sits in the last row, the Direct3D layout for row vectors. It is the world
  // centre, not the position, because the hull's shape is placed around that centre in the tests
  // as well.
  world.M[12] = worldCentre.x;
  world.M[13] = worldCentre.y;
  world.M[14] = worldCentre.z;
  world.M[15] = 1.0f;
  renderDebugDisplayList(debugDisplayList, world);
  // The axes are drawn at the position itself, which shows how far the offset moves the hull's
  // centre away from it.
  if (position) renderDebugAxes(*position, m);
  D3DCore.GlobalAlphaEnabled = 1;
}
