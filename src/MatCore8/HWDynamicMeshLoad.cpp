// Loading a dynamic mesh from its mesh data block.
#include "MatCore8/HWDynamicMeshObject.h"

bool HWDynamicMeshObject::Load(CBaseFile*, std::uint32_t, const char*) { return false; }
