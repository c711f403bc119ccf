#pragma once
// The counting back end: the headless adapter, and devices that only count what reaches
// them (clears, draws, primitives, presents). Nothing is kept per draw, so a benchmark of
// the layers above the front times those layers and the front, not a record of each draw.
// Install it with installSystemBackEnd before Direct3DCreate8.
#include "platform/d3d8/D3D8BackEnd.h"

#include <cstdint>

namespace d3d8 {

class CountingDevice final : public DeviceBackEnd {
 public:
  // `registered` (may be null) points at this device until it goes.
  explicit CountingDevice(CountingDevice** registered) : registered_(registered) {}
  ~CountingDevice() override {
    if (registered_ && *registered_ == this) *registered_ = nullptr;
  }
  HRESULT open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) override;
  HRESULT cooperativeLevel() override { return D3D_OK; }
  bool lost() const override { return false; }
  HRESULT reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) override;
  void clear(const ClearCall&) override { ++clears; }
  void draw(const DrawCall& call) override {
    ++draws;
    primitives += call.primitiveCount;
  }
  void present() override { ++presents; }
  // The picture is never drawn: the front buffer reads black.
  void readFrontBuffer(BYTE* dest, INT pitch) override;
  UINT frontBufferWidth() const override { return frontWidth_; }
  UINT frontBufferHeight() const override { return frontHeight_; }
  HRESULT validate(const DeviceState&, DWORD* passes) override {
    *passes = 1;
    return D3D_OK;
  }
  void setGammaRamp(const D3DGAMMARAMP&) override {}

  std::uint64_t clears = 0, draws = 0, primitives = 0, presents = 0;

 private:
  CountingDevice** registered_;
  UINT frontWidth_ = 0, frontHeight_ = 0;
};

class CountingSystem final : public SystemBackEnd {
 public:
  CountingSystem();
  bool available() override { return true; }
  UINT adapterCount() override { return 1; }
  const AdapterDescription& adapter(UINT) override { return adapter_; }
  std::unique_ptr<DeviceBackEnd> createDevice(UINT adapter, D3DDEVTYPE type, HRESULT* result) override;

  // The back end of the device made last (null when it is gone).
  CountingDevice* lastDevice() const { return lastDevice_; }

 private:
  AdapterDescription adapter_;
  CountingDevice* lastDevice_ = nullptr;
};

}  // namespace d3d8
