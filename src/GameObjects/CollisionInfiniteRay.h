#pragma once
// CCollisionInfiniteRay: the half-line from *position along direction (unit length, stored
// in the ray). Rays do not move: swept tests ignore the motions and report time 0; rays do
// not meet rays, nor polygons in swept tests, nor water in static ones.
#include "GameObjects/CollisionObject.h"

class CCollisionInfiniteRay : public CCollisionInert {
 public:
  CCollisionInfiniteRay() = default;
  CCollisionInfiniteRay(Vector3* origin, const Vector3& dir) : CCollisionInert(origin), direction(dir) {}

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const char* getTypeName() const override { return "CollisionInfiniteRay"; }
  std::uint32_t getType() override { return COLLISION_INFINITE_RAY; }
  void validate() override;

  bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectPoly(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;

  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSphere);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalCylinder);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalConvexHull);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalHierarchy);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSimpleHierarchy);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalWater);

  // The direction alone: the origin is not taken into account.
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  Vector3 direction;
};
