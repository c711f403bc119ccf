// The game-object factory.
#include "GameObjects/SampleObjectResourceManager.h"

#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameClump.h"
#include "utility/Assert.h"

#include <cstdio>
#include <new>
#include <strings.h>

// Maps type ids to constructors and owns the objects they build. A static table of rows outlives
// any one factory, so classes can register before one exists; the factory's constructor then tells
// its pool each row's block size. Creating an object takes the lowest free slot, a pool block and
// the row's constructor, and the slot index becomes part of the handle. Release runs the same
// steps backwards. The ids cached by initialise are globals that the bullet reads when it attaches
// its parts.
std::uint32_t collisionFiniteRayTypeId = 0;
std::uint32_t physicsNoneTypeId = 0;
std::uint32_t bulletModelTypeId = 0;
CGameMemoryManager* sampleObjectsMemoryManager = nullptr;

namespace {

constexpr const char* BULLET_MODEL = "data\\models\\dressing\\bullet\\bullet.rsm";
constexpr std::uint32_t SAMPLE_OBJECT_RESOURCE_MANAGER_MODEL_OBJECT_MANAGER = 0x83000000;

// A null constructor marks a type whose class has not registered; its size is then 0.
struct TFactoryRow {
  std::uint32_t typeId;
  const char* name;
  std::size_t size;
  CSampleObjectResourceManager::Constructor constructor;
};

CGameObject* constructTreeClump(void* block, std::uint32_t) { return new (block) CGameClump; }

// Classes still to come register themselves; until then their rows hold the size of a bare
// game object, enough for nothing.
constexpr TFactoryRow DEFAULT_ROWS[CSampleObjectResourceManager::NUM_TYPES] = {
    {0x01000000, "SampleObjectBullet", 0, nullptr},
    {0x01000001, "SampleObjectLaser", 0, nullptr},
    {0x01000002, "SampleObjectTarget", 0, nullptr},
    {0x01000003, "TreeClump", sizeof(CGameClump), constructTreeClump},
    {0x01000004, "WeaponElementInstance", 0, nullptr},
    {0x01000005, "MeleeWeapon", 0, nullptr},
    {0x01000006, "Effect", 0, nullptr},
    {0x01000007, "Water", 0, nullptr},
    {0x01000009, "Wreck", 0, nullptr},
    {0x0100000a, "CollisionTest", 0, nullptr},
    {0x0100000b, "Pickup", 0, nullptr},
};
// The working copy that setConstructor changes. It is initialised from constants, so it is ready
// before any start-up code in other files runs and cannot overwrite their registrations.
TFactoryRow s_rows[CSampleObjectResourceManager::NUM_TYPES] = {
    DEFAULT_ROWS[0], DEFAULT_ROWS[1], DEFAULT_ROWS[2], DEFAULT_ROWS[3], DEFAULT_ROWS[4],  DEFAULT_ROWS[5],
    DEFAULT_ROWS[6], DEFAULT_ROWS[7], DEFAULT_ROWS[8], DEFAULT_ROWS[9], DEFAULT_ROWS[10]};

TFactoryRow* rowOf(std::uint32_t typeId) {
  for (TFactoryRow& row : s_rows)
    if (row.typeId == typeId) return &row;
  // An id outside the table, such as 0x01000008, ends here, and the callers turn the null into a
  // false return.
  return nullptr;
}

}  // namespace

// Call this before the factory is constructed: the pool learns the block sizes only there, while
// later allocations pass the row's current size.
bool CSampleObjectResourceManager::setConstructor(std::uint32_t typeId, std::size_t blockSize,
                                                  Constructor constructor) {
  TFactoryRow* row = rowOf(typeId);
  if (!row) return false;
  row->size = blockSize;
  row->constructor = constructor;
  return true;
}

// Changes only the table. The pool of a factory that already exists keeps the sizes it was given.
void CSampleObjectResourceManager::resetConstructors() {
  for (std::uint32_t i = 0; i < NUM_TYPES; ++i) s_rows[i] = DEFAULT_ROWS[i];
}

CSampleObjectResourceManager::CSampleObjectResourceManager() {
  m_pool = new CGameMemoryManager;
  // A type without a class still gets an entry, with a pointer-sized block in place of size 0.
  for (const TFactoryRow& row : s_rows)
    m_pool->registerType(row.typeId, static_cast<std::uint32_t>(row.size ? row.size : sizeof(void*)));
  if (!m_pool->initialiseMemory(MAX_SAMPLE_OBJECTS, false))
    assertFailed("sampleObjectsMemoryManager->initialiseMemory( MAX_SAMPLE_OBJECTS )", __FILE__, __LINE__);
  sampleObjectsMemoryManager = m_pool;
  // The trailing parentheses set every slot to null, which is what marks it free.
  m_objects = new CGameObject*[MAX_SAMPLE_OBJECTS]();
}

CSampleObjectResourceManager::~CSampleObjectResourceManager() {
  // The object manager releases the objects first; any left are still destroyed, so their
  // own resources go back.
  for (std::uint32_t i = 0; i < MAX_SAMPLE_OBJECTS; ++i)
    if (m_objects[i]) releaseResource(makeHandle(i));
  // The pool goes after the objects, because releasing each one hands its block back to that pool.
  delete[] m_objects;
  m_pool->releaseMemory();
  delete m_pool;
  // The global is cleared only if it still names this pool; a factory made later may have put its
  // own there.
  if (sampleObjectsMemoryManager == m_pool) sampleObjectsMemoryManager = nullptr;
}

bool CSampleObjectResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle,
                                                       std::uint32_t) {
  const TFactoryRow* row = rowOf(typeId);
  if (!row) return false;
  if (!row->constructor) {
    char message[160];
    std::snprintf(message, sizeof message, "No game-object class is built for type \"%s\" yet", row->name);
    assertFailedMsg(message, "constructor", __FILE__, __LINE__);
    return false;
  }
  while (m_lowestFree < MAX_SAMPLE_OBJECTS && m_objects[m_lowestFree]) ++m_lowestFree;
  // The slot search leaves the index at the first free slot, or at 2048 when the table is full.
  // m_lowestFree is not moved past the slot just taken; the next call steps over it.
  const std::uint32_t index = m_lowestFree;
  if (index == MAX_SAMPLE_OBJECTS) return false;
  void* block = nullptr;
  // No slot has been filled yet, so a failed allocation leaves the table as it was.
  if (!m_pool->allocate(row->typeId, static_cast<std::uint32_t>(row->size), &block)) {
    ASSERTMSG(block, "Sample objects memory manager failed to allocate");
    return false;
  }
  CGameObject* object = row->constructor(block, typeId);
  m_objects[index] = object;
  object->setResourceHandle(makeHandle(index));
  *outHandle = object->getResourceHandle();
  return true;
}

bool CSampleObjectResourceManager::releaseResource(std::uint32_t resourceHandle) {
  std::uint32_t index = 0;
  if (!slotIndexOf(resourceHandle, MAX_SAMPLE_OBJECTS, "resource < MAX_SAMPLE_OBJECTS", &index)) return false;
  CGameObject* object = m_objects[index];
  if (!object) return false;
  // The row is looked up while the object is alive, since its type cannot be asked for after the
  // destructor has run.
  const TFactoryRow* row = rowOf(object->GetType());
  if (!row) return false;
  // Objects live in pool blocks: destroyed in place, the block handed back under its type.
  object->~CGameObject();
  m_pool->free(row->typeId, static_cast<std::uint32_t>(row->size), object);
  m_objects[index] = nullptr;
  // Keeps every slot below the mark taken: with the mark at 10, releasing slot 3 moves it to 3,
  // and releasing slot 12 leaves it.
  if (index < m_lowestFree) m_lowestFree = index;
  return true;
}

// The pointer is lent. The table still owns the object, and no use count is kept here, so the
// pointer ends with the handle's release.
bool CSampleObjectResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  std::uint32_t index = 0;
  if (!slotIndexOf(resourceHandle, MAX_SAMPLE_OBJECTS, "resource < MAX_SAMPLE_OBJECTS", &index)) return false;
  if (!m_objects[index]) return false;
  *out = m_objects[index];
  return true;
}

TObjectDefinition* CSampleObjectResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  *out = TObjectDefinition{};
  // An index past the table gives back a blank definition. The unlisted last row can still be read
  // by its index.
  if (index < NUM_TYPES) {
    out->typeId = s_rows[index].typeId;
    out->setName(s_rows[index].name);
  }
  return out;
}

bool CSampleObjectResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name) return false;
  for (const TFactoryRow& row : s_rows) {
    // Letter case is ignored and at most OBJECT_DEFINITION_NAME_SIZE characters count. The output
    // stays untouched when no row matches.
    if (strncasecmp(name, row.name, OBJECT_DEFINITION_NAME_SIZE) == 0) {
      *outTypeId = row.typeId;
      return true;
    }
  }
  return false;
}

void CSampleObjectResourceManager::initialise(CGameObjectManager* objectManager) {
  if (!objectManager) return;
  objectManager->getTypeIdByName("CollisionFiniteRay", &collisionFiniteRayTypeId);
  objectManager->getTypeIdByName("PhysicsNone", &physicsNoneTypeId);
  // The model's definition is added only if its name is not known yet, so running this again for
  // another level adds no second one.
  if (!objectManager->getTypeIdByNameInManager(SAMPLE_OBJECT_RESOURCE_MANAGER_MODEL_OBJECT_MANAGER, BULLET_MODEL, &bulletModelTypeId))
    objectManager->addDefinitionToManager(SAMPLE_OBJECT_RESOURCE_MANAGER_MODEL_OBJECT_MANAGER, BULLET_MODEL, &bulletModelTypeId);
}

std::uint32_t CSampleObjectResourceManager::getNumLive() const {
  std::uint32_t live = 0;
  // Walks all 2048 slots on each call, as no running count is kept.
  for (std::uint32_t i = 0; i < MAX_SAMPLE_OBJECTS; ++i) live += m_objects[i] ? 1 : 0;
  return live;
}
