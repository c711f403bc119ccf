#pragma once
// CCollisionHierarchy: one collision object standing for many shapes of one owner (all the
// trees of a tree clump). It is a tree of nodes: a leaf wraps one of the owner's shapes, an
// inner node a bounding sphere around its subtree. A test against the root walks down only
// into touched subtrees, records every touched leaf in the root's hit list and reports the
// contact of the leaf closest to the other object (static tests) or earliest in time
// (swept tests). The owner then reads the hit list and can switch leaves off.
//
//   root = CCollisionHierarchy::buildHierarchyFromObjects(shapes, ids, n, 10, &nodes, &spheres, nullptr);
//   if (root->intersect(other, &p, &n, nullptr)) {
//     root->resetHitIterator();
//     while (CCollisionHierarchy* leaf = root->getNextHit(&id)) ...   // every touched leaf once
//   }
//   delete root;   // nodes go back to the pool; the owner releases its own shapes
//
// Nodes come from the collision manager's hierarchy pool and bounding spheres from its
// sphere pool; neither gets a resource handle, and the spheres stay in their pool until the
// manager goes. No node owns the shape it wraps.
#include "GameObjects/CollisionObject.h"

#include <cstddef>
#include <cstdint>

class CCollisionSimpleHierarchy;

// The root's visited bits: bit n is bit (n mod 8), least significant first, of byte n / 8.
struct HierarchyBitFlags {
  std::uint8_t* pBits = nullptr;
  std::uint32_t numBytes = 0;
  std::uint32_t numBits = 0;
};

class CCollisionHierarchy : public CCollisionObject {
 public:
  // A build takes fewer objects than this, and the whole tree fits in as many numbered nodes.
  static constexpr std::uint32_t MAX_OBJ = 4096;
  static constexpr std::uint32_t MAX_NODES = 4096;
  static constexpr std::uint32_t BIT_BYTES = MAX_NODES / 8;

  CCollisionHierarchy();
  ~CCollisionHierarchy() override;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const char* getTypeName() const override { return "CollisionHierarchy"; }
  std::uint32_t getType() override { return COLLISION_HIERARCHY; }
  void validate() override;

  // Closest contact among the touched leaves.
  bool intersectInfiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectFiniteRay(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectSphere(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectCylinder(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectPoly(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectConvexHull(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  bool intersectHierarchy(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }
  // Records every leaf that touches the simple hierarchy; writes no contact.
  bool intersectSimpleHierarchy(CCollisionObject* other, Vector3* point, Vector3* normal, LList* list) override;
  bool intersectWater(CCollisionObject*, Vector3*, Vector3*, LList*) override { return false; }

  // Earliest contact among the touched leaves.
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalInfiniteRay);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalFiniteRay);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSphere);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalCylinder);
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalConvexHull);
  // The overlap search of intersectSimpleHierarchy.
  QUARNEL_SWEPT_OVERRIDE(intersectTemporalSimpleHierarchy);
  bool intersectTemporalPoly(CCollisionObject*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                             LList*) override {
    return false;
  }
  bool intersectTemporalHierarchy(CCollisionObject*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                                  LList*) override {
    return false;
  }
  bool intersectTemporalWater(CCollisionObject*, const Vector3*, const Vector3*, Vector3*, Vector3*, float*,
                              LList*) override {
    return false;
  }

  // The wrapped shape's answers; false without one.
  bool getPosition(Vector3* out) override;
  bool getCentre(Vector3* out) override;
  bool getBoundingRadius(float* out) override;
  bool getWorldPosition(Vector3*) override { return false; }
  bool isInsideBox(const Vector3* min, const Vector3* max) override;
  bool isInsideRect(float minX, float minY, float maxX, float maxY, float margin) override;
  bool isInsideRectCorners(const Vector3* min, const Vector3* max, float margin) override;
  bool overlapsRect(float minX, float minY, float maxX, float maxY, float margin) override;

  void renderDebug() override;
  bool checkDebugRender() override { return true; }
  // The shapes keep their own caches: a node has none.
  void updateWorldTransform() override {}
  // Both ends +infinity without a shape.
  float* projectOntoAxis(const Vector3* axis, float* outInterval) override;

  // ---- tree operations (the owner's) ----

  // The tree over numObj objects, at most maxChildren under each inner node; null (reported,
  // nothing kept, pObjects as given) when the objects, the limits or the pools do not allow
  // it. On success pObjects[0] holds the root and every other entry is null. Leaf j's d_id is
  // ids[j] (ids may be null). The counters grow by the nodes and the bounding spheres made;
  // the third counter is not used.
  static CCollisionHierarchy* buildHierarchyFromObjects(CCollisionObject** pObjects, const std::uint32_t* ids,
                                                        std::uint32_t numObj, std::uint32_t maxChildren,
                                                        std::uint32_t* numHierarchies, std::uint32_t* numSpheres,
                                                        std::uint32_t* unused);

  // Hit iteration on the root: every leaf the last search touched, once, in the order found;
  // then null with id 0.
  void resetHitIterator();
  CCollisionHierarchy* getNextHit(std::uint32_t* outId);

  static void setHierarchyNodeEnabled(CCollisionHierarchy* pH, bool flag);
  // Every leaf under pRoot and its siblings whose d_id is id; inner nodes are left alone.
  static void setLeavesEnabledById(CCollisionHierarchy* pRoot, std::uint32_t id, bool flag);
  // This node, its sibling chain and every descendant on.
  void enableAll();

  CCollisionObject* d_pMyCollObj = nullptr;
  CCollisionHierarchy* d_pParent = nullptr;
  CCollisionHierarchy* d_pChild = nullptr;
  CCollisionHierarchy* d_pSibling = nullptr;
  LList* d_pObjList = nullptr;
  HierarchyBitFlags* d_pBitFlags = nullptr;
  Vector3 d_centre{0.0f, 0.0f, 0.0f};
  std::uint32_t d_id = 0;
  std::uint16_t d_index = 0;
  std::uint8_t d_bEnabled = 1;

 private:
  enum class Walk { Static, Swept, Overlap };
  struct TWalkArgs;

  bool walk(const TWalkArgs& a, Vector3* point, Vector3* normal, float* time);
  bool testShape(const TWalkArgs& a, CCollisionObject* shape, bool leaf, Vector3* point, Vector3* normal,
                 float* time) const;
  bool chooseClosest(const TWalkArgs& a, Vector3* point, Vector3* normal, float* time);
  bool startSearch(const TWalkArgs& a, Vector3* point, Vector3* normal, float* time);
  bool closestStatic(int slot, CCollisionObject* other, Vector3* point, Vector3* normal);
  bool earliestSwept(int slot, CCollisionObject* other, const Vector3* thisMotion, const Vector3* otherMotion,
                     Vector3* point, Vector3* normal, float* time, LList* list);
  bool overlapSearch(CCollisionSimpleHierarchy* other, Vector3* point, Vector3* normal);

  bool visited() const;
  void markVisited();
  void clearVisited();
  void assignHierarchyIndices(std::uint16_t* counter);

  // The build with the entries of each node ordered by a stable sort, or by the literal
  // insertion into a list.
  static CCollisionHierarchy* buildWithOrder(CCollisionObject** pObjects, const std::uint32_t* ids,
                                             std::uint32_t numObj, std::uint32_t maxChildren,
                                             std::uint32_t* numHierarchies, std::uint32_t* numSpheres,
                                             bool byInsertion);
  friend CCollisionHierarchy* buildHierarchyByInsertion(CCollisionObject** pObjects, const std::uint32_t* ids,
                                                        std::uint32_t numObj, std::uint32_t maxChildren,
                                                        std::uint32_t* numHierarchies, std::uint32_t* numSpheres);
};

// The tree as the build makes it but with the entries ordered by the literal insertion into a
// list (quadratic per node): what the sorted ordering must reproduce (tests, benchmarks).
CCollisionHierarchy* buildHierarchyByInsertion(CCollisionObject** pObjects, const std::uint32_t* ids,
                                               std::uint32_t numObj, std::uint32_t maxChildren,
                                               std::uint32_t* numHierarchies, std::uint32_t* numSpheres);
// The number of nodes (leaves and inner nodes) a build of numObj objects makes.
std::uint32_t hierarchyNodesNeeded(std::uint32_t numObj, std::uint32_t maxChildren);
