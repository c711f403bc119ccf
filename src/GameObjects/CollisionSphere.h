#pragma once
// CCollisionSphere: a sphere fixed to its owner by a local offset that turns with the owner.
// The world centre (*position + offset x orientation) is cached once per world frame, so
// however many tests run in a frame the centre is computed once; getCentre reads the owner's
// pose now and leaves the cache alone.
#include "GameObjects/CollisionObject.h"

class CCollisionSphere : public CCollisionObject {
 public:
  // As the manager makes it: no position, orientation, offset or radius, first update forced.
  CCollisionSphere() = default;
  // For owners outside the manager's pools (tests): placed at *pos, not turned.
  CCollisionSphere(Vector3* pos, float r) : CCollisionObject(pos), radius(r) {}

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const char* getTypeName() const override { return "CollisionSphere"; }
  std::uint32_t getType() override { return COLLISION_SPHERE; }
  void validate() override;

  bool intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectPoly(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectWater(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }

  QUARNEL_SWEPT_OVERRIDE(intersectTemporalInfiniteRay);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalFiniteRay);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSphere);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalCylinder);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalConvexHull);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalHierarchy);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSimpleHierarchy);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalWater);
  bool intersectTemporalPoly(CCollisionObject*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                             LList*) override {
    return false;
  }

  bool getPosition(Vector3* out) override;
  bool getCentre(Vector3* out) override;
  bool getBoundingRadius(float* out) override;
  bool getWorldPosition(Vector3* out) override;

  bool isInsideBox(const Vector3* min, const Vector3* max) override;
  bool isInsideRect(float minX, float minY, float maxX, float maxY, float margin) override;
  bool isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) override;
  bool overlapsRect(float minX, float minY, float maxX, float maxY, float margin) override;

  Vector3* getOffset(Vector3* out) override {
    *out = offset;
    return out;
  }
  void renderDebug() override;
  bool checkDebugRender() override;
  void updateWorldTransform() override;
  // From the cached centre as it stands (no update first).
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  // The centre as the last update left it.
  const Vector3& cachedWorldCentre() const { return worldCentre; }

  std::uint32_t frameStamp = 0xFFFFFFFF;
  Vector3 worldCentre;
  // The owner's 3x3 orientation (rows are its axes); a sphere without one is not turned.
  const Matrix3x3* orientation = nullptr;
  Vector3 offset;
  float radius = 0.0f;

 private:
  Vector3 centreNow() const;
};
