// The cylinder's tests, filing queries and debug display.
#include "GameObjects/CollisionCylinder.h"

#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionDebugView.h"
#include "GameObjects/CollisionInfiniteRay.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "utility/Assert.h"
#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"

#include <algorithm>
#include <cmath>

namespace {
// |axis.z| at or above this is upright: the shape seen from above is the base disc.
constexpr float UPRIGHT_AXIS_Z = 0.999999f;
// The static lives until the program ends, so placementNow can bind one const reference either to
// the owner's matrix or to this one.
const Matrix3x3& identityFrame() {
  static const Matrix3x3 identity;
  return identity;
}
// Reach of a disc of radius r, perpendicular to the unit axis, along the world axis whose
// axis component is a.
float discReach(float r, float a) { return r * std::sqrt(std::max(0.0f, 1.0f - a * a)); }
// One record per sphere contact, with this cylinder as A.
void appendIntersection(LList* list, const Vector3& point, const Vector3& normal, CCollisionObject* a,
                        CCollisionObject* b) {
  // A null record is dropped quietly: the list then lacks the contact, although the test that
  // called this still returns true.
  if (CIntersection* record = createIntersectionRecord(point, normal, a, b)) insertIntersectionAtTail(list, record);
}
}  // namespace

// Being noexcept, a null return makes the new expression yield null without running the
// constructor, so whoever creates a cylinder must check the pointer.
void* CCollisionCylinder::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateObject(COLLISION_CYLINDER, size) : nullptr;
}

// Tag and size must match those operator new passed. The destructor is virtual, so deleting
// through a base pointer still arrives here with the size of the real class.
void CCollisionCylinder::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager())
    manager->freeObject(COLLISION_CYLINDER, size, block);
}

void CCollisionCylinder::validate() {
  if (position) ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
  if (orientation)
    for (float v : orientation->M) ASSERT_TEXT(isValidFloat(v), "isValidFloat(M[i])");
}

// The position must be set, since it is read without a check, while a null orientation counts as
// unturned. The offset turns with the owner before the position is added: with no turn, offset
// (0,0,1) and position (5,0,0) give base (5,0,1). The product order applies the local orientation
// first, then the owner's.
void CCollisionCylinder::placementNow(Vector3* base, Matrix3x3* world) const {
  const Matrix3x3& m = orientation ? *orientation : identityFrame();
  *base = *position + offset.multiplyByMatrix(m);
  *world = localOrientation.multiply(m);
}

// The first call in a world frame fixes the placement for that frame. If the owner moves later in
// the same frame, the cache keeps the older pose until the frame number changes; placementNow
// gives the current one.
void CCollisionCylinder::updateWorldTransform() {
  const std::uint32_t frame = currentWorldFrame();
  if (frame == frameStamp) return;
  // This has to come first: axis() and worldExtent below both read the cached base and orientation
  // it fills.
  placementNow(&worldBase, &worldOrientation);
  frameStamp = frame;
  countWorldTransformRecomputation();
  const Vector3 a = axis();
  side = Vector3(-a.y, a.x, 0.0f);
  // The side vector is horizontal and at right angles to the axis. An exactly vertical axis gives
  // (0,0,0), which has no direction to normalise, so it stays zero.
  if (side.lengthSquared() > 0.0f) side.normalise();
  // The true x-y extent: each end disc reaches r * sqrt(1 - a_c^2) either way along c.
  float extent[6];
  worldExtent(extent);
  std::copy(extent, extent + 4, footprint);
}

// Works from the two end centres and needs a unit axis. With the base at the origin, axis
// (0.6,0,0.8), height 10 and radius 2, the top is at (6,0,8); x reaches 2 * 0.8 = 1.6 past the
// ends, giving -1.6 to 7.6, y gives -2 to 2 and z gives -1.2 to 9.2.
void CCollisionCylinder::worldExtent(float out[6]) const {
  const Vector3 a = axis();
  const Vector3 top = worldBase + a * height;
  const float base[3] = {worldBase.x, worldBase.y, worldBase.z};
  const float far[3] = {top.x, top.y, top.z};
  const float comp[3] = {a.x, a.y, a.z};
  for (int c = 0; c < 3; ++c) {
    // discReach clamps the value under the root at zero, as an axis component rounded to just over
    // 1 would otherwise give a NaN.
    const float reach = discReach(radius, comp[c]);
    out[2 * c] = std::min(base[c], far[c]) - reach;
    out[2 * c + 1] = std::max(base[c], far[c]) + reach;
  }
}

// M[2] is the z component of row 0, the axis. The absolute value lets an axis pointing down count
// too. The limit admits a tilt of about 0.08 degrees.
bool CCollisionCylinder::upright() const { return std::fabs(worldOrientation.M[2]) >= UPRIGHT_AXIS_Z; }

// ---- static tests ----

bool CCollisionCylinder::intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  // The cast is unchecked here, as in the other tests: the caller must already have matched the
  // method to the type of other.
  auto* ray = static_cast<CCollisionInfiniteRay*>(other);
  updateWorldTransform();
  float t = 0.0f;
  return intersectRayCylinder(*ray->position, ray->direction, worldBase, worldOrientation, radius, height, t, *point,
                              *normal);
}

bool CCollisionCylinder::intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* ray = static_cast<CCollisionRay*>(other);
  updateWorldTransform();
  float t = 0.0f;
  Vector3 p, n;
  // The hit goes into locals first, so that one beyond the ray's end leaves the caller's point and
  // normal as they were. With length 5, t = 7 is a miss and t = 5 a hit.
  if (!intersectRayCylinder(*ray->position, *ray->direction, worldBase, worldOrientation, radius, height, t, p, n) ||
      t > ray->length)
    return false;
  *point = p;
  *normal = n;
  return true;
}

bool CCollisionCylinder::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  updateWorldTransform();
  sphere->updateWorldTransform();
  if (!intersectSphereCylinder(sphere->worldCentre, sphere->radius, worldBase, worldOrientation, radius, height, *point,
                               *normal))
    return false;
  if (list) appendIntersection(list, *point, *normal, this, sphere);
  return true;
}

bool CCollisionCylinder::intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  updateWorldTransform();
  cylinder->updateWorldTransform();
  // This routine takes height before radius, while the ray and sphere ones above take radius
  // first. Both are floats, so a swap would still compile.
  return intersectCylinderCylinder(worldBase, worldOrientation, height, radius, cylinder->worldBase,
                                   cylinder->worldOrientation, cylinder->height, cylinder->radius, *point, *normal);
}

bool CCollisionCylinder::intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  updateWorldTransform();
  hull->updateWorldTransform();
  // The planes stay in the hull's own frame; its centre and frame() tell the routine where that
  // lies in the world. The caller's list is not passed on.
  return intersectCylinderConvexHull(worldBase, worldOrientation, height, radius, hull->worldCentre, hull->frame(),
                                     hull->numPlanes, hull->pPlaneNormals, hull->pPlaneD, *point, *normal, this,
                                     hull, nullptr);
}

bool CCollisionCylinder::intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  updateWorldTransform();
  other->updateWorldTransform();
  return other->intersectCylinder(this, point, normal, nullptr);
}

bool CCollisionCylinder::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal,
                                                  LList* list) {
  updateWorldTransform();
  // The hierarchy places what its test needs: its node frames only when its root is hit.
  return other->intersectCylinder(this, point, normal, list);
}

bool CCollisionCylinder::intersectWater(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return other->intersectCylinder(this, point, normal, nullptr);
}

// ---- swept tests ----

bool CCollisionCylinder::intersectTemporalInfiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                      const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                      float* time, LList*) {
  auto* ray = static_cast<CCollisionInfiniteRay*>(other);
  updateWorldTransform();
  return sweptRayCylinder(*ray->position, ray->direction, floatPositiveInfinity, worldBase, worldOrientation, height,
                          radius, *thisMotion, *otherMotion, *point, *normal, *time);
}

bool CCollisionCylinder::intersectTemporalFiniteRay(CCollisionObject* other, const Vector3* thisMotion,
                                                    const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                    float* time, LList*) {
  auto* ray = static_cast<CCollisionRay*>(other);
  updateWorldTransform();
  return sweptRayCylinder(*ray->position, *ray->direction, ray->length, worldBase, worldOrientation, height, radius,
                          *thisMotion, *otherMotion, *point, *normal, *time);
}

bool CCollisionCylinder::intersectTemporalSphere(CCollisionObject* other, const Vector3* thisMotion,
                                                 const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                 float* time, LList* list) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  updateWorldTransform();
  sphere->updateWorldTransform();
  // The sphere is the first shape here, so its motion, otherMotion, goes before this cylinder's.
  if (!sweptSphereCylinder(sphere->worldCentre, sphere->radius, worldBase, worldOrientation, height, radius,
                           *otherMotion, *thisMotion, *point, *normal, *time))
    return false;
  if (list) appendIntersection(list, *point, *normal, this, sphere);
  return true;
}

bool CCollisionCylinder::intersectTemporalCylinder(CCollisionObject* other, const Vector3* thisMotion,
                                                   const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                   float* time, LList*) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  updateWorldTransform();
  cylinder->updateWorldTransform();
  return sweptCylinderCylinder(worldBase, worldOrientation, height, radius, cylinder->worldBase,
                               cylinder->worldOrientation, cylinder->height, cylinder->radius, *thisMotion,
                               *otherMotion, *point, *normal, *time);
}

bool CCollisionCylinder::intersectTemporalConvexHull(CCollisionObject* other, const Vector3* thisMotion,
                                                     const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                     float* time, LList* list) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  updateWorldTransform();
  hull->updateWorldTransform();
  return sweptCylinderConvexHull(worldBase, worldOrientation, radius, height, hull->worldCentre, hull->frame(),
                                 hull->numPlanes, hull->pPlaneNormals, hull->pPlaneD, *thisMotion, *otherMotion,
                                 *point, *normal, *time, this, hull, list);
}

bool CCollisionCylinder::intersectTemporalHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                    const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                    float* time, LList* list) {
  // The roles change over: this cylinder becomes the callee's other object, so the two motions
  // must swap as well. If this one moves by (1,0,0) and the hierarchy rests, the callee gets zero
  // as its own motion and (1,0,0) as the other's.
  return other->intersectTemporalCylinder(this, otherMotion, thisMotion, point, normal, time, list);
}

bool CCollisionCylinder::intersectTemporalSimpleHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                          const Vector3* otherMotion, Vector3* point,
                                                          Vector3* normal, float* time, LList* list) {
  updateWorldTransform();
  other->updateWorldTransform();
  return other->intersectTemporalCylinder(this, otherMotion, thisMotion, point, normal, time, list);
}

bool CCollisionCylinder::intersectTemporalWater(CCollisionObject* other, const Vector3* thisMotion,
                                                const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                float* time, LList*) {
  return other->intersectTemporalCylinder(this, otherMotion, thisMotion, point, normal, time, nullptr);
}

// ---- queries ----

bool CCollisionCylinder::getPosition(Vector3* out) {
  *out = worldBase + axis() * (height * 0.5f);
  return true;
}

bool CCollisionCylinder::getCentre(Vector3* out) {
  Vector3 base;
  Matrix3x3 world;
  // Filling locals leaves the cache as it is, and row 0 must come from the fresh matrix, since
  // axis() would read the cached one.
  placementNow(&base, &world);
  *out = base + world.getRow(0) * (height * 0.5f);
  return true;
}

bool CCollisionCylinder::getBoundingRadius(float* out) {
  *out = height * 0.5f;
  return true;
}

bool CCollisionCylinder::getWorldPosition(Vector3* out) {
  updateWorldTransform();
  *out = worldBase;
  return true;
}

bool CCollisionCylinder::isInsideBox(const Vector3* min, const Vector3* max) {
  updateWorldTransform();
  float e[6];
  worldExtent(e);
  return e[0] >= min->x && e[1] <= max->x && e[2] >= min->y && e[3] <= max->y && e[4] >= min->z && e[5] <= max->z;
}

bool CCollisionCylinder::isInsideRect(float minX, float minY, float maxX, float maxY, float margin) {
  updateWorldTransform();
  if (upright()) {
    // The radius is read now, while the footprint used for a tilted cylinder holds the radius of
    // the last update. In a rectangle from 0 to 10 with radius 2 and margin 1, the base must lie
    // between 3 and 7 on each axis.
    const float reach = margin + radius;
    return worldBase.x - minX >= reach && worldBase.y - minY >= reach && maxX - worldBase.x >= reach &&
           maxY - worldBase.y >= reach;
  }
  return footprint[0] - margin >= minX && footprint[1] + margin <= maxX && footprint[2] - margin >= minY &&
         footprint[3] + margin <= maxY;
}

bool CCollisionCylinder::isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) {
  return isInsideRect(min->x, min->y, max->x, max->y, margin);
}

// Errs towards true near a corner, because the upright disc is tested as a square: radius 2 and a
// base 1.9 past the corner both ways count as overlapping, though the corner is 2.69 away. Bare
// contact counts.
bool CCollisionCylinder::overlapsRect(float minX, float minY, float maxX, float maxY, float margin) {
  updateWorldTransform();
  if (upright()) {
    const float reach = margin + radius;
    return minX - worldBase.x <= reach && minY - worldBase.y <= reach && worldBase.x - maxX <= reach &&
           worldBase.y - maxY <= reach;
  }
  return footprint[1] + margin >= minX && footprint[0] - margin <= maxX && footprint[3] + margin >= minY &&
         footprint[2] - margin <= maxY;
}

// Along the axis itself, lowest first: callers such as the water's depth check read [lo, hi]
// as the shape's extent on that axis (the reversed axis would mirror it through the origin).
float* CCollisionCylinder::projectOntoAxis(const Vector3* along, float* outInterval) {
  float ends[2];
  // A plane distance of 0 puts the plane through the world origin, so the signed distances are
  // positions along the given axis. The order of the two ends is not relied on, hence the min and
  // max below.
  cylinderPlaneInterval(worldBase, axis(), radius, height, *along, 0.0f, ends);
  outInterval[0] = std::min(ends[0], ends[1]);
  outInterval[1] = std::max(ends[0], ends[1]);
  return outInterval;
}

// ---- debug display ----

bool CCollisionCylinder::checkDebugRender() {
  // Nothing is built here: cylinders share one model, so the check only asserts that its handle is
  // set and returns true regardless.
  ASSERT_TEXT(collisionCylinderDebugModel != 0, "d_renderableResourceHandle");
  return true;
}

void CCollisionCylinder::renderDebug() {
  updateWorldTransform();
  if (!debugViewerSees(worldBase)) return;
  // Row 0 is the axis, so the model's x is scaled by height and the other two by radius: height 4
  // and radius 0.5 give (4, 0.5, 0.5).
  renderDebugModel(collisionCylinderDebugModel, worldBase, worldOrientation, Vector3(height, radius, radius));
  renderDebugAxes(worldBase, worldOrientation);
}
