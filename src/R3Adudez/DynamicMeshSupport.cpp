#include "R3Adudez/DynamicMeshSupport.h"

#include "MatCore8/HWDynamicMeshObject.h"

#include <new>

HWBaseObject* CreateDynamicMesh() { return new (std::nothrow) HWDynamicMeshObject(65535, 65535); }

// Elements flagged dynamic hold one of these; anything else is left alone.
void CommitDynamicMesh(HWBaseObject* mesh) {
  if (auto* dynamic = dynamic_cast<HWDynamicMeshObject*>(mesh)) dynamic->Commit();
}
