#pragma once
// The level's table of model-list sets: a name, and models destroyed with their element
// trees when the table goes. The world manager makes and frees it beside the two morph-set
// tables; nothing fills it yet.
#include "ai/ModelSetTable.h"
#include <cstdint>

class CModel;

class CModelListSet {
 public:
  static void createMasterSets(std::uint32_t numModelSets);
  static void destroyMasterSets();
  static std::uint32_t getNumSets() { return s_table.size(); }

  CModelListSet(const char* name, std::uint32_t numModels);
  ~CModelListSet();
  CModelListSet(const CModelListSet&) = delete;
  CModelListSet& operator=(const CModelListSet&) = delete;

  char d_name[512] = {};
  std::uint32_t d_numModels = 0;
  CModel** d_pModels = nullptr;

 private:
  static ModelSetTable<CModelListSet> s_table;
};
