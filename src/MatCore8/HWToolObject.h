#pragma once
// Raw mesh data of a model element, kept in memory as TMB and TMD records for code that
// reads model geometry itself. It uses no material and no device, and cannot be drawn.
#include "MatCore8/HWBaseObject.h"
#include "MatCore8/TMD.h"

#include <cstdint>

class HWToolObject : public HWBaseObject {
 public:
  HWToolObject() = default;
  ~HWToolObject() override;  // frees every TMB with its names and TMD records

  bool Load(CBaseFile* File, std::uint32_t FileVersion, const char* ModelName) override;
  // A tool object cannot select a material, take a start time or draw: each reports.
  void SelectMaterial(std::int32_t Num) override;
  void SetStartTime(float Time) override;
  bool Render(std::uint32_t Flags) override;

  TMBList Materials;
};
