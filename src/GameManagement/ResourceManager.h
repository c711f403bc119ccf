#pragma once
// CResourceManager: the base of every manager of resources. A manager owns a
// fixed table of object pointers (one per slot, usually filled from a game
// memory pool) and a list of the definitions it can instantiate; the object
// manager routes each handle to its manager by the handle's top byte.
//
// Handle values:
//   (id | index)   the object in slot index of the manager with that id; index 0 is valid
//   0              no object (no manager has id 0)
//   id | 0xFFFFFF  no object within that manager (the managers that accept it release it as a no-op)
//   0xFFFFFFFF     what callers use for "no object was created"
//
// Rules a manager follows:
//   instantiateResource  false for a type of another manager, an unknown type number or no free
//                        slot; on success both the out handle and the object hold id | index
//   releaseResource      deletes the slot's object (its deleting destructor) and empties the slot
//   acquireResource      false and the out pointer untouched for an empty slot
//   handles of another manager are reported and the call goes on; an index at or above the
//   table is reported and refused (slotIndexOf does both)
#include "GameManagement/ObjectDefinition.h"

#include <cstdint>

class CResource;
class CGameObjectManager;

class CResourceManager {
 public:
  static constexpr std::uint32_t MASK_MANAGER = 0xFF000000;
  static constexpr std::uint32_t MASK_INDEX = 0x00FFFFFF;
  static constexpr std::uint32_t INDEX_NONE = 0x00FFFFFF;
  static constexpr std::uint32_t HANDLE_NONE = 0;
  static constexpr std::uint32_t HANDLE_NOT_CREATED = 0xFFFFFFFF;

  CResourceManager() = default;
  virtual ~CResourceManager() = default;
  CResourceManager(const CResourceManager&) = delete;
  CResourceManager& operator=(const CResourceManager&) = delete;

  // Makes a definition for name (loading what it names) and fills out; managers
  // that cannot add definitions at run time return false.
  virtual bool addDefinition(const char* name, TObjectDefinition* out) = 0;
  // flag is always 1.
  virtual bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) = 0;
  virtual bool releaseResource(std::uint32_t resourceHandle) = 0;
  virtual bool acquireResource(std::uint32_t resourceHandle, CResource** out) = 0;
  virtual std::uint32_t getNumDefinitions() = 0;
  // Fills out for an index below getNumDefinitions and returns it.
  virtual TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) = 0;
  virtual bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) = 0;
  // The id in the top byte (0xNN000000); a constant per manager class.
  virtual std::uint32_t getResourceManagerId() const = 0;
  virtual void initialise(CGameObjectManager* objectManager) = 0;
  virtual void reset() {}
  virtual void update(CGameObjectManager*) {}
  virtual void render(CGameObjectManager*, float /*elapsedFrames*/) {}
  // Deletes the manager; every manager's body is `delete this`.
  virtual void deleteSelf() = 0;
  virtual void releaseAll() {}

  static std::uint32_t managerIdOf(std::uint32_t handle) { return handle & MASK_MANAGER; }
  static std::uint32_t indexOf(std::uint32_t handle) { return handle & MASK_INDEX; }

 protected:
  std::uint32_t makeHandle(std::uint32_t index) const { return getResourceManagerId() | (index & MASK_INDEX); }

  // For releaseResource and acquireResource. Reports a handle of another manager
  // and goes on; reports an index at or above tableSize with indexText (such as
  // "resource < MAX_SCRIPT_OBJECTS") and refuses it. True with *index set when
  // the slot may be used.
  bool slotIndexOf(std::uint32_t resourceHandle, std::uint32_t tableSize, const char* indexText,
                   std::uint32_t* index) const;
  // For instantiateResource: reports a type id of another manager (false).
  bool ownsTypeId(std::uint32_t typeId) const;
};
