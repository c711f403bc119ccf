#pragma once
// CCollisionWater: a flat water surface at a fixed height (the plane z = minCorner.z), cut
// into a grid of equal tiles of which a mask says which hold water, so one shape describes a
// lake of any outline. Rays, spheres, hulls and cylinders meet it only over a wet tile; every
// hit reports the normal (0, 0, 1) whichever side the other shape comes from, and a point on
// the surface. The surface never moves: swept tests ignore the motions.
//
//   tile (ix, iy) covers minCorner + [ix, ix + 1) x tileWidth by [iy, iy + 1) x tileHeight;
//   it is wet when m_pTileMask[iy * m_numXTiles + ix] != 0.
//
// Only the water game object makes one (through the collision manager) and fills it once
// with setup.
#include "GameObjects/CollisionObject.h"

#include <cstdint>

class CCollisionWater : public CCollisionObject {
 public:
  CCollisionWater() = default;
  ~CCollisionWater() override;
  CCollisionWater(const CCollisionWater&) = delete;
  CCollisionWater& operator=(const CCollisionWater&) = delete;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  // The source mask is copied reversed (its byte k lands at count - 1 - k): the water object
  // hands over its rows in the order that makes the copy row-major as above. False, with a
  // report, when the mask cannot be allocated.
  bool setup(const Vector3& boundingCentre, float boundingRadius, const Vector3& gridMinCorner,
             const std::uint8_t* sourceMask, std::uint32_t numXTiles, std::uint32_t numYTiles, float width,
             float height);

  const char* getTypeName() const override { return "CollisionWater"; }
  std::uint32_t getType() override { return COLLISION_WATER; }
  void validate() override {}

  bool intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectPoly(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectHierarchy(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectWater(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }

  QUARNEL_SWEPT_OVERRIDE(intersectTemporalInfiniteRay);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalFiniteRay);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSphere);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalCylinder);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalConvexHull);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalHierarchy);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSimpleHierarchy);
  bool intersectTemporalPoly(CCollisionObject*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                             LList*) override {
    return false;
  }
  bool intersectTemporalWater(CCollisionObject*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                              LList*) override {
    return false;
  }

  bool getPosition(Vector3* out) override;
  bool getCentre(Vector3* out) override;
  bool getBoundingRadius(float* out) override;
  bool getWorldPosition(Vector3* out) override;

  // Which of these a surface inside the box should answer is not settled: always false.
  bool isInsideBox(const Vector3*, const Vector3*) override { return false; }
  // The grid rectangle against the rectangle; the margin plays no part.
  bool isInsideRect(float minX, float minY, float maxX, float maxY, float margin) override;
  bool isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) override;
  bool overlapsRect(float minX, float minY, float maxX, float maxY, float margin) override;

  Vector3* getPositionPointer() override { return nullptr; }
  void renderDebug() override;
  bool checkDebugRender() override { return true; }
  void updateWorldTransform() override {}
  // The surface is unbounded for this purpose: both ends +infinity whatever the axis.
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  // The tile lookups of the three kinds of test, exposed for tests: a surface point to wet
  // or dry. Ray tests truncate, body tests round halves to even, the cylinder floors and
  // clamps into the grid.
  enum class Lookup { RAY, BODY, CYLINDER };
  bool wetAt(const Vector3& p, Lookup rule) const;

  float radius = 0.0f;
  Vector3 minCorner;
  Vector3 maxCorner;
  Vector3 centre;
  std::uint32_t m_numXTiles = 0;
  std::uint32_t m_numYTiles = 0;
  float tileWidth = 0.0f;
  float tileHeight = 0.0f;
  std::uint8_t* m_pTileMask = nullptr;

 private:
  bool rayTest(const Vector3& origin, const Vector3& direction, float maxLength, Vector3* point, Vector3* normal);
  bool bodyTest(const Vector3& c, float r, Vector3* point, Vector3* normal);
};
