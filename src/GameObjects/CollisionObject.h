#pragma once
// CCollisionObject: the abstract base of every collision shape. A shape is placed by a
// point its owner keeps (`position`, not owned) and answers one table of operations in
// a fixed order: static tests, swept tests, bounding queries, the landscape's filing
// queries, the world-transform cache and the debug display.
//
// Pair tests go by double dispatch. Each testable type has an index k (0 infinite ray,
// 1 finite ray, 2 sphere, 3 cylinder, 4 poly, 5 convex hull, 6 hierarchy, 7 simple
// hierarchy, 8 water); none and point have none and touch nothing.
//
//   a->intersect(b, &p, &n, list)                   -> b's static test for k(a)  (list dropped)
//   a->intersectTemporal(b, ma, mb, &p, &n, &t, l)  -> b's swept test for k(a) with (a, mb, ma, ...)
//
// so the shape that runs a test always gets its own motion first. A test whose geometry
// belongs to the other shape hands the pair over the same way. Unsupported pairs are
// false and write nothing; on false every output is to be treated as undefined.
//
// Objects live in the collision manager's pools (CollisionObjectResourceManager.h): they
// are made by its instantiateResource, or by a class's operator new followed by
// reserveUnusedResourceHandle, and deleted through their virtual destructor.
#include "GameManagement/Resource.h"
#include "utility/vectormath.h"

#include <cstdint>

class LList;
class CCollisionObjectResourceManager;

// A shape's answer to one swept slot: each shape declares the ones it answers with this.
#define QUARNEL_SWEPT_OVERRIDE(name)                                                                       \
  bool name(CCollisionObject* other, const Vector3* thisMotion, const Vector3* otherMotion, Vector3* point, \
            Vector3* normal, float* time, LList* list) override

class CCollisionObject : public CResource {
 public:
  static constexpr std::uint32_t COLLISION_NONE = 0x81000000;
  static constexpr std::uint32_t COLLISION_SPHERE = 0x81000001;
  static constexpr std::uint32_t COLLISION_INFINITE_RAY = 0x81000002;
  static constexpr std::uint32_t COLLISION_FINITE_RAY = 0x81000003;
  static constexpr std::uint32_t COLLISION_POLY = 0x81000005;
  static constexpr std::uint32_t COLLISION_CONVEXHULL = 0x81000009;
  static constexpr std::uint32_t COLLISION_HIERARCHY = 0x8100000A;
  static constexpr std::uint32_t COLLISION_CYLINDER = 0x8100000B;
  static constexpr std::uint32_t COLLISION_SIMPLEHIERARCHY = 0x8100000C;
  static constexpr std::uint32_t COLLISION_WATER = 0x8100000D;
  static constexpr std::uint32_t COLLISION_POINT = 0x8100000E;

  // Dispatch indices; NO_DISPATCH for none, point and unknown types.
  enum DispatchIndex : int {
    INDEX_INFINITE_RAY = 0,
    INDEX_FINITE_RAY,
    INDEX_SPHERE,
    INDEX_CYLINDER,
    INDEX_POLY,
    INDEX_CONVEXHULL,
    INDEX_HIERARCHY,
    INDEX_SIMPLEHIERARCHY,
    INDEX_WATER,
    NUM_DISPATCH_INDICES,
    NO_DISPATCH = -1,
  };
  static int dispatchIndexOf(std::uint32_t type);

  explicit CCollisionObject(Vector3* pos = nullptr) : position(pos) {}

  // The manager of the level; the allocators and hand-overs of every shape use it.
  static CCollisionObjectResourceManager* getResourceManager() { return pCollisionResourceManager; }

  // ---- slots 1-3 ----
  std::uint32_t getResourceType() const override { return RESOURCETYPE_COLLISIONOBJECT; }
  // Reports non-finite floats of what places the shape; changes nothing.
  virtual void validate() = 0;

  // ---- slots 4-12: this shape against a shape of one type ----
  virtual bool intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  virtual bool intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  virtual bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  virtual bool intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  virtual bool intersectPoly(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  virtual bool intersectConvexHull(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  virtual bool intersectHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  virtual bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;
  virtual bool intersectWater(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) = 0;

  // ---- slots 13-14: the generic tests (dispatch above) ----
  virtual bool intersect(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list);
  virtual bool intersectTemporal(CCollisionObject* other, const Vector3* thisMotion, const Vector3* otherMotion,
                                 Vector3* point, Vector3* normal, float* time, LList* list);

  // ---- slots 15-23: swept tests (other, this motion, other motion, point, normal, time, list) ----
#define QUARNEL_SWEPT_SLOT(name)                                                                            \
  virtual bool name(CCollisionObject* other, const Vector3* thisMotion, const Vector3* otherMotion,          \
                    Vector3* point, Vector3* normal, float* time, LList* list) = 0
  QUARNEL_SWEPT_SLOT(intersectTemporalInfiniteRay);
  QUARNEL_SWEPT_SLOT(intersectTemporalFiniteRay);
  QUARNEL_SWEPT_SLOT(intersectTemporalSphere);
  QUARNEL_SWEPT_SLOT(intersectTemporalCylinder);
  QUARNEL_SWEPT_SLOT(intersectTemporalPoly);
  QUARNEL_SWEPT_SLOT(intersectTemporalConvexHull);
  QUARNEL_SWEPT_SLOT(intersectTemporalHierarchy);
  QUARNEL_SWEPT_SLOT(intersectTemporalSimpleHierarchy);
  QUARNEL_SWEPT_SLOT(intersectTemporalWater);
#undef QUARNEL_SWEPT_SLOT

  // ---- slots 24-27: bounding queries ----
  // A representative point of the shape.
  virtual bool getPosition(Vector3*) { return false; }
  // Centre of the bounding sphere, from the owner's pose now (the cache is not touched).
  virtual bool getCentre(Vector3*) { return false; }
  virtual bool getBoundingRadius(float*) { return false; }
  // The cached world position, brought up to date first.
  virtual bool getWorldPosition(Vector3*) { return false; }

  // ---- slots 28-31: the landscape's filing queries (equality counts as inside / overlapping) ----
  virtual bool isInsideBox(const Vector3* min, const Vector3* max) = 0;
  // Inside the x-y rectangle shrunk by margin on every side; z is ignored.
  virtual bool isInsideRect(float minX, float minY, float maxX, float maxY, float margin) = 0;
  virtual bool isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) = 0;
  // The x-y extent overlaps the rectangle grown by margin.
  virtual bool overlapsRect(float minX, float minY, float maxX, float maxY, float margin) = 0;

  // ---- slots 32-38 ----
  virtual Vector3* getPositionPointer() { return position; }
  virtual std::uint32_t getType() = 0;
  // The shape's local offset from its owner's position.
  virtual Vector3* getOffset(Vector3* out) {
    *out = Vector3(0.0f, 0.0f, 0.0f);
    return out;
  }
  virtual void renderDebug() {}
  // Prepares what the debug display draws; called at creation while it is on.
  virtual bool checkDebugRender() = 0;
  // Recomputes world-space caches when the world frame count moved on since the last call.
  virtual void updateWorldTransform() = 0;
  // Interval {min, max} of the shape along the axis.
  virtual float* projectOntoAxis(const Vector3* axis, float* outInterval) = 0;

  Vector3* position = nullptr;

 protected:
  // b's static test for type index k with a as the other shape; false for NO_DISPATCH.
  static bool staticTestFor(CCollisionObject* b, int k, CCollisionObject* a, Vector3* point, Vector3* normal,
                            LList* list);
  // b's swept test for type index k; the motions arrive as b's own first.
  static bool sweptTestFor(CCollisionObject* b, int k, CCollisionObject* a, const Vector3* bMotion,
                           const Vector3* aMotion, Vector3* point, Vector3* normal, float* time, LList* list);
  // Hands this pair to other's test for this shape's type (static: no list).
  bool handOver(CCollisionObject* other, Vector3* point, Vector3* normal);
  bool handOverTemporal(CCollisionObject* other, const Vector3* thisMotion, const Vector3* otherMotion,
                        Vector3* point, Vector3* normal, float* time, LList* list);

 private:
  friend class CCollisionObjectResourceManager;
  static CCollisionObjectResourceManager* pCollisionResourceManager;
};

// A shape that touches nothing: every test is false and leaves its outputs alone.
// None and point derive from it; the other shapes start from it and override their pairs.
class CCollisionInert : public CCollisionObject {
 public:
  using CCollisionObject::CCollisionObject;

  bool intersectInfiniteRay(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectFiniteRay(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectSphere(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectCylinder(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectPoly(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectConvexHull(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectHierarchy(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectSimpleHierarchy(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectWater(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
#define QUARNEL_NO_SWEPT(name)                                                                               \
  bool name(CCollisionObject*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*, LList*) override { \
    return false;                                                                                            \
  }
  QUARNEL_NO_SWEPT(intersectTemporalInfiniteRay)
  QUARNEL_NO_SWEPT(intersectTemporalFiniteRay)
  QUARNEL_NO_SWEPT(intersectTemporalSphere)
  QUARNEL_NO_SWEPT(intersectTemporalCylinder)
  QUARNEL_NO_SWEPT(intersectTemporalPoly)
  QUARNEL_NO_SWEPT(intersectTemporalConvexHull)
  QUARNEL_NO_SWEPT(intersectTemporalHierarchy)
  QUARNEL_NO_SWEPT(intersectTemporalSimpleHierarchy)
  QUARNEL_NO_SWEPT(intersectTemporalWater)
#undef QUARNEL_NO_SWEPT

  bool isInsideBox(const Vector3*, const Vector3*) override { return false; }
  bool isInsideRect(float, float, float, float, float) override { return false; }
  bool isInsideRectCorners(const Vector3*, const Vector3*, float) override { return false; }
  bool overlapsRect(float, float, float, float, float) override { return false; }
  bool checkDebugRender() override { return true; }
  void updateWorldTransform() override {}
};

// Shared by the shapes that keep world-space caches: the world manager's frame count,
// which the caches are stamped with.
std::uint32_t currentWorldFrame();
// The number of world-centre recomputations since start (what the per-frame caching saves).
std::uint64_t worldTransformRecomputations();
void countWorldTransformRecomputation();
