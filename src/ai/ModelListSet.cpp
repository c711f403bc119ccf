/*
 * Keeps the static table of named model sets, where each set owns its models and destroys them,
 * element trees included, when it is deleted.
 */
#include "ai/ModelListSet.h"

#include "R3Adudez/ModelManager.h"
#include "utility/Assert.h"

#include <cstdio>

ModelSetTable<CModelListSet> CModelListSet::s_table;

void CModelListSet::createMasterSets(std::uint32_t numModelSets) { s_table.create(numModelSets); }

void CModelListSet::destroyMasterSets() { s_table.destroy(); }

CModelListSet::CModelListSet(const char* name, std::uint32_t numModels) : d_numModels(numModels) {
  std::snprintf(d_name, sizeof d_name, "%s", name ? name : "");
  // The trailing () nulls every slot, so the destructor can skip those never filled.
  d_pModels = new CModel*[numModels ? numModels : 1]();
}

CModelListSet::~CModelListSet() {
  for (std::uint32_t i = 0; i < d_numModels; ++i)
    if (d_pModels[i]) DestroyModel(d_pModels[i], true);
  delete[] d_pModels;
}
