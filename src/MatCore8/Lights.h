#pragma once
// The hardware light table: hands out the device's light slots to the scene's light
// manager, keeps each slot's last description and on/off state, and puts every light
// back after the device was lost and reset.
//
//   std::uint32_t h = MatCore.Lights.Allocate();     // 0xFFFFFFFF when all 128 are taken
//   MatCore.Lights.Set(h, description);
//   MatCore.Lights.Enable(h, true);
#include "platform/d3d8/D3D8.h"

#include <cstdint>

constexpr std::uint32_t MAXLIGHTS = 128;
constexpr std::uint32_t NO_LIGHT = 0xFFFFFFFFu;

// The scene's light description, as its light manager hands it over.
struct CLight {
  std::uint32_t Type = 0;  // a D3DLIGHTTYPE
  float Colour[3] = {};
  float AmbientColour[3] = {};
  float Position[3] = {};
  float Direction[3] = {};
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};

class Lights {
 public:
  Lights();
  ~Lights();
  Lights(const Lights&) = delete;
  Lights& operator=(const Lights&) = delete;

  static std::uint32_t GetMaxLights() { return MAXLIGHTS; }
  // What the current device may have switched on at once, at most MAXLIGHTS.
  static std::uint32_t GetMaxActiveLights();

  // The lowest free slot; NO_LIGHT (reported) when the table is full.
  std::uint32_t Allocate();
  // Gives a used slot back, switching it off first.
  void Free(std::uint32_t Handle);
  // A handle outside the table or not in use is reported and changes nothing.
  void Set(std::uint32_t Handle, const CLight& Light);
  // Switching on past GetMaxActiveLights is reported, refused and not counted.
  void Enable(std::uint32_t Handle, bool On);
  bool IsEnabled(std::uint32_t Handle) const;
  // Device lost: every enabled light off on the device; the table still remembers them.
  void DisableAll();
  // After a reset: every description sent again and the enabled lights switched on.
  void Restore();
  // Back to construction (fixtures; the device is not told).
  void Clear();

  std::uint8_t Used[MAXLIGHTS];
  std::uint8_t Active[MAXLIGHTS];
  D3DLIGHT8 Light[MAXLIGHTS];
  std::uint32_t FirstUsed = MAXLIGHTS - 1;
  std::uint32_t LastUsed = 0;
  std::uint32_t FirstFree = 0;
  std::uint32_t SlotsUsed = 0;
  std::uint32_t ActiveLights = 0;

 private:
  bool InUse(std::uint32_t Handle) const { return Handle < MAXLIGHTS && Used[Handle]; }
};
