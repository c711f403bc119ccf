// The object manager's lists: deferred deletion, the name table, lookups, the leaf
// lists lent to the landscape, the render list, the game cameras and the level-wide
// release and deletion of objects.
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/GameInfo.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

unsigned addressOf(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// Longest name one deletion record entry holds (its length is one byte).
constexpr std::size_t MAX_RECORDED_NAME = 255;

}  // namespace

// --- list helpers ---

void CGameObjectManager::appendItem(LList* list, void* item) {
  list->pCurrent = list->pTail;
  list->insertAfterCurrent(item);
}

bool CGameObjectManager::removeItem(LList* list, void* item) {
  for (LListElement* e = list->pHead; e; e = e->next) {
    if (e->pData != item) continue;
    list->pCurrent = e;
    list->removeCurrent();
    return true;
  }
  return false;
}

void CGameObjectManager::appendKeepingNode(LList* list, CGameObject* object) {
  list->pCurrent = list->pTail;
  LListElement* node = nullptr;
  list->insertAfterCurrentGetElement(object, &node);
  object->d_pActiveNode = node;
  m_homeList[object] = list;
}

void CGameObjectManager::takeOutOfHomeList(CGameObject* object) {
  auto found = m_homeList.find(object);
  if (found == m_homeList.end()) return;
  LList* list = found->second;
  if (object->d_pActiveNode) {
    list->pCurrent = object->d_pActiveNode;
    list->removeCurrent();
  } else {
    removeItem(list, object);
  }
  object->d_pActiveNode = nullptr;
  m_homeList.erase(found);
}

void CGameObjectManager::activatePendingObjects() {
  while (!m_pendingActivations.Empty()) {
    auto* object = static_cast<CGameObject*>(m_pendingActivations.pHead->pData);
    takeOutOfHomeList(object);
    appendKeepingNode(activeObjects, object);
  }
}

// --- deferred deletion ---

void CGameObjectManager::queueDelete(CGameObject* object) {
  debugPrintf(0x80, "Adding object %x to delete list\n", addressOf(object));
  if (!object || object->d_queuedForDeletion) return;
  const char* name = object->getInstanceName();
  if (deletionTrackingEnabled && object->d_trackDeletion && name && *name && std::strncmp(name, "sp-", 3) != 0) {
    const std::size_t length = std::min(std::strlen(name), MAX_RECORDED_NAME);
    if (!m_deletionRecord.push(name, static_cast<std::uint32_t>(length)))
      ASSERTMSG(0, "Deleted object list FIFO is full. Big it up!");
  }
  // Found by name until it is released, as it was before.
  if (m_filedNames.count(object)) addToQueuedNames(object, name);
  removeFromNameTable(object);
  object->d_queuedForDeletion = true;
  appendItem(deletedObjects, object);
}

void CGameObjectManager::startDeletionTracking() {
  m_deletionRecord.release();
  deletionTrackingEnabled = m_deletionRecord.create(DELETION_RECORD_SIZE);
}

void CGameObjectManager::stopDeletionTracking() {
  if (!deletionTrackingEnabled) return;
  m_deletionRecord.release();
  deletionTrackingEnabled = false;
}

// --- name table ---

std::uint32_t CGameObjectManager::nameHash(const char* name) {
  std::uint32_t hash = 0;
  for (const char* p = name; *p && *p != '\n'; ++p) {
    hash += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    hash >>= 1;
  }
  return hash & 0xFF;
}

namespace {

// The side index's key: the whole name with A-Z folded, as the name comparison folds them.
void foldName(const char* name, std::string* out) {
  out->assign(name);
  for (char& c : *out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

}  // namespace

void CGameObjectManager::addToNameTable(CGameObject* object) {
  const char* name = object->getInstanceName();
  if (!name || !*name) return;
  if (m_filedNames.count(object)) removeFromNameTable(object);
  const std::uint32_t bucket = nameHash(name);
  appendItem(&m_nameTable[bucket], object);
  m_filedNames.emplace(object, name);
  std::string key;
  foldName(name, &key);
  m_nameIndex[key].push_back(TNameEntry{object, bucket});
}

void CGameObjectManager::removeFromNameTable(CGameObject* object) {
  // By the name it was filed under: the object may have been renamed since.
  auto filed = m_filedNames.find(object);
  if (filed == m_filedNames.end()) return;
  const std::string& name = filed->second;
  removeItem(&m_nameTable[nameHash(name.c_str())], object);
  std::string key;
  foldName(name.c_str(), &key);
  auto entries = m_nameIndex.find(key);
  if (entries != m_nameIndex.end()) {
    std::vector<TNameEntry>& list = entries->second;
    auto entry = std::find_if(list.begin(), list.end(), [object](const TNameEntry& e) { return e.object == object; });
    if (entry != list.end()) list.erase(entry);
    if (list.empty()) m_nameIndex.erase(entries);
  }
  m_filedNames.erase(filed);
}

void CGameObjectManager::addToQueuedNames(CGameObject* object, const char* name) {
  if (!name || !*name) return;
  std::string key;
  foldName(name, &key);
  m_queuedNames[key].push_back(object);
  m_queuedKeys[object] = std::move(key);
}

void CGameObjectManager::removeFromQueuedNames(CGameObject* object) {
  auto queued = m_queuedKeys.find(object);
  if (queued == m_queuedKeys.end()) return;
  auto entries = m_queuedNames.find(queued->second);
  if (entries != m_queuedNames.end()) {
    std::vector<CGameObject*>& list = entries->second;
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
    if (list.empty()) m_queuedNames.erase(entries);
  }
  m_queuedKeys.erase(queued);
}

void CGameObjectManager::renameObject(CGameObject* object, const char* newName) {
  if (!object) return;
  const bool filed = m_filedNames.count(object) != 0;
  const bool queuedByName = m_queuedKeys.count(object) != 0;
  removeFromNameTable(object);
  removeFromQueuedNames(object);
  delete[] object->pInstanceName;
  object->pInstanceName = nullptr;
  if (newName && *newName) {
    object->pInstanceName = new char[std::strlen(newName) + 1];
    std::strcpy(object->pInstanceName, newName);
  }
  // Objects in the manager's lists are found by name; queued or bare ones are not filed.
  if (filed || (m_homeList.count(object) && !object->d_queuedForDeletion)) addToNameTable(object);
  if (queuedByName) addToQueuedNames(object, object->getInstanceName());
}

CGameObject* CGameObjectManager::findInNameTable(const char* name) {
  if (!name) return nullptr;
  foldName(name, &m_foldedName);
  auto entries = m_nameIndex.find(m_foldedName);
  if (entries == m_nameIndex.end()) return nullptr;
  // The bucket walk's answer is the first filed under the name's own bucket; only when that
  // bucket holds none (the name filed in other letters) does another spelling answer.
  const std::uint32_t bucket = nameHash(name);
  for (const TNameEntry& e : entries->second)
    if (e.bucket == bucket) return e.object;
  return entries->second.front().object;
}

CGameObject* CGameObjectManager::walkNameBucket(const char* name) {
  if (!name) return nullptr;
  for (LListElement* e = m_nameTable[nameHash(name)].pHead; e; e = e->next) {
    auto* object = static_cast<CGameObject*>(e->pData);
    const char* own = object->getInstanceName();
    if (own && crt::stricmp(own, name) == 0) return object;
  }
  return nullptr;
}

bool CGameObjectManager::findHandleByName(const char* name, std::uint32_t* outHandle) {
  if (!name) return false;
  CGameObject* object = findInNameTable(name);
  // An object queued for deletion has left the table but stays in its list until the next
  // update: a script step or saved state that names it in that step still finds it.
  if (!object) object = findQueuedByName(name);
  if (!object) return false;
  *outHandle = object->getResourceHandle();
  return true;
}

CGameObject* CGameObjectManager::findQueuedByName(const char* name) {
  if (!name || m_queuedNames.empty()) return nullptr;
  foldName(name, &m_foldedName);
  auto entries = m_queuedNames.find(m_foldedName);
  return entries == m_queuedNames.end() ? nullptr : entries->second.front();
}

bool CGameObjectManager::resolveNameList(LList* names) {
  LListElement* e = names->pHead;
  while (e) {
    LListElement* next = e->next;
    char* name = static_cast<char*>(e->pData);
    std::uint32_t handle = 0;
    if (name && findHandleByName(name, &handle)) {
      e->pData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
    } else {
      names->pCurrent = e;
      names->removeCurrent();
    }
    delete[] name;
    e = next;
  }
  names->gotoHead();
  return !names->Empty();
}

// --- lookups ---

CGameObject* CGameObjectManager::findByNetworkKey(std::uint32_t key) {
  for (LListElement* e = activeObjects->pHead; e; e = e->next) {
    auto* object = static_cast<CGameObject*>(e->pData);
    if (object->getNetworkKey() == key) return object;
  }
  return nullptr;
}

bool CGameObjectManager::isGameInfoRunning() {
  GameInfo* info = ::getProjData()->getGameLogic()->gameInfo;
  return info && info->isServerRunning();
}

std::uint32_t CGameObjectManager::GetNumObjects() { return activeObjects->getNumItems(); }

CGameObject* CGameObjectManager::getObject(std::uint32_t idx) {
  ASSERT(idx < GetNumObjects());
  LListElement* e = activeObjects->pHead;
  for (std::uint32_t i = 0; e && i < idx; ++i) e = e->next;
  return e ? static_cast<CGameObject*>(e->pData) : nullptr;
}

bool CGameObjectManager::getObjectPosition(std::uint32_t index, Vector3& out) {
  if (index >= GetNumObjects()) return false;
  CGameObject* object = getObject(index);
  return object && object->GetCurrentPosition(out);
}

LList* CGameObjectManager::getActiveObjects() {
  ASSERT(activeObjects);
  return activeObjects;
}

// --- leaf lists ---

CGameObjectManager::TLeafListPool::TLeafListPool(const char* kind) : m_kind(kind) { grow(); }

bool CGameObjectManager::TLeafListPool::grow() {
  const std::uint32_t first = size();
  if (first >= MAX_LEAF_LISTS) return false;
  const std::uint32_t end = std::min(first + LEAF_LIST_BLOCK, MAX_LEAF_LISTS);
  while (m_lists.size() < end) m_lists.emplace_back();
  m_inUse.resize(end, false);
  // Handed out from the top of the stack: the lowest new index first; 0 means no list.
  for (std::uint32_t i = end; i-- > first;)
    if (i != 0) m_free.push_back(static_cast<std::uint16_t>(i));
  return true;
}

bool CGameObjectManager::TLeafListPool::alloc(std::uint16_t* outIndex) {
  if (m_free.empty() && !grow()) {
    // Every 16-bit index is in use. Said once, with the counts; the tree keeps the object
    // in an ancestor's list, so it stays findable.
    if (!m_reportedFull) {
      m_reportedFull = true;
      char message[160];
      std::snprintf(message, sizeof message, "All %u %s leaf lists are in use: objects go to their leaves' ancestors",
                    static_cast<unsigned>(size() - 1), m_kind);
      assertFailedMsg(message, "0", __FILE__, __LINE__);
    }
    return false;
  }
  const std::uint16_t index = m_free.back();
  m_free.pop_back();
  m_inUse[index] = true;
  *outIndex = index;
  return true;
}

void CGameObjectManager::TLeafListPool::release(std::uint16_t index) {
  // Index 0, an index out of range or one already free would corrupt the free stack.
  const bool handedOut = index > 0 && index < size() && m_inUse[index];
  ASSERT_TEXT(handedOut, "index handed out");
  if (!handedOut) return;
  m_inUse[index] = false;
  m_lists[index].removeAllListElements();
  m_free.push_back(index);
}

LList& CGameObjectManager::TLeafListPool::get(std::uint16_t index) {
  ASSERT(index < size());
  return m_lists[index < size() ? index : 0];
}

bool CGameObjectManager::allocDynamicList(std::uint16_t* outIndex) { return m_dynamicPool.alloc(outIndex); }

LList& CGameObjectManager::getDynamicList(std::uint16_t& index) { return m_dynamicPool.get(index); }

void CGameObjectManager::freeDynamicList(std::uint16_t index) { m_dynamicPool.release(index); }

bool CGameObjectManager::allocStaticList(std::uint16_t* outIndex) { return m_staticPool.alloc(outIndex); }

LList& CGameObjectManager::getStaticList(std::uint16_t& index) { return m_staticPool.get(index); }

void CGameObjectManager::freeStaticList(std::uint16_t index) { m_staticPool.release(index); }

void CGameObjectManager::addToTree(CGameObject* object) {
  debugPrintf(0x80, "Adding object %x to tree of type %x\n", addressOf(object), object->GetType());
  // The next update files it.
  object->d_leafIndex = 0xFFFF;
}

void CGameObjectManager::queryObjectsNear(CGameObject* object, float radius, CSensesBase* senses) {
  if (!object || object->d_leafIndex == 0xFFFF) return;
  CTreeInterface* theTree = tree();
  const CSensesBase* pSenses = senses;
  ASSERT(pSenses && theTree);
  if (!pSenses || !theTree) return;
  theTree->forEachObjectNearObject(this, object, radius, senses);
}

// --- render list ---

void CGameObjectManager::addToRenderList(CGameObject* object) { appendItem(&m_renderList, object); }

void CGameObjectManager::removeFromRenderList(CGameObject* object) {
  if (!removeItem(&m_renderList, object)) ASSERT_TEXT(false, "0");
}

// --- game cameras ---

bool CGameObjectManager::addGameCamera(CGameObject* camera) {
  ASSERT(m_pGameCameras.getNumItems() < 4);
  if (m_pGameCameras.getNumItems() >= MAX_GAME_CAMERAS) return false;
  for (LListElement* e = m_pGameCameras.pHead; e; e = e->next)
    if (e->pData == camera) return false;
  appendItem(&m_pGameCameras, camera);
  addToTree(camera);
  return true;
}

void CGameObjectManager::removeGameCamera(CGameObject* camera) {
  for (LListElement* e = m_pGameCameras.pHead; e; e = e->next) {
    if (e->pData != camera) continue;
    queueDelete(camera);
    m_pGameCameras.pCurrent = e;
    m_pGameCameras.removeCurrent();
    return;
  }
}

// --- level-wide operations ---

void CGameObjectManager::deleteAllObjectsExcept(const std::uint32_t* pExceptionTypes, std::uint32_t count) {
  if (count > 0) ASSERT(pExceptionTypes);
  if (count > 0 && !pExceptionTypes) count = 0;
  // Objects made in the last step wait in the pending activations; they belong to the level
  // being cleared as much as the listed ones.
  for (LList* list :
       {activeObjects, updateLastObjects, scriptObjects, partialObjects, sleepingObjects, &m_pendingActivations}) {
    for (LListElement* e = list->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      const std::uint32_t type = object->GetType();
      if (std::find(pExceptionTypes, pExceptionTypes + count, type) == pExceptionTypes + count) queueDelete(object);
    }
  }
}

void CGameObjectManager::releaseAllObjects() {
  // Pending and not yet woken objects belong to the level as much as the listed ones.
  for (LList* list : {activeObjects, updateLastObjects, scriptObjects, partialObjects, sleepingObjects,
                      &m_pendingActivations, &m_awaitingWake, &m_pGameCameras}) {
    while (!list->Empty()) {
      auto* object = static_cast<CGameObject*>(list->pHead->pData);
      list->pCurrent = list->pHead;
      list->removeCurrent();
      m_homeList.erase(object);
      object->d_pActiveNode = nullptr;
      releaseResource(object->getResourceHandle());
    }
  }
  postCollisionObjects->removeAllListElements();
  // Nothing may point at the released objects any more.
  deletedObjects->removeAllListElements();
  newRenderObjects->removeAllListElements();
  m_renderKeyLists.clear();
  for (LList& bucket : m_nameTable) bucket.removeAllListElements();
  m_nameIndex.clear();
  m_filedNames.clear();
  m_queuedNames.clear();
  m_queuedKeys.clear();
  m_homeList.clear();
}
