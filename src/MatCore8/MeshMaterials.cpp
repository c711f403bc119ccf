/*
 * Finds a mesh object's display list by its run-time type and sets one colour on the valid
 * materials in it.
 */
#include "MatCore8/MeshMaterials.h"

#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCore8/HWMeshObject.h"
#include "MatCore8/MatCore.h"

DisplayList* MeshDisplayList(const HWBaseObject* mesh) {
  // A null mesh fails both casts and so gives null.
  if (const auto* fixed = dynamic_cast<const HWMeshObject*>(mesh)) return fixed->DispHandle;
  if (const auto* dynamic = dynamic_cast<const HWDynamicMeshObject*>(mesh)) return dynamic->GetDisplayList();
  return nullptr;
}

void SetMeshMaterialRGB(const HWBaseObject* mesh, std::int32_t red, std::int32_t green, std::int32_t blue) {
  ForEachMaterial(MeshDisplayList(mesh),
                  [&](std::uint32_t handle) { MatCore::SetMaterialRGB(handle, red, green, blue); });
}
