#pragma once
// CSampleObjectResourceManager: the game-object factory (resource manager 0x01). It builds the
// eleven game-object types of its table in blocks of one shared pool of 2048 and hands out
// handles 0x01000000 | table index. Each type's class supplies its constructor through
// setConstructor (its own file does so at start-up, before a level makes the factory); a type
// without one cannot be created yet and says so. Tree clumps are known from the start.
//
// Only the first ten rows are listed to the object manager, so "Pickup" is made by type id
// alone. Type id 0x01000008 is not a type.
#include "GameManagement/ResourceManager.h"

#include <cstddef>
#include <cstdint>

class CGameMemoryManager;
class CGameObject;

class CSampleObjectResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x01000000;
  static constexpr std::uint32_t MAX_SAMPLE_OBJECTS = 2048;
  static constexpr std::uint32_t NUM_TYPES = 11;
  static constexpr std::uint32_t NUM_LISTED_TYPES = 10;

  // Builds the type's object in block (of the size given with it) and returns it.
  using Constructor = CGameObject* (*)(void* block, std::uint32_t typeId);

  CSampleObjectResourceManager();
  ~CSampleObjectResourceManager() override;

  bool addDefinition(const char*, TObjectDefinition*) override { return false; }
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return NUM_LISTED_TYPES; }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  // Caches the finite ray's and the inert physics object's type ids and the bullet model's.
  void initialise(CGameObjectManager* objectManager) override;
  void deleteSelf() override { delete this; }

  // The constructor and block size of a type; false for an id that is not in the table.
  static bool setConstructor(std::uint32_t typeId, std::size_t blockSize, Constructor constructor);
  // Only the tree clump's constructor again (fixtures).
  static void resetConstructors();

  std::uint32_t getNumLive() const;

 private:
  CGameMemoryManager* m_pool;
  CGameObject** m_objects;
  // Every entry below it is taken: a level fills many in a row, so the search starts here.
  std::uint32_t m_lowestFree = 0;
};

// Read by the sample bullet and laser when they are initialised.
extern std::uint32_t collisionFiniteRayTypeId;
extern std::uint32_t physicsNoneTypeId;
extern std::uint32_t bulletModelTypeId;
// The pool of the live factory (null without one).
extern CGameMemoryManager* sampleObjectsMemoryManager;
