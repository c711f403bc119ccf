#pragma once
// A hardware object whose geometry stays editable after loading, and that can gather the
// geometry of many model elements into shared buffers: a chain of sub-meshes, one per
// material block and primitive type, each one vertex list of the object's display list.
// Filled by Load or AddSubMesh, committed once, then drawn and edited any number of
// times; edits reach the device buffers at the next draw.
#include "MatCore8/HWBaseObject.h"
#include "MatCore8/HWDynamicSubMesh.h"

#include <cstdint>
#include <string>

class MeshBlockReader;

class HWDynamicMeshObject : public HWBaseObject {
 public:
  HWDynamicMeshObject(std::uint32_t maxVertices, std::uint32_t maxIndices);
  ~HWDynamicMeshObject() override;

  bool Load(CBaseFile* file, std::uint32_t FileVersion, const char* modelName) override;
  void SelectMaterial(std::int32_t Num) override;
  void SetStartTime(float time) override;
  // Flushes pending edits, then draws.
  bool Render(std::uint32_t flags) override;

  // Copies source into the first sub-mesh of the same block and type with room (10 spare
  // indices for strip joins), else into a new one sized for it. The sub-mesh that got the
  // copy, or null when none could take it; the offsets say where the copy starts.
  HWDynamicSubMesh* AddSubMesh(HWDynamicSubMesh* pSubMesh, std::uint32_t* indexOffset, std::uint32_t* vertexOffset);
  // Moves every sub-mesh into the display list; once only.
  bool Commit();
  bool BuildNormals(bool force);
  // Bakes a directional light (world space) into the diffuse colours of every sub-mesh.
  bool Prelight(const TCascadedNode& transform, const float direction[3], const float ambient[3],
                const float diffuse[3]);
  HWDynamicSubMesh* GetFirstSubMesh() const { return pFirstSubMesh; }
  DisplayList* GetDisplayList() const { return DispHandle; }

  std::uint32_t maxVertices = 0, maxIndices = 0;
  std::uint8_t committed = 0;
  std::uint8_t dirty = 0;  // some sub-mesh holds an edit not yet in the device buffers

 private:
  // One material block with its primitive: read, converted and added to the chain.
  bool LoadMaterialBlock(MeshBlockReader& reader, const std::string& folder, HWObjectProperties* found);

  HWDynamicSubMesh* pFirstSubMesh = nullptr;
  DisplayList* DispHandle = nullptr;
};
