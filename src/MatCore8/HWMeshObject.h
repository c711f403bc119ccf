#pragma once
// Static geometry of a model element: one vertex list per material in managed,
// write-only buffers, all in one display list, drawn with one draw call per material.
#include "MatCore8/HWBaseObject.h"

#include <cstdint>

struct DisplayList;
class MeshBlockReader;

class HWMeshObject : public HWBaseObject {
 public:
  HWMeshObject() = default;
  ~HWMeshObject() override;  // deletes the display list with its vertex lists

  bool Load(CBaseFile* File, std::uint32_t FileVersion, const char* ModelName) override;
  void SelectMaterial(std::int32_t Num) override;
  void SetStartTime(float Time) override;
  bool Render(std::uint32_t Flags) override;

  // A new empty display list for callers that fill it themselves; true.
  bool CreateDisplayList();

  DisplayList* DispHandle = nullptr;

 private:
  bool LoadBlock(MeshBlockReader& reader);
};
