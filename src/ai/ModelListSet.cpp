#include "ai/ModelListSet.h"

#include "R3Adudez/ModelManager.h"
#include "utility/Assert.h"

#include <cstdio>

CModelListSet** CModelListSet::s_pMasterModelSets = nullptr;
std::uint32_t CModelListSet::s_maxSets = 0;
std::uint32_t CModelListSet::s_numSets = 0;

void CModelListSet::createMasterSets(std::uint32_t numModelSets) {
  ASSERT(numModelSets > 0);
  if (s_pMasterModelSets) destroyMasterSets();
  s_maxSets = numModelSets;
  s_pMasterModelSets = new CModelListSet*[numModelSets]();
  s_numSets = 0;
}

void CModelListSet::destroyMasterSets() {
  for (std::uint32_t i = 0; s_pMasterModelSets && i < s_maxSets; ++i) delete s_pMasterModelSets[i];
  delete[] s_pMasterModelSets;
  s_pMasterModelSets = nullptr;
  s_maxSets = 0;
  s_numSets = 0;
}

CModelListSet::CModelListSet(const char* name, std::uint32_t numModels) : d_numModels(numModels) {
  std::snprintf(d_name, sizeof d_name, "%s", name ? name : "");
  d_pModels = new CModel*[numModels ? numModels : 1]();
}

CModelListSet::~CModelListSet() {
  for (std::uint32_t i = 0; i < d_numModels; ++i)
    if (d_pModels[i]) DestroyModel(d_pModels[i], true);
  delete[] d_pModels;
}
