// The object manager's step: object updates, collision pairs, movement, activation of
// new objects and the destruction of queued ones; the per-frame pass and rendering by
// render key.
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/ReleaseWatcher.h"
#include "GameManagement/ResourceManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/NodeManagerLink.h"
#include "utility/Assert.h"
#include "utility/Log.h"

// Unlinks the object from the tree, its state list, the post-collision list and the render lists
// before its memory goes, since later loops follow the pointers in those lists without checking
// that the object still lives. Releasing the resource must therefore stay last.
void CGameObjectManager::destroyObject(CGameObject* currentObject, bool notifyNode) {
  CGlobal* global = ::getProjData();
  CTreeInterface* theTree = tree();
  const bool isGameCamera = currentObject->GetType() == GAME_CAMERA_TYPE;
  if (isGameCamera) {
    if (theTree) theTree->removeDynamicObject(this, currentObject);
  } else if (currentObject->isActiveKind()) {
    if (theTree) {
      // A static object counts as filed by its leaf index, 0xFFFF meaning no leaf, while a moving
      // one counts by d_inDynamicTree. An object that is not filed is not handed to the tree for
      // removal.
      if (currentObject->isStatic()) {
        if (currentObject->d_leafIndex != 0xFFFF) theTree->removeStaticObject(this, currentObject);
      } else if (currentObject->d_collisionFlags.d_inDynamicTree) {
        theTree->removeDynamicObject(this, currentObject);
      }
    }
    currentObject->d_enabled = false;
    // Only a server passes the removal on, and it does so before the handle is released further
    // down.
    if (notifyNode && global->hasNetwork() && global->isServer()) {
      if (CNodeManagerLink* node = global->getNetworkNode()) node->removeObject(currentObject);
    }
  } else {
    currentObject->d_enabled = false;
  }

  // Out of whichever state list holds its node (active, partial, script, sleeping or pending).
  takeOutOfHomeList(currentObject);
  removeFromQueuedNames(currentObject);
  currentObject->d_pActiveNode = nullptr;
  if (currentObject->needsPostCollision()) removeItem(postCollisionObjects, currentObject);
  if (!isGameCamera) {
    LList* pList = nullptr;
    // A filed object has both a key and a node, and the node allows unlinking without a walk
    // through the list. Otherwise it may still be waiting in newRenderObjects. Using find, not
    // findOrAdd, keeps destruction from creating a list.
    if (currentObject->d_renderKey != 0xFFFFFFFF && currentObject->d_pRenderNode)
      pList = m_renderKeyLists.find(currentObject->d_renderKey);
    if (pList) {
      ASSERT(pList->pHead);
      pList->pCurrent = currentObject->d_pRenderNode;
      ASSERT(pList->pCurrent);
      ASSERT(pList->pCurrent->pData == (void*)currentObject);
      if (pList->pCurrent && pList->pCurrent->pData == currentObject) pList->removeCurrent();
      currentObject->d_pRenderNode = nullptr;
    } else {
      removeItem(newRenderObjects, currentObject);
    }
  }

  const std::uint32_t handle = currentObject->getResourceHandle();
  if (handle != 0) {
    CResourceManager* manager = getResourceManager(handle & CResourceManager::MASK_MANAGER);
    ASSERT_TEXT(manager, "0");
    if (manager) manager->releaseResource(handle);
    // Holders of its handle let go now, before a new object can take the slot.
    CReleaseWatcher::announceRelease(handle);
  } else {
    ASSERT_TEXT(false, "0");
    delete currentObject;
  }
}

// The loops read e->next after the object's call returns, so a handler must not destroy its own
// object on the spot; the delete queue, emptied after the loops, is there for that.
void CGameObjectManager::update() {
  CGlobal* global = ::getProjData();
  m_lastUpdateTime = global->getTime();
  const bool authoritative = !global->hasNetwork() || global->isServer();
  const std::uint32_t step = getStepLength();
  // A step flag lets a stopped group run for a single update; both flags are cleared at the end of
  // this one.
  const bool objectsRun = m_objectsRunning || m_objectsStep;
  const bool camerasRun = m_camerasRunning || m_camerasStep;

  if (objectsRun) {
    for (LListElement* e = partialObjects->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      if (object->d_enabled) object->update(step);
    }
    for (LListElement* e = activeObjects->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      if (object->d_enabled && object->d_collisionFlags.d_updateWhenActive) object->update(step);
    }
    for (LListElement* e = updateLastObjects->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      if (object->d_enabled) object->update(step);
    }
  }
  if (camerasRun) {
    for (LListElement* e = m_pGameCameras.pHead; e; e = e->next) static_cast<CGameObject*>(e->pData)->update(step);
  }

  CTreeInterface* theTree = tree();
  if (objectsRun && !activeObjects->Empty()) {
    // Pairs are tested before any animate call of this step, so a handler can still affect the
    // movement that follows. A network client skips the test.
    if (authoritative && theTree) runCollisionPairs(theTree);
    for (LListElement* e = postCollisionObjects->pHead; e; e = e->next)
      static_cast<CGameObject*>(e->pData)->postCollision();
    moveActiveObjects(theTree, step);
  }
  if (objectsRun) {
    for (LListElement* e = partialObjects->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      if (object->d_enabled) object->animate(step);
    }
    for (LListElement* e = updateLastObjects->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      if (object->d_enabled) animateAndFile(object, step);
    }
  }
  if (camerasRun) {
    for (LListElement* e = m_pGameCameras.pHead; e; e = e->next) {
      auto* camera = static_cast<CGameObject*>(e->pData);
      if (camera->d_enabled) animateAndFile(camera, step);
    }
  }

  // Runs after the loops above, so they first meet a newly activated object in the next step. It
  // also runs while objects are stopped.
  activatePendingObjects();

  if (objectsRun && authoritative) {
    // Each entry is taken off before its object is destroyed, and the head is read afresh each
    // round, so entries added during a destruction are handled in this same pass.
    while (!deletedObjects->Empty()) {
      auto* object = static_cast<CGameObject*>(deletedObjects->pHead->pData);
      deletedObjects->pCurrent = deletedObjects->pHead;
      deletedObjects->removeCurrent();
      destroyObject(object, true);
    }
  }

  global->getGameLogic()->getCurrentPlayerOrientation();
  for (auto& [id, entry] : m_registry) entry.manager->update(this);
  m_objectsStep = false;
  m_camerasStep = false;
}

void CGameObjectManager::updateTreePosition(CGameObject* object) {
  if (!object->d_enabled) return;
  CTreeInterface* theTree = tree();
  // Without a landscape nothing is filed, and nothing has left it either; an object without a
  // shape (a spawner) cannot be filed, which does not mean it left the landscape.
  if (!theTree || !object->d_pCollisionObject) return;
  if (theTree->updateDynamicObject(this, object)) return;
  CGlobal* global = ::getProjData();
  if (!global->hasNetwork() || global->isServer()) {
    if (object->GetType() == GAME_CAMERA_TYPE) return;
    if (traceEnabled()) {
      Vector3 at;
      object->GetCurrentPosition(at);
      trace("%s %08x left the landscape at %.0f %.0f", object->getInstanceName() ? object->getInstanceName() : object->getTypeName(),
            static_cast<unsigned>(object->getResourceHandle()), at.x, at.y);
    }
    // Disabled at once, so the later loops that test d_enabled pass it over. The cleared tree flag
    // makes destroyObject skip the removal from the dynamic tree.
    object->d_enabled = false;
    object->d_collisionFlags.d_inDynamicTree = false;
    queueDelete(object);
  } else {
    // A client does not delete the object itself. Having no leaf makes the movement code call here
    // again next step even if the object stands still, so it is filed once the tree accepts it.
    object->d_leafIndex = 0xFFFF;
  }
}

void CGameObjectManager::perFrameUpdate() {
  m_lastPassTime = ::getProjData()->getTime();
  // Time since the last update, scaled to frames: a difference of 20 gives 0.6. renderKeyedObjects
  // hands the same value to the managers, so it relies on this pass having run first.
  m_elapsedFrames = static_cast<float>(m_lastPassTime - m_lastUpdateTime) * 0.03f;
  for (LListElement* e = activeObjects->pHead; e; e = e->next) {
    auto* pObj = static_cast<CGameObject*>(e->pData);
    ASSERT(pObj);
    if (pObj) pObj->frameUpdate(m_elapsedFrames);
  }
}

void CGameObjectManager::renderObjects() {
  for (LListElement* e = m_renderList.pHead; e; e = e->next) static_cast<CGameObject*>(e->pData)->render();
}

void CGameObjectManager::renderKeyedObjects() {
  while (!newRenderObjects->Empty()) {
    auto* object = static_cast<CGameObject*>(newRenderObjects->pHead->pData);
    newRenderObjects->pCurrent = newRenderObjects->pHead;
    newRenderObjects->removeCurrent();
    // The key is read when the object is filed, and a later change in what getRenderKey returns
    // does not move it to another list here. A key of 0xFFFFFFFF drops it from the queue unfiled.
    object->d_renderKey = object->getRenderKey();
    if (object->d_renderKey == 0xFFFFFFFF) continue;
    LList* pList = m_renderKeyLists.findOrAdd(object->d_renderKey);
    ASSERT(pList);
    if (!pList) continue;
    // Inserting after the tail keeps objects of one key in order of arrival. The node is stored in
    // the object so that destroyObject can unlink it directly.
    pList->pCurrent = pList->pTail;
    pList->insertAfterCurrentGetElement(object, &object->d_pRenderNode);
  }
  // Objects sharing a key are drawn together, but the keys come in chunk and slot order, not
  // sorted by value.
  for (CRenderKeyLists::TChunk* chunk = m_renderKeyLists.head(); chunk; chunk = chunk->next) {
    for (std::uint32_t i = 0; i < chunk->numRecords; ++i) {
      for (LListElement* e = chunk->records[i].objects.pHead; e; e = e->next)
        static_cast<CGameObject*>(e->pData)->render();
    }
  }
  for (auto& [id, entry] : m_registry) entry.manager->render(this, m_elapsedFrames);
}
