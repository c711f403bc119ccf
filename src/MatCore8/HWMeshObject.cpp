// The static mesh's calls after loading: material choice, animation start, drawing.
#include "MatCore8/HWMeshObject.h"

#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"

HWMeshObject::~HWMeshObject() {
  ASSERT(DispHandle != NULL);
  if (DispHandle) D3DCore.DeleteDisplayList(DispHandle);
}

bool HWMeshObject::CreateDisplayList() {
  DispHandle = D3DCore.CreateDisplayList();
  return true;
}

void HWMeshObject::SelectMaterial(std::int32_t Num) {
  ASSERT(Num >= 0);
  if (DispHandle && Num >= 0) DispHandle->SelectMaterial(Num);
}

void HWMeshObject::SetStartTime(float Time) {
  if (DispHandle) DispHandle->SetStartTime(Time);
}

bool HWMeshObject::Render(std::uint32_t Flags) {
  // Global alpha draws every entry with its transparent choice: an object without one
  // shows opaque, which the artists need to hear about.
  ASSERT_TEXT(Properties.TransparencyAvailable || !D3DCore.GlobalAlphaEnabled,
              "Properties.TransparencyAvailable || !D3DCore.AutoTransparency");
  if (!DispHandle) return false;
  D3DCore.DrawDisplayList(DispHandle, Flags);
  return true;
}
