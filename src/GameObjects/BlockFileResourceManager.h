#pragma once
// CBlockFileResourceManager: the resource manager (id 0x07) that keeps parsed block files for
// the level, so a weapons file named by many users is read once. A definition is one loaded
// file; its handle equals its type id (0x07000000 | index) and acquiring it gives the file's
// top-level blocks, shared by every user and freed only with the manager.
//
// It lists no definitions at level start (getNumDefinitions is 0): the object manager learns
// each file the first time it is instantiated by name.
#include "GameManagement/ResourceManager.h"
#include "utility/SimpleList.h"

#include <cstdint>

class CBlock;

class CBlockFileResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x07000000;
  static constexpr std::uint32_t MAX_BLOCK_FILES = 256;
  static constexpr std::uint32_t INDEX_MASK = 0x000FFFFF;

  CBlockFileResourceManager();
  ~CBlockFileResourceManager() override;

  bool addDefinition(const char* fileName, TObjectDefinition* out) override;
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  // Loaded files stay until the manager goes: true for a loaded file's handle.
  bool releaseResource(std::uint32_t resourceHandle) override;
  // *out is the file's block list: read it back with blockListOf.
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return 0; }
  // Null for an index that holds no loaded file.
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  // The type id of a loaded file of that name (case ignored); false for any other name.
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  void initialise(CGameObjectManager*) override {}
  void deleteSelf() override { delete this; }

  // The block list behind a pointer acquireResource gave.
  static SimpleList<CBlock*>* blockListOf(CResource* acquired) {
    return reinterpret_cast<SimpleList<CBlock*>*>(acquired);
  }
  std::uint32_t getNumLoaded() const { return m_numLoaded; }

 private:
  // The index of a loaded file's handle; reports and refuses any other.
  bool loadedIndexOf(std::uint32_t handle, std::uint32_t* index) const;

  TObjectDefinition m_definitions[MAX_BLOCK_FILES];
  SimpleList<CBlock*> m_blocks[MAX_BLOCK_FILES];
  std::uint32_t m_numLoaded = 0;
};
