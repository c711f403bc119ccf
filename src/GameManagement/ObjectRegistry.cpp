// The object manager's registry of resource managers: registration, definitions,
// bare instantiation and the routing of handles to their managers.
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/ReleaseWatcher.h"
#include "GameManagement/ResourceManager.h"
#include "utility/Assert.h"

// Copies the manager's definitions into its registry entry. Lookups by name and type id read this
// copy, not the manager, so a definition the manager gains later is found only after
// addDefinitionToManager or a clear and reload. The result is false for a null manager or an id
// already taken.
bool CGameObjectManager::registerResourceManager(CResourceManager* newResourceManager) {
  ASSERT(newResourceManager);
  if (!newResourceManager) return false;
  const std::uint32_t id = newResourceManager->getResourceManagerId();
  ASSERT(newResourceManager->getResourceManagerId());
  // The first manager of an id stays; a second one is refused.
  if (m_registry.count(id)) return false;
  TRegistryEntry& entry = m_registry[id];
  entry.manager = newResourceManager;
  const std::uint32_t count = newResourceManager->getNumDefinitions();
  for (std::uint32_t i = 0; i < count; ++i) {
    TObjectDefinition definition;
    newResourceManager->getDefinition(&definition, i);
    entry.definitions.push_back(definition);
  }
  return true;
}

void CGameObjectManager::initialiseResourceManagers() {
  for (auto& [id, entry] : m_registry) entry.manager->initialise(this);
}

void CGameObjectManager::resetResourceManagers() {
  for (auto& [id, entry] : m_registry) entry.manager->reset();
}

void CGameObjectManager::clearResourceManagers() {
  for (auto& [id, entry] : m_registry) entry.manager->releaseAll();
}

// Callers pass either a plain manager id or a handle masked with MASK_MANAGER, which leaves the
// id. The result is null when no manager is registered under it.
CResourceManager* CGameObjectManager::getResourceManager(std::uint32_t managerId) {
  auto found = m_registry.find(managerId);
  return found == m_registry.end() ? nullptr : found->second.manager;
}

// Empties only the registry's copy; the manager itself stays registered. Until definitions are put
// back, lookups by name or type id find nothing for this manager.
void CGameObjectManager::clearDefinitions(std::uint32_t managerId) {
  auto found = m_registry.find(managerId);
  ASSERT_TEXT(found != m_registry.end(), "0");
  if (found == m_registry.end()) return;
  found->second.definitions.clear();
}

// Appends to whatever the entry already holds, so clearDefinitions must come first: reloading
// three definitions over the same three would leave six.
void CGameObjectManager::reloadDefinitions(std::uint32_t managerId) {
  auto found = m_registry.find(managerId);
  ASSERT_TEXT(found != m_registry.end(), "0");
  if (found == m_registry.end()) return;
  CResourceManager* manager = found->second.manager;
  const std::uint32_t count = manager->getNumDefinitions();
  for (std::uint32_t i = 0; i < count; ++i) {
    TObjectDefinition definition;
    manager->getDefinition(&definition, i);
    found->second.definitions.push_back(definition);
  }
}

// The first match wins, so when two managers define the same name the result depends on the
// registry's order; getTypeIdByNameInManager avoids that by searching one manager. On failure
// neither output is written.
bool CGameObjectManager::findDefinitionByName(const char* name, CResourceManager** outManager,
                                              std::uint32_t* outTypeId) {
  if (!name) return false;
  for (auto& [id, entry] : m_registry) {
    for (const TObjectDefinition& definition : entry.definitions) {
      if (definition.nameMatches(name)) {
        *outManager = entry.manager;
        *outTypeId = definition.typeId;
        return true;
      }
    }
  }
  return false;
}

bool CGameObjectManager::getTypeIdByNameInManager(std::uint32_t managerId, const char* name,
                                                  std::uint32_t* outTypeId) {
  auto found = m_registry.find(managerId);
  if (found == m_registry.end() || !name) return false;
  for (const TObjectDefinition& definition : found->second.definitions) {
    if (definition.nameMatches(name)) {
      *outTypeId = definition.typeId;
      return true;
    }
  }
  return false;
}

bool CGameObjectManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  CResourceManager* manager = nullptr;
  std::uint32_t typeId = 0;
  // A type id of zero counts as not found here. Searching into local variables leaves outTypeId
  // untouched on failure.
  if (!findDefinitionByName(name, &manager, &typeId) || typeId == 0) return false;
  *outTypeId = typeId;
  return true;
}

bool CGameObjectManager::getNameByTypeId(std::uint32_t& typeId, const char** outName) {
  // A type id carries its manager's id in the same bits as a handle does, so a single entry is
  // searched and not the whole registry.
  auto found = m_registry.find(typeId & CResourceManager::MASK_MANAGER);
  if (found == m_registry.end()) return false;
  for (const TObjectDefinition& definition : found->second.definitions) {
    if (definition.typeId == typeId) {
      *outName = definition.name;
      return true;
    }
  }
  return false;
}

bool CGameObjectManager::addDefinitionToManager(std::uint32_t managerId, const char* name,
                                                std::uint32_t* outTypeId) {
  auto found = m_registry.find(managerId);
  if (found == m_registry.end() || !name) return false;
  TObjectDefinition definition;
  // The manager has to accept the name first; its definition is then copied here too, so that
  // lookups can find it. The type id goes back to the caller, and instantiateByName uses it
  // without a second lookup.
  if (!found->second.manager->addDefinition(name, &definition)) return false;
  found->second.definitions.push_back(definition);
  *outTypeId = definition.typeId;
  return true;
}

bool CGameObjectManager::instantiateByTypeId(std::uint32_t managerId, std::uint32_t typeId,
                                             std::uint32_t* outHandle) {
  *outHandle = 0;
  auto found = m_registry.find(managerId);
  if (found == m_registry.end()) return false;
  // Only a type listed in the registry's copy is passed on, so after clearDefinitions this fails
  // even for a type the manager still knows. The handle stays 0 on every failure.
  for (const TObjectDefinition& definition : found->second.definitions) {
    if (definition.typeId != typeId) continue;
    std::uint32_t handle = 0;
    if (!found->second.manager->instantiateResource(typeId, &handle, 1)) return false;
    *outHandle = handle;
    return true;
  }
  return false;
}

bool CGameObjectManager::instantiateByName(std::uint32_t managerId, const char* name, std::uint32_t* outHandle) {
  *outHandle = 0;
  CResourceManager* manager = getResourceManager(managerId);
  if (!manager || !name) return false;
  std::uint32_t typeId = 0;
  std::uint32_t handle = 0;
  // A known name is tried at once. If that fails, or the name is unknown, the definition is added
  // and a last attempt is made with the type id that came back, so there are at most two attempts.
  if (getTypeIdByNameInManager(managerId, name, &typeId)) {
    if (manager->instantiateResource(typeId, &handle, 1)) {
      *outHandle = handle;
      return true;
    }
    // The manager may have dropped what the definition loaded: add it again and retry once.
    if (!addDefinitionToManager(managerId, name, &typeId)) return false;
  } else if (!addDefinitionToManager(managerId, name, &typeId)) {
    return false;
  }
  if (!manager->instantiateResource(typeId, &handle, 1)) return false;
  *outHandle = handle;
  return true;
}

// Unlike instantiateByName, this cannot add a missing definition, as no manager id says which
// manager should receive it.
bool CGameObjectManager::instantiateAnyByName(const char* name, std::uint32_t* outHandle) {
  *outHandle = 0;
  CResourceManager* manager = nullptr;
  std::uint32_t typeId = 0;
  if (!findDefinitionByName(name, &manager, &typeId)) return false;
  std::uint32_t handle = 0;
  if (!manager->instantiateResource(typeId, &handle, 1)) return false;
  *outHandle = handle;
  return true;
}

bool CGameObjectManager::acquireResource(std::uint32_t& resourceHandle, CResource** out) {
  // Handles read from freshly allocated, freed or uninitialised memory.
  ASSERT(resourceHandle != 0xcdcdcdcd);
  ASSERT(resourceHandle != 0xdddddddd);
  ASSERT(resourceHandle != 0xcccccccc);
  ASSERT(resourceHandle != 0xfdfdfdfd);
  CResourceManager* manager = getResourceManager(resourceHandle & CResourceManager::MASK_MANAGER);
  // A handle whose manager bits match no registration gives false, with out left untouched.
  if (!manager) return false;
  return manager->acquireResource(resourceHandle, out);
}

bool CGameObjectManager::releaseResource(std::uint32_t resourceHandle) {
  CResourceManager* manager = getResourceManager(resourceHandle & CResourceManager::MASK_MANAGER);
  if (!manager) return false;
  // A release the manager refuses is not announced, so watchers keep their handle. destroyObject
  // goes to the manager directly and makes its own announcement.
  if (!manager->releaseResource(resourceHandle)) return false;
  CReleaseWatcher::announceRelease(resourceHandle);
  return true;
}
