#pragma once
// CModelObjectResourceManager: the resource manager (id 0x83) through which game code uses
// models by file name. A definition is one model loaded for the level (type id 0x83000000 |
// description index); an instance is a CModelInst of it in one of 4096 slots (handle
// 0x83000000 | slot, also stored in the instance's id). Every instance of a model shares it.
// The manager owns both: its destructor destroys the instances left, then the models.
#include "GameManagement/ResourceManager.h"

#include <cstdint>

class CModel;
class CModelInst;

class CModelObjectResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x83000000;
  static constexpr std::uint32_t MAX_MODEL_DESCRIPTIONS = 512;
  static constexpr std::uint32_t MAX_MODEL_INSTANCES = 4096;

  CModelObjectResourceManager();
  ~CModelObjectResourceManager() override;

  bool addDefinition(const char* fileName, TObjectDefinition* out) override;
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return m_numDescriptions; }
  // {0, empty name} at or beyond the count.
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  void initialise(CGameObjectManager*) override {}
  void deleteSelf() override { delete this; }

  // The model of a type id or handle (low 24 bits index the descriptions); null beyond them.
  CModel* getModel(std::uint32_t typeIdOrHandle) const;
  std::uint32_t getNumInstances() const;

 private:
  struct TModelDescription {
    TObjectDefinition definition;  // type id 0xFFFFFFFF while unused
    CModel* model;
  };

  TModelDescription* m_descriptions;
  CModelInst** m_instances;
  std::uint32_t m_numDescriptions = 0;
};
