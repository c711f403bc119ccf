#pragma once
// CCollisionConvexHull: a convex solid given as outward planes (n.x + d <= 0 inside) in a
// frame whose origin is the bounding-sphere centre and whose axes are the owner's
// orientation. The planes serve the precise tests against rays, spheres and cylinders; the
// bounding sphere serves the cheap ones (hull pairs, the landscape's filing queries, the
// axis projection). The world centre is cached once per world frame.
//
// The plane arrays are either the hull's own (allocatePlanes) or shared with other hulls
// made from the same model data; only owned arrays go with the hull.
#include "GameObjects/CollisionObject.h"
#include "utility/Assert.h"

#include <new>

struct DisplayList;

class CCollisionConvexHull : public CCollisionObject {
 public:
  CCollisionConvexHull() = default;
  ~CCollisionConvexHull() override;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  // A hull gets its planes once.
  void allocatePlanes(std::uint32_t n) {
    ASSERT(!pPlaneNormals);
    ASSERT(!pPlaneD);
    if (pPlaneNormals || pPlaneD) return;
    pPlaneNormals = new (std::nothrow) Vector3[n];
    ASSERT(pPlaneNormals);
    pPlaneD = new (std::nothrow) float[n];
    ASSERT(pPlaneD);
    numPlanes = n;
    ownsPlanes = true;
  }
  void setPlane(std::uint32_t i, const Vector3& normal, float d) {
    ASSERT(pPlaneNormals);
    ASSERT(pPlaneD);
    if (!pPlaneNormals || !pPlaneD || i >= numPlanes) return;
    pPlaneNormals[i] = normal;
    pPlaneD[i] = d;
  }

  const char* getTypeName() const override { return "CollisionConvexHull"; }
  std::uint32_t getType() override { return COLLISION_CONVEXHULL; }
  void validate() override;

  bool intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectPoly(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectHierarchy(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  // Water answers the pair from its side.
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
  // Builds the debug mesh from the finished planes.
  bool checkDebugRender() override;
  void updateWorldTransform() override;
  // From the cached centre as it stands (no update first).
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  // The owner's orientation, or the identity for a hull that is not turned.
  const Matrix3x3& frame() const;

  DisplayList* debugDisplayList = nullptr;
  std::uint32_t updateStamp = 0xFFFFFFFF;
  Vector3 worldCentre;
  Vector3 offset;
  std::uint32_t numPlanes = 0;
  Vector3* pPlaneNormals = nullptr;
  float* pPlaneD = nullptr;
  const Matrix3x3* orientation = nullptr;
  float radius = 0.0f;
  bool ownsPlanes = false;

 private:
  Vector3 centreNow() const;
};
