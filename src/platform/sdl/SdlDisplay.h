#pragma once
// The Direct3D 8 substitute's machine as SDL sees the displays: each adapter keeps what its
// back end reports, with the display modes and the desktop mode of the SDL display of the
// same number. Devices keep their back end's pictures; full screen goes to the SDL window,
// and a full-screen device is lost when the application loses the focus, as on Windows.
#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/sdl/SdlWindowBackend.h"

#include <SDL2/SDL_video.h>

#include <deque>
#include <vector>

namespace platform::sdl {

// The Direct3D colour format of an SDL pixel format: 15 and 16 bits R5G6B5, 24 and 32 bits
// X8R8G8B8, anything else D3DFMT_UNKNOWN.
D3DFORMAT displayFormat(Uint32 sdlFormat);

// Adapter modes from a display's modes, in the display's order and without duplicates: each
// size in its own depth and then in the other one (R5G6B5 or X8R8G8B8); then the classic
// sizes up to the desktop's that the display lacks, at the desktop's refresh rate (full
// screen shows them scaled on the desktop mode).
std::vector<D3DDISPLAYMODE> adapterModes(const std::vector<SDL_DisplayMode>& displayModes,
                                         const SDL_DisplayMode& desktop);

// A device whose full-screen picture disappears while the application is inactive: from a
// focus loss on it reports D3DERR_DEVICELOST while inactive, D3DERR_DEVICENOTRESET once
// active again, until a Reset (which fails while inactive) succeeds.
class FocusLossDevice final : public d3d8::DeviceBackEnd {
 public:
  FocusLossDevice(std::unique_ptr<d3d8::DeviceBackEnd> inner, const FocusSource& focus, SdlWindowBackend* windows);

  HRESULT open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) override;
  HRESULT cooperativeLevel() override;
  bool lost() const override;
  HRESULT reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) override;
  void clear(const d3d8::ClearCall& call) override { inner_->clear(call); }
  void draw(const d3d8::DrawCall& call) override { inner_->draw(call); }
  void present() override { inner_->present(); }
  void readFrontBuffer(BYTE* dest, INT pitch) override { inner_->readFrontBuffer(dest, pitch); }
  UINT frontBufferWidth() const override { return inner_->frontBufferWidth(); }
  UINT frontBufferHeight() const override { return inner_->frontBufferHeight(); }
  HRESULT validate(const d3d8::DeviceState& state, DWORD* passes) override { return inner_->validate(state, passes); }
  void setGammaRamp(const D3DGAMMARAMP& ramp) override { inner_->setGammaRamp(ramp); }
  // A caching back end keeps its copies through these: each goes to it unchanged.
  void resourceCreated(d3d8::ResourceBase& resource) override { inner_->resourceCreated(resource); }
  void resourceChanged(const d3d8::ResourceChange& change) override { inner_->resourceChanged(change); }
  void resourceReleased(d3d8::ResourceBase& resource) override { inner_->resourceReleased(resource); }
  void paletteChanged(UINT palette, const PALETTEENTRY* entries) override { inner_->paletteChanged(palette, entries); }
  HRESULT shaderCreated(const d3d8::ShaderRecord& shader) override { return inner_->shaderCreated(shader); }
  void shaderDeleted(DWORD handle, bool pixel) override { inner_->shaderDeleted(handle, pixel); }
  void windowChanged(HWND window, void* nativeWindow) override { inner_->windowChanged(window, nativeWindow); }

  d3d8::DeviceBackEnd& inner() { return *inner_; }

 private:
  bool lostToFocus() const;
  void took(const D3DPRESENT_PARAMETERS& params);

  std::unique_ptr<d3d8::DeviceBackEnd> inner_;
  const FocusSource& focus_;
  SdlWindowBackend* windows_;
  bool fullScreen_ = false;
  std::uint64_t lossesAtReset_ = 0;
};

class SdlDisplaySystem final : public d3d8::SystemBackEnd {
 public:
  // windows may be null (no full-screen window then); focus must outlive the system.
  SdlDisplaySystem(d3d8::SystemBackEnd& inner, const FocusSource& focus, SdlWindowBackend* windows);

  bool available() override { return inner_.available(); }
  UINT adapterCount() override { return inner_.adapterCount(); }
  const d3d8::AdapterDescription& adapter(UINT ordinal) override;
  std::unique_ptr<d3d8::DeviceBackEnd> createDevice(UINT adapter, D3DDEVTYPE type, HRESULT* result) override;

 private:
  d3d8::SystemBackEnd& inner_;
  const FocusSource& focus_;
  SdlWindowBackend* windows_;
  std::deque<d3d8::AdapterDescription> adapters_;  // grows without moving what callers hold
};

}  // namespace platform::sdl
