// The object manager's network creation interface: what the node manager asks of it
// when create, wake-up, sleep and destroy messages arrive.
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/ResourceManager.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/GameInfo.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"

#include <new>

void CGameObjectManager::fatalNetworkError(const char* debugLine) {
  debugPrintf(0xFFFF, "%s", debugLine);
  ASSERT_TEXT(false, "0");
  fatalStop(debugLine);
}

CNetworkInterface* CGameObjectManager::createEmptyObject(std::uint32_t objectType) {
  CGlobal* global = ::getProjData();
  CGameObject* pObj = nullptr;
  if (objectType == GAME_INFO_TYPE) {
    // Only the server makes the game-info object; a copy arriving there is an impossible state.
    if (global->hasNetwork() && global->isServer())
      fatalNetworkError("Server received create message for game info object\n");
    auto* serverInfo = new (std::nothrow) GameInfo;
    ASSERT(serverInfo);
    if (!serverInfo) return nullptr;
    CGameLogic* logic = global->getGameLogic();
    delete logic->gameInfo;
    logic->gameInfo = serverInfo;
    pObj = serverInfo;
  } else {
    std::uint32_t handle = 0;
    if (!instantiateByTypeId(objectType & CResourceManager::MASK_MANAGER, objectType, &handle))
      fatalNetworkError("Failed to instantiate object in CGameObjectManager::createEmptyObject\n");
    CResource* pResource = nullptr;
    if (!acquireResource(handle, &pResource))
      fatalNetworkError("Failed to acquire object in CGameObjectManager::createEmptyObject\n");
    ASSERT(pResource);
    ASSERT(pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT);
    // Anything but a game object would be filed as one.
    if (!pResource || pResource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT)
      fatalNetworkError("Failed to acquire object in CGameObjectManager::createEmptyObject\n");
    pObj = static_cast<CGameObject*>(pResource);
    ASSERT(pObj->GetType() == objectType);
    pObj->initialiseForNetwork();
    pObj->d_leafIndex = 0xFFFF;
    if (pObj->isActiveKind()) {
      // Not in an update list yet: the wake-up message puts it there.
      appendKeepingNode(&m_awaitingWake, pObj);
      appendItem(newRenderObjects, pObj);
      addToTree(pObj);
    } else if (pObj->isPartialKind()) {
      appendKeepingNode(sleepingObjects, pObj);
    } else {
      appendKeepingNode(partialObjects, pObj);
    }
    addToNameTable(pObj);
  }
  ASSERT(pObj);
  pObj->d_enabled = true;
  return pObj;
}

CGameObject* CGameObjectManager::findInListByNetworkKey(LList* list, std::uint32_t networkKey) {
  for (LListElement* e = list->pHead; e; e = e->next) {
    auto* object = static_cast<CGameObject*>(e->pData);
    if (object->getNetworkKey() == networkKey) return object;
  }
  return nullptr;
}

CNetworkInterface* CGameObjectManager::findNetworkObject(std::uint32_t networkKey) {
  for (LList* waiting : {sleepingObjects, &m_awaitingWake}) {
    CGameObject* object = findInListByNetworkKey(waiting, networkKey);
    if (!object) continue;
    takeOutOfHomeList(object);
    appendKeepingNode(object->isActiveKind() ? &m_pendingActivations : partialObjects, object);
    return object;
  }
  for (LList* list : {activeObjects, updateLastObjects, &m_pendingActivations, partialObjects}) {
    if (CGameObject* object = findInListByNetworkKey(list, networkKey)) return object;
  }
  return nullptr;
}

bool CGameObjectManager::acceptsNetworkObject(std::uint32_t networkKey) {
  if (findInListByNetworkKey(sleepingObjects, networkKey)) return true;
  for (LList* list : {activeObjects, updateLastObjects, &m_pendingActivations, partialObjects, &m_awaitingWake}) {
    CGameObject* object = findInListByNetworkKey(list, networkKey);
    if (!object) continue;
    takeOutOfHomeList(object);
    appendKeepingNode(sleepingObjects, object);
    return true;
  }
  return false;
}

bool CGameObjectManager::destroyByNetworkKey(std::uint32_t key) {
  CGameObject* found = nullptr;
  // Objects a client holds asleep, or woken and not yet active, can be destroyed as well.
  for (LList* list : {updateLastObjects, activeObjects, &m_pendingActivations, sleepingObjects, &m_awaitingWake,
                      partialObjects}) {
    for (LListElement* e = list->pHead; e && !found; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      if (object->getNetworkKey() == key) found = object;
    }
    if (found) break;
  }
  if (!found) return false;
  // Every list that names the object lets go of it before its slot is released.
  removeFromNameTable(found);
  if (found->d_queuedForDeletion) removeItem(deletedObjects, found);
  destroyObject(found, false);
  return true;
}
