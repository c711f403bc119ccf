#pragma once
// Dynamic mesh objects for mesh elements loaded with the dynamic flag, in one place.
class HWBaseObject;

// A dynamic mesh object of 65535 vertices and 65535 indices; null when none could be made.
HWBaseObject* CreateDynamicMesh();
// Commits a dynamic mesh object's sub-meshes to the shared dynamic buffers.
void CommitDynamicMesh(HWBaseObject* mesh);
