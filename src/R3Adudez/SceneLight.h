#pragma once
// One dynamic light of the scene: its description, the copy in the render core's hardware
// light table, and its part in the light manager's choice for the object being drawn.
// (The description record itself is the render core's `CLight`.)
#include "MatCore8/Lights.h"

#include <cstdint>

class CSceneLight {
 public:
  CSceneLight() = default;
  // Unlinks the light from a caller's chain.
  ~CSceneLight();
  CSceneLight(const CSceneLight&) = delete;
  CSceneLight& operator=(const CSceneLight&) = delete;

  // Stores the description, its brightness and squared range, and writes it to the hardware slot.
  void SetDesc(const CLight& desc);
  void GetDesc(CLight* pDesc) const;
  const CLight* GetDescPtr() const { return &desc; }
  // Switches the hardware slot on when enabled, off when not, only where it differs.
  void ApplyToDevice();
  bool IsActive() const { return active; }

  float brightness = 0;
  float rangeSquared = 0;
  CLight desc{};
  CLight hardwareDesc{};
  std::uint32_t hardwareIndex = 0;
  CSceneLight* pNext = nullptr;
  CSceneLight* pPrev = nullptr;
  bool priority = false;  // sorted before every other light
  bool active = false;    // takes part in selection
  bool enabled = false;   // on for the object being drawn
  float sortKey = 0;
};
