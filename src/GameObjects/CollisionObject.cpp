// The dispatch of the pair tests and the world-frame stamp shared by the shapes.
#include "GameObjects/CollisionObject.h"

#include "ai/WorldMgr.h"
#include "utility/vectormath.h"

// Routes a test between two shapes of unknown type to the one virtual method that handles the
// pair. The caller's shape turns its own type into an index, and the other shape's method for that
// index is called with the caller as its argument, so two virtual calls settle both types. Swept
// tests take the same path with the motions swapped. The pointer to the level's collision manager
// also lives here, with the frame count and the counter used by shapes that cache world placement.
CCollisionObjectResourceManager* CCollisionObject::pCollisionResourceManager = nullptr;

// The type ids have gaps and a different order from the indices, so they are mapped one by one:
// COLLISION_CONVEXHULL, 0x81000009, gives 5.
int CCollisionObject::dispatchIndexOf(std::uint32_t type) {
  switch (type) {
    case COLLISION_INFINITE_RAY: return INDEX_INFINITE_RAY;
    case COLLISION_FINITE_RAY: return INDEX_FINITE_RAY;
    case COLLISION_SPHERE: return INDEX_SPHERE;
    case COLLISION_CYLINDER: return INDEX_CYLINDER;
    case COLLISION_POLY: return INDEX_POLY;
    case COLLISION_CONVEXHULL: return INDEX_CONVEXHULL;
    case COLLISION_HIERARCHY: return INDEX_HIERARCHY;
    case COLLISION_SIMPLEHIERARCHY: return INDEX_SIMPLEHIERARCHY;
    case COLLISION_WATER: return INDEX_WATER;
    default: return NO_DISPATCH;
  }
}

// k is the type of a, not of b: b supplies the method and a is its argument. With k = 2, a must be
// a sphere, since b's method may cast it without a check.
bool CCollisionObject::staticTestFor(CCollisionObject* b, int k, CCollisionObject* a, Vector3* point,
                                     Vector3* normal, LList* list) {
  switch (k) {
    case INDEX_INFINITE_RAY: return b->intersectInfiniteRay(a, point, normal, list);
    case INDEX_FINITE_RAY: return b->intersectFiniteRay(a, point, normal, list);
    case INDEX_SPHERE: return b->intersectSphere(a, point, normal, list);
    case INDEX_CYLINDER: return b->intersectCylinder(a, point, normal, list);
    case INDEX_POLY: return b->intersectPoly(a, point, normal, list);
    case INDEX_CONVEXHULL: return b->intersectConvexHull(a, point, normal, list);
    case INDEX_HIERARCHY: return b->intersectHierarchy(a, point, normal, list);
    case INDEX_SIMPLEHIERARCHY: return b->intersectSimpleHierarchy(a, point, normal, list);
    case INDEX_WATER: return b->intersectWater(a, point, normal, list);
    default: return false;
  }
}

// The same choice for moving shapes. Each call passes bMotion before aMotion, because b is the
// shape running the test.
bool CCollisionObject::sweptTestFor(CCollisionObject* b, int k, CCollisionObject* a, const Vector3* bMotion,
                                    const Vector3* aMotion, Vector3* point, Vector3* normal, float* time,
                                    LList* list) {
  switch (k) {
    case INDEX_INFINITE_RAY: return b->intersectTemporalInfiniteRay(a, bMotion, aMotion, point, normal, time, list);
    case INDEX_FINITE_RAY: return b->intersectTemporalFiniteRay(a, bMotion, aMotion, point, normal, time, list);
    case INDEX_SPHERE: return b->intersectTemporalSphere(a, bMotion, aMotion, point, normal, time, list);
    case INDEX_CYLINDER: return b->intersectTemporalCylinder(a, bMotion, aMotion, point, normal, time, list);
    case INDEX_POLY: return b->intersectTemporalPoly(a, bMotion, aMotion, point, normal, time, list);
    case INDEX_CONVEXHULL: return b->intersectTemporalConvexHull(a, bMotion, aMotion, point, normal, time, list);
    case INDEX_HIERARCHY: return b->intersectTemporalHierarchy(a, bMotion, aMotion, point, normal, time, list);
    case INDEX_SIMPLEHIERARCHY:
      return b->intersectTemporalSimpleHierarchy(a, bMotion, aMotion, point, normal, time, list);
    case INDEX_WATER: return b->intersectTemporalWater(a, bMotion, aMotion, point, normal, time, list);
    default: return false;
  }
}

// A ray that meets a sphere has index 0, so the sphere's intersectInfiniteRay is called with the
// ray. A null other is a miss.
bool CCollisionObject::handOver(CCollisionObject* other, Vector3* point, Vector3* normal) {
  return other && staticTestFor(other, dispatchIndexOf(getType()), this, point, normal, nullptr);
}

bool CCollisionObject::handOverTemporal(CCollisionObject* other, const Vector3* thisMotion,
                                        const Vector3* otherMotion, Vector3* point, Vector3* normal, float* time,
                                        LList* list) {
  // otherMotion goes in as the first motion: other becomes the shape that runs the test.
  return other &&
         sweptTestFor(other, dispatchIndexOf(getType()), this, otherMotion, thisMotion, point, normal, time, list);
}

// The caller's list is not passed on: only the simple hierarchy hands its caller's list over.
bool CCollisionObject::intersect(CCollisionObject* other, Vector3* point, Vector3* normal, LList*) {
  return handOver(other, point, normal);
}

bool CCollisionObject::intersectTemporal(CCollisionObject* other, const Vector3* thisMotion,
                                         const Vector3* otherMotion, Vector3* point, Vector3* normal, float* time,
                                         LList* list) {
  return handOverTemporal(other, thisMotion, otherMotion, point, normal, time, list);
}

namespace {
// Counts up for the whole run and is not reset here.
std::uint64_t g_recomputations = 0;
}

// Shapes compare this count with the stamp on their cache; while the two are equal the cache is
// used as it is.
std::uint32_t currentWorldFrame() { return getWorldMgr()->getFrameCount(); }
std::uint64_t worldTransformRecomputations() { return g_recomputations; }
void countWorldTransformRecomputation() { ++g_recomputations; }
