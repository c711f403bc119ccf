#pragma once
// CPhysicsObjectResourceManager: the resource manager (id 0x82) of physics objects, 200 at
// most, each in a block of a pool shared by the four kinds. Definitions are the four kinds
// (type id 0x82000000 | kind); a handle is 0x82000000 | slot.
#include "GameManagement/ResourceManager.h"

#include <cstdint>

class CGameMemoryManager;
class CPhysicsObject;

class CPhysicsObjectResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x82000000;
  static constexpr std::uint32_t MAX_PHYSICS_OBJECTS = 200;
  static constexpr std::uint32_t NUM_KINDS = 4;

  CPhysicsObjectResourceManager();
  ~CPhysicsObjectResourceManager() override;

  bool addDefinition(const char*, TObjectDefinition*) override { return false; }
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return NUM_KINDS; }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  void initialise(CGameObjectManager*) override {}
  void deleteSelf() override { delete this; }

  std::uint32_t getNumLive() const;

 private:
  void destroy(std::uint32_t slot);

  CGameMemoryManager* m_pool;
  CPhysicsObject** m_objects;
};

// The pool of the live manager (null without one).
extern CGameMemoryManager* physicsMemoryManager;
