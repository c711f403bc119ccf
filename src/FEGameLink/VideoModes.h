#pragma once
// What the options screens ask of the display device: its modes, their formats and
// refresh rates, and a mode change that answers with the multisample type it ended up
// with. The device wrapper serves them; tests hand in fake device lists.
#include <cstdint>

struct VideoModeAccess {
  std::int32_t (*modeCount)(bool limit);  // limit: modes up to 1600 x 1200 only
  void (*modeSize)(std::int32_t mode, std::uint32_t* width, std::uint32_t* height);
  std::int32_t (*findMode)(std::uint32_t width, std::uint32_t height);
  std::int32_t (*findModeDepth)(std::int32_t mode, std::uint32_t depth);
  std::int32_t (*findRefreshRate)(std::int32_t mode, std::int32_t format);
  // Adapter 0, device 0, full screen; returns the multisample type in effect.
  std::int32_t (*changeDisplayMode)(std::int32_t mode, std::int32_t format, std::int32_t multisampleStep);
  void (*resetDeviceOptions)(std::int32_t multisample);
};
const VideoModeAccess& videoModes();
void setVideoModes(const VideoModeAccess& access);
void resetVideoModes();

// Graphics class 0..4 of a device: 0 without hardware transform and lighting, 1 without
// pixel shaders, then by pixel shader version (major x 256 + minor): 2 up to 1.1, 3 up to
// 1.3, 4 above.
std::int32_t graphicsClassOf(bool hardwareTnL, bool pixelShaders, std::uint32_t pixelShaderVersion);
