// The landscape quadtree as the index of the level's game objects: each object that takes
// part in collisions sits in the list of the smallest leaf whose square holds its collision
// volume, and every leaf counts the objects in and below it so walks can skip empty branches.
#include "Fenwold/landscape/Tree.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cstdint>

namespace {

constexpr std::uint16_t NO_LEAF = 0xFFFF;
// A dynamic object goes into a leaf only when its volume lies this far inside the leaf's
// square, so one that moves a little stays where it is; near a line it is filed higher up.
constexpr float DYNAMIC_BOX_MARGIN = 120.0f;

unsigned addressOf(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// Removes the first entry equal to item; false when it is not there.
bool removeFromList(LList& list, void* item) {
  for (LListElement* e = list.pHead; e; e = e->next) {
    if (e->pData != item) continue;
    list.pCurrent = e;
    list.removeCurrent();
    return true;
  }
  return false;
}

void treeObjectsAppend(LList& list, void* item) {
  list.pCurrent = list.pTail;
  list.insertAfterCurrent(item);
}

}  // namespace

// --- leaf lists ---

bool CLeaf::addStaticObject(CGameObjectManager* manager, CGameObject* object) {
  if (staticGameObjIdx == 0) {
    std::uint16_t listIdx = 0;
    if (!manager->allocStaticList(&listIdx)) return false;
    ASSERT(listIdx);
    if (listIdx == 0) return false;
    staticGameObjIdx = listIdx;
  }
  LList& myList = manager->getStaticList(staticGameObjIdx);
  treeObjectsAppend(myList, object);
  return true;
}

void CLeaf::removeStaticObject(CGameObjectManager* manager, CGameObject* object) {
  ASSERT(staticGameObjIdx);
  if (staticGameObjIdx == 0) return;
  LList& list = manager->getStaticList(staticGameObjIdx);
  if (removeFromList(list, object) && list.Empty()) {
    manager->freeStaticList(staticGameObjIdx);
    staticGameObjIdx = 0;
  }
}

bool CLeaf::addDynamicObject(CGameObjectManager* manager, CGameObject* object) {
  if (dynamicGameObjIdx != 0) {
    treeObjectsAppend(manager->getDynamicList(dynamicGameObjIdx), object);
    debugPrintf(0x80, "CLeaf::addDynamicObject : Object %x added to existing list in leaf\n", addressOf(object));
    return true;
  }
  std::uint16_t listIdx = 0;
  if (!manager->allocDynamicList(&listIdx) || listIdx == 0) {
    debugPrintf(0x80, "CLeaf::addDynamicObject : Object %x was not added to leaf, unable to acquire a list\n",
                addressOf(object));
    return false;
  }
  dynamicGameObjIdx = listIdx;
  treeObjectsAppend(manager->getDynamicList(dynamicGameObjIdx), object);
  debugPrintf(0x80, "CLeaf::addDynamicObject : Object %x was added to newly acquired list\n", addressOf(object));
  return true;
}

void CLeaf::removeDynamicObject(CGameObjectManager* manager, CGameObject* object) {
  ASSERT(dynamicGameObjIdx);
  if (dynamicGameObjIdx == 0) return;
  LList& list = manager->getDynamicList(dynamicGameObjIdx);
  if (!removeFromList(list, object)) return;
  if (list.Empty()) {
    manager->freeDynamicList(dynamicGameObjIdx);
    dynamicGameObjIdx = 0;
    debugPrintf(0x80, "Cleaf::removeDynamicObject : object %x was removed from list, list was relinquished\n",
                addressOf(object));
  } else {
    debugPrintf(0x80,
                "CLeaf::removeDynamicObject : object %x was removed from list, list still has objects in it\n",
                addressOf(object));
  }
}

// --- tree helpers ---

void CTree::setLeaves(std::unique_ptr<CLeaf[]> leaves, std::uint32_t numLeaves, float tileLength) {
  d_pLeaves = std::move(leaves);
  d_tDefs.numLeaves = numLeaves;
  d_tileLength = tileLength;
  d_filedExtents.assign(numLeaves, TFiledExtent{});  // unread; kept sized as the loads keep it
}

void CTree::addToStaticCounts(std::uint16_t leaf, int delta) {
  for (std::uint16_t i = leaf; i != NO_LEAF; i = d_pLeaves[i].parent) {
    d_pLeaves[i].staticCount = static_cast<std::uint16_t>(d_pLeaves[i].staticCount + delta);
  }
}

void CTree::addToDynamicCounts(std::uint16_t leaf, int delta) {
  for (std::uint16_t i = leaf; i != NO_LEAF; i = d_pLeaves[i].parent) {
    d_pLeaves[i].dynamicCount = static_cast<std::uint16_t>(d_pLeaves[i].dynamicCount + delta);
  }
}

bool CTree::insideLeafBox(CGameObject* object, std::uint16_t leaf, float height) {
  const CLeaf& l = d_pLeaves[leaf];
  const float L = d_tileLength;
  const Vector3 lo(l.x * L, l.y * L, 0.0f);
  const Vector3 hi((l.x + l.size) * L, (l.y + l.size) * L, 0.0f);
  CCollisionObject* shape = object->d_pCollisionObject;
  return shape && shape->isInsideRectCorners(&lo, &hi, height);
}

bool CTree::insideMap(CGameObject* object) {
  Vector3 p;
  if (!object->GetCurrentPosition(p)) {
    CCollisionObject* shape = object->d_pCollisionObject;
    if (!shape || !shape->getPosition(&p)) return false;
  }
  const CLeaf& root = d_pLeaves[0];
  const float L = d_tileLength;
  return p.x >= root.x * L && p.x <= (root.x + root.size) * L && p.y >= root.y * L && p.y <= (root.y + root.size) * L;
}

bool CTree::holdsDynamic(CGameObject* object, std::uint16_t leaf) {
  if (insideLeafBox(object, leaf, DYNAMIC_BOX_MARGIN)) return true;
  // The root holds whatever is on the map: the margin keeps objects clear of its children's
  // lines, not of the map's edge, and an object on the map has not left it.
  return leaf == 0 && insideMap(object);
}

std::uint16_t CTree::fileDynamic(CGameObjectManager* manager, CGameObject* object, std::uint16_t leaf) {
  if (d_pLeaves[leaf].addDynamicObject(manager, object)) return leaf;
  // No list to be had for this leaf: an ancestor that has one holds the object as well (its
  // square holds the leaf's), and every walk that reaches the leaf visits its ancestors.
  for (std::uint16_t a = d_pLeaves[leaf].parent; a != NO_LEAF; a = d_pLeaves[a].parent) {
    if (d_pLeaves[a].dynamicGameObjIdx != 0 && d_pLeaves[a].addDynamicObject(manager, object)) return a;
  }
  return NO_LEAF;
}

// --- static objects ---

bool CTree::leafTakesStatic(CGameObjectManager* manager, CGameObject* object, std::uint16_t nodeToTry,
                            std::uint16_t* taker) {
  ASSERT(nodeToTry != NO_LEAF);
  if (nodeToTry == NO_LEAF) return false;
  CLeaf& leaf = d_pLeaves[nodeToTry];
  const float L = d_tileLength;
  CCollisionObject* shape = object->d_pCollisionObject;
  if (!shape ||
      !shape->isInsideRect(leaf.x * L, leaf.y * L, (leaf.x + leaf.size) * L, (leaf.y + leaf.size) * L, 0.0f))
    return false;
  for (std::uint16_t child : leaf.childLeafIdxs) {
    if (child != 0 && leafTakesStatic(manager, object, child, taker)) return true;
  }
  if (!leaf.addStaticObject(manager, object)) return false;
  *taker = nodeToTry;
  return true;
}

bool CTree::addStaticObject(CGameObjectManager* manager, CGameObject* object) {
  if (!d_pLeaves) return false;
  std::uint16_t taker = NO_LEAF;
  if (!leafTakesStatic(manager, object, 0, &taker)) return false;
  object->d_leafIndex = taker;
  addToStaticCounts(taker, +1);
  return true;
}

bool CTree::addStaticObjectToRoot(CGameObjectManager* manager, CGameObject* object) {
  if (!d_pLeaves) return false;
  if (!d_pLeaves[0].addStaticObject(manager, object)) {
    ASSERT_TEXT(false, "0");
    return false;
  }
  object->d_leafIndex = 0;
  addToStaticCounts(0, +1);
  return true;
}

void CTree::removeStaticObject(CGameObjectManager* manager, CGameObject* object) {
  const std::uint16_t leafIdx = object->d_leafIndex;
  ASSERT(leafIdx != 0xffff);
  if (leafIdx == NO_LEAF || !d_pLeaves || leafIdx >= d_tDefs.numLeaves) return;
  d_pLeaves[leafIdx].removeStaticObject(manager, object);
  addToStaticCounts(leafIdx, -1);
}

// --- dynamic objects ---

bool CTree::findLeafForObject(CGameObjectManager* /*manager*/, CGameObject* object, std::uint16_t currentNode,
                              std::uint16_t* out) {
  ASSERT(currentNode != 0xffff);
  if (currentNode == NO_LEAF || !d_pLeaves) return false;
  CLeaf* current = &d_pLeaves[currentNode];
  ASSERT(current);
  if (!holdsDynamic(object, currentNode)) return false;
  *out = currentNode;
  for (std::uint16_t child : current->childLeafIdxs) {
    if (child != 0 && findLeafForObject(nullptr, object, child, out)) break;
  }
  return true;
}

void CTree::unregisterDynamic(CGameObjectManager* manager, CGameObject* object) {
  const std::uint16_t old = object->d_leafIndex;
  if (old == NO_LEAF) return;
  addToDynamicCounts(old, -1);
  d_pLeaves[old].removeDynamicObject(manager, object);
  object->d_leafIndex = NO_LEAF;
}

bool CTree::moveDynamicObject(CGameObjectManager* manager, CGameObject* object, std::uint16_t leaf) {
  unregisterDynamic(manager, object);
  const std::uint16_t taker = fileDynamic(manager, object, leaf);
  if (taker == NO_LEAF) return false;
  object->d_leafIndex = taker;
  addToDynamicCounts(taker, +1);
  return true;
}

bool CTree::updateDynamicObject(CGameObjectManager* manager, CGameObject* object) {
  if (!d_pLeaves) return false;
  std::uint16_t current = object->d_leafIndex;
  if (current != NO_LEAF && current >= d_tDefs.numLeaves) current = object->d_leafIndex = NO_LEAF;

  if (current == NO_LEAF) {
    std::uint16_t leaf = NO_LEAF;
    if (!findLeafForObject(manager, object, 0, &leaf)) return false;
    // Without a list for it or any ancestor the object stays unfiled (a leaf index and
    // counts without a list entry would leave nothing to remove it from later) and is
    // filed again next step; it is still on the landscape.
    const std::uint16_t taker = fileDynamic(manager, object, leaf);
    if (taker == NO_LEAF) return true;
    object->d_leafIndex = taker;
    addToDynamicCounts(taker, +1);
    debugPrintf(0x80, "object %x initially inserted into leaf %d\n", addressOf(object), taker);
    return true;
  }

  if (holdsDynamic(object, current)) {
    std::uint16_t leaf = current;
    const bool found = findLeafForObject(manager, object, current, &leaf);
    ASSERT(found);
    if (!found || leaf == current) return true;
    // Moving down: a failed add leaves it unfiled until a later step finds a free list.
    moveDynamicObject(manager, object, leaf);
    return true;
  }

  // Search upward: siblings' subtrees first, then the parent itself.
  std::uint16_t ignoreLeaf = current;
  for (;;) {
    ASSERT(ignoreLeaf != 0xffff);
    CLeaf* ignored = &d_pLeaves[ignoreLeaf];
    if (ignoreLeaf == 0) break;  // past the root: the object left the landscape
    const std::uint16_t parentIdx = ignored->parent;
    ASSERT(parentIdx != NO_LEAF);
    if (parentIdx == NO_LEAF) break;
    CLeaf* parent = &d_pLeaves[parentIdx];
    if (holdsDynamic(object, parentIdx)) {
      for (std::uint16_t child : parent->childLeafIdxs) {
        if (child == 0 || child == ignoreLeaf) continue;
        std::uint16_t leaf = NO_LEAF;
        if (findLeafForObject(manager, object, child, &leaf) && moveDynamicObject(manager, object, leaf)) return true;
      }
      if (moveDynamicObject(manager, object, parentIdx)) return true;
    }
    ignoreLeaf = parentIdx;
  }
  unregisterDynamic(manager, object);
  // Only an object off the map has left the landscape; one on it found no free list and
  // stays unfiled until a later step.
  return insideMap(object);
}

void CTree::removeDynamicObject(CGameObjectManager* manager, CGameObject* object) {
  const std::uint16_t leafIdx = object->d_leafIndex;
  if (leafIdx == NO_LEAF || !d_pLeaves || leafIdx >= d_tDefs.numLeaves) return;
  debugPrintf(0x80, "removeDynamicObject : obj = %x, type = %d, leaf index = %d\n", addressOf(object),
              static_cast<int>(object->GetType()), leafIdx);
  d_pLeaves[leafIdx].removeDynamicObject(manager, object);
  addToDynamicCounts(leafIdx, -1);
}

bool CTree::addDynamicObjectToRoot(CGameObjectManager* manager, CGameObject* object) {
  if (!d_pLeaves) return false;
  if (!d_pLeaves[0].addDynamicObject(manager, object)) {
    ASSERT_TEXT(false, "0");
    return false;
  }
  addToDynamicCounts(0, +1);
  return true;
}
