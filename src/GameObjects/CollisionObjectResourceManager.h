#pragma once
// CCollisionObjectResourceManager: the resource manager (id 0x81) that owns every collision
// shape of a level. Shapes come from three fixed pools (spheres, hierarchy nodes, all other
// kinds) sized from the level's limits file "%scollision_init_%s.txt"; the manager rewrites
// that file from the numbers the level really used, so the next load fits. It keeps the one
// shared point object (handle 0x81FFFFFF, never released), the pool of intersection records,
// whose records live until its next update, and the collision debug display.
//
//   manager id 0x81 | slot index (lowest free first)    a shape in the slot table
//   0x81FFFFFF                                           the shared point
//
// Built at level load (before registration with the object manager) and deleted at unload;
// one at a time: the pools, the limits and CCollisionObject's manager pointer are the level's.
#include "GameManagement/ResourceManager.h"
#include "utility/vectormath.h"

#include <cstddef>
#include <cstdint>
#include <map>

class CCollisionObject;
class CCollisionPoint;
class CGameMemoryManager;
class CHullCacheNode;
class CModel;

class CCollisionObjectResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x81000000;
  static constexpr std::uint32_t POINT_HANDLE = 0x81FFFFFF;
  static constexpr std::uint32_t DEFAULT_LIMIT = 20000;
  // A limit beyond this is a damaged file, not a level's need.
  static constexpr std::uint32_t LARGEST_LIMIT = 1000000;
  static constexpr std::uint32_t NUM_DEFINITIONS = 12;

  CCollisionObjectResourceManager();
  ~CCollisionObjectResourceManager() override;

  // ---- resource-manager table ----
  bool addDefinition(const char*, TObjectDefinition*) override { return false; }
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return NUM_DEFINITIONS; }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  // Loads the debug models when the debug display is on.
  void initialise(CGameObjectManager* objectManager) override;
  void reset() override {}
  // Writes the limits file once; deletes every intersection record of the last step.
  void update(CGameObjectManager* objectManager) override;
  void deleteSelf() override { delete this; }
  void releaseAll() override {}

  // ---- outside the table ----
  // A slot and a handle for a shape made with its class allocator; false when none is free.
  bool reserveUnusedResourceHandle(CCollisionObject* object);
  std::uint32_t getNumCollisionObjects() const;
  std::uint32_t getNumCollisionSpheres() const;
  std::uint32_t getNumCollisionHierarchies() const;
  // Draws every shape of the slot table while [Debug] ShowCollisionSpheres is set.
  void renderDebug();

  // The limits of the current manager (the level's).
  static std::uint32_t maxCollisionObjects() { return s_maxObjects; }
  static std::uint32_t maxCollisionSpheres() { return s_maxSpheres; }
  static std::uint32_t maxCollisionHierarchies() { return s_maxHierarchies; }
  static std::uint32_t maxCollisionSlots() { return s_maxSlots; }
  const char* getLimitsPath() const { return m_limitsPath; }
  bool limitsNeedWriting() const { return m_writeLimits; }

  // ---- the hull cache of the hierarchy builder: one node per model, kept until the manager goes ----
  bool findHullCache(const CModel* model, CHullCacheNode** out) const;
  // Nothing changes when the model has a node already.
  void insertHullCache(const CModel* model, CHullCacheNode* node);

  // ---- the class allocators (null, with a report, when the pool is exhausted) ----
  void* allocateObject(std::uint32_t typeId, std::size_t size);
  void freeObject(std::uint32_t typeId, std::size_t size, void* block);
  void* allocateSphere(std::size_t size);
  void freeSphere(std::size_t size, void* block);
  void* allocateHierarchyNode(std::size_t size);
  void freeHierarchyNode(std::size_t size, void* block);

 private:
  void readLimits();
  void writeLimits();
  std::uint32_t firstFreeSlot();
  void deleteSlot(std::uint32_t index);

  CGameMemoryManager* m_objects = nullptr;
  CGameMemoryManager* m_spheres = nullptr;
  CGameMemoryManager* m_hierarchies = nullptr;
  CCollisionObject** m_slots = nullptr;
  CCollisionPoint* m_point = nullptr;
  std::map<const CModel*, CHullCacheNode*> m_hullCache;
  // No slot below this one is free: the search for the lowest free slot starts here.
  std::uint32_t m_lowestFree = 0;
  bool m_writeLimits = false;
  char m_limitsPath[512] = {};

  static std::uint32_t s_maxObjects;
  static std::uint32_t s_maxSpheres;
  static std::uint32_t s_maxHierarchies;
  static std::uint32_t s_maxSlots;
};
