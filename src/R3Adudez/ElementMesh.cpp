// The hardware mesh objects behind the model code's seam.
#include "R3Adudez/ElementMesh.h"

#include "D3DCore8/D3DCore.h"
#include "MatCore8/HWMeshObject.h"
#include "MatCore8/HWToolObject.h"
#include "R3Adudez/DynamicMeshSupport.h"
#include "R3Adudez/ModelUtil.h"

#include <cstring>
#include <new>

namespace ElementMesh {

HWBaseObject* Create(std::uint32_t loadFlags) {
  // The tool flag is tested first, so load flags with both bits set, 4 + 1 = 5, still give a tool
  // object.
  if (loadFlags & CModelUtil::LOAD_TOOL) return new (std::nothrow) HWToolObject;
  if (loadFlags & CModelUtil::LOAD_DYNAMIC) return CreateDynamicMesh();
  return new (std::nothrow) HWMeshObject;
}

bool Load(HWBaseObject* mesh, CBaseFile* file, std::uint32_t version, const char* modelName,
          TMeshProperties* properties) {
  *properties = TMeshProperties{};
  // The properties were reset just above, so a refused block leaves all three false instead of
  // values from an earlier load.
  if (!mesh->Load(file, version, modelName)) return false;
  properties->Lit = mesh->Properties.Lit != 0;
  properties->VSLit = mesh->Properties.VSLit != 0;
  properties->TransparencyAvailable = mesh->Properties.TransparencyAvailable != 0;
  return true;
}

void AddRef(HWBaseObject* mesh) { mesh->AddRef(); }
void Release(HWBaseObject* mesh) { mesh->Release(); }
void Render(HWBaseObject* mesh, std::uint32_t instanceId) { mesh->Render(instanceId); }
void SelectMaterial(HWBaseObject* mesh, std::int32_t number) { mesh->SelectMaterial(number); }
void SetMaterialValue(HWBaseObject* mesh, float value) { mesh->SetStartTime(value); }
// Other kinds of mesh object are left alone, because the helper checks the type with a
// dynamic_cast.
void Commit(HWBaseObject* mesh) { CommitDynamicMesh(mesh); }

void SetWorldMatrixIfChanged(const TCascadedNode& transform) {
  const Matrix4x4 m = WorldMatrixFromTransform(transform);
  // The comparison is on raw bytes, so 0.0 and -0.0 count as different; that costs an extra load
  // of the matrix but never skips a needed one.
  if (std::memcmp(m.M, D3DCore.WorldMatrix.M, sizeof(m.M)) != 0) SetWorldMatrixFromTransform(transform);
}

}  // namespace ElementMesh
