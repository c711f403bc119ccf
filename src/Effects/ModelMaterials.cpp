#include "Effects/ModelMaterials.h"

#include "D3DCore8/DisplayList.h"
#include "MatCore8/HWMeshObject.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"

std::vector<std::uint32_t> ModelMaterialHandles(const CModel* model) {
  std::vector<std::uint32_t> handles;
  if (!model) return handles;
  const CModelElement* root = model->GetRootLodModel(0);
  if (!root) return handles;
  const auto* mesh = dynamic_cast<const HWMeshObject*>(root->meshObject);
  if (!mesh || !mesh->DispHandle) return handles;
  for (const DisplayListEntry* group = mesh->DispHandle->First; group; group = group->Next) {
    const ::MultiBlock& block = group->MultiBlock;
    for (std::uint32_t k = 0; k < block.Blocks && k < MAXSTATEBLOCKCHOICES; ++k)
      if (block.StateBlock[k] != NO_STATEBLOCK) handles.push_back(block.StateBlock[k]);
  }
  return handles;
}
