#pragma once
// CCollisionRay: the collision shape of a line segment, from *position to
// *position + length * *direction. Both vectors belong to the object that uses the
// ray (weapon elements change the length between tests) and either may be null while
// the ray is not in use. Rays do not move: swept tests report time 0.
#include "GameObjects/CollisionObject.h"
#include "utility/Assert.h"

class CCollisionRay : public CCollisionInert {
 public:
  CCollisionRay() = default;
  CCollisionRay(Vector3* start, Vector3* dir, float len) : CCollisionInert(start), direction(dir), length(len) {}

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const char* getTypeName() const override { return "CollisionFiniteRay"; }
  std::uint32_t getType() override { return COLLISION_FINITE_RAY; }

  void validate() override {
    if (position)
      ASSERT(isValidFloat(position->x) && isValidFloat(position->y) && isValidFloat(position->z));
    if (direction)
      ASSERT(isValidFloat(direction->x) && isValidFloat(direction->y) && isValidFloat(direction->z));
  }

  // The position is the midpoint, so that with half the length as bounding radius it
  // covers the whole segment (the landscape's near-queries read it so); the centre is the start.
  bool getPosition(Vector3* out) override {
    *out = *position + *direction * (length * 0.5f);
    return true;
  }
  bool getCentre(Vector3* out) override {
    *out = *position;
    return true;
  }
  bool getBoundingRadius(float* out) override {
    *out = length * 0.5f;
    return true;
  }
  // Both ends are the direction's projection; where the segment lies is not taken into account.
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override {
    const float along = direction->dot(*axis);
    outInterval[0] = along;
    outInterval[1] = along;
    return outInterval;
  }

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

  bool isInsideBox(const Vector3* min, const Vector3* max) override;
  // The margin plays no part for a ray.
  bool isInsideRect(float minX, float minY, float maxX, float maxY, float margin) override;
  bool isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) override;
  bool overlapsRect(float minX, float minY, float maxX, float maxY, float margin) override;
  void renderDebug() override;

  Vector3* direction = nullptr;
  float length = 0.0f;

 private:
  Vector3 end() const { return *position + *direction * length; }
};
