// The landscape's answers to the game: ground height through the AI height map, the ray
// test, and the neighbourhood walks over the leaves' object lists.
#include "Fenwold/landscape/Tree.h"
#include "ai/Senses.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/vectormath.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr std::uint16_t TREE_QUERIES_NO_LEAF = 0xFFFF;
constexpr std::uint32_t TREE_CLUMP_TYPE = 0x01000003;

bool isCamera(std::uint32_t type) { return type >= 0x06000001 && type <= 0x06000006; }

// Truncation toward zero that stays in range: objects far apart (46,341 units and more)
// and positions far off the map would overflow a plain conversion.
std::int32_t saturatingI32(float v) {
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
  if (!(v < 2147483648.0f)) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

// What the near-queries hand out for one object at offset d from the query point.
void measure(const Vector3& d, std::int32_t* squared, Vector3* direction) {
  const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
  *squared = saturatingI32(lengthSq);
  if (lengthSq > 0.0f) {
    const float inv = fastInvSqrt(lengthSq);
    *direction = Vector3(d.x * inv, d.y * inv, d.z * inv);
  } else {
    *direction = Vector3(0.0f, 0.0f, 0.0f);
  }
}

// The lists of a leaf, or null where it has none.
void leafLists(CGameObjectManager* manager, CLeaf& leaf, LList** dynamicList, LList** staticList) {
  *dynamicList = leaf.dynamicGameObjIdx ? &manager->getDynamicList(leaf.dynamicGameObjIdx) : nullptr;
  *staticList = leaf.staticGameObjIdx ? &manager->getStaticList(leaf.staticGameObjIdx) : nullptr;
}

// Walks one list for a near-query. `report` gets (entry, squared distance, direction) and
// returns false to end the query once this list is finished.
template <typename Position, typename Report>
bool visitNearList(LList* list, CGameObject* self, bool skipClumps, const Vector3& p, float radius,
                   Position position, Report report) {
  if (!list) return true;
  bool goOn = true;
  for (LListElement* e = list->pHead; e; e = e->next) {
    auto* currentObj = static_cast<CGameObject*>(e->pData);
    ASSERT(currentObj);
    if (!currentObj || currentObj == self) continue;
    if (skipClumps && currentObj->GetType() == TREE_CLUMP_TYPE) continue;
    CCollisionObject* shape = currentObj->d_pCollisionObject;
    ASSERT(currentObj->d_pCollisionObject);
    if (!shape) continue;
    Vector3 q;
    if (!position(currentObj, shape, &q)) continue;
    float bound = 0.0f;
    shape->getBoundingRadius(&bound);
    const float r = bound + radius;
    const Vector3 d(q.x - p.x, q.y - p.y, q.z - p.z);
    if (d.x * d.x + d.y * d.y + d.z * d.z <= r * r) {
      std::int32_t squared = 0;
      Vector3 direction;
      measure(d, &squared, &direction);
      if (!report(currentObj, squared, direction)) goOn = false;
    }
  }
  return goOn;
}

}  // namespace

float CTree::getGroundHeight(const Vector3* point, std::uint32_t /*unused*/, Vector3* normal) {
  CAIMap* map = getWorldMgr()->getAIMap();
  if (!map) return -1.0f;
  return map->getGroundHeight(point->x, point->y, normal);
}

float CTree::getGroundOffset(const Vector3* point, Vector3* normal) {
  return getGroundHeight(point, 0, normal) - point->z;
}

bool CTree::rayIntersect(const Vector3*, const Vector3*, float*, Vector3*, Vector3*) {
  // The landscape files this program writes have no collision meshes to hit.
  return false;
}

// --- objects touching a collision object ---

bool CTree::collectObjectsTouching(CCollisionObject* query, float margin, LList* out) {
  if (!d_pLeaves || !query) return false;
  const float L = d_tileLength;
  auto takes = [&](std::uint16_t currentNode) {
    ASSERT(currentNode != 0xffff);
    const CLeaf& l = d_pLeaves[currentNode];
    const Vector3 lo(l.x * L, l.y * L, 0.0f);
    const Vector3 hi((l.x + l.size) * L, (l.y + l.size) * L, 0.0f);
    return query->isInsideRectCorners(&lo, &hi, margin);
  };
  if (!takes(0)) return false;
  std::uint16_t start = 0;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (std::uint16_t child : d_pLeaves[start].childLeafIdxs) {
      if (child != 0 && takes(child)) {
        start = child;
        deeper = true;
        break;
      }
    }
  }

  CGameObjectManager* manager = theObjectManager;
  if (!manager) return true;
  auto visitList = [&](LList* list) {
    if (!list) return;
    for (LListElement* e = list->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      if (!object || isCamera(object->GetType()) || !object->d_pCollisionObject) continue;
      Vector3 point, normal;
      if (query->intersect(object->d_pCollisionObject, &point, &normal, nullptr)) {
        out->pCurrent = out->pTail;
        out->insertAfterCurrent(object);
      }
    }
  };
  auto visitLeaf = [&](CLeaf& leaf) {
    LList *dynamicList, *staticList;
    leafLists(manager, leaf, &dynamicList, &staticList);
    if (leaf.staticCount > 0) visitList(staticList);
    if (leaf.dynamicCount > 0) visitList(dynamicList);
  };
  auto subtree = [&](auto&& self, std::uint16_t idx) -> void {
    visitLeaf(d_pLeaves[idx]);
    for (std::uint16_t child : d_pLeaves[idx].childLeafIdxs)
      if (child != 0) self(self, child);
  };
  subtree(subtree, start);
  for (std::uint16_t a = d_pLeaves[start].parent; a != TREE_QUERIES_NO_LEAF; a = d_pLeaves[a].parent) visitLeaf(d_pLeaves[a]);
  return true;
}

// --- objects near a game object's position ---

void CTree::forEachObjectNear(CGameObjectManager* manager, CGameObject* object, float radius,
                              ObjectNearCallback callback, void* context) {
  if (!d_pLeaves || !manager || !object || !callback) return;
  Vector3 p;
  if (!object->GetCurrentPosition(p)) {
    // An object without a position has no neighbourhood: report it and find nothing.
    ASSERT_TEXT(false, "0");
    return;
  }
  const float L = d_tileLength;
  const float minX = p.x - radius, maxX = p.x + radius, minY = p.y - radius, maxY = p.y + radius;
  auto contains = [&](const CLeaf& l) {
    return l.x * L <= minX && (l.x + l.size) * L >= maxX && l.y * L <= minY && (l.y + l.size) * L >= maxY;
  };
  std::uint16_t start = 0;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (std::uint16_t child : d_pLeaves[start].childLeafIdxs) {
      if (child != 0 && contains(d_pLeaves[child])) {
        start = child;
        deeper = true;
        break;
      }
    }
  }

  auto position = [](CGameObject* o, CCollisionObject*, Vector3* q) { return o->GetCurrentPosition(*q); };
  auto report = [&](CGameObject* o, std::int32_t squared, const Vector3& direction) {
    return callback(o->getResourceHandle(), squared, direction, context);
  };
  // False once a callback asked to stop.
  auto visitLeaf = [&](std::uint16_t currentLeaf) {
    ASSERT(currentLeaf != 0xffff);
    CLeaf& leaf = d_pLeaves[currentLeaf];
    if (!leaf.dynamicGameObjIdx && !leaf.staticGameObjIdx) return true;
    LList *dObjectList, *sObjectList;
    leafLists(manager, leaf, &dObjectList, &sObjectList);
    if (!visitNearList(dObjectList, object, false, p, radius, position, report)) return false;
    return visitNearList(sObjectList, object, true, p, radius, position, report);
  };
  // Below the start only the counts prune: an object is measured where it lies at the query,
  // and that may be anywhere since it was filed (moved by another object's update, placed by
  // a script, a placed object moved), so no box kept from the filing bounds it.
  auto subtree = [&](auto&& self, std::uint16_t idx) -> bool {
    if (!visitLeaf(idx)) return false;
    for (std::uint16_t child : d_pLeaves[idx].childLeafIdxs) {
      if (child == 0) continue;
      ASSERT(child != 0xffff);
      const CLeaf& c = d_pLeaves[child];
      if ((c.dynamicCount > 0 || c.staticCount > 0) && !self(self, child)) return false;
    }
    return true;
  };
  if (!subtree(subtree, start)) return;
  for (std::uint16_t a = d_pLeaves[start].parent; a != TREE_QUERIES_NO_LEAF; a = d_pLeaves[a].parent)
    if (!visitLeaf(a)) return;
}

// --- objects near a game object's collision object ---

namespace {
// The tile box of the walk under way; one walk at a time.
std::int32_t s_minTileX, s_maxTileX, s_minTileY, s_maxTileY;
}  // namespace

void CTree::forEachObjectNearObject(CGameObjectManager* manager, CGameObject* object, float radius,
                                    CSensesBase* senses) {
  if (!d_pLeaves || !manager || !object || !senses) return;
  Vector3 p;
  if (!object->GetCurrentPosition(p)) {
    ASSERT_TEXT(false, "0");
    return;
  }
  const float L = d_tileLength;
  // Leaf tiles are 16-bit, so a box clamped far beyond them prunes the same.
  auto tile = [L](float v) { return saturatingI32(std::clamp(v / L, -1.0e6f, 1.0e6f)); };
  s_minTileX = tile(p.x - radius) - 1;
  s_maxTileX = tile(p.x + radius) + 1;
  s_minTileY = tile(p.y - radius) - 1;
  s_maxTileY = tile(p.y + radius) + 1;
  auto overlaps = [](const CLeaf& l) {
    return l.x <= s_maxTileX && l.y <= s_maxTileY && l.x + l.size >= s_minTileX && l.y + l.size >= s_minTileY;
  };

  auto position = [](CGameObject*, CCollisionObject* shape, Vector3* q) { return shape->getPosition(q); };
  auto report = [&](CGameObject* o, std::int32_t squared, const Vector3& direction) {
    return senses->notice(o->getResourceHandle(), static_cast<std::uint32_t>(squared), &direction);
  };
  auto visitLeaf = [&](std::uint16_t currentLeaf) {
    CLeaf& leaf = d_pLeaves[currentLeaf];
    if (!leaf.dynamicGameObjIdx && !leaf.staticGameObjIdx) return true;
    CCollisionObject* own = object->d_pCollisionObject;
    ASSERT_TEXT(own, "theObj.getCollisionObject()");
    if (!own) return true;
    Vector3 c;
    own->getPosition(&c);
    LList *dObjectList, *sObjectList;
    leafLists(manager, leaf, &dObjectList, &sObjectList);
    if (!visitNearList(dObjectList, object, false, c, radius, position, report)) return false;
    return visitNearList(sObjectList, object, true, c, radius, position, report);
  };
  auto down = [&](auto&& self, std::uint16_t currentLeaf) -> bool {
    ASSERT(currentLeaf != 0xffff);
    const CLeaf& leaf = d_pLeaves[currentLeaf];
    if (!overlaps(leaf)) return true;
    if (!visitLeaf(currentLeaf)) return false;
    for (std::uint16_t child : leaf.childLeafIdxs) {
      if (child == 0) continue;
      const CLeaf& c = d_pLeaves[child];
      if ((c.dynamicCount > 0 || c.staticCount > 0) && !self(self, child)) return false;
    }
    return true;
  };

  std::uint16_t from = TREE_QUERIES_NO_LEAF;
  for (std::uint16_t u = object->d_leafIndex; u != TREE_QUERIES_NO_LEAF && u < d_tDefs.numLeaves; u = d_pLeaves[u].parent) {
    const CLeaf& leaf = d_pLeaves[u];
    if (!overlaps(leaf)) return;
    if (!visitLeaf(u)) return;
    for (std::uint16_t child : leaf.childLeafIdxs) {
      if (child == 0 || child == from) continue;
      const CLeaf& c = d_pLeaves[child];
      if ((c.dynamicCount > 0 || c.staticCount > 0) && !down(down, child)) return;
    }
    from = u;
  }
}
