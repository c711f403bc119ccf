#pragma once
// CComponentResourceManager (manager id 0x04): creates, finds and frees the level's
// components for the object manager. Five names make components: "Generic_Static_Object"
// and its aliases "Building_EF", "Building_ISC" and "Reenergiser" (type 0x4000000), and
// "Spawner" (0x4000001). A handle is 0x04000000 ORed with the slot; the table is fixed and
// the lowest free slot is taken.
#include "GameManagement/ResourceManager.h"

#include <cstdint>

class CComponent;

class CComponentResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x04000000;
  static constexpr std::uint32_t MAX_COMPONENTS = 1024;
  static constexpr std::uint32_t NUM_DEFINITIONS = 5;

  CComponentResourceManager();
  // Deletes every component still held.
  ~CComponentResourceManager() override;

  bool addDefinition(const char*, TObjectDefinition*) override { return false; }
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return NUM_DEFINITIONS; }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  void initialise(CGameObjectManager*) override {}
  void deleteSelf() override { delete this; }

  // Components alive in the table.
  std::uint32_t liveCount() const;

 private:
  // The slot of a handle; false (reported) for another manager's handle or a slot beyond the table.
  bool slotOf(std::uint32_t resourceHandle, std::uint32_t* slot) const;

  CComponent** componentObject = nullptr;
};
