// Stand-in until the render core's hardware mesh objects are in the tree: no mesh object
// can be made, so mesh elements fail to load; the world matrix is the real one.
#include "R3Adudez/ElementMesh.h"

#include "D3DCore8/D3DCore.h"
#include "R3Adudez/CascadedNode.h"

#include <cstring>

namespace ElementMesh {

HWBaseObject* Create(std::uint32_t) { return nullptr; }
void Load(HWBaseObject*, CBaseFile*, std::uint32_t, const char*, TMeshProperties* properties) {
  if (properties) *properties = TMeshProperties{};
}
void AddRef(HWBaseObject*) {}
void Release(HWBaseObject*) {}
void Render(HWBaseObject*, std::uint32_t) {}
void SelectMaterial(HWBaseObject*, std::int32_t) {}
void SetMaterialValue(HWBaseObject*, float) {}
void Commit(HWBaseObject*) {}

void SetWorldMatrixIfChanged(const TCascadedNode& transform) {
  Matrix4x4 m;
  transform.toWorldMatrix(&m);
  if (std::memcmp(m.M, D3DCore.WorldMatrix.M, sizeof(m.M)) != 0) D3DCore.SetWorldMatrix(m);
}

}  // namespace ElementMesh
