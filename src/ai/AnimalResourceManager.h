#pragma once
// CAnimalResourceManager (manager id 0x02): owns every live AI unit and the player machine,
// builds the class of a type id, hands out handles whose reuse counter makes a released
// slot's old handles stale, knows the 42 type names levels use, and deletes units on release.
//
// Handle: bits 0-15 the slot, bits 16-23 the slot's reuse counter, bits 24-31 the manager id.
#include "GameManagement/ResourceManager.h"

#include <cstdint>

class CAnimal;

class CAnimalResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x02000000;
  static constexpr std::uint32_t MAX_ANIMALS = 512;
  static constexpr std::uint32_t NUM_TYPE_NAMES = 42;
  static constexpr std::size_t NAME_COMPARE = 32;

  CAnimalResourceManager();
  // Deletes every unit still held.
  ~CAnimalResourceManager() override;

  bool addDefinition(const char*, TObjectDefinition*) override { return false; }
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return NUM_TYPE_NAMES; }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  void initialise(CGameObjectManager*) override {}
  void deleteSelf() override { delete this; }

  // A new object of the class of the type id (not in any table); null for a refused type.
  // Benchmarks and tools that need units beyond the table make them here.
  static CAnimal* createAnimal(std::uint32_t typeId);
  // The type name of index i of the table (i below 42).
  static const char* typeName(std::uint32_t index);

  std::uint32_t liveCount() const;
  std::uint8_t counterOf(std::uint32_t slot) const { return m_pCurrentCounters[slot]; }

 private:
  // The slot of a handle of this manager; false (reported) for an index beyond the table.
  bool slotOf(std::uint32_t handle, std::uint32_t* slot, std::uint8_t* counter) const;

  CAnimal* animalObject[MAX_ANIMALS] = {};
  std::uint8_t m_pCurrentCounters[MAX_ANIMALS] = {};
};
