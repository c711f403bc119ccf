// The test resource manager (see the header).
#include "support/TestResourceManager.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/Resource.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Resource managers.

std::uint32_t CTestResourceManager::s_initialiseCounter = 0;

// The table is allocated once at this size, and a null entry marks a free slot.
CTestResourceManager::CTestResourceManager(std::uint32_t managerId, std::uint32_t tableSize,
                                                 bool noneIndexIsEmpty)
    : m_id(managerId), m_noneIndexIsEmpty(noneIndexIsEmpty), m_slots(tableSize, nullptr) {}

CTestResourceManager::~CTestResourceManager() { releaseAll(); }

// The type id is the manager's id combined with the index bits of the number. kindOf returns the
// first match, so a number used twice would hide the later kind.
void CTestResourceManager::addKind(const char* name, std::uint32_t typeNumber, Factory factory) {
  TKind kind{};
  kind.definition.typeId = m_id | (typeNumber & MASK_INDEX);
  kind.definition.setName(name);
  kind.factory = factory;
  m_kinds.push_back(kind);
}

// Works only once a runtime factory is set. A name already known gets its existing type id back,
// so defining it twice adds no second kind.
bool CTestResourceManager::addDefinition(const char* name, TObjectDefinition* out) {
  if (!m_runtimeFactory || !name) return false;
  std::uint32_t existing = 0;
  if (!getTypeIdByName(name, &existing)) {
    // Numbers follow the count of kinds, so after two kinds the new one gets 3; kinds added by
    // hand must leave that number free.
    addKind(name, static_cast<std::uint32_t>(m_kinds.size() + 1), m_runtimeFactory);
    existing = m_kinds.back().definition.typeId;
  }
  out->typeId = existing;
  out->setName(name);
  return true;
}

const CTestResourceManager::TKind* CTestResourceManager::kindOf(std::uint32_t typeId) const {
  for (const TKind& kind : m_kinds)
    if (kind.definition.typeId == typeId) return &kind;
  return nullptr;
}

// Fills the lowest free slot, so a released slot is the next to be reused if none before it is
// free. Returns false for a foreign or unknown type, a factory that yields null, or a full table,
// and outHandle is then untouched.
bool CTestResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle,
                                                  std::uint32_t /*flag*/) {
  if (!ownsTypeId(typeId)) return false;
  const TKind* kind = kindOf(typeId);
  if (!kind || !kind->factory) return false;
  for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
    if (m_slots[i]) continue;
    CResource* object = kind->factory(typeId);
    if (!object) return false;
    m_slots[i] = object;
    object->setResourceHandle(makeHandle(i));
    *outHandle = makeHandle(i);
    return true;
  }
  return false;
}

// With m_noneIndexIsEmpty set, releasing the none index succeeds as a no-op, while acquiring it
// fails. Releasing an already empty slot returns false.
bool CTestResourceManager::releaseResource(std::uint32_t resourceHandle) {
  if (m_noneIndexIsEmpty && indexOf(resourceHandle) == INDEX_NONE) return true;
  std::uint32_t index = 0;
  if (!slotIndexOf(resourceHandle, static_cast<std::uint32_t>(m_slots.size()), "resource < tableSize", &index))
    return false;
  if (!m_slots[index]) return false;
  delete m_slots[index];
  m_slots[index] = nullptr;
  return true;
}

// Lends the pointer: the slot still owns the object, and out is written only on success.
bool CTestResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  if (m_noneIndexIsEmpty && indexOf(resourceHandle) == INDEX_NONE) return false;
  std::uint32_t index = 0;
  if (!slotIndexOf(resourceHandle, static_cast<std::uint32_t>(m_slots.size()), "resource < tableSize", &index))
    return false;
  if (!m_slots[index]) return false;
  *out = m_slots[index];
  return true;
}

// An index past the last kind leaves out as the caller passed it, and the return value does not
// tell the difference.
TObjectDefinition* CTestResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  if (index < m_kinds.size()) *out = m_kinds[index].definition;
  return out;
}

bool CTestResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  for (const TKind& kind : m_kinds) {
    if (kind.definition.nameMatches(name)) {
      *outTypeId = kind.definition.typeId;
      return true;
    }
  }
  return false;
}

// The counter is shared by all managers of this class and starts from 1, so comparing two orders
// tells which was initialised first.
void CTestResourceManager::initialise(CGameObjectManager* objectManager) {
  m_initialisedWith = objectManager;
  m_initialiseOrder = ++s_initialiseCounter;
}

// Deletes the objects but keeps the table's size, so the manager can be filled again.
void CTestResourceManager::releaseAll() {
  for (CResource*& slot : m_slots) {
    delete slot;
    slot = nullptr;
  }
}

// Empties the slot without deleting, so the object's lifetime passes to the caller. The pointer
// must match, which protects a newer object that has taken over the slot.
bool CTestResourceManager::detach(std::uint32_t resourceHandle, const CResource* object) {
  if (!ownsTypeId(resourceHandle)) return false;
  const std::uint32_t index = indexOf(resourceHandle);
  if (index >= m_slots.size() || m_slots[index] != object) return false;
  m_slots[index] = nullptr;
  return true;
}

std::uint32_t CTestResourceManager::getNumLive() const {
  return static_cast<std::uint32_t>(std::count_if(m_slots.begin(), m_slots.end(), [](CResource* r) { return r; }));
}
