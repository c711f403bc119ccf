#include "platform/d3d8gl/GlSystem.h"

#include "platform/d3d8/D3D8Headless.h"

#include <cstdio>
#include <cstring>

namespace d3d8gl {

namespace {

d3d8::AdapterDescription glAdapter(GlPlatform& platform) {
  d3d8::AdapterDescription a = d3d8::requiredAdapter();
  // Without a display of its own (EGL offscreen) any size can be drawn: the wide sizes of
  // today's screens are offered beside the 4:3 ones. A window's display lists its own.
  const UINT wide[][2] = {{1280, 720}, {1920, 1080}};
  for (const auto& size : wide)
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
      for (UINT refresh : {60u, 75u}) a.modes.push_back({size[0], size[1], refresh, format});
  std::strcpy(a.identifier.Driver, "opengl.drv");
  std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Quarnel OpenGL (%s)",
                platform.describe().c_str());
  return a;
}

}  // namespace

GlSystem::GlSystem(GlPlatform& platform) : platform_(platform), adapter_(glAdapter(platform)) {}

std::unique_ptr<d3d8::DeviceBackEnd> GlSystem::createDevice(UINT, D3DDEVTYPE, HRESULT* result) {
  auto device = std::make_unique<GlDevice>(platform_, this);
  lastDevice_ = device.get();
  *result = D3D_OK;
  return device;
}

}  // namespace d3d8gl
