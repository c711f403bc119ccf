#include "platform/d3d8gl/GlSystem.h"

#include "platform/d3d8/D3D8Headless.h"

#include <cstdio>
#include <cstring>

namespace d3d8gl {

namespace {

d3d8::AdapterDescription glAdapter(GlPlatform& platform) {
  d3d8::AdapterDescription a = d3d8::requiredAdapter();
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
