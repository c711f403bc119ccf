// The script objects of a level, from a pool of 600 blocks.
#include "GameObjects/ScriptObjectResourceManager.h"

#include "GameManagement/GameMemoryManager.h"
#include "GameObjects/ScriptFilterObjects.h"
#include "GameObjects/ScriptFlowObjects.h"
#include "GameObjects/ScriptMissionObjects.h"
#include "GameObjects/ScriptPositionalObjects.h"
#include "utility/Assert.h"

// Creates, finds and destroys script objects by handle, keeping a table of MAX_SCRIPT_OBJECTS
// pointers beside one memory pool. getTypeIdByName turns a definition name into a type id;
// instantiateResource uses that id to pick the block size and the class, and gives back a handle
// built from the table slot. acquireResource and releaseResource turn the handle into the slot
// again. The constructor publishes the pool in this global, which CScriptObject's operator delete
// uses to give blocks back.
CGameMemoryManager* scriptObjectMemoryManager = nullptr;

namespace {

using M = CScriptObjectResourceManager;

// Pairs a type id with the size of its class. The pool registers these pairs and
// instantiateResource allocates with the same ones, so both sides agree on the block size.
struct TScriptKind {
  std::uint32_t typeId;
  std::uint32_t size;
};
// In the order the pool registers them.
constexpr TScriptKind SCRIPT_OBJECT_RESOURCE_MANAGER_KINDS[M::NUM_TYPES] = {
    {M::SCRIPT_TIMER, sizeof(CScriptTimer)},
    {M::SCRIPT_COUNTER, sizeof(CScriptCounter)},
    {M::SCRIPT_SPHERE_CONTAINER, sizeof(CScriptSphereContainer)},
    {M::SCRIPT_TYPE_FILTER, sizeof(CScriptTypeFilter)},
    {M::SCRIPT_MSSG, sizeof(CScriptMssg)},
    {M::SCRIPT_START, sizeof(CScriptStart)},
    {M::SCRIPT_STOP, sizeof(CScriptStop)},
    {M::SCRIPT_BONUS, sizeof(CScriptBonus)},
    {M::SCRIPT_AND, sizeof(CScriptAnd)},
    {M::SCRIPT_STOPGO, sizeof(CScriptStopGo)},
    {M::SCRIPT_SOUND_EMITTER, sizeof(CScriptSoundEmitter)},
};

struct TScriptDefinition {
  std::uint32_t typeId;
  const char* name;
};
// A row's position is the index getDefinition takes, so reordering rows changes what an index
// means. Keep the row count equal to NUM_DEFINITIONS: a shorter list still compiles and leaves
// rows with a null name.
constexpr TScriptDefinition SCRIPT_OBJECT_RESOURCE_MANAGER_DEFINITIONS[M::NUM_DEFINITIONS] = {
    {M::SCRIPT_TIMER, "Timer_Obj"},
    {M::SCRIPT_COUNTER, "Counter_Obj"},
    {M::SCRIPT_TYPE_FILTER, "Filter_On"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Death"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Off"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Hidden"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Revealed"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Damaged"},
    {M::SCRIPT_MSSG, "Mssg_Obj"},
    {M::SCRIPT_SPHERE_CONTAINER, "Sphere_Container_Obj"},
    {M::SCRIPT_START, "Start_Obj"},
    {M::SCRIPT_STOP, "Stop_Obj"},
    {M::SCRIPT_BONUS, "Bonus_Obj"},
    {M::SCRIPT_AND, "And_Obj"},
    {M::SCRIPT_STOPGO, "StopGo_Obj"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Reset"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Wakeup"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Gotosleep"},
    {M::SCRIPT_TYPE_FILTER, "Filter_Invulnerable"},
    {M::SCRIPT_TYPE_FILTER, "Filter_FlashRadar"},
    {M::SCRIPT_SOUND_EMITTER, "Sound_Emitter_Obj"},
    {M::SCRIPT_TYPE_FILTER, "Filter_SetBrainLimit"},
};

// Gives null for an id outside the table; instantiateResource and releaseResource both refuse on
// that.
const TScriptKind* scriptObjectResourceManagerKindOf(std::uint32_t typeId) {
  for (const TScriptKind& kind : SCRIPT_OBJECT_RESOURCE_MANAGER_KINDS)
    if (kind.typeId == typeId) return &kind;
  return nullptr;
}

// Runs the constructor in a block the caller has already allocated with the size of that kind. A
// new kind needs a case here as well as a row in the kinds table, because instantiateResource uses
// the result without testing it for null.
CScriptObject* scriptObjectResourceManagerConstruct(std::uint32_t typeId, void* block) {
  switch (typeId) {
    case M::SCRIPT_TIMER: return new (block) CScriptTimer;
    case M::SCRIPT_COUNTER: return new (block) CScriptCounter;
    case M::SCRIPT_SPHERE_CONTAINER: return new (block) CScriptSphereContainer;
    case M::SCRIPT_MSSG: return new (block) CScriptMssg;
    case M::SCRIPT_TYPE_FILTER: return new (block) CScriptTypeFilter;
    case M::SCRIPT_START: return new (block) CScriptStart;
    case M::SCRIPT_STOP: return new (block) CScriptStop;
    case M::SCRIPT_BONUS: return new (block) CScriptBonus;
    case M::SCRIPT_AND: return new (block) CScriptAnd;
    case M::SCRIPT_STOPGO: return new (block) CScriptStopGo;
    case M::SCRIPT_SOUND_EMITTER: return new (block) CScriptSoundEmitter;
    default: return nullptr;
  }
}

}  // namespace

CScriptObjectResourceManager::CScriptObjectResourceManager() {
  m_pool = new CGameMemoryManager;
  for (const TScriptKind& kind : SCRIPT_OBJECT_RESOURCE_MANAGER_KINDS) m_pool->registerType(kind.typeId, kind.size);
  if (!m_pool->initialiseMemory(MAX_SCRIPT_OBJECTS, false))
    assertFailed("scriptObjectMemoryManager->initialiseMemory( MAX_SCRIPT_OBJECTS )", __FILE__, __LINE__);
  scriptObjectMemoryManager = m_pool;
  // The trailing parentheses set all entries to null, which is how a free slot is recognised.
  m_objects = new CScriptObject*[MAX_SCRIPT_OBJECTS]();
}

// The order matters: deleting an object hands its block to the pool, so the objects go first, then
// the pool's memory, then the pool itself.
CScriptObjectResourceManager::~CScriptObjectResourceManager() {
  // Objects the level left behind still own heap names and samples.
  for (std::uint32_t i = 0; i < MAX_SCRIPT_OBJECTS; ++i) delete m_objects[i];
  delete[] m_objects;
  m_pool->releaseMemory();
  delete m_pool;
  // Cleared only while it still names this pool, so another manager that has published its own
  // keeps it.
  if (scriptObjectMemoryManager == m_pool) scriptObjectMemoryManager = nullptr;
}

// Takes the lowest free slot. The table and *outHandle are written only once a block has been
// obtained, so a refused request leaves both as they were.
bool CScriptObjectResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle,
                                                       std::uint32_t) {
  std::uint32_t slot = 0;
  while (slot < MAX_SCRIPT_OBJECTS && m_objects[slot]) ++slot;
  if (slot == MAX_SCRIPT_OBJECTS) return false;
  const TScriptKind* kind = scriptObjectResourceManagerKindOf(typeId);
  if (!kind) return false;
  ASSERT(scriptObjectMemoryManager);
  void* block = nullptr;
  if (!m_pool->allocate(kind->typeId, kind->size, &block)) {
    assertFailedMsg("Script object resource manager failed to allocate new resource : out of memory slots", "0",
                    __FILE__, __LINE__);
    return false;
  }
  CScriptObject* object = scriptObjectResourceManagerConstruct(typeId, block);
  m_objects[slot] = object;
  // A handle can equal a type id: slot 6 gives 0x84000006, which is also SCRIPT_STOP. The two must
  // not be mixed up.
  object->setResourceHandle(makeHandle(slot));
  *outHandle = object->getResourceHandle();
  return true;
}

// A freed slot can be filled by a later instantiateResource, and the handle carries only the slot,
// so an old handle may then name a different object.
bool CScriptObjectResourceManager::releaseResource(std::uint32_t resourceHandle) {
  std::uint32_t slot = 0;
  if (!slotIndexOf(resourceHandle, MAX_SCRIPT_OBJECTS, "resource < MAX_SCRIPT_OBJECTS", &slot)) return false;
  CScriptObject* object = m_objects[slot];
  if (!object) {
    ASSERT_TEXT(false, "scriptObject[resource]");
    return false;
  }
  if (!scriptObjectResourceManagerKindOf(object->GetType())) {
    // Not one of ours: the slot keeps it rather than freeing it as the wrong size.
    ASSERT_TEXT(false, "0");
    return false;
  }
  delete object;
  m_objects[slot] = nullptr;
  return true;
}

// Lends the pointer without counting the loan: the table remains the owner, and the pointer is
// dead once releaseResource has run for that handle.
bool CScriptObjectResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  std::uint32_t slot = 0;
  if (!slotIndexOf(resourceHandle, MAX_SCRIPT_OBJECTS, "resource < MAX_SCRIPT_OBJECTS", &slot)) return false;
  if (!m_objects[slot]) return false;
  *out = m_objects[slot];
  return true;
}

// The result is reset first, so an index of 22 or more yields a blank definition, not an error.
TObjectDefinition* CScriptObjectResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  *out = TObjectDefinition{};
  if (index < NUM_DEFINITIONS) {
    out->typeId = SCRIPT_OBJECT_RESOURCE_MANAGER_DEFINITIONS[index].typeId;
    out->setName(SCRIPT_OBJECT_RESOURCE_MANAGER_DEFINITIONS[index].name);
  }
  return out;
}

// On a null or unknown name *outTypeId stays untouched, so callers must test the result.
bool CScriptObjectResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name) return false;
  for (const TScriptDefinition& definition : SCRIPT_OBJECT_RESOURCE_MANAGER_DEFINITIONS) {
    if (definitionNamesMatch(name, definition.name)) {
      *outTypeId = definition.typeId;
      return true;
    }
  }
  return false;
}

std::uint32_t CScriptObjectResourceManager::getNumLive() const {
  std::uint32_t live = 0;
  for (std::uint32_t i = 0; i < MAX_SCRIPT_OBJECTS; ++i) live += m_objects[i] ? 1 : 0;
  return live;
}
