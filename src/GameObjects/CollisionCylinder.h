#pragma once
// CCollisionCylinder: a solid cylinder fixed to its owner by a local offset and a local
// orientation L, so that it follows the owner's position and turns with its matrix M. The
// world base (centre of the bottom disc), W = L x M (row 0 is the axis, base towards top),
// the side vector and the x-y footprint are cached once per world frame; radius and
// height are read directly, so a change to them shows at once.
#include "GameObjects/CollisionObject.h"

class CCollisionCylinder : public CCollisionObject {
 public:
  CCollisionCylinder() = default;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const char* getTypeName() const override { return "CollisionCylinder"; }
  std::uint32_t getType() override { return COLLISION_CYLINDER; }
  void validate() override;

  bool intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectPoly(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectWater(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;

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

  // The middle of the axis, from the cache (getPosition) or from the owner's pose now (getCentre).
  bool getPosition(Vector3* out) override;
  bool getCentre(Vector3* out) override;
  // Half the height: the radius is not taken into account.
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
  // From the cached placement as it stands (no update first).
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  // Row 0 of the cached W.
  Vector3 axis() const { return worldOrientation.getRow(0); }
  // World base and W computed from the owner's pose now, leaving the cache alone.
  void placementNow(Vector3* base, Matrix3x3* world) const;
  // The axis-aligned extent of the whole solid from the cache: min x, max x, min y, max y, min z, max z.
  void worldExtent(float out[6]) const;

  Vector3 offset;
  const Matrix3x3* orientation = nullptr;
  Matrix3x3 localOrientation;
  Vector3 worldBase;
  float radius = 0.0f;
  float height = 0.0f;
  Matrix3x3 worldOrientation;
  std::uint32_t frameStamp = 0xFFFFFFFF;
  Vector3 side;
  // minX, maxX, minY, maxY.
  float footprint[4] = {0.0f, 0.0f, 0.0f, 0.0f};

 private:
  bool upright() const;
};
