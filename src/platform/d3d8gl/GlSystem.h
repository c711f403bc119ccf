#pragma once
// The GL back end's machine: one adapter (the one the game requires, described by the
// GL renderer) whose devices draw on the given platform's context.
#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/d3d8gl/GlContext.h"
#include "platform/d3d8gl/GlDevice.h"

#include <memory>

namespace d3d8gl {

class GlSystem final : public d3d8::SystemBackEnd {
 public:
  explicit GlSystem(GlPlatform& platform);
  bool available() override { return true; }
  UINT adapterCount() override { return 1; }
  const d3d8::AdapterDescription& adapter(UINT) override { return adapter_; }
  std::unique_ptr<d3d8::DeviceBackEnd> createDevice(UINT adapter, D3DDEVTYPE type, HRESULT* result) override;

  GlDevice* lastDevice() const { return lastDevice_; }
  GlPlatform& platform() { return platform_; }

 private:
  friend class GlDevice;
  GlPlatform& platform_;
  d3d8::AdapterDescription adapter_;
  GlDevice* lastDevice_ = nullptr;
};

}  // namespace d3d8gl
