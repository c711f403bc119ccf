/*
 * Lays SDL's view of the displays and of the focus over a wrapped Direct3D 8 back end.
 * SdlDisplaySystem replaces the modes of adapters that have an SDL display, and wraps the devices
 * it creates in FocusLossDevice. Such a device finds a loss by comparing the focus source's
 * counter with the value stored at the last successful open or reset, so no event needs to reach
 * it. cooperativeLevel, lost and reset put that state on top of what the inner device says.
 */
#include "platform/sdl/SdlDisplay.h"

#include "platform/sdl/SdlLibrary.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace platform::sdl {

D3DFORMAT displayFormat(Uint32 sdlFormat) {
  if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN) return D3DFMT_UNKNOWN;
  // The macro gives the significant bits, not the storage: SDL_PIXELFORMAT_RGB888 yields 24
  // although a pixel fills four bytes, hence the paired cases.
  switch (SDL_BITSPERPIXEL(sdlFormat)) {
    case 15:
    case 16:
      return D3DFMT_R5G6B5;
    case 24:
    case 32:
      return D3DFMT_X8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

std::vector<D3DDISPLAYMODE> adapterModes(const std::vector<SDL_DisplayMode>& displayModes,
                                         const SDL_DisplayMode& desktop) {
  std::vector<D3DDISPLAYMODE> modes;
  // Each size in both depths, the display's own first: the back buffer's depth is the
  // renderer's business, and the game keeps only sizes it can have in 16 and 32 bits.
  auto add = [&modes](UINT width, UINT height, UINT refresh, D3DFORMAT own) {
    const D3DFORMAT other = own == D3DFMT_R5G6B5 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    for (D3DFORMAT format : {own, other}) {
      const D3DDISPLAYMODE entry{width, height, refresh, format};
      // The refresh rate is part of the comparison. An 800x600 mode at 60 Hz in 32 bits adds
      // X8R8G8B8 and then R5G6B5; a 16-bit mode of the same size and rate then adds nothing.
      const bool listed = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) {
        return m.Width == width && m.Height == height && m.Format == format && m.RefreshRate == refresh;
      });
      if (!listed) modes.push_back(entry);
    }
  };
  auto hasSize = [&modes](UINT width, UINT height) {
    return std::any_of(modes.begin(), modes.end(),
                       [&](const D3DDISPLAYMODE& m) { return m.Width == width && m.Height == height; });
  };
  for (const SDL_DisplayMode& mode : displayModes) {
    const D3DFORMAT format = displayFormat(mode.format);
    // Sizes of zero or less must go before the casts, which would turn a negative one into a huge
    // UINT.
    if (format == D3DFMT_UNKNOWN || mode.w <= 0 || mode.h <= 0) continue;
    add(static_cast<UINT>(mode.w), static_cast<UINT>(mode.h),
        static_cast<UINT>(mode.refresh_rate > 0 ? mode.refresh_rate : 0), format);
  }
  const D3DFORMAT desktopFormat = displayFormat(desktop.format);
  if (desktopFormat == D3DFMT_UNKNOWN) return modes;
  static const UINT classic[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},
                                    {1280, 960},  {1280, 1024}, {1600, 1200}, {1920, 1080}};
  for (const auto& size : classic) {
    // A 1366x768 desktop passes 640x480, 800x600, 1024x768 and 1280x720, but not 1280x960, whose
    // height exceeds 768.
    if (size[0] > static_cast<UINT>(desktop.w) || size[1] > static_cast<UINT>(desktop.h)) continue;
    // Here one listed mode of that size is enough, whatever its rate.
    if (hasSize(size[0], size[1])) continue;
    add(size[0], size[1], static_cast<UINT>(desktop.refresh_rate > 0 ? desktop.refresh_rate : 0), desktopFormat);
  }
  return modes;
}

// ---- device ----

FocusLossDevice::FocusLossDevice(std::unique_ptr<d3d8::DeviceBackEnd> inner, const FocusSource& focus,
                                 SdlWindowBackend* windows)
    : inner_(std::move(inner)), focus_(focus), windows_(windows), lossesAtReset_(focus.focusLosses()) {}

// A counter, unlike a flag, still shows a loss when the focus came back before anyone asked. With
// 2 stored and 3 counted the device is lost, until took stores the 3.
bool FocusLossDevice::lostToFocus() const { return fullScreen_ && focus_.focusLosses() != lossesAtReset_; }

// Called only after the inner device succeeded, so a failed reset leaves the old count and the
// device stays lost.
void FocusLossDevice::took(const D3DPRESENT_PARAMETERS& params) {
  fullScreen_ = !params.Windowed;
  lossesAtReset_ = focus_.focusLosses();
  if (windows_)
    windows_->presentationChanged(params.hDeviceWindow, fullScreen_, params.BackBufferWidth, params.BackBufferHeight,
                                  params.FullScreen_RefreshRateInHz);
}

HRESULT FocusLossDevice::open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  const HRESULT hr = inner_->open(params, desktop);
  if (SUCCEEDED(hr)) took(params);
  return hr;
}

HRESULT FocusLossDevice::cooperativeLevel() {
  const HRESULT hr = inner_->cooperativeLevel();
  // An error of the inner device's own goes out unchanged; focus matters only when that device is
  // fine.
  if (hr != D3D_OK || !lostToFocus()) return hr;
  return focus_.applicationActive() ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
}

bool FocusLossDevice::lost() const { return lostToFocus() || inner_->lost(); }

HRESULT FocusLossDevice::reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  // Refused before the inner device is touched. A windowed device gets past this even while
  // inactive, as lostToFocus is false for it.
  if (lostToFocus() && !focus_.applicationActive()) return D3DERR_DEVICELOST;
  const HRESULT hr = inner_->reset(params, desktop);
  if (SUCCEEDED(hr)) took(params);
  return hr;
}

// ---- system ----

SdlDisplaySystem::SdlDisplaySystem(d3d8::SystemBackEnd& inner, const FocusSource& focus, SdlWindowBackend* windows)
    : inner_(inner), focus_(focus), windows_(windows) {}

// The entry is filled afresh at each call, so a reference from an earlier call with the same
// ordinal shows the new contents. Each early return leaves the inner back end's description as it
// is.
const d3d8::AdapterDescription& SdlDisplaySystem::adapter(UINT ordinal) {
  if (adapters_.size() <= ordinal) adapters_.resize(ordinal + 1);
  d3d8::AdapterDescription& description = adapters_[ordinal];
  description = inner_.adapter(ordinal);
  // Also covers a failed display count, which SDL reports as a negative number.
  if (static_cast<int>(ordinal) >= libSdl().SDL_GetNumVideoDisplays()) return description;
  SDL_DisplayMode desktop;
  if (libSdl().SDL_GetDesktopDisplayMode(static_cast<int>(ordinal), &desktop) != 0 ||
      displayFormat(desktop.format) == D3DFMT_UNKNOWN)
    return description;
  std::vector<SDL_DisplayMode> displayModes;
  for (int i = 0; i < libSdl().SDL_GetNumDisplayModes(static_cast<int>(ordinal)); ++i) {
    SDL_DisplayMode mode;
    if (libSdl().SDL_GetDisplayMode(static_cast<int>(ordinal), i, &mode) == 0) displayModes.push_back(mode);
  }
  description.modes = adapterModes(displayModes, desktop);
  description.desktop = D3DDISPLAYMODE{static_cast<UINT>(desktop.w), static_cast<UINT>(desktop.h),
                                       static_cast<UINT>(desktop.refresh_rate > 0 ? desktop.refresh_rate : 0),
                                       displayFormat(desktop.format)};
  return description;
}

std::unique_ptr<d3d8::DeviceBackEnd> SdlDisplaySystem::createDevice(UINT adapter, D3DDEVTYPE type, HRESULT* result) {
  std::unique_ptr<d3d8::DeviceBackEnd> inner = inner_.createDevice(adapter, type, result);
  // On failure the caller gets null, and result stays as the inner back end left it.
  if (!inner) return nullptr;
  return std::make_unique<FocusLossDevice>(std::move(inner), focus_, windows_);
}

}  // namespace platform::sdl
