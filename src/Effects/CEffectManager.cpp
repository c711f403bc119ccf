// The effect manager's life and its definitions.
#include "Effects/CEffectManager.h"

#include "Effects/EffectNames.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cstring>
#include <memory>
#include <new>

CEffectManager* pTheEffectManager = nullptr;

CEffectManager::CEffectManager() {
  ASSERT(pTheEffectManager==NULL);
  // The render callbacks are static and reach the manager through this pointer, so it is set
  // before they are registered.
  pTheEffectManager = this;
  sortArray = new EffectSortEntry[sortCapacity];
  D3DCore.AddCallback(&deviceCallbacks[0], D3DCORE_AFTERSORTED, RenderAfterSorted);
  D3DCore.AddCallback(&deviceCallbacks[1], D3DCORE_BEFORESORTED, RenderBeforeSorted);
  showCullSpheres = getProjData()->getShowCullSpheres();
  sphere.Load();
}

CEffectManager::~CEffectManager() {
  // The callbacks go first, so that no pass can be drawn from lists that are being emptied.
  D3DCore.RemoveCallback(deviceCallbacks[0]);
  D3DCore.RemoveCallback(deviceCallbacks[1]);
  CloseDefinitions();

  // No destroy callbacks here: their owners are being torn down too.
  if (!m_effects.Empty()) {
    m_effects.gotoHead();
    do {
      auto* record = static_cast<LiveEffect*>(m_effects.getCurrentItem());
      delete record->effect;
      delete record;
    } while (m_effects.gotoNextItem());
  }
  m_effects.removeAllListElements();
  // The effects of these records were already deleted during an update pass; only the records are
  // left to free.
  for (LiveEffect* record : m_deadRecords) delete record;
  m_deadRecords.clear();
  m_byEffect.clear();

  // Definitions go after the effects, because live effects hold raw pointers to definition data.
  if (!m_definitions.Empty()) {
    m_definitions.gotoHead();
    do {
      auto* definition = static_cast<EffectDefinition*>(m_definitions.getCurrentItem());
      delete definition->data;
      delete definition;
    } while (m_definitions.gotoNextItem());
  }
  m_definitions.removeAllListElements();

  delete[] sortArray;
  sortArray = nullptr;
  sortCount = 0;
  sphere.Release();
  pTheEffectManager = nullptr;
}

void CEffectManager::RenderAfterSorted() {
  if (!pTheEffectManager) return;
  pTheEffectManager->RenderPass(1);
  pTheEffectManager->RenderPass(2);
}

void CEffectManager::RenderBeforeSorted() {
  if (!pTheEffectManager) return;
  pTheEffectManager->RenderPass(3);
  pTheEffectManager->RenderPass(4);
}

bool CEffectManager::OpenDefinitions(const char* path) {
  CloseDefinitions();
  m_readBlocks = loadBlockFile(path, definitionBlocks, DEFINITION_NESTING_LIMIT);
  // A file that failed half-way leaves no blocks behind.
  if (!m_readBlocks) definitionBlocks.deleteAllItems();
  return m_readBlocks;
}

void CEffectManager::CloseDefinitions() {
  if (!m_readBlocks) return;
  definitionBlocks.deleteAllItems();
  m_readBlocks = false;
}

// Walks the nodes directly and leaves the list's current position alone, so it can be const and
// cannot disturb a walk that is under way.
const EffectDefinition* CEffectManager::FindDefinition(const char* name) const {
  for (LListElement* e = m_definitions.pHead; e; e = e->next) {
    const auto* definition = static_cast<const EffectDefinition*>(e->pData);
    if (SameEffectName(definition->name, name)) return definition;
  }
  return nullptr;
}

// Returns early for a name already listed, which keeps names unique in the list. Otherwise it
// finds the block, picks the loader by the block's own name, runs it and appends the result.
// Loaders may call back in here: if "a" names "b" and "b" names "a", the inner request for "a"
// finds it in m_precaching and returns false. A multi-effect's loader ignores that result, so "b"
// is still listed, and then "a".
bool CEffectManager::PrecacheEffect(const char* pName) {
  ASSERT(pName);
  if (!pName) return false;
  ASSERT(strlen(pName)<EFFECTNAMELEN);
  ASSERT(m_readBlocks);
  if (std::strlen(pName) >= EFFECTNAMELEN) return false;
  if (FindDefinition(pName)) return true;
  if (!m_readBlocks) return false;

  // The first top-level block whose instancename is the name.
  const CBlock* match = nullptr;
  char instanceName[MAX_PARAMETER_VALUE_LENGTH + 1];
  for (auto* node = definitionBlocks.head; node && !match; node = node->next) {
    instanceName[0] = 0;
    if (node->value->parseString("instancename", instanceName, sizeof(instanceName)) &&
        SameEffectName(instanceName, pName))
      match = node->value;
  }
  if (!match) return false;
  // A definition that names itself, directly or through others, would load for ever.
  for (const char* loading : m_precaching)
    if (SameEffectName(loading, pName)) return false;

  const EffectTypeEntry* type = FindEffectType(match->getName());
  if (!type) {
    // A block of no effect type cannot make a definition.
    ASSERT(0);
    return false;
  }
  // Owned here until it is listed: a fatal stop of a loader that unwinds leaves nothing behind.
  std::unique_ptr<EffectDefinition, void (*)(EffectDefinition*)> definition(
      new (std::nothrow) EffectDefinition, [](EffectDefinition* d) {
        delete d->data;
        delete d;
      });
  if (!definition) return false;
  std::strcpy(definition->name, pName);
  definition->creator = type->creator;
  // The loader may precache the definitions this one names, from the same open file.
  m_precaching.push_back(definition->name);
  // Takes the name off on every way out, including a failed or unwinding loader. Nested loads
  // finish first, so the last name is always this call's own. It is declared after the definition
  // and so destroyed before it, which means m_precaching never points into a freed name.
  struct Unmark {
    std::vector<const char*>& names;
    ~Unmark() { names.pop_back(); }
  } unmark{m_precaching};
  // A loader may fail after it has set the data; the deleter above then frees both data and
  // definition.
  if (!type->loader(this, match, &definition->data)) return false;
  // The loader may have inserted definitions of its own, so the position is set to the tail only
  // now. Definitions that were loaded on the way therefore stand before the one that names them.
  m_definitions.pCurrent = m_definitions.pTail;
  LListElement* element = nullptr;
  m_definitions.insertAfterCurrentGetElement(definition.get(), &element);
  if (!element) return false;
  // The list holds the definition from here on; until this point an early return still frees it.
  definition.release();
  return true;
}

void CEffectManager::ReleaseDefinition(const char* name) {
  if (m_definitions.Empty()) return;
  m_definitions.gotoHead();
  do {
    auto* definition = static_cast<EffectDefinition*>(m_definitions.getCurrentItem());
    if (SameEffectName(definition->name, name)) {
      // Unlinked before it is freed, so the list never holds a dangling pointer. Names are unique,
      // so the search can stop here.
      m_definitions.removeCurrent();
      delete definition->data;
      delete definition;
      return;
    }
  } while (m_definitions.gotoNextItem());
}
