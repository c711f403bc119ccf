// The collision manager: pools, slot table, shared point, definitions and limits file.
#include "GameObjects/CollisionObjectResourceManager.h"

#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionDebugView.h"
#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionHierarchy.h"
#include "GameObjects/CollisionHullCache.h"
#include "GameObjects/CollisionInfiniteRay.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "GameObjects/CollisionSimpleShapes.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/CollisionWater.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "utility/intersection.h"

#include <cstdio>
#include <new>
#include <strings.h>

// Owns the collision objects of a level: it sizes three memory pools, keeps a table of slots
// through which objects are reached by handle, and caches hull data per model. The constructor
// reads the pool limits from a file of the level and mission, then builds the pools and the table
// from them. Objects come from instantiateResource, or are made with new and then given a slot by
// reserveUnusedResourceHandle. Their class allocators fetch blocks from the pools here, so objects
// must be destroyed before the pools. The first update rewrites the limits file if reading it
// found something missing or out of range.
std::uint32_t CCollisionObjectResourceManager::s_maxObjects = CCollisionObjectResourceManager::DEFAULT_LIMIT;
std::uint32_t CCollisionObjectResourceManager::s_maxSpheres = CCollisionObjectResourceManager::DEFAULT_LIMIT;
std::uint32_t CCollisionObjectResourceManager::s_maxHierarchies = CCollisionObjectResourceManager::DEFAULT_LIMIT;
// Stays 0 until a constructor has read the limits and added them up.
std::uint32_t CCollisionObjectResourceManager::s_maxSlots = 0;

namespace {

struct TDefinitionRow {
  std::uint32_t typeId;
  const char* name;
};
// Index 6 repeats the convex hull: the table has twelve rows for eleven types.
constexpr TDefinitionRow DEFINITIONS[CCollisionObjectResourceManager::NUM_DEFINITIONS] = {
    {CCollisionObject::COLLISION_NONE, "CollisionNone"},
    {CCollisionObject::COLLISION_SPHERE, "CollisionSphere"},
    {CCollisionObject::COLLISION_INFINITE_RAY, "CollisionInfiniteRay"},
    {CCollisionObject::COLLISION_FINITE_RAY, "CollisionFiniteRay"},
    {CCollisionObject::COLLISION_POLY, "CollisionPoly"},
    {CCollisionObject::COLLISION_CONVEXHULL, "CollisionConvexHull"},
    {CCollisionObject::COLLISION_CONVEXHULL, "CollisionConvexHull"},
    {CCollisionObject::COLLISION_HIERARCHY, "CollisionHierarchy"},
    {CCollisionObject::COLLISION_CYLINDER, "CollisionCylinder"},
    {CCollisionObject::COLLISION_SIMPLEHIERARCHY, "CollisionSimpleHierarchy"},
    {CCollisionObject::COLLISION_WATER, "CollisionWater"},
    {CCollisionObject::COLLISION_POINT, "CollisionPoint"},
};

// The kinds of the general pool, with their class sizes.
struct TPooledKind {
  // Both values must match what the class's operator new passes to allocateObject.
  std::uint32_t typeId;
  std::size_t size;
};
// Spheres and hierarchy nodes are absent because they have pools of their own, and the point
// because a single shared one serves everybody. A new kind for this pool needs a row here, or
// allocateObject reports it.
constexpr TPooledKind POOLED_KINDS[] = {
    {CCollisionObject::COLLISION_NONE, sizeof(CCollisionNone)},
    {CCollisionObject::COLLISION_INFINITE_RAY, sizeof(CCollisionInfiniteRay)},
    {CCollisionObject::COLLISION_FINITE_RAY, sizeof(CCollisionRay)},
    {CCollisionObject::COLLISION_POLY, sizeof(CCollisionPoly)},
    {CCollisionObject::COLLISION_CONVEXHULL, sizeof(CCollisionConvexHull)},
    {CCollisionObject::COLLISION_CYLINDER, sizeof(CCollisionCylinder)},
    {CCollisionObject::COLLISION_SIMPLEHIERARCHY, sizeof(CCollisionSimpleHierarchy)},
    {CCollisionObject::COLLISION_WATER, sizeof(CCollisionWater)},
};
constexpr std::size_t HIERARCHY_NODE_SIZE = sizeof(CCollisionHierarchy);

// The manager through which initialise loads the two debug models.
constexpr std::uint32_t MODEL_OBJECT_MANAGER = 0x83000000;

// readLimits and writeLimits share these keys, so that a file written by one is understood by the
// other.
const char* const KEY_SPHERES = "max_collision_spheres";
const char* const KEY_OBJECTS = "max_collision_objects";
const char* const KEY_HIERARCHIES = "max_collision_hierarchies";

// Matching the size as well catches a derived class that inherits an operator new but is larger
// than the registered class.
bool isPooledKind(std::uint32_t typeId, std::size_t size) {
  for (const TPooledKind& kind : POOLED_KINDS)
    if (kind.typeId == typeId && kind.size == size) return true;
  return false;
}

// Blocks in use are all slots less the free ones; a pool that is missing or was never initialised
// counts as 0.
std::uint32_t taken(const CGameMemoryManager* pool) {
  return pool && pool->isInitialised() ? pool->getSlotCount() - pool->getNumFree() : 0;
}

}  // namespace

CCollisionObjectResourceManager::CCollisionObjectResourceManager() {
  m_objects = new CGameMemoryManager;
  const CGlobal* project = getProjData();
  // snprintf returns the length the full name needs, which is how the check below notices a cut
  // name. No separator is added, so the level path has to end with its own: "level\" and "m1" give
  // "level\collision_init_m1.txt".
  const int length = std::snprintf(m_limitsPath, sizeof m_limitsPath, "%scollision_init_%s.txt",
                                   project->getCurrentLevelPath(), project->getCurrentMission());
  // A level path so long that the name is cut would read and rewrite some other file: say so.
  ASSERT_TEXT(length >= 0 && static_cast<std::size_t>(length) < sizeof m_limitsPath,
              "the collision limits file's name is too long");

  // The limits are static and outlive a manager, so they are reset first; otherwise a key missing
  // from this level's file would keep the previous level's value.
  s_maxObjects = s_maxSpheres = s_maxHierarchies = DEFAULT_LIMIT;
  m_writeLimits = false;
  // Has to come before the pools and the slot table are made, since both are sized from the
  // limits.
  readLimits();

  for (const TPooledKind& kind : POOLED_KINDS)
    m_objects->registerType(kind.typeId, static_cast<std::uint32_t>(kind.size));
  // From here on the shapes' operator new and delete can find this manager.
  CCollisionObject::pCollisionResourceManager = this;
  m_spheres = new CGameMemoryManager;
  m_spheres->registerType(CCollisionObject::COLLISION_SPHERE, sizeof(CCollisionSphere));
  m_hierarchies = new CGameMemoryManager;
  m_hierarchies->registerType(CCollisionObject::COLLISION_HIERARCHY, HIERARCHY_NODE_SIZE);

  // One slot for every block the three pools can hold together, so limits of 100, 200 and 50 give
  // 350 slots.
  s_maxSlots = s_maxObjects + s_maxSpheres + s_maxHierarchies;
  // The trailing parentheses set every entry to null, which is what marks a slot as free.
  m_slots = new CCollisionObject*[s_maxSlots]();

  // A pool that cannot be set up is reported, and construction goes on with the next one.
  if (!m_objects->initialiseMemory(s_maxObjects, false))
    assertFailed("collisionMemoryManager->initialiseMemory( MAX_COLLISION_OBJECTS )", __FILE__, __LINE__);
  if (!m_spheres->initialiseMemory(s_maxSpheres, false))
    assertFailed("collisionSphereMemoryManager->initialiseMemory( MAX_COLLISION_SPHERES )", __FILE__, __LINE__);
  if (!m_hierarchies->initialiseMemory(s_maxHierarchies, false))
    assertFailed("collisionHierarchyMemoryManager->initialiseMemory( MAX_COLLISION_HIERARCHIES )", __FILE__,
                 __LINE__);
  if (!createIntersectionMemoryManager())
    assertFailed("intersectionMemoryManager->initialiseMemory( MAX_INTERSECTIONS )", __FILE__, __LINE__);
}

// Limits come from the first block; a key that is missing, or whose value is no sensible
// pool size, keeps its default and has the file written again.
void CCollisionObjectResourceManager::readLimits() {
  CBlock* block = nullptr;
  // Without a readable file the defaults stand, and the flag has the first update write one.
  if (!loadFirstBlock(m_limitsPath, &block, 1) || !block) {
    m_writeLimits = true;
    return;
  }
  // Leaves the limit at its default unless the value is good, so the three keys are independent:
  // one bad key does not spoil the other two.
  auto read = [&](const char* key, std::uint32_t* limit) {
    std::int32_t value = 0;
    if (!block->parseInt(key, &value)) {
      m_writeLimits = true;
      return;
    }
    // Zero and negative values are sorted out first, so the conversion to unsigned is made only on
    // positive ones.
    if (value <= 0 || static_cast<std::uint32_t>(value) > LARGEST_LIMIT) {
      char message[640];
      std::snprintf(message, sizeof message, "%s: %s %d is out of range (1 to %u); using %u and rewriting the file",
                    m_limitsPath, key, static_cast<int>(value), LARGEST_LIMIT, DEFAULT_LIMIT);
      assertFailedMsg(message, "value > 0 && value <= LARGEST_LIMIT", __FILE__, __LINE__);
      m_writeLimits = true;
      return;
    }
    *limit = static_cast<std::uint32_t>(value);
  };
  read(KEY_SPHERES, &s_maxSpheres);
  read(KEY_HIERARCHIES, &s_maxHierarchies);
  read(KEY_OBJECTS, &s_maxObjects);
  delete block;
}

CCollisionObjectResourceManager::~CCollisionObjectResourceManager() {
  // Hierarchies first: they take care of their own nodes.
  for (std::uint32_t i = 0; i < s_maxSlots; ++i) {
    if (!m_slots[i]) continue;
    const std::uint32_t type = m_slots[i]->getType();
    if (type == CCollisionObject::COLLISION_HIERARCHY || type == CCollisionObject::COLLISION_SIMPLEHIERARCHY)
      deleteSlot(i);
  }
  // The second pass takes the plain shapes that are still in the table once the hierarchies are
  // gone.
  for (std::uint32_t i = 0; i < s_maxSlots; ++i) {
    if (!m_slots[i]) continue;
    switch (m_slots[i]->getType()) {
      case CCollisionObject::COLLISION_NONE:
      case CCollisionObject::COLLISION_SPHERE:
      case CCollisionObject::COLLISION_INFINITE_RAY:
      case CCollisionObject::COLLISION_FINITE_RAY:
      case CCollisionObject::COLLISION_POLY:
      case CCollisionObject::COLLISION_CONVEXHULL:
      case CCollisionObject::COLLISION_CYLINDER:
      case CCollisionObject::COLLISION_WATER: deleteSlot(i); break;
      // None of these should turn up here: the first pass has deleted the hierarchies, and the
      // shared point is kept outside the table. One that does is reported and left.
      case CCollisionObject::COLLISION_HIERARCHY:
      case CCollisionObject::COLLISION_SIMPLEHIERARCHY:
      case CCollisionObject::COLLISION_POINT: ASSERT_TEXT(false, "0"); break;
      default: break;
    }
  }
  // The shared point has no slot, so neither pass above reaches it.
  delete m_point;
  m_point = nullptr;
  // The cached face arrays are shared by the hulls, so they go only after the hulls in the table
  // have been deleted.
  for (auto& entry : m_hullCache) delete entry.second;
  m_hullCache.clear();

  destroyIntersectionMemoryManager();
  // The pools go after the objects, because each object's operator delete gives its block back to
  // one of them.
  delete m_objects;
  delete m_spheres;
  delete m_hierarchies;
  m_objects = m_spheres = m_hierarchies = nullptr;
  delete[] m_slots;
  m_slots = nullptr;
  // Cleared last, since operator delete looks the manager up through this pointer while objects
  // are being deleted. The comparison leaves the pointer alone if another manager has been
  // published since.
  if (CCollisionObject::pCollisionResourceManager == this) CCollisionObject::pCollisionResourceManager = nullptr;
}

void CCollisionObjectResourceManager::deleteSlot(std::uint32_t index) {
  CCollisionObject* object = m_slots[index];
  // The slot is emptied before the delete, so the table does not point to an object whose
  // destructor is running. m_lowestFree moves down only: with slots 0 to 9 taken it is 10, and
  // deleting slot 3 makes it 3, the next to be filled.
  m_slots[index] = nullptr;
  if (index < m_lowestFree) m_lowestFree = index;
  delete object;
}

// The lowest free slot; a level fills thousands in a row, so the search does not start at 0.
std::uint32_t CCollisionObjectResourceManager::firstFreeSlot() {
  while (m_lowestFree < s_maxSlots && m_slots[m_lowestFree]) ++m_lowestFree;
  // No slot below m_lowestFree is free; deleteSlot keeps that true. A full table gives s_maxSlots,
  // which callers must test for. The slot is only found, not taken, so asking twice gives the same
  // index.
  return m_lowestFree;
}

bool CCollisionObjectResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle,
                                                          std::uint32_t) {
  // Looked up before the object is made, so a full table costs no pool block. The index is used
  // after construction, so a shape's constructor must not reserve a slot itself.
  const std::uint32_t index = firstFreeSlot();
  if (index >= s_maxSlots) return false;
  CCollisionObject* object = nullptr;
  switch (typeId) {
    case CCollisionObject::COLLISION_NONE: object = new CCollisionNone; break;
    case CCollisionObject::COLLISION_SPHERE: object = new CCollisionSphere; break;
    case CCollisionObject::COLLISION_INFINITE_RAY: object = new CCollisionInfiniteRay; break;
    case CCollisionObject::COLLISION_FINITE_RAY: object = new CCollisionRay; break;
    case CCollisionObject::COLLISION_POLY: object = new CCollisionPoly; break;
    case CCollisionObject::COLLISION_CONVEXHULL: object = new CCollisionConvexHull; break;
    case CCollisionObject::COLLISION_CYLINDER: object = new CCollisionCylinder; break;
    // Both hierarchies start empty: a root without a shape, a simple one without a root.
    case CCollisionObject::COLLISION_HIERARCHY: object = new CCollisionHierarchy; break;
    case CCollisionObject::COLLISION_SIMPLEHIERARCHY: object = new CCollisionSimpleHierarchy; break;
    // Empty until its owner's setup: no mask, every test false.
    case CCollisionObject::COLLISION_WATER: object = new CCollisionWater; break;
    // Nothing is made here: the handle stands for the shared point, which acquireResource creates
    // when it is first asked for.
    case CCollisionObject::COLLISION_POINT: *outHandle = POINT_HANDLE; return true;
    default: return false;
  }
  // The pool allocators return null instead of throwing, and a new expression then skips the
  // constructor. takeBlock has already reported the full pool.
  if (!object) return false;
  const std::uint32_t handle = makeHandle(index);
  m_slots[index] = object;
  object->setResourceHandle(handle);
  *outHandle = handle;
  // With the debug display on, each shape but a convex hull prepares its drawing at this point. A
  // failure is reported, but the object is kept and the call still succeeds.
  if (getProjData()->ShowCollisionSpheres && typeId != CCollisionObject::COLLISION_CONVEXHULL &&
      !object->checkDebugRender())
    ASSERT_TEXT(false, "0");
  return true;
}

// Hands out a plain pointer without counting users; it is good until the handle is released.
bool CCollisionObjectResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  ASSERT_TEXT(managerIdOf(resourceHandle) == getResourceManagerId(),
              "(resourceHandle & MASK_MANAGER) == getResourceManagerId()");
  const std::uint32_t index = indexOf(resourceHandle);
  // This index means the shared point, which is made on the first request and handed to each later
  // one.
  if (index == INDEX_NONE) {
    if (!m_point) {
      // The nothrow form returns null on failure, which the check below depends on.
      m_point = new (std::nothrow) CCollisionPoint;
      ASSERT_TEXT(m_point, "pPointCollObj");
      if (!m_point) return false;
      m_point->setResourceHandle(POINT_HANDLE);
    }
    *out = m_point;
    return true;
  }
  // Out of range or empty: refused, so the table is never read past its end.
  if (index >= s_maxSlots) {
    ASSERT_TEXT(false, "resource < MAX_COLLISION_SLOTS");
    return false;
  }
  // An empty slot is refused without a report, unlike in releaseResource.
  if (!m_slots[index]) return false;
  *out = m_slots[index];
  return true;
}

// One release destroys the object, however many callers have acquired it, as no count is kept.
bool CCollisionObjectResourceManager::releaseResource(std::uint32_t resourceHandle) {
  ASSERT_TEXT(managerIdOf(resourceHandle) == getResourceManagerId(), "manager == getResourceManagerId()");
  const std::uint32_t index = indexOf(resourceHandle);
  if (index == INDEX_NONE) return true;  // the shared point stays
  if (index >= s_maxSlots) {
    ASSERT_TEXT(false, "(resource < MAX_COLLISION_SLOTS)");
    return false;
  }
  // Reached when a handle is released twice and its slot has not been filled again in between.
  if (!m_slots[index]) {
    ASSERT_TEXT(false, "collisionObject[resource]");
    return false;
  }
  switch (m_slots[index]->getType()) {
    case CCollisionObject::COLLISION_NONE:
    case CCollisionObject::COLLISION_SPHERE:
    case CCollisionObject::COLLISION_INFINITE_RAY:
    case CCollisionObject::COLLISION_FINITE_RAY:
    case CCollisionObject::COLLISION_POLY:
    case CCollisionObject::COLLISION_CONVEXHULL:
    case CCollisionObject::COLLISION_HIERARCHY:
    case CCollisionObject::COLLISION_CYLINDER:
    case CCollisionObject::COLLISION_SIMPLEHIERARCHY:
    // Hierarchies take the same way out as plain shapes; the two passes with hierarchies first are
    // needed only when the whole table is cleared.
    case CCollisionObject::COLLISION_WATER: deleteSlot(index); return true;
    case CCollisionObject::COLLISION_POINT: return true;
    default: ASSERT_TEXT(false, "0"); return false;
  }
}

// An index past the table gives type id 0 and an empty name instead of failing, so out is filled
// either way.
TObjectDefinition* CCollisionObjectResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  if (index < NUM_DEFINITIONS) {
    out->typeId = DEFINITIONS[index].typeId;
    out->setName(DEFINITIONS[index].name);
  } else {
    out->typeId = 0;
    out->setName("");
  }
  return out;
}

bool CCollisionObjectResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name) return false;
  for (const TDefinitionRow& row : DEFINITIONS) {
    // Case is ignored, so "collisionsphere" finds the sphere. The repeated hull row does no harm,
    // as both rows carry the same id. On a miss outTypeId is not written.
    if (strncasecmp(name, row.name, OBJECT_DEFINITION_NAME_SIZE) == 0) {
      *outTypeId = row.typeId;
      return true;
    }
  }
  return false;
}

// Gives a slot and a handle to an object made directly with new. On false the object has neither,
// and it remains the caller's to delete.
bool CCollisionObjectResourceManager::reserveUnusedResourceHandle(CCollisionObject* object) {
  const std::uint32_t index = firstFreeSlot();
  if (index >= s_maxSlots) return false;
  m_slots[index] = object;
  object->setResourceHandle(makeHandle(index));
  return true;
}

// The three counts come from the pools and not from the slot table, so they include objects that
// were never given a slot.
std::uint32_t CCollisionObjectResourceManager::getNumCollisionObjects() const { return taken(m_objects); }
std::uint32_t CCollisionObjectResourceManager::getNumCollisionSpheres() const { return taken(m_spheres); }
std::uint32_t CCollisionObjectResourceManager::getNumCollisionHierarchies() const { return taken(m_hierarchies); }

void CCollisionObjectResourceManager::update(CGameObjectManager*) {
  // Done here and not in the constructor, where the pools are still empty and the counts would all
  // be 0.
  if (m_writeLimits) writeLimits();
  // Drops the intersections gathered so far, so no pointer to one may be kept across an update.
  // The loop relies on the delete taking the item out of the list; otherwise numItems would not
  // fall.
  while (intersectionList.numItems > 0) {
    intersectionList.gotoHead();
    delete static_cast<CIntersection*>(intersectionList.getCurrentItem());
  }
}

// The level's needs plus a margin, for the next load of the level.
void CCollisionObjectResourceManager::writeLimits() {
  const std::uint32_t n = getNumCollisionObjects();
  const std::uint32_t s = getNumCollisionSpheres();
  const std::uint32_t h = getNumCollisionHierarchies();
  CBlock* block = new CBlock;
  // Adds a sixteenth and a fixed reserve: 1600 spheres give 1600 + 100 + 1000 = 2700.
  block->addInt(KEY_SPHERES, static_cast<std::int32_t>(s + (s >> 4) + 1000));
  // By the same rule 3200 objects give 3200 + 200 + 500 = 3900.
  block->addInt(KEY_OBJECTS, static_cast<std::int32_t>(n + (n >> 4) + 500));
  // Hierarchies get only the fixed reserve: 300 become 1000.
  block->addInt(KEY_HIERARCHIES, static_cast<std::int32_t>(h + 700));
  writeBlockToFile(m_limitsPath, block, true);
  delete block;
  // Keeps the file from being written again on each later update.
  m_writeLimits = false;
}

void CCollisionObjectResourceManager::initialise(CGameObjectManager* objectManager) {
  // The two models serve the debug display alone, so nothing is loaded while it is off.
  if (!getProjData()->ShowCollisionSpheres || !objectManager) return;
  const char* const files[2] = {"data\\collision_sphere.rsm", "data\\collision_cylinder.rsm"};
  std::uint32_t* const handles[2] = {&collisionSphereDebugModel, &collisionCylinderDebugModel};
  for (int i = 0; i < 2; ++i) {
    std::uint32_t handle = 0;
    // Succeeds when the model is already defined. Otherwise the code below adds the definition and
    // makes the instance from the type id it gets back.
    if (objectManager->instantiateByName(MODEL_OBJECT_MANAGER, files[i], &handle)) {
      *handles[i] = handle;
      continue;
    }
    std::uint32_t typeId = 0;
    // The order matters: typeId is filled by the first call and used by the second, which is
    // skipped if the first fails.
    if (!objectManager->addDefinitionToManager(MODEL_OBJECT_MANAGER, files[i], &typeId) ||
        !objectManager->instantiateByTypeId(MODEL_OBJECT_MANAGER, typeId, &handle)) {
      ASSERT_TEXT(false, "0");
      // Gives up altogether, so if the sphere model fails the cylinder model is not tried.
      return;
    }
    *handles[i] = handle;
  }
}

void CCollisionObjectResourceManager::renderDebug() {
  if (!getProjData()->ShowCollisionSpheres) return;
  // Goes through the slot table, so the shared point and objects without a slot are not drawn.
  for (std::uint32_t i = 0; i < s_maxSlots; ++i)
    if (m_slots[i]) m_slots[i]->renderDebug();
}

// On false out is not written, and the caller is expected to make a node and pass it to
// insertHullCache.
bool CCollisionObjectResourceManager::findHullCache(const CModel* model, CHullCacheNode** out) const {
  const auto found = m_hullCache.find(model);
  if (found == m_hullCache.end()) return false;
  *out = found->second;
  return true;
}

void CCollisionObjectResourceManager::insertHullCache(const CModel* model, CHullCacheNode* node) {
  // The manager owns the node from here and deletes it in its destructor. Call this only after
  // findHullCache has failed for the model.
  m_hullCache.emplace(model, node);
}

// ---- class allocators ----

namespace {

// A block of one of the three pools; a pool that is missing or full reports its message.
void* takeBlock(CGameMemoryManager* pool, std::uint32_t typeId, std::size_t size, const char* whenFull) {
  void* block = nullptr;
  // A missing pool and a full one end the same way, with whenFull reported and null returned; the
  // class's operator new passes that null on.
  if (!pool || !pool->allocate(typeId, static_cast<std::uint32_t>(size), &block)) {
    assertFailedMsg(whenFull, "0", __FILE__, __LINE__);
    return nullptr;
  }
  return block;
}

void giveBack(CGameMemoryManager* pool, std::uint32_t typeId, std::size_t size, void* block) {
  // A null block is reported and then ignored. Type and size must be those the block was allocated
  // with.
  ASSERT(block);
  if (block && pool) pool->free(typeId, static_cast<std::uint32_t>(size), block);
}

}  // namespace

// Serves the operator new of the classes listed in POOLED_KINDS. A wrong kind or size is reported
// before the pool is asked.
void* CCollisionObjectResourceManager::allocateObject(std::uint32_t typeId, std::size_t size) {
  ASSERT_TEXT(isPooledKind(typeId, size), "a collision class of the object pool with its own size");
  ASSERT_TEXT(m_objects, "collisionMemoryManager");
  return takeBlock(m_objects, typeId, size, "Collision object memory manager failed to allocate : out of memory slots");
}

void CCollisionObjectResourceManager::freeObject(std::uint32_t typeId, std::size_t size, void* block) {
  giveBack(m_objects, typeId, size, block);
}

// Spheres have their own pool and limit, so running out of them leaves the object pool untouched.
void* CCollisionObjectResourceManager::allocateSphere(std::size_t size) {
  return takeBlock(m_spheres, CCollisionObject::COLLISION_SPHERE, size,
                   "Collision sphere object memory manager failed to allocate : out of memory slots");
}

void CCollisionObjectResourceManager::freeSphere(std::size_t size, void* block) {
  giveBack(m_spheres, CCollisionObject::COLLISION_SPHERE, size, block);
}

// The size passed in should equal HIERARCHY_NODE_SIZE, the only size registered with this pool.
void* CCollisionObjectResourceManager::allocateHierarchyNode(std::size_t size) {
  return takeBlock(m_hierarchies, CCollisionObject::COLLISION_HIERARCHY, size,
                   "Collision hierarchy object memory manager failed to allocate : out of memory slots");
}

void CCollisionObjectResourceManager::freeHierarchyNode(std::size_t size, void* block) {
  giveBack(m_hierarchies, CCollisionObject::COLLISION_HIERARCHY, size, block);
}
