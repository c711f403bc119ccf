// Loading a static mesh from its mesh data block.
#include "MatCore8/HWMeshObject.h"

bool HWMeshObject::Load(CBaseFile*, std::uint32_t, const char*) { return false; }
