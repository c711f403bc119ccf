// The water surface's tests, filing queries and debug display.
#include "GameObjects/CollisionWater.h"

#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionDebugView.h"
#include "GameObjects/CollisionInfiniteRay.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "GameObjects/CollisionSphere.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {
// A body whose lowest point is this little above the surface still touches it.
constexpr float SURFACE_TOUCH = 1e-6f;
const Vector3 UP(0.0f, 0.0f, 1.0f);
}  // namespace

// The block comes from the resource manager's storage for COLLISION_WATER. Because this is
// noexcept, a null result makes the whole new-expression yield null without running the
// constructor, so the creator must check the pointer.
void* CCollisionWater::operator new(std::size_t size) noexcept {
  CCollisionObjectResourceManager* manager = getResourceManager();
  ASSERT(manager);
  return manager ? manager->allocateObject(COLLISION_WATER, size) : nullptr;
}

// The virtual destructor makes size that of the object's real type, so the block goes back under
// the same type and size it was taken with.
void CCollisionWater::operator delete(void* block, std::size_t size) noexcept {
  if (CCollisionObjectResourceManager* manager = getResourceManager())
    manager->freeObject(COLLISION_WATER, size, block);
}

// The mask belongs to this object, allocated by setup with new[]. If setup never ran, the pointer
// is null and the delete does nothing.
CCollisionWater::~CCollisionWater() { delete[] m_pTileMask; }

// The bounding sphere is taken as given, not derived from the grid. The sphere, hull and cylinder
// tests reject against it first, so it must enclose the whole grid or hits near the edges are
// lost.
bool CCollisionWater::setup(const Vector3& boundingCentre, float boundingRadius, const Vector3& gridMinCorner,
                            const std::uint8_t* sourceMask, std::uint32_t numXTiles, std::uint32_t numYTiles,
                            float width, float height) {
  // No position pointer is kept: the position queries below all answer with centre instead.
  position = nullptr;
  radius = boundingRadius;
  minCorner = gridMinCorner;
  centre = boundingCentre;
  m_numXTiles = numXTiles;
  m_numYTiles = numYTiles;
  tileWidth = width;
  tileHeight = height;
  // With a min corner of (10, 20) and 4 by 3 tiles of 50 by 50, the far corner is (210, 170). The
  // height is copied because the surface is flat.
  maxCorner = Vector3(minCorner.x + static_cast<float>(numXTiles) * width,
                      minCorner.y + static_cast<float>(numYTiles) * height, minCorner.z);
  delete[] m_pTileMask;
  const std::size_t count = std::size_t{numXTiles} * numYTiles;
  // An empty grid still gets one byte, so a null mask means only that setup has not run or that
  // its allocation failed.
  m_pTileMask = new (std::nothrow) std::uint8_t[count ? count : 1];
  ASSERT_TEXT(m_pTileMask, "m_pTileMask");
  if (!m_pTileMask) return false;
  // In a 3 by 2 grid, source byte 0 lands at 5, which is tile (2, 1), and byte 5 lands at tile (0,
  // 0). A null source makes every tile dry; otherwise it must hold count bytes.
  for (std::size_t k = 0; k < count; ++k) m_pTileMask[count - 1 - k] = sourceMask ? sourceMask[k] : 0;
  return true;
}

// Indices are found in floating point and compared with the counts there, so a point far
// outside the grid (a ray nearly parallel to the surface lands anywhere) never overflows the
// integer it would be converted to.
bool CCollisionWater::wetAt(const Vector3& p, Lookup rule) const {
  if (!m_pTileMask) return false;
  const float lx = p.x - minCorner.x, ly = p.y - minCorner.y;
  // Points before the min corner are dry under every rule, so the cylinder's clamping cannot pull
  // them in. The negated comparisons also turn away NaN, which a plain "less than zero" test would
  // let through.
  if (!(lx >= 0.0f) || !(ly >= 0.0f)) return false;
  // The last valid indices, kept as floats. An empty grid gives -1, so no index that is zero or
  // more can pass the range test below.
  const float lastX = static_cast<float>(m_numXTiles) - 1.0f, lastY = static_cast<float>(m_numYTiles) - 1.0f;
  float fx = lx / tileWidth, fy = ly / tileHeight;
  // Take tiles 10 wide, 4 of them. An lx of 17 gives tile 1 for RAY, 2 for BODY and 1 for
  // CYLINDER. An lx of 38 gives 3 for RAY, 4 for BODY, which is out of range and so dry, and 3 for
  // CYLINDER. An lx of 55 is dry for RAY but clamps to 3 for CYLINDER.
  switch (rule) {
    case Lookup::RAY:
      fx = std::trunc(fx);
      fy = std::trunc(fy);
      break;
    case Lookup::BODY:
      fx = std::nearbyint(fx);
      fy = std::nearbyint(fy);
      break;
    case Lookup::CYLINDER:
      fx = std::floor(fx);
      fy = std::floor(fy);
      // Past the far edge takes the last tile.
      if (!(fx <= lastX)) fx = lastX;
      if (!(fy <= lastY)) fy = lastY;
      // In an empty grid the clamp above yields -1 and this lifts it to 0, which the range test
      // still rejects because 0 is greater than -1.
      if (!(fx >= 0.0f)) fx = 0.0f;
      if (!(fy >= 0.0f)) fy = 0.0f;
      break;
  }
  if (!(fx <= lastX) || !(fy <= lastY)) return false;
  const auto ix = static_cast<std::uint32_t>(fx), iy = static_cast<std::uint32_t>(fy);
  ASSERT_TEXT(ix < m_numXTiles, "(x>=0) && (((unsigned int)x)<m_numXTiles)");
  ASSERT_TEXT(iy < m_numYTiles, "(y>=0) && (((unsigned int)y)<m_numYTiles)");
  return m_pTileMask[std::size_t{iy} * m_numXTiles + ix] != 0;
}

// ---- static tests ----

bool CCollisionWater::rayTest(const Vector3& origin, const Vector3& direction, float maxLength, Vector3* point,
                              Vector3* normal) {
  *normal = UP;
  const float dz = direction.z;
  // A ray parallel to the surface has no single crossing point and would divide by zero below. One
  // lying exactly in the surface therefore misses too.
  if (dz == 0.0f) return false;
  // From z = 30 down to a surface at z = 10 with dz = -0.5, t is -20 / -0.5 = 40. It counts
  // multiples of direction, so comparing it with maxLength as a distance needs a unit direction.
  // The signs work out equally from below.
  const float t = (minCorner.z - origin.z) / dz;
  if (t < 0.0f || t > maxLength) return false;
  *point = origin + direction * t;
  // By now point and normal have been written even if the tile turns out dry, so callers must go
  // by the return value before using them.
  return wetAt(*point, Lookup::RAY);
}

bool CCollisionWater::intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* ray = static_cast<CCollisionInfiniteRay*>(other);
  // Unlike the finite ray, this one holds its direction by value, so only the origin pointer can
  // be missing. The infinite length disables just the upper bound on t; crossings behind the
  // origin still miss.
  if (!ray->position) return false;
  return rayTest(*ray->position, ray->direction, floatPositiveInfinity, point, normal);
}

bool CCollisionWater::intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* ray = static_cast<CCollisionRay*>(other);
  if (!ray->position || !ray->direction) return false;
  return rayTest(*ray->position, *ray->direction, ray->length, point, normal);
}

// A body wholly below the surface still meets it: objects sunk in a lake are in the water.
bool CCollisionWater::bodyTest(const Vector3& c, float r, Vector3* point, Vector3* normal) {
  // Squared distances are compared to avoid a square root. With radii 100 and 5, centres 106 apart
  // give 11236 against 11025 and miss; exact touching goes on to the next tests.
  const Vector3 apart = centre - c;
  if (apart.dot(apart) > (radius + r) * (radius + r)) return false;
  // Only the height above the surface is limited. With the surface at z = 10 and r = 2, a centre
  // at z = 12 touches and one at 12.5 misses.
  if (c.z - minCorner.z > r + SURFACE_TOUCH) return false;
  *normal = UP;
  *point = Vector3(c.x, c.y, minCorner.z);
  // The tile is chosen from the centre alone, so a body whose edge hangs over a wet tile does not
  // hit unless its centre maps to one.
  return wetAt(*point, Lookup::BODY);
}

bool CCollisionWater::intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* sphere = static_cast<CCollisionSphere*>(other);
  sphere->updateWorldTransform();
  return bodyTest(sphere->worldCentre, sphere->radius, point, normal);
}

bool CCollisionWater::intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* hull = static_cast<CCollisionConvexHull*>(other);
  // The world centre must be refreshed before it is read. The hull is then judged by that centre
  // and its radius alone, without looking at its faces.
  hull->updateWorldTransform();
  return bodyTest(hull->worldCentre, hull->radius, point, normal);
}

// The reach of the cylinder's end discs along a world axis is taken as r (1 - |a.k|), a
// cheaper stand-in for r sqrt(1 - a.k^2) that never exceeds it.
bool CCollisionWater::intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* cylinder = static_cast<CCollisionCylinder*>(other);
  cylinder->updateWorldTransform();
  const Vector3 b = cylinder->worldBase;
  const Vector3 a = cylinder->axis();
  const float r = cylinder->radius, l = cylinder->height;
  const Vector3 apart = b - centre;
  // No point of the cylinder lies farther than r + l from its base centre, so this early rejection
  // cannot drop one that reaches the bounding sphere.
  const float reach = r + l + radius;
  if (apart.dot(apart) > reach * reach) return false;

  const Vector3 local = b - minCorner;
  // Finds how far the two end discs extend along one axis. From 5 with along = 0.6, l = 10 and r =
  // 2, the spread is 0.8 and the ends are 4.2 and 11.8. With along = -0.6 they are 5.8 and -1.8,
  // so out[0] is not always the smaller and callers must test both.
  auto ends = [&](float from, float along, float out[2]) {
    const float sign = along >= 0.0f ? 1.0f : -1.0f;
    const float spread = sign * r * (1.0f - std::fabs(along));
    out[0] = from - spread;
    out[1] = from + along * l + spread;
  };
  float z[2], x[2], y[2];
  ends(local.z, a.z, z);
  // Heights are relative to the surface, so the cylinder misses only when both ends are above it;
  // one wholly submerged goes on.
  if (z[0] > SURFACE_TOUCH && z[1] > SURFACE_TOUCH) return false;
  const float spanX = static_cast<float>(m_numXTiles) * tileWidth;
  const float spanY = static_cast<float>(m_numYTiles) * tileHeight;
  ends(local.x, a.x, x);
  // Both ends must lie beyond the same edge to miss. Ends on opposite sides mean the cylinder
  // spans the grid.
  if ((x[0] < 0.0f && x[1] < 0.0f) || (x[0] > spanX && x[1] > spanX)) return false;
  ends(local.y, a.y, y);
  if ((y[0] < 0.0f && y[1] < 0.0f) || (y[0] > spanY && y[1] > spanY)) return false;

  *normal = UP;
  *point = Vector3(b.x, b.y, minCorner.z);
  return wetAt(*point, Lookup::CYLINDER);
}

bool CCollisionWater::intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  auto* hierarchy = static_cast<CCollisionSimpleHierarchy*>(other);
  // The roles are turned round: the hierarchy's root is asked to intersect this surface. A
  // hierarchy without a root meets nothing.
  CCollisionObject* root = hierarchy->pRootCollisionObject;
  return root && root->intersect(this, point, normal, nullptr);
}

// ---- swept tests: the surface does not move and the others' motions are not followed ----

#define QUARNEL_WATER_STATIC_SWEPT(swept, test)                                                              \
  bool CCollisionWater::swept(CCollisionObject* other, const Vector3*, const Vector3*, Vector3* point,       \
                              Vector3* normal, float* time, LList*) {                                        \
    *time = 0.0f;                                                                                            \
    return test(other, point, normal, nullptr);                                                              \
  }
// Each generated test sets the time to 0, even on a miss, and runs the static test on the shapes
// as they stand.
QUARNEL_WATER_STATIC_SWEPT(intersectTemporalInfiniteRay, intersectInfiniteRay)
QUARNEL_WATER_STATIC_SWEPT(intersectTemporalFiniteRay, intersectFiniteRay)
QUARNEL_WATER_STATIC_SWEPT(intersectTemporalSphere, intersectSphere)
QUARNEL_WATER_STATIC_SWEPT(intersectTemporalCylinder, intersectCylinder)
QUARNEL_WATER_STATIC_SWEPT(intersectTemporalConvexHull, intersectConvexHull)
#undef QUARNEL_WATER_STATIC_SWEPT

bool CCollisionWater::intersectTemporalHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                 const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                 float* time, LList*) {
  // The other shape becomes the one asked, so the two motions change places to stay with their
  // owners.
  return other->intersectTemporalWater(this, otherMotion, thisMotion, point, normal, time, nullptr);
}

bool CCollisionWater::intersectTemporalSimpleHierarchy(CCollisionObject* other, const Vector3* thisMotion,
                                                       const Vector3* otherMotion, Vector3* point, Vector3* normal,
                                                       float* time, LList*) {
  return other->intersectTemporalWater(this, otherMotion, thisMotion, point, normal, time, nullptr);
}

// ---- queries ----

bool CCollisionWater::getPosition(Vector3* out) {
  *out = centre;
  return true;
}
bool CCollisionWater::getCentre(Vector3* out) {
  *out = centre;
  return true;
}
bool CCollisionWater::getWorldPosition(Vector3* out) {
  *out = centre;
  return true;
}
bool CCollisionWater::getBoundingRadius(float* out) {
  *out = radius;
  return true;
}

// Edges count as inside, so a grid exactly filling the rectangle passes. Height is not considered.
bool CCollisionWater::isInsideRect(float minX, float minY, float maxX, float maxY, float) {
  return minCorner.x >= minX && minCorner.y >= minY && maxCorner.x <= maxX && maxCorner.y <= maxY;
}

bool CCollisionWater::isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) {
  return isInsideRect(min->x, min->y, max->x, max->y, margin);
}

// The rectangles overlap unless they are apart along x or y. Shared edges count: a grid over x 0
// to 200 overlaps a rectangle starting at x = 200 if their y ranges meet.
bool CCollisionWater::overlapsRect(float minX, float minY, float maxX, float maxY, float) {
  return minCorner.x <= maxX && minCorner.y <= maxY && maxCorner.x >= minX && maxCorner.y >= minY;
}

float* CCollisionWater::projectOntoAxis(const Vector3*, float* outInterval) {
  outInterval[0] = floatPositiveInfinity;
  outInterval[1] = floatPositiveInfinity;
  return outInterval;
}

void CCollisionWater::renderDebug() {
  static const Matrix3x3 identity;
  // The picture shows the bounding sphere given to setup, not the grid or its wet tiles.
  renderDebugModel(collisionSphereDebugModel, centre, identity, radius);
}
