// The collision side of the object manager's step: contact pairs found through the
// landscape tree's object lists, and the movement that keeps objects filed in the tree.
// Pairs are only looked for inside one dynamic leaf list and along an object's tree path,
// never over all pairs.
#include "Fenwold/landscape/Tree.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "utility/intersection.h"

namespace {
constexpr std::uint16_t NO_LEAF = 0xFFFF;
constexpr float RECT_TEST_MARGIN = 120.0f;

bool collidable(const CGameObject* o) { return o->d_enabled && o->d_collisionFlags.d_collidable; }

// A handler may leave its pair behind; a later test that meets a non-finite value must not
// crush objects of an earlier, unrelated contact (or deleted ones).
void contact(CGameObject* object, CGameObject* other) {
  object->onContact(other);
  currentContactPair = TContactPair{};
}
}  // namespace

bool CGameObjectManager::isMoving(CGameObject* object) {
  if (object->d_collisionFlags.d_alwaysMoving) return true;
  float speed = 0.0f;
  return object->GetCurrentSpeed(speed) && speed > 0.0f;
}

void CGameObjectManager::testAgainstList(LList* list, CGameObject* x, bool xMoving) {
  for (LListElement* e = list->pHead; e; e = e->next) {
    auto* current = static_cast<CGameObject*>(e->pData);
    ASSERT(current);
    if (!current || !collidable(current)) continue;
    if (xMoving || isMoving(current)) contact(current, x);
  }
}

void CGameObjectManager::testAgainstTree(CTreeInterface* theTree, CGameObject* x, bool xMoving) {
  const std::uint16_t leafIdx = x->d_leafIndex;
  if (leafIdx == NO_LEAF) return;
  CLeaf* leaf = theTree->getLeaf(leafIdx);
  if (!leaf) return;
  float speed = 0.0f;
  // Still objects meet only the moving objects above them; a failed speed query descends.
  const bool still = !x->d_collisionFlags.d_alwaysMoving && x->GetCurrentSpeed(speed) && speed <= 0.0f;
  if (!still) {
    const float L = theTree->getTileLength();
    if (leaf->staticCount > 0 && leaf->staticGameObjIdx) testAgainstList(&getStaticList(leaf->staticGameObjIdx), x, xMoving);
    auto descend = [&](auto&& self, CLeaf* current) -> void {
      for (std::uint16_t child : current->childLeafIdxs) {
        if (child == 0) continue;
        ASSERT_TEXT(child != 0xffff, "current->childLeafIdxs[i]!=0xffff");
        CLeaf* k = theTree->getLeaf(child);
        if (!k || k->staticCount == 0) continue;
        CCollisionObject* shape = x->d_pCollisionObject;
        if (!shape || !shape->overlapsRect(k->x * L, k->y * L, (k->x + k->size) * L, (k->y + k->size) * L,
                                           RECT_TEST_MARGIN))
          continue;
        if (k->staticGameObjIdx) testAgainstList(&getStaticList(k->staticGameObjIdx), x, xMoving);
        self(self, k);
      }
    };
    descend(descend, leaf);
    for (std::uint16_t a = leaf->parent; a != NO_LEAF;) {
      CLeaf* ancestor = theTree->getLeaf(a);
      if (!ancestor) break;
      if (ancestor->staticCount > 0 && ancestor->staticGameObjIdx)
        testAgainstList(&getStaticList(ancestor->staticGameObjIdx), x, xMoving);
      a = ancestor->parent;
    }
  }
  for (std::uint16_t a = leaf->parent; a != NO_LEAF;) {
    CLeaf* ancestor = theTree->getLeaf(a);
    if (!ancestor) break;
    if (ancestor->dynamicCount > 0 && ancestor->dynamicGameObjIdx)
      testAgainstList(&getDynamicList(ancestor->dynamicGameObjIdx), x, xMoving);
    a = ancestor->parent;
  }
}

void CGameObjectManager::runCollisionPairs(CTreeInterface* theTree) {
  m_dynamicPool.forEach([&](LList& list) {
    for (LListElement* e = list.pHead; e; e = e->next) {
      auto* x = static_cast<CGameObject*>(e->pData);
      if (!x || !collidable(x)) continue;
      const bool xMoving = isMoving(x);
      testAgainstTree(theTree, x, xMoving);
      for (LListElement* f = e->next; f; f = f->next) {
        auto* y = static_cast<CGameObject*>(f->pData);
        if (y && collidable(y) && (xMoving || isMoving(y))) contact(x, y);
      }
    }
  });
}

void CGameObjectManager::animateAndFile(CGameObject* object, std::uint32_t step) {
  const bool moved = object->animate(step);
  if (moved || object->d_leafIndex == NO_LEAF) updateTreePosition(object);
}

void CGameObjectManager::moveActiveObjects(CTreeInterface* theTree, std::uint32_t step) {
  for (LListElement* e = activeObjects->pHead; e; e = e->next) {
    auto* object = static_cast<CGameObject*>(e->pData);
    if (!object->d_enabled) continue;
    const bool moved = object->animate(step);
    if (!object->isStatic()) {
      if (moved || object->d_leafIndex == NO_LEAF) updateTreePosition(object);
    } else if (object->d_leafIndex == NO_LEAF && theTree) {
      if (!theTree->addStaticObject(this, object) && !theTree->addStaticObjectToRoot(this, object))
        ASSERT_TEXT(false, "0");
    }
  }
}
