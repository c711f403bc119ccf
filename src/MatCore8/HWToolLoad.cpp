// Loading a tool object's records from its mesh data block.
#include "MatCore8/HWToolObject.h"

bool HWToolObject::Load(CBaseFile*, std::uint32_t, const char*) { return false; }
