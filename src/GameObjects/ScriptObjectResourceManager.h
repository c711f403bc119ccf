#pragma once
// CScriptObjectResourceManager: the resource manager (id 0x84) of the level-logic script
// objects, 600 at most, each in a block of one pool shared by the eleven classes. Its 22
// definitions are fixed (the twelve filter names all make a type filter); a handle is
// 0x84000000 | slot. The instantiation script creates script objects by definition name.
#include "GameManagement/ResourceManager.h"

#include <cstdint>

class CGameMemoryManager;
class CScriptObject;

class CScriptObjectResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x84000000;
  static constexpr std::uint32_t MAX_SCRIPT_OBJECTS = 600;
  static constexpr std::uint32_t NUM_DEFINITIONS = 22;

  enum : std::uint32_t {
    SCRIPT_TIMER = 0x84000000,
    SCRIPT_COUNTER = 0x84000001,
    SCRIPT_SPHERE_CONTAINER = 0x84000002,
    SCRIPT_MSSG = 0x84000003,
    SCRIPT_TYPE_FILTER = 0x84000004,
    SCRIPT_START = 0x84000005,
    SCRIPT_STOP = 0x84000006,
    SCRIPT_BONUS = 0x84000007,
    SCRIPT_AND = 0x84000008,
    SCRIPT_STOPGO = 0x84000009,
    SCRIPT_SOUND_EMITTER = 0x8400000a,
  };
  static constexpr std::uint32_t NUM_TYPES = 11;

  CScriptObjectResourceManager();
  // Frees the pool and the table; objects still there are destroyed first.
  ~CScriptObjectResourceManager() override;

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

  std::uint32_t getNumLive() const;

 private:
  CGameMemoryManager* m_pool;
  CScriptObject** m_objects;
};

// The pool of the live manager (null without one).
extern CGameMemoryManager* scriptObjectMemoryManager;
