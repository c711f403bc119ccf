// The physics objects of a level, from a pool of 200 blocks.
#include "GameObjects/PhysicsObjectResourceManager.h"

#include "GameManagement/GameMemoryManager.h"
#include "GameObjects/PhysicsObject.h"
#include "utility/Assert.h"

#include <new>
#include <strings.h>

// Keeps the level's physics objects in a table of 200 slots, each object built in a block of one
// pool that the manager owns. A handle leads to a slot, so releasing or acquiring an object is a
// table lookup, while creating one searches for the lowest free slot. The KINDS table ties a type
// id to its name and block size and drives pool registration, allocation, freeing and the
// definition queries. The pool pointer is also published in this global for as long as the manager
// lives.
CGameMemoryManager* physicsMemoryManager = nullptr;

namespace {

struct TPhysicsKind {
  std::uint32_t typeId;
  const char* name;
  std::uint32_t size;
};
// The sizes here are used both to allocate and to free, so a kind's entry must match the class
// that construct builds for it. getDefinition indexes this table directly, so the order is visible
// to callers.
constexpr TPhysicsKind KINDS[CPhysicsObjectResourceManager::NUM_KINDS] = {
    {CPhysicsObject::PHYSICS_NONE, "PhysicsNone", sizeof(CPhysicsNone)},
    {CPhysicsObject::PHYSICS_PARTICLE, "PhysicsParticle", sizeof(CPhysicsParticle)},
    {CPhysicsObject::PHYSICS_IMMOVABLE, "PhysicsImmovable", sizeof(CPhysicsImmovable)},
    {CPhysicsObject::PHYSICS_RIGIDBODY, "PhysicsRigidBody", sizeof(CPhysicsRigidBody)},
};
// The order names are tried in (rigid body before immovable, as the game has always had it).
constexpr std::uint32_t NAME_ORDER[] = {0, 1, 3, 2};

const TPhysicsKind* kindOf(std::uint32_t typeId) {
  for (const TPhysicsKind& kind : KINDS)
    if (kind.typeId == typeId) return &kind;
  return nullptr;
}

CPhysicsObject* construct(std::uint32_t typeId, void* block) {
  switch (typeId) {
    case CPhysicsObject::PHYSICS_NONE: return new (block) CPhysicsNone;
    case CPhysicsObject::PHYSICS_PARTICLE: return new (block) CPhysicsParticle;
    case CPhysicsObject::PHYSICS_IMMOVABLE: return new (block) CPhysicsImmovable;
    case CPhysicsObject::PHYSICS_RIGIDBODY: return new (block) CPhysicsRigidBody;
    default: return nullptr;
  }
}

}  // namespace

CPhysicsObjectResourceManager::CPhysicsObjectResourceManager() {
  m_pool = new CGameMemoryManager;
  for (const TPhysicsKind& kind : KINDS) m_pool->registerType(kind.typeId, kind.size);
  if (!m_pool->initialiseMemory(MAX_PHYSICS_OBJECTS, false))
    assertFailed("physicsMemoryManager->initialiseMemory( MAX_PHYSICS_OBJECTS )", __FILE__, __LINE__);
  physicsMemoryManager = m_pool;
  // The trailing parentheses null every entry; the slot search and the destructor both read null
  // as free.
  m_objects = new CPhysicsObject*[MAX_PHYSICS_OBJECTS]();
}

CPhysicsObjectResourceManager::~CPhysicsObjectResourceManager() {
  // Objects still live are destroyed first, because their blocks belong to the pool released
  // below.
  for (std::uint32_t i = 0; i < MAX_PHYSICS_OBJECTS; ++i)
    if (m_objects[i]) destroy(i);
  delete[] m_objects;
  m_pool->releaseMemory();
  delete m_pool;
  if (physicsMemoryManager == m_pool) physicsMemoryManager = nullptr;
}

void CPhysicsObjectResourceManager::destroy(std::uint32_t slot) {
  CPhysicsObject* object = m_objects[slot];
  m_objects[slot] = nullptr;
  // The kind is looked up before the destructor runs, since getPhysicsType is virtual and needs a
  // live object.
  const TPhysicsKind* kind = kindOf(object->getPhysicsType());
  object->~CPhysicsObject();
  m_pool->free(kind->typeId, kind->size, object);
}

bool CPhysicsObjectResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle,
                                                        std::uint32_t) {
  const TPhysicsKind* kind = kindOf(typeId);
  if (!kind) {
    ASSERT_TEXT(false, "0");
    return false;
  }
  // The first empty slot wins, so a released slot is soon reused: with 0 and 2 taken, the next
  // object gets 1. A handle must not be kept past its release.
  std::uint32_t slot = 0;
  while (slot < MAX_PHYSICS_OBJECTS && m_objects[slot]) ++slot;
  // A full table fails without an assert, and before a block is taken from the pool.
  if (slot == MAX_PHYSICS_OBJECTS) return false;
  void* block = nullptr;
  if (!m_pool->allocate(kind->typeId, kind->size, &block)) {
    ASSERTMSG(block, "Physics object resource manager failed to allocate : out of memory slots");
    return false;
  }
  CPhysicsObject* object = construct(typeId, block);
  object->setResourceHandle(makeHandle(slot));
  m_objects[slot] = object;
  *outHandle = object->getResourceHandle();
  return true;
}

bool CPhysicsObjectResourceManager::releaseResource(std::uint32_t resourceHandle) {
  std::uint32_t slot = 0;
  if (!slotIndexOf(resourceHandle, MAX_PHYSICS_OBJECTS, "resource < MAX_PHYSICS_OBJECTS", &slot)) return false;
  // Releasing an empty slot is reported as an error, while acquireResource below just returns
  // false for one and leaves the output unwritten.
  if (!m_objects[slot]) {
    ASSERT_TEXT(false, "physicsObject[resource]");
    return false;
  }
  destroy(slot);
  return true;
}

bool CPhysicsObjectResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  std::uint32_t slot = 0;
  if (!slotIndexOf(resourceHandle, MAX_PHYSICS_OBJECTS, "resource < MAX_PHYSICS_OBJECTS", &slot)) return false;
  if (!m_objects[slot]) return false;
  *out = m_objects[slot];
  return true;
}

// An index of 4 or more yields a blank definition rather than a failure.
TObjectDefinition* CPhysicsObjectResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  *out = TObjectDefinition{};
  if (index < NUM_KINDS) {
    out->typeId = KINDS[index].typeId;
    out->setName(KINDS[index].name);
  }
  return out;
}

// Case is ignored, and the output is written only on a match.
bool CPhysicsObjectResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name) return false;
  for (std::uint32_t index : NAME_ORDER) {
    if (strncasecmp(name, KINDS[index].name, OBJECT_DEFINITION_NAME_SIZE) == 0) {
      *outTypeId = KINDS[index].typeId;
      return true;
    }
  }
  return false;
}

std::uint32_t CPhysicsObjectResourceManager::getNumLive() const {
  std::uint32_t live = 0;
  for (std::uint32_t i = 0; i < MAX_PHYSICS_OBJECTS; ++i) live += m_objects[i] ? 1 : 0;
  return live;
}
