// The object manager's construction and the six ways of creating a game object.
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/ResourceManager.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "global/NodeManagerLink.h"
#include "utility/Assert.h"

CGameObjectManager* theObjectManager = nullptr;

// Gives null when there is no object manager, which includes the time its destructor runs, when
// the handle resolves to nothing, or when the resource is of another kind. The type check must
// come before the cast.
CGameObject* gameObjectOfHandle(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) return nullptr;
  if (resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return nullptr;
  return static_cast<CGameObject*>(resource);
}

// The named list pointers are fixed views into m_stateLists, so the index given here decides which
// list each name means.
CGameObjectManager::CGameObjectManager()
    : activeObjects(&m_stateLists[0]),
      updateLastObjects(&m_stateLists[1]),
      deletedObjects(&m_stateLists[2]),
      sleepingObjects(&m_stateLists[3]),
      partialObjects(&m_stateLists[4]),
      scriptObjects(&m_stateLists[5]),
      postCollisionObjects(&m_stateLists[6]),
      newRenderObjects(&m_stateLists[7]) {
  theObjectManager = this;
  // From here on game objects meet in the collision tests: objects trapped in each other
  // are settled by the crush rule.
  installCrushRule();
}

CGameObjectManager::~CGameObjectManager() {
  // Objects deleted with their managers below must not call back into a manager that is
  // half gone (the managers are deleted in id order): they find no object manager.
  if (theObjectManager == this) theObjectManager = nullptr;
  for (auto& [id, entry] : m_registry) {
    entry.definitions.clear();
    entry.manager->deleteSelf();
  }
  // The entries still hold pointers to the managers just deleted, so they go at once.
  m_registry.clear();
  m_deletionRecord.release();
}

CGlobal* CGameObjectManager::getProjData() { return ::getProjData(); }

std::uint32_t CGameObjectManager::getStepLength() { return ::getProjData()->getFrameTime(); }

CTreeInterface* CGameObjectManager::tree() { return ::getProjData()->getTree(); }

// All creation paths of this file end here: take a slot, set the object up, then file it. Each
// failure after the slot is taken releases it again, and outHandle is written only on success.
bool CGameObjectManager::createObject(CResourceManager* manager, std::uint32_t typeId, std::uint32_t owner,
                                      std::va_list* args, CBlock* block, std::uint32_t* outHandle) {
  std::uint32_t handle = 0;
  if (!manager->instantiateResource(typeId, &handle, 1)) {
    ASSERT_TEXT(false, "0");
    return false;
  }
  CResource* newResource = nullptr;
  if (!manager->acquireResource(handle, &newResource) || !newResource) {
    ASSERT_TEXT(false, "0");
    manager->releaseResource(handle);
    return false;
  }
  const bool isGameObject = newResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
  ASSERT_TEXT(isGameObject, "newResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  if (!isGameObject) {
    // Only game objects can be filed; anything else would be read as one.
    manager->releaseResource(handle);
    return false;
  }
  auto* object = static_cast<CGameObject*>(newResource);
  // Set before the parameters are read, so the object already knows its own handle during its
  // setup.
  object->setResourceHandle(handle);
  // A block takes precedence over the argument list; callers pass one and leave the other null.
  const bool accepted = block ? object->readParameters(block, owner) : object->initialise(owner, args);
  if (!accepted) {
    // A refused object would sit in its slot unlisted for the rest of the level.
    manager->releaseResource(handle);
    return false;
  }
  if (outHandle) *outHandle = handle;
  // Filing comes last because it reads the object's kind, flags and name as its setup left them.
  fileNewObject(object);
  return true;
}

// Puts the object in exactly one home list, chosen by kind, through appendKeepingNode, which
// records the list so that takeOutOfHomeList can find it later. The post-collision and render
// lists are extra memberships added with appendItem, which leaves the home list alone.
void CGameObjectManager::fileNewObject(CGameObject* object) {
  if (object->isActiveKind()) {
    // Objects updated last join their list directly; other active ones wait until
    // activatePendingObjects moves them to activeObjects.
    if (object->d_updateLast)
      appendKeepingNode(updateLastObjects, object);
    else
      appendKeepingNode(&m_pendingActivations, object);
  } else if (object->isPartialKind()) {
    appendKeepingNode(partialObjects, object);
  } else {
    appendKeepingNode(scriptObjects, object);
  }
  if (object->needsPostCollision()) appendItem(postCollisionObjects, object);

  CGlobal* global = ::getProjData();
  // In a network game the server registers each object it files, while a client registers only
  // those that ask for it with alwaysAnnounce().
  if (global->hasNetwork() && (object->alwaysAnnounce() || global->isServer())) {
    if (CNodeManagerLink* node = global->getNetworkNode()) node->registerObject(object, -1, -1);
  }
  if (object->isActiveKind()) addToTree(object);
  // An object without a name is skipped here; one named later becomes findable through
  // renameObject.
  addToNameTable(object);
  appendItem(newRenderObjects, object);
}

bool CGameObjectManager::createOfType(std::uint32_t typeId, std::uint32_t owner, std::va_list* args, CBlock* block,
                                      std::uint32_t* outHandle) {
  // The manager's id is part of the type id, so masking it out selects who instantiates the type.
  CResourceManager* manager = getResourceManager(typeId & CResourceManager::MASK_MANAGER);
  if (!manager) return false;
  return createObject(manager, typeId, owner, args, block, outHandle);
}

bool CGameObjectManager::createNamed(const char* name, std::uint32_t owner, std::va_list* args, CBlock* block,
                                     std::uint32_t* outHandle) {
  CResourceManager* manager = nullptr;
  std::uint32_t typeId = 0;
  if (!findDefinitionByName(name, &manager, &typeId)) return false;
  return createObject(manager, typeId, owner, args, block, outHandle);
}

// The argument list is passed down by pointer and read by the object's initialise(), so the
// arguments must match what that type expects. va_end stays here, in the function that called
// va_start.
bool CGameObjectManager::createObjectOfType(std::uint32_t typeId, std::uint32_t owner, ...) {
  std::va_list args;
  va_start(args, owner);
  const bool created = createOfType(typeId, owner, &args, nullptr, nullptr);
  va_end(args);
  return created;
}

bool CGameObjectManager::createObjectNamed(const char* name, std::uint32_t owner, ...) {
  std::va_list args;
  va_start(args, owner);
  const bool created = createNamed(name, owner, &args, nullptr, nullptr);
  va_end(args);
  return created;
}

bool CGameObjectManager::createObjectOfTypeFromBlock(std::uint32_t typeId, CBlock* block, std::uint32_t owner) {
  ASSERT(block);
  // Without this check a null block would send createObject to initialise() with a null argument
  // list.
  if (!block) return false;
  return createOfType(typeId, owner, nullptr, block, nullptr);
}

bool CGameObjectManager::createObjectByName(const char* name, CBlock* block, std::uint32_t owner) {
  ASSERT(block);
  if (!block) return false;
  return createNamed(name, owner, nullptr, block, nullptr);
}

bool CGameObjectManager::createObjectNamedWithHandle(std::uint32_t* outHandle, const char* name,
                                                     std::uint32_t owner, ...) {
  *outHandle = NO_HANDLE;
  std::va_list args;
  va_start(args, owner);
  // The result can be ignored: outHandle was preset to NO_HANDLE and createObject overwrites it
  // only on success.
  createNamed(name, owner, &args, nullptr, outHandle);
  va_end(args);
  return *outHandle != NO_HANDLE;
}

// Unlike the named variant, this leaves outHandle as the caller had it when creation fails, so
// test the result before using the handle.
bool CGameObjectManager::createObjectOfTypeWithHandle(std::uint32_t* outHandle, std::uint32_t typeId,
                                                      std::uint32_t owner, ...) {
  std::va_list args;
  va_start(args, owner);
  const bool created = createOfType(typeId, owner, &args, nullptr, outHandle);
  va_end(args);
  return created;
}
