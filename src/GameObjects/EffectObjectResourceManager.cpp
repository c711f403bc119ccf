// The effect objects of a level, their definitions and the effect manager behind them.
#include "GameObjects/EffectObjectResourceManager.h"

#include "D3DCore8/D3DCore.h"
#include "Effects/CEffectManager.h"
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/EffectPrecacheList.h"
#include "GameObjects/GameEffect.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cstdio>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

CEffectObjectResourceManager* pTheEffectObjectManager = nullptr;
// A second pointer to the manager's m_pool, not an owner; the destructor clears it when the pool
// goes.
CGameMemoryManager* effectsObjectMemory = nullptr;

namespace {

constexpr std::uint32_t EFFECT_BLOCK_TYPE = 0;
// The pool is registered with one type and one size, and every allocate and free must pass the
// same pair.
constexpr std::uint32_t EFFECT_BLOCK_SIZE = sizeof(CParticleSystemEffect);
constexpr char BLANK_NAME[] = "blankeffect";
// Precache lists are two levels deep; this only bounds a damaged file.
constexpr std::uint32_t PRECACHE_LIST_NESTING_LIMIT = 64;

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction.

CEffectObjectResourceManager::CEffectObjectResourceManager() {
  // The effect manager comes first because loading the precache lists goes through
  // pTheEffectManager; the definition table must exist by then too.
  createEffectManager();
  // The trailing parentheses zero both arrays: a null pointer marks a free entry, and all
  // generation keys start at 0.
  m_pEffects = new CParticleSystemEffect*[MAX_EFFECT_OBJECTS]();
  m_pCurrentKey = new std::uint8_t[MAX_EFFECT_OBJECTS]();
  m_pool = new CGameMemoryManager;
  m_pool->registerType(EFFECT_BLOCK_TYPE, EFFECT_BLOCK_SIZE);
  if (!m_pool->initialiseMemory(MAX_EFFECT_OBJECTS, false)) assertFailed("effectsObjectMemory", __FILE__, __LINE__);
  effectsObjectMemory = m_pool;
  m_pEffectDefinitions = new TObjectDefinition[MAX_EFFECT_DEFINITIONS];
  pTheEffectObjectManager = this;
  loadPrecacheLists();
  // The blank effect lives on the ordinary heap and outside m_pEffects, so it takes no slot and is
  // not touched by releaseAll or reset.
  m_pBlankEffect = new CParticleSystemEffect(nullptr);
  m_pBlankEffect->setResourceHandle(BLANK_HANDLE);
}

CEffectObjectResourceManager::~CEffectObjectResourceManager() {
  ASSERT_TEXT(m_pBlankEffect, "pBlankEffect");
  delete m_pBlankEffect;
  // Objects first: their destructors end their live effects through the effect manager.
  for (std::uint32_t i = 0; i < MAX_EFFECT_OBJECTS; ++i)
    if (m_pEffects[i]) destroyEntry(i);
  delete[] m_pEffects;
  destroyEffectManager();
  // The objects live in pool blocks, so the pool can be released only after the loop above has
  // destroyed them.
  m_pool->releaseMemory();
  delete m_pool;
  if (effectsObjectMemory == m_pool) effectsObjectMemory = nullptr;
  delete[] m_pEffectDefinitions;
  delete[] m_pCurrentKey;
  if (pTheEffectObjectManager == this) pTheEffectObjectManager = nullptr;
}

void CEffectObjectResourceManager::createEffectManager() {
  m_pEffectManager = new (std::nothrow) CEffectManager;  // publishes itself in pTheEffectManager
  ASSERT_TEXT(m_pEffectManager, "pEffectManager");
  // A failure here is reported but construction goes on, which is why destroyEffectManager checks
  // for a vertex buffer manager before destroying it.
  if (!getProjData()->createVBManager())
    assertFailedMsg("Failed to create vertex buffer manager for particle system", "createVBManager", __FILE__,
                    __LINE__);
}

void CEffectObjectResourceManager::destroyEffectManager() {
  delete m_pEffectManager;  // clears pTheEffectManager
  m_pEffectManager = nullptr;
  if (getProjData()->getVBManager()) getProjData()->destroyVBManager();
}

// ---------------------------------------------------------------------------
// Definitions.

TObjectDefinition* CEffectObjectResourceManager::findRow(const char* name) {
  // The search ignores letter case and compares at most OBJECT_DEFINITION_NAME_SIZE characters.
  // The returned pointer leads into the table, and reset refills those rows, so it must not be
  // kept across one.
  for (std::uint32_t i = 0; i < m_numEffectDefinitions; ++i)
    if (strncasecmp(m_pEffectDefinitions[i].name, name, OBJECT_DEFINITION_NAME_SIZE) == 0) return &m_pEffectDefinitions[i];
  return nullptr;
}

bool CEffectObjectResourceManager::appendRow(const char* name, TObjectDefinition* out) {
  // Rows beyond the table would be written past its end.
  if (m_numEffectDefinitions >= MAX_EFFECT_DEFINITIONS) {
    assertFailed("numEffectDefinitions < MAX_EFFECT_DEFINITIONS", __FILE__, __LINE__);
    return false;
  }
  TObjectDefinition& row = m_pEffectDefinitions[m_numEffectDefinitions];
  // The row number forms the low part of the type id: the fifth row gets MANAGER_ID | 4. Names are
  // not checked for duplicates here, so callers that may meet one must use findRow first.
  row.typeId = MANAGER_ID | m_numEffectDefinitions;
  row.setName(name);
  if (out) *out = row;
  ++m_numEffectDefinitions;
  return true;
}

bool CEffectObjectResourceManager::precache(const char* name, const char* fileName) {
  // A name that already has a row counts as done, so where several lists give the same name the
  // first one loaded wins.
  if (findRow(name)) return true;
  if (!pTheEffectManager->PrecacheEffect(name)) {
    char message[512];
    std::snprintf(message, sizeof message, "The effect manager failed to precache the effect : %s from the file %s",
                  name, fileName);
    assertFailedMsg(message, "0", __FILE__, __LINE__);
    return false;
  }
  return appendRow(name, nullptr);
}

bool CEffectObjectResourceManager::loadPrecacheList(const char* folder) {
  char path[512];
  // Nothing is put between the folder and the rest, so the folder must end in a separator:
  // "data\\" leads to data\particles\particlesystem_precache.psp.
  std::snprintf(path, sizeof path, "%sparticles\\particlesystem_precache.psp", folder);
  SimpleList<CBlock*> blocks;
  if (!loadBlockFile(path, blocks, PRECACHE_LIST_NESTING_LIMIT)) {
    // Blocks read before a failure are still owned by the list and must be deleted on this path as
    // well.
    blocks.deleteAllItems();
    return false;
  }
  ASSERT_TEXT(blocks.HowManyItems(), "blockList.HowManyItems()");
  // The reader collects the names of one file while it is open; they are precached before
  // it closes.
  struct CIntoRows : CEffectPrecacheTarget {
    CEffectObjectResourceManager* manager;
    bool openDefinitions(const char* fileName) override { return pTheEffectManager->OpenDefinitions(fileName); }
    void precache(const char* name, const char* fileName) override { manager->precache(name, fileName); }
    void closeDefinitions() override { pTheEffectManager->CloseDefinitions(); }
  } target;
  // A local struct has no access to the enclosing this, so the manager is passed in for its
  // precache callback.
  target.manager = this;
  readEffectPrecacheList(blocks, target);
  blocks.deleteAllItems();
  return true;
}

void CEffectObjectResourceManager::loadPrecacheLists() {
  bool loaded = false;
  // The level's list is read before the world's and the common one, giving its names precedence.
  // The |= matters: with || the first success would skip the remaining lists. One list loading is
  // enough.
  loaded |= loadPrecacheList(getProjData()->getCurrentLevelPath());
  loaded |= loadPrecacheList(getProjData()->currentworldpath);
  loaded |= loadPrecacheList("data\\");
  ASSERT(loaded);
}

bool CEffectObjectResourceManager::addDefinition(const char* name, TObjectDefinition* out) {
  if (!name || !name[0]) return false;
  // Checked before the file is opened, so a full table does not leave an effect precached without
  // a row.
  if (m_numEffectDefinitions >= MAX_EFFECT_DEFINITIONS) {
    assertFailed("numEffectDefinitions < MAX_EFFECT_DEFINITIONS", __FILE__, __LINE__);
    return false;
  }
  // The name "smoke" would be read from data\particles\smoke.ps_.
  const std::string path = std::string("data\\particles\\") + name + ".ps_";
  if (!pTheEffectManager || !pTheEffectManager->OpenDefinitions(path.c_str())) return false;
  const bool precached = pTheEffectManager->PrecacheEffect(name);
  // Closed before the result is tested, so a failed precache does not leave the file open.
  pTheEffectManager->CloseDefinitions();
  if (!precached) return false;
  return appendRow(name, out);
}

TObjectDefinition* CEffectObjectResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  *out = TObjectDefinition{};
  // Indices are shifted by one to make room for the blank effect: 0 is the blank, 1 is row 0, and
  // one past the last row leaves out cleared.
  if (index == 0) {
    out->typeId = BLANK_HANDLE;
    out->setName(BLANK_NAME);
  } else if (index <= m_numEffectDefinitions) {
    *out = m_pEffectDefinitions[index - 1];
  }
  return out;
}

bool CEffectObjectResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name) return false;
  // The blank effect has no row, so its name is answered here before the table is searched.
  if (strncasecmp(name, BLANK_NAME, OBJECT_DEFINITION_NAME_SIZE) == 0) {
    *outTypeId = BLANK_HANDLE;
    return true;
  }
  const TObjectDefinition* row = findRow(name);
  if (!row) return false;
  *outTypeId = row->typeId;
  return true;
}

// ---------------------------------------------------------------------------
// Objects.

bool CEffectObjectResourceManager::entryOf(std::uint32_t handle, TEntryIndex* out) const {
  if (managerIdOf(handle) != MANAGER_ID) assertFailed("(resource & MASK_MANAGER) == getResourceManagerId()", __FILE__, __LINE__);
  const std::uint32_t entry = handle & HANDLE_INDEX_MASK;
  // Twenty bits reach past the table: such a handle names no entry.
  if (entry >= MAX_EFFECT_OBJECTS) {
    assertFailed("resource < MAX_EFFECT_OBJECTS", __FILE__, __LINE__);
    return false;
  }
  out->entry = entry;
  // A handle joins the manager id, the generation and the entry. Entry 5 with key 3 is MANAGER_ID
  // | (3 << GENERATION_SHIFT) | 5, and comes apart into 5 and 3 here.
  out->generation = (handle >> GENERATION_SHIFT) & GENERATION_MASK;
  return true;
}

CParticleSystemEffect* CEffectObjectResourceManager::objectOf(std::uint32_t handle) const {
  TEntryIndex index{};
  if (!entryOf(handle, &index)) return nullptr;
  CParticleSystemEffect* object = m_pEffects[index.entry];
  // The generation must match the entry's current key. If entry 7 was released and its key went
  // from 2 to 3, a handle still carrying 2 gets null rather than the new occupant.
  return object && m_pCurrentKey[index.entry] == index.generation ? object : nullptr;
}

bool CEffectObjectResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle,
                                                       std::uint32_t) {
  if (!ownsTypeId(typeId)) return false;
  // A type id without a row index gets the shared blank effect and uses no slot.
  if (indexOf(typeId) == INDEX_NONE) {
    *outHandle = BLANK_HANDLE;
    return true;
  }
  const std::uint32_t row = indexOf(typeId);
  if (row >= m_numEffectDefinitions) {
    assertFailed("resource < numEffectDefinitions", __FILE__, __LINE__);
    return false;
  }
  // No entry below m_lowestFree is free, so the search can start there. destroyEntry lowers it
  // again when an earlier entry empties.
  std::uint32_t entry = m_lowestFree;
  while (entry < MAX_EFFECT_OBJECTS && m_pEffects[entry]) ++entry;
  m_lowestFree = entry;
  if (entry == MAX_EFFECT_OBJECTS) {
    assertFailedMsg("Effect resource manager ran out of slots", "0", __FILE__, __LINE__);
    return false;
  }
  void* block = nullptr;
  if (!m_pool->allocate(EFFECT_BLOCK_TYPE, EFFECT_BLOCK_SIZE, &block)) {
    assertFailedMsg("Effect object resource manager failed to allocate : out of memory slots", "pNewEffect", __FILE__,
                    __LINE__);
    return false;
  }
  // The object keeps a pointer to its row, not a copy, which is why reset has to point it at the
  // rebuilt table.
  auto* object = new (block) CParticleSystemEffect(&m_pEffectDefinitions[row]);
  // The key is widened to 32 unsigned bits before the shift, so its bits land in the handle
  // without passing through a signed int.
  const std::uint32_t handle = MANAGER_ID | (std::uint32_t{m_pCurrentKey[entry]} << GENERATION_SHIFT) | entry;
  object->setResourceHandle(handle);
  m_pEffects[entry] = object;
  ++m_numLive;
  *outHandle = handle;
  return true;
}

void CEffectObjectResourceManager::destroyEntry(std::uint32_t entry) {
  CParticleSystemEffect* object = m_pEffects[entry];
  // The slot is emptied before the destructor runs, because that may end a live effect and
  // anything reached from there must find the object gone.
  m_pEffects[entry] = nullptr;
  object->~CParticleSystemEffect();
  m_pool->free(EFFECT_BLOCK_TYPE, EFFECT_BLOCK_SIZE, object);
  // Moving the key on makes every handle to the old occupant stale. It wraps at GENERATION_MASK,
  // after which earlier values come round again.
  m_pCurrentKey[entry] = static_cast<std::uint8_t>((m_pCurrentKey[entry] + 1) & GENERATION_MASK);
  if (entry < m_lowestFree) m_lowestFree = entry;
  --m_numLive;
}

bool CEffectObjectResourceManager::releaseResource(std::uint32_t resourceHandle) {
  // The blank effect is shared and lives as long as the manager, so releasing it succeeds without
  // doing anything.
  if (resourceHandle == BLANK_HANDLE) return true;
  TEntryIndex index{};
  if (!entryOf(resourceHandle, &index)) return false;
  CParticleSystemEffect* object = objectOf(resourceHandle);
  if (!object) return true;  // stale: released before
  object->stop();
  // The stop may have ended the effect of an object its owner had given up, and that
  // released it already.
  if (m_pEffects[index.entry] != object || m_pCurrentKey[index.entry] != index.generation) return true;
  destroyEntry(index.entry);
  return true;
}

// Acquiring counts nothing: a single release destroys the object however often it was acquired. A
// stale handle returns false and leaves out untouched.
bool CEffectObjectResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  if (resourceHandle == BLANK_HANDLE) {
    *out = m_pBlankEffect;
    return true;
  }
  CParticleSystemEffect* object = objectOf(resourceHandle);
  if (!object) return false;
  *out = object;
  return true;
}

void CEffectObjectResourceManager::releaseAll() {
  // Each object goes through releaseResource, so it is stopped before it is destroyed. The pool
  // and the definitions stay ready for use.
  for (std::uint32_t i = 0; i < MAX_EFFECT_OBJECTS; ++i)
    if (m_pEffects[i]) releaseResource(m_pEffects[i]->getResourceHandle());
}

// ---------------------------------------------------------------------------
// Per step and per frame.

void CEffectObjectResourceManager::update(CGameObjectManager*) {
  if (getProjData()->freezeEffects) return;
  if (pTheEffectManager) pTheEffectManager->Update();
}

void CEffectObjectResourceManager::render(CGameObjectManager*, float stepFraction) {
  if (getProjData()->hideEffects) {
    // Remembered so that the next visible frame is drawn with a step fraction of 0.
    m_effectsWereHidden = true;
    return;
  }
  // The first frame after effects come back shows them where the last step left them.
  if (m_effectsWereHidden) stepFraction = 0.0f;
  m_effectsWereHidden = false;
  m_lastStepFraction = stepFraction;
  if (pTheEffectManager) pTheEffectManager->Render(stepFraction);
  char text[64];
  std::snprintf(text, sizeof text, "Num effects = %u", m_numLive);
  D3DCore.PrintText(text, 10, 200);
}

// ---------------------------------------------------------------------------
// Reload.

void CEffectObjectResourceManager::reset() {
  CGameObjectManager* objects = theObjectManager;
  // Definitions are cleared and later reloaded in the object manager only if this manager is the
  // one registered there under its id.
  const bool registered = objects && objects->getResourceManager(MANAGER_ID) == this;
  if (registered) objects->clearDefinitions(MANAGER_ID);

  // Every object's definition by name: the rows are rebuilt and may move.
  std::vector<std::string> definitionOf(MAX_EFFECT_OBJECTS);
  struct TRestart {
    std::uint32_t entry;
    Vector3 position;
    Matrix3x3 orientation;
  };
  std::vector<TRestart> restarts;
  for (std::uint32_t i = 0; i < MAX_EFFECT_OBJECTS; ++i) {
    CParticleSystemEffect* object = m_pEffects[i];
    if (!object || !object->m_pDefinition) continue;
    // The name is copied because the rows it comes from are about to be overwritten. Objects
    // without a definition keep an empty string, and the second pass skips them.
    definitionOf[i] = object->m_pDefinition->name;
    if (object->getEffectType() != CGameEffect::EFFECT_EFFECT || !object->isAlive() || !object->m_pEffect) continue;
    CEffect* effect = object->m_pEffect;
    const bool restart = !(object->m_flags & CParticleSystemEffect::FLAG_NO_RESTART);
    // Position and orientation are copied now, since the pointers lead into the effect destroyed
    // just below. Objects flagged FLAG_NO_RESTART lose their effect without being listed.
    if (restart) restarts.push_back(TRestart{i, *effect->GetPosition(), *effect->GetOrientation()});
    // Its end releases an object its owner gave up; the restart then finds the entry empty.
    object->m_flags &= ~CParticleSystemEffect::FLAG_ALIVE;
    object->m_pEffect = nullptr;
    pTheEffectManager->DestroyEffect(effect);
  }

  destroyEffectManager();
  createEffectManager();
  // Setting the count to zero makes appendRow fill the same table again from row 0.
  m_numEffectDefinitions = 0;
  loadPrecacheLists();

  for (std::uint32_t i = 0; i < MAX_EFFECT_OBJECTS; ++i) {
    CParticleSystemEffect* object = m_pEffects[i];
    if (!object || definitionOf[i].empty()) continue;
    // The key has not changed for a surviving object, so this is the same handle value it was
    // created with and its owners can go on using theirs.
    object->setResourceHandle(MANAGER_ID | (std::uint32_t{m_pCurrentKey[i]} << GENERATION_SHIFT) | i);
    const char* name = definitionOf[i].c_str();
    TObjectDefinition* row = findRow(name);
    // Definitions added at run time may be in none of the lists, so they are loaded again by name.
    // If that fails too, the object is left with no definition, which the restart loop handles.
    if (!row && addDefinition(name, nullptr)) row = findRow(name);
    object->m_pDefinition = row;
  }
  for (const TRestart& restart : restarts) {
    CParticleSystemEffect* object = m_pEffects[restart.entry];
    if (!object) continue;
    // Read before start, because start sets the flag itself.
    const bool held = (object->m_flags & CParticleSystemEffect::FLAG_HELD) != 0;
    if (!object->m_pDefinition) {
      object->m_flags &= ~CParticleSystemEffect::FLAG_ALIVE;
      // An object that nobody holds and that has no effect left to end would keep its slot, so it
      // is released here. A held one stays for its owner to release.
      if (!held) releaseResource(object->getResourceHandle());
      continue;
    }
    if (!object->start(restart.position, restart.orientation, nullptr)) {
      object->m_flags &= ~CParticleSystemEffect::FLAG_ALIVE;
      if (!held) releaseResource(object->getResourceHandle());
      continue;
    }
    // start marks it held; an object its owner gave up stays given up.
    if (!held) object->m_flags &= ~CParticleSystemEffect::FLAG_HELD;
  }

  if (registered) objects->reloadDefinitions(MANAGER_ID);
}
