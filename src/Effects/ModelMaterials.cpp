/*
 * Collects the handles of a model's root element, returning an empty list at the first missing
 * link; the dynamic_cast gives null for a mesh object of another type.
 */
#include "Effects/ModelMaterials.h"

#include "MatCore8/HWMeshObject.h"
#include "MatCore8/MeshMaterials.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"

std::vector<std::uint32_t> ModelMaterialHandles(const CModel* model) {
  std::vector<std::uint32_t> handles;
  if (!model) return handles;
  const CModelElement* root = model->GetRootLodModel(0);
  if (!root) return handles;
  const auto* mesh = dynamic_cast<const HWMeshObject*>(root->meshObject);
  if (!mesh) return handles;
  ForEachMaterial(mesh->DispHandle, [&](std::uint32_t handle) { handles.push_back(handle); });
  return handles;
}
