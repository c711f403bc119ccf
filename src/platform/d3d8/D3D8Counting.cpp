/*
 * Makes devices that accept every call and draw nothing, so that only counters change; the system
 * offers the one adapter from requiredAdapter() and keeps a plain pointer to its latest device.
 */
#include "platform/d3d8/D3D8Counting.h"

#include "platform/d3d8/D3D8Headless.h"

#include <algorithm>
#include <cstring>

namespace d3d8 {

HRESULT CountingDevice::open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  // Windowed, the front buffer is the whole desktop, as on the headless device.
  frontWidth_ = params.Windowed ? std::max(desktop.Width, params.BackBufferWidth) : params.BackBufferWidth;
  frontHeight_ = params.Windowed ? std::max(desktop.Height, params.BackBufferHeight) : params.BackBufferHeight;
  return D3D_OK;
}

HRESULT CountingDevice::reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  return open(params, desktop);
}

// Fills each row with opaque black; bytes beyond the row's width are left alone.
void CountingDevice::readFrontBuffer(BYTE* dest, INT pitch) {
  for (UINT y = 0; y < frontHeight_; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dest + static_cast<std::ptrdiff_t>(y) * pitch);
    std::fill(row, row + frontWidth_, 0xFF000000u);
  }
}

CountingSystem::CountingSystem() : adapter_(requiredAdapter()) {}

std::unique_ptr<DeviceBackEnd> CountingSystem::createDevice(UINT, D3DDEVTYPE, HRESULT* result) {
  // The device's destructor clears lastDevice_ through this address, so the system must outlive
  // its devices.
  auto device = std::make_unique<CountingDevice>(&lastDevice_);
  lastDevice_ = device.get();
  *result = D3D_OK;
  return device;
}

}  // namespace d3d8
