#pragma once
// The model code's one seam to the render core's hardware mesh objects: every call the
// models, elements and the file reader make on a mesh object goes through here.
#include <cstdint>

class CBaseFile;
class HWBaseObject;
struct TCascadedNode;

struct TMeshProperties {
  bool Lit = false;
  bool VSLit = false;
  bool TransparencyAvailable = false;
};

namespace ElementMesh {
// Load flags choose the kind: 4 a tool object, else 1 a dynamic object (65535 vertices and
// indices), else a static mesh. Null when none could be made.
HWBaseObject* Create(std::uint32_t loadFlags);
// Reads the mesh data block at the file's position; the properties the object reports.
// False when the object refused the block.
bool Load(HWBaseObject* mesh, CBaseFile* file, std::uint32_t version, const char* modelName,
          TMeshProperties* properties);
void AddRef(HWBaseObject* mesh);
void Release(HWBaseObject* mesh);
// Draws with the current world matrix; the instance id goes to the object.
void Render(HWBaseObject* mesh, std::uint32_t instanceId);
void SelectMaterial(HWBaseObject* mesh, std::int32_t number);
void SetMaterialValue(HWBaseObject* mesh, float value);
// For dynamic mesh objects only.
void Commit(HWBaseObject* mesh);
// Loads the transform's world matrix into the render core only when it differs from the current one.
void SetWorldMatrixIfChanged(const TCascadedNode& transform);
}  // namespace ElementMesh
