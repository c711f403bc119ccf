// Stand-in until the render core's dynamic mesh objects are in the tree: no dynamic mesh
// can be made, so files loaded with the dynamic flag refuse their mesh elements.
#include "R3Adudez/DynamicMeshSupport.h"

HWBaseObject* CreateDynamicMesh() { return nullptr; }
void CommitDynamicMesh(HWBaseObject*) {}
