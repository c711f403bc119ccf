// The collision hierarchy's bottom-up build: greedy nearest-neighbour clusters, level after
// level, each inner node wrapped in a bounding sphere.
#include "GameObjects/CollisionHierarchy.h"

#include "GameObjects/CollisionSphere.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/LList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

namespace {

float distanceBetween(const Vector3& a, const Vector3& b) { return (a - b).length(); }

// Positions and radii a level can hold, with room to square sums of them in a float.
constexpr float MAX_REACH = 1.0e7f;

// One set of entries is gathered afresh for each inner node. fromSeed stays 0 until the seed is
// known and the distances are measured against it.
struct TEntry {
  std::uint32_t index;  // in pObjects
  Vector3 position;
  float radius;
  float fromSeed;
};

struct TBox {
  // The box starts inside out, so the first point given to extend sets both corners. centre needs
  // at least one such point: on the untouched box max - min overflows.
  Vector3 min{FLT_MAX, FLT_MAX, FLT_MAX};
  Vector3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  void extend(const Vector3& p) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
  }
  Vector3 centre() const { return min + (max - min) * 0.5f; }
};

// What a build made so far, so that a refused build gives everything back.
struct TBuildState {
  CCollisionObject** pObjects;
  const std::uint32_t* ids;
  std::uint32_t numObj;
  std::uint32_t maxChildren;
  bool byInsertion;
  // Lists leaves as well as inner nodes, since both are made with new CCollisionHierarchy. A
  // hierarchy object that the caller passed in is linked into the tree but not listed, so
  // giveBackBuild does not delete it.
  std::vector<CCollisionHierarchy*> nodes;
  std::vector<CCollisionSphere*> spheres;
};

void refuse(const char* why, const char* expression) {
  char message[256];
  std::snprintf(message, sizeof message, "Collision hierarchy not built: %s", why);
  assertFailedMsg(message, expression, __FILE__, __LINE__);
}

// The entries of one node, seed first, then by distance from the seed; equal distances keep
// the array order.
void orderFromSeed(std::vector<TEntry>* entries, bool byInsertion) {
  // Both branches yield the same order: distances 0, 5, 3, 5 become 0, 3, 5, 5, with the earlier 5
  // still first. The seed's own distance is 0 and none is negative, so nothing can land in front
  // of it.
  if (byInsertion) {
    // Each entry goes before the first one strictly farther from the seed.
    std::vector<TEntry> order;
    order.push_back((*entries)[0]);
    for (std::size_t i = 1; i < entries->size(); ++i) {
      const TEntry& e = (*entries)[i];
      auto at = order.begin();
      while (at != order.end() && !(at->fromSeed > e.fromSeed)) ++at;
      order.insert(at, e);
    }
    *entries = std::move(order);
    return;
  }
  // Sorting from the second entry leaves the seed in place. The sort has to be stable, or entries
  // at equal distance could swap and the tree would differ from the one made by insertion.
  std::stable_sort(entries->begin() + 1, entries->end(),
                   [](const TEntry& a, const TEntry& b) { return a.fromSeed < b.fromSeed; });
}

// One inner node over the nearest remaining entries; null when a pool is exhausted.
CCollisionHierarchy* buildHierarchyNode(TBuildState* s) {
  // This uses up its input: the slots of each object taken become null, and the caller repeats
  // until none is left. At least one slot must hold an object, which the caller's anyLeft test
  // ensures, because the seed is read unconditionally.
  CCollisionObject** pObjects = s->pObjects;
  std::vector<TEntry> entries;
  TBox box;
  for (std::uint32_t i = 0; i < s->numObj; ++i) {
    if (!pObjects[i]) continue;
    TEntry e{i, Vector3(), 0.0f, 0.0f};
    pObjects[i]->getPosition(&e.position);
    pObjects[i]->getBoundingRadius(&e.radius);
    box.extend(e.position);
    entries.push_back(e);
  }
  const Vector3 boxCentre = box.centre();

  // The seed: the entry reaching farthest from the box centre.
  std::size_t seed = 0;
  // The comparison is strict, so among entries of equal reach the first in the array becomes the
  // seed.
  float farthest = 0.0f;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const float reach = distanceBetween(entries[i].position, boxCentre) + entries[i].radius;
    if (reach > farthest) {
      farthest = reach;
      seed = i;
    }
  }
  // Moves the seed to the front and shifts the entries before it back by one, which keeps their
  // array order for later ties: with seed 2, a b c d becomes c a b d.
  std::rotate(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(seed),
              entries.begin() + static_cast<std::ptrdiff_t>(seed) + 1);
  for (TEntry& e : entries) e.fromSeed = distanceBetween(e.position, entries[0].position);
  orderFromSeed(&entries, s->byInsertion);
  ASSERT(!entries.empty());

  auto* pH = new CCollisionHierarchy;
  ASSERT(pH);
  if (!pH) return nullptr;
  // Registered at once, so that a failure further down still lets giveBackBuild find the node.
  s->nodes.push_back(pH);

  TBox taken;
  CCollisionHierarchy* last = nullptr;
  std::uint32_t linked = 0;
  for (const TEntry& e : entries) {
    // The entries are sorted by distance, so stopping here leaves the farther ones in the array
    // for a later node of the same pass.
    if (linked == s->maxChildren) break;
    CCollisionObject* pCO = pObjects[e.index];
    if (!pCO) continue;  // the same object at an earlier index was taken already
    CCollisionHierarchy* pLink = nullptr;
    // Inner nodes from the previous pass are linked as they are; an object of another type gets a
    // leaf wrapped round it.
    if (pCO->getType() == CCollisionObject::COLLISION_HIERARCHY) {
      pLink = static_cast<CCollisionHierarchy*>(pCO);
      ASSERT(pLink->d_pMyCollObj);
    } else {
      pLink = new CCollisionHierarchy;
      ASSERT(pLink);
      if (!pLink) return nullptr;
      s->nodes.push_back(pLink);
      pLink->d_pMyCollObj = pCO;
    }
    // Every index holding the object is used up; the leaf takes the id of the last.
    for (std::uint32_t j = 0; j < s->numObj; ++j) {
      if (pObjects[j] != pCO) continue;
      // The second test holds for a leaf, whose d_pMyCollObj is the object itself, and fails for
      // an inner node, whose d_pMyCollObj is its sphere. An object at indices 1 and 4 with ids 7
      // and 9 ends up with 9.
      if (s->ids && pLink->d_pMyCollObj == pCO) pLink->d_id = s->ids[j];
      pObjects[j] = nullptr;
    }
    if (last)
      last->d_pSibling = pLink;
    else
      pH->d_pChild = pLink;
    pLink->d_pParent = pH;
    last = pLink;
    taken.extend(e.position);
    ++linked;
  }

  // The sphere is centred on the taken entries but holds every entry that was left.
  pH->d_centre = taken.centre();
  // Say entries of radius 1 lie at x = 10, 0 and -20, and the first two are taken. The centre is
  // 5, their reach is 6, but the entry left at -20 reaches 26, so the radius becomes 26.
  float radius = 0.0f;
  for (const TEntry& e : entries) {
    const float reach = distanceBetween(pH->d_centre, e.position) + e.radius;
    if (reach > radius) radius = reach;
  }
  auto* sphere = new CCollisionSphere;
  ASSERT_TEXT(sphere, "pH->d_pMyCollObj");
  if (!sphere) return nullptr;
  s->spheres.push_back(sphere);
  // The sphere points into the node instead of holding a copy, so the node must outlive every use
  // of the sphere.
  sphere->position = &pH->d_centre;
  sphere->offset = Vector3(0.0f, 0.0f, 0.0f);
  sphere->orientation = &getProjData()->m3Ident;
  sphere->radius = radius;
  sphere->frameStamp = 0xFFFFFFFF;
  pH->d_pMyCollObj = sphere;
  return pH;
}

// Everything the build made goes back to its pool and the caller's array is as it was.
void giveBackBuild(TBuildState* s, const std::vector<CCollisionObject*>& original) {
  for (CCollisionHierarchy* node : s->nodes) {
    // With the links cleared, a node being deleted has no relatives to follow, and this loop alone
    // decides what is deleted.
    node->d_pParent = node->d_pChild = node->d_pSibling = nullptr;
    delete node;
  }
  for (CCollisionSphere* sphere : s->spheres) delete sphere;
  std::copy(original.begin(), original.end(), s->pObjects);
}

bool anyLeft(CCollisionObject* const* pObjects, std::uint32_t numObj) {
  for (std::uint32_t i = 0; i < numObj; ++i)
    if (pObjects[i]) return true;
  return false;
}

}  // namespace

std::uint32_t hierarchyNodesNeeded(std::uint32_t numObj, std::uint32_t maxChildren) {
  if (numObj == 0 || maxChildren < 2) return 0;
  std::uint32_t nodes = numObj;
  std::uint32_t level = numObj;
  // The body runs at least once, so a single object still counts a leaf and a root. Ten objects
  // with four children each need 10 + 3 + 1 = 14. Null or repeated slots only lower the real
  // number.
  do {
    level = (level + maxChildren - 1) / maxChildren;
    nodes += level;
  } while (level > 1);
  return nodes;
}

CCollisionHierarchy* CCollisionHierarchy::buildWithOrder(CCollisionObject** pObjects, const std::uint32_t* ids,
                                                         std::uint32_t numObj, std::uint32_t maxChildren,
                                                         std::uint32_t* numHierarchies, std::uint32_t* numSpheres,
                                                         bool byInsertion) {
  // On success the caller's array has been used up and holds the root in slot 0 and null
  // elsewhere. On failure it holds what it held before.
  ASSERT(pObjects);
  if (!pObjects) return nullptr;
  if (numObj == 0 || numObj >= MAX_OBJ) {
    refuse("it takes 1 to 4095 objects", "numObj<MAX_OBJ");
    return nullptr;
  }
  if (maxChildren < 2) {
    refuse("an inner node needs room for two children", "maxChildren >= 2");
    return nullptr;
  }
  if (hierarchyNodesNeeded(numObj, maxChildren) > MAX_NODES) {
    refuse("the tree would need more nodes than the visited bits number", "numNodes <= MAX_NODES");
    return nullptr;
  }
  // These checks run before the array is changed or a node is made, so a refusal here has nothing
  // to undo. Null slots are accepted as long as one object is present.
  bool any = false;
  for (std::uint32_t i = 0; i < numObj; ++i) {
    if (!pObjects[i]) continue;
    any = true;
    Vector3 p;
    float r = 0.0f;
    if (!pObjects[i]->getPosition(&p) || !pObjects[i]->getBoundingRadius(&r)) {
      refuse("an object has no position or radius", "getPosition && getBoundingRadius");
      return nullptr;
    }
    // Far beyond any level, a position makes the enclosing spheres' squared reach
    // overflow: the tree would then miss every test silently.
    const bool finite = isValidFloat(p.x) && isValidFloat(p.y) && isValidFloat(p.z) && isValidFloat(r);
    // The finite test is needed beside the limits because a NaN coordinate compares false with
    // MAX_REACH and would pass them.
    if (!finite || std::fabs(p.x) > MAX_REACH || std::fabs(p.y) > MAX_REACH || std::fabs(p.z) > MAX_REACH ||
        !(r >= 0.0f && r <= MAX_REACH)) {
      char why[200];
      std::snprintf(why, sizeof why, "object %u (%s) lies at (%g, %g, %g) with radius %g, %s", i,
                    pObjects[i]->getTypeName(), static_cast<double>(p.x), static_cast<double>(p.y),
                    static_cast<double>(p.z), static_cast<double>(r),
                    finite ? "beyond any level" : "which is not finite");
      refuse(why, "isValidFloat(position) && isValidFloat(radius) && within MAX_REACH");
      return nullptr;
    }
  }
  if (!any) {
    refuse("every object is null", "pObjects[i]");
    return nullptr;
  }

  // Must be copied before the first pass, which starts clearing slots.
  const std::vector<CCollisionObject*> original(pObjects, pObjects + numObj);
  TBuildState s{pObjects, ids, numObj, maxChildren, byInsertion, {}, {}};
  std::vector<CCollisionHierarchy*> pHierarchies(numObj, nullptr);
  // Each pass turns one level into the next. With ten distinct objects and four children per node,
  // the first pass makes 3 nodes and the second makes 1, which ends the loop. maxChildren of at
  // least 2 is what makes the levels shrink.
  for (;;) {
    std::uint32_t made = 0;
    while (anyLeft(pObjects, numObj)) {
      CCollisionHierarchy* node = buildHierarchyNode(&s);
      if (!node) {
        refuse("a collision pool is exhausted", "pH");
        giveBackBuild(&s, original);
        return nullptr;
      }
      // Each node takes at least one object, so made cannot run past numObj.
      pHierarchies[made++] = node;
    }
    // The new nodes become the input of the next pass, and the slots after them turn null.
    for (std::uint32_t i = 0; i < numObj; ++i) {
      pObjects[i] = pHierarchies[i];
      pHierarchies[i] = nullptr;
    }
    if (made <= 1) break;
  }
  auto* root = static_cast<CCollisionHierarchy*>(pObjects[0]);
  ASSERT_TEXT(root, "pH");

  root->d_pObjList = new (std::nothrow) LList;
  root->d_pBitFlags = new (std::nothrow) HierarchyBitFlags;
  std::uint8_t* bits = new (std::nothrow) std::uint8_t[BIT_BYTES]();
  if (!root->d_pObjList || !root->d_pBitFlags || !bits) {
    delete root->d_pObjList;
    delete root->d_pBitFlags;
    delete[] bits;
    // Cleared before giveBackBuild deletes the root along with the other nodes, so that the root
    // no longer points at the freed memory.
    root->d_pObjList = nullptr;
    root->d_pBitFlags = nullptr;
    refuse("no memory for the hit list", "d_pObjList && d_pBitFlags");
    giveBackBuild(&s, original);
    return nullptr;
  }
  *root->d_pBitFlags = HierarchyBitFlags{bits, BIT_BYTES, MAX_NODES};
  std::uint16_t counter = 0;
  root->assignHierarchyIndices(&counter);
  // The counts are added to, not set, so a caller can total several builds but must start from a
  // known value. The node count includes the leaves.
  if (numHierarchies) *numHierarchies += static_cast<std::uint32_t>(s.nodes.size());
  if (numSpheres) *numSpheres += static_cast<std::uint32_t>(s.spheres.size());
  return root;
}

CCollisionHierarchy* CCollisionHierarchy::buildHierarchyFromObjects(CCollisionObject** pObjects,
                                                                   const std::uint32_t* ids, std::uint32_t numObj,
                                                                   std::uint32_t maxChildren,
                                                                   std::uint32_t* numHierarchies,
                                                                   std::uint32_t* numSpheres, std::uint32_t*) {
  return buildWithOrder(pObjects, ids, numObj, maxChildren, numHierarchies, numSpheres, false);
}

CCollisionHierarchy* buildHierarchyByInsertion(CCollisionObject** pObjects, const std::uint32_t* ids,
                                               std::uint32_t numObj, std::uint32_t maxChildren,
                                               std::uint32_t* numHierarchies, std::uint32_t* numSpheres) {
  return CCollisionHierarchy::buildWithOrder(pObjects, ids, numObj, maxChildren, numHierarchies, numSpheres, true);
}
