/*
 * Plays the part of a graphics adapter in plain memory. The system object holds the adapter list
 * and the faults to inject, and makes devices that keep a pointer to those faults. A device
 * allocates its buffers on open and again on each successful reset; clear fills them, present
 * copies back to front, and draw only stores a record. Losing a device is a small state machine,
 * advanced by cooperative-level checks and ended by a reset.
 */
#include "platform/d3d8/D3D8Headless.h"

#include "platform/d3d8/D3D8Formats.h"

#include <algorithm>
#include <cstring>

namespace d3d8 {

// Built afresh and returned by value, so a test can alter its copy without affecting later calls.
AdapterDescription requiredAdapter() {
  AdapterDescription a;
  std::strcpy(a.identifier.Driver, "headless.drv");
  std::strcpy(a.identifier.Description, "Quarnel headless adapter");
  a.identifier.VendorId = 0x1234;
  a.identifier.DeviceId = 0x0008;
  a.identifier.DeviceIdentifier = GUID{0x51a4e1c0, 0x3d8, 0x4e11, {0x9a, 0x1b, 0x00, 0x48, 0x45, 0x41, 0x44, 0x4c}};

  D3DCAPS8& c = a.caps;
  c.DeviceType = D3DDEVTYPE_HAL;
  c.AdapterOrdinal = 0;
  c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_DYNAMICTEXTURES;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                            D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX |
              D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                        D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE;
  c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                 D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_ANISOTROPY |
                 D3DPRASTERCAPS_WBUFFER | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
  c.ShadeCaps = 0xFFFFFFFF;
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                  D3DPTEXTURECAPS_ALPHAPALETTE | D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP |
                  D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2;
  c.TextureFilterCaps = c.CubeTextureFilterCaps = 0x07070700;
  c.TextureAddressCaps = 0x3F;
  c.LineCaps = 0x1F;
  c.MaxTextureWidth = 2048;
  c.MaxTextureHeight = 2048;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 2048;
  c.MaxAnisotropy = 8;
  c.MaxVertexW = 1.0e10f;
  c.GuardBandLeft = c.GuardBandTop = -1.0e8f;
  c.GuardBandRight = c.GuardBandBottom = 1.0e8f;
  c.StencilCaps = 0xFF;
  c.FVFCaps = 8;
  c.TextureOpCaps = 0x03FFFFFF;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 4;
  c.VertexProcessingCaps = 0x3F;
  c.MaxActiveLights = 8;
  c.MaxUserClipPlanes = 6;
  c.MaxVertexBlendMatrices = 4;
  c.MaxVertexBlendMatrixIndex = 0;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFF;
  c.MaxStreams = 8;
  c.MaxStreamStride = 256;
  c.VertexShaderVersion = D3DVS_VERSION(1, 1);
  c.MaxVertexShaderConst = 96;
  c.PixelShaderVersion = D3DPS_VERSION(1, 4);
  c.MaxPixelShaderValue = 8.0f;

  const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
  // Gives 5 x 2 x 2 = 20 modes, with the refresh rate changing fastest, then the format, then the
  // size. The order is what mode numbers refer to: mode 6 is 800x600 in X8R8G8B8 at 60.
  for (const auto& size : sizes)
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
      for (UINT refresh : {60u, 75u}) a.modes.push_back({size[0], size[1], refresh, format});
  a.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
  a.renderTargetFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
  a.depthFormats = {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32};
  a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                      D3DFMT_A4R4G4B4, D3DFMT_P8,       D3DFMT_DXT1,   D3DFMT_DXT3,     D3DFMT_DXT5};
  a.multiSampleTypes = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
  return a;
}

// ---- device ----

HeadlessDevice::HeadlessDevice(const HeadlessFaults* faults) : faults_(faults) {
  // An identity ramp: multiplying by 257 spreads 0..255 over the full 16 bits, so 128 becomes
  // 32896 and 255 becomes 65535.
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<WORD>(i * 257);
}

HeadlessDevice::~HeadlessDevice() {
  // A newer device may have taken the place already; only the one still noted clears the pointer,
  // so lastDevice never points at a destroyed device.
  if (headless().lastDevice_ == this) headless().lastDevice_ = nullptr;
}

// Shared by open and reset. Whatever the buffers held is lost: colours and stencil become 0, depth
// becomes 1.0, the far end.
void HeadlessDevice::makeTargets(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  params_ = params;
  width_ = params.BackBufferWidth;
  height_ = params.BackBufferHeight;
  // Windowed, the front buffer is the whole desktop and the window sits at its corner.
  frontWidth_ = params.Windowed ? std::max(desktop.Width, width_) : width_;
  // Taking the larger value keeps present's copy inside the front buffer even if the window
  // exceeds the desktop: 1600x1200 on a 1024x768 desktop gives a 1600x1200 front buffer.
  frontHeight_ = params.Windowed ? std::max(desktop.Height, height_) : height_;
  // Widened before multiplying so that the product is not computed in 32 bits where size_t is
  // larger.
  const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
  back_.assign(pixels, 0);
  depth_.assign(pixels, 1.0f);
  stencil_.assign(pixels, 0);
  front_.assign(static_cast<std::size_t>(frontWidth_) * frontHeight_, 0);
}

HRESULT HeadlessDevice::open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  makeTargets(params, desktop);
  return D3D_OK;
}

void HeadlessDevice::loseDevice(int lostChecks) {
  phase_ = Phase::Lost;
  lostChecks_ = lostChecks;
}

void HeadlessDevice::failCooperativeLevel(int checks, HRESULT code) {
  failedChecks_ = checks;
  failCode_ = code;
}

HRESULT HeadlessDevice::cooperativeLevel() {
  // Injected failures come first and leave the phase and lostChecks_ alone, so a pending loss is
  // only delayed by them.
  if (failedChecks_ > 0) {
    --failedChecks_;
    return failCode_;
  }
  // After loseDevice(2) the answers are lost, lost, not reset. The call that finds the counter at
  // zero changes the phase and already reports the new one.
  if (phase_ == Phase::Lost) {
    if (lostChecks_ > 0) {
      --lostChecks_;
      return D3DERR_DEVICELOST;
    }
    phase_ = Phase::NotReset;
  }
  return phase_ == Phase::NotReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT HeadlessDevice::reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  // Only the counter matters here: once it is at zero a reset is accepted, even if no check has
  // yet moved the phase on. Refusing at this point does not use up an injected reset failure.
  if (phase_ == Phase::Lost && lostChecks_ > 0) return D3DERR_DEVICELOST;
  auto& faults = headless().faults;
  // faults_ is a pointer to const, so the counter is lowered through the global system. The
  // address comparison limits this to devices using that system's faults; a device given another
  // faults object ignores resetFailures.
  if (&faults == faults_ && faults.resetFailures > 0) {
    --faults.resetFailures;
    // A failed reset leaves even a healthy device in need of another one, and its old buffers stay
    // as they were.
    phase_ = Phase::NotReset;
    return faults.resetError;
  }
  makeTargets(params, desktop);
  phase_ = Phase::Ok;
  return D3D_OK;
}

void HeadlessDevice::clear(const ClearCall& call) {
  ++clears_;
  for (const RECT& r : call.rects) {
    // An empty or inverted rectangle must go before the cast below: left 10 and right 4 would turn
    // -6 into a huge count. Nothing is clipped here, so the caller must pass rectangles that lie
    // inside the back buffer.
    if (r.right <= r.left) continue;
    const std::size_t count = static_cast<std::size_t>(r.right - r.left);
    for (LONG y = r.top; y < r.bottom; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(r.left);
      if (call.flags & D3DCLEAR_TARGET) std::fill_n(back_.begin() + at, count, call.colour);
      if (call.flags & D3DCLEAR_ZBUFFER) std::fill_n(depth_.begin() + at, count, call.z);
      // The stencil buffer has 8 bits, so only the low byte is stored: 0x1FF becomes 0xFF.
      if (call.flags & D3DCLEAR_STENCIL) std::fill_n(stencil_.begin() + at, count, static_cast<BYTE>(call.stencil));
    }
  }
}

void HeadlessDevice::draw(const DrawCall& call) {
  // The record copies both the call and the state it points to, so later state changes do not
  // alter what was recorded. call.state must not be null.
  RecordedDraw& recorded = draws_.record(call, *call.state);
  // The records own no vertex memory: UP pointers are only valid during the call.
  recorded.call.userVertices = nullptr;
  recorded.call.userIndices = nullptr;
}

void HeadlessDevice::present() {
  ++presents_;
  // Copied row by row because the front buffer may be wider than the back buffer. Pixels of the
  // desktop outside the window keep their values.
  for (UINT y = 0; y < height_; ++y)
    std::memcpy(&front_[static_cast<std::size_t>(y) * frontWidth_], &back_[static_cast<std::size_t>(y) * width_],
                width_ * 4u);
}

void HeadlessDevice::readFrontBuffer(BYTE* dest, INT pitch) {
  for (UINT y = 0; y < frontHeight_; ++y) {
    // The pitch is in bytes and may exceed the row size, so rows are found by byte offset. The
    // destination needs frontHeight_ rows with room for frontWidth_ 4-byte pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(dest + static_cast<std::ptrdiff_t>(y) * pitch);
    // The top byte is forced to opaque whatever was drawn: 0x00123456 is read as 0xFF123456.
    for (UINT x = 0; x < frontWidth_; ++x) row[x] = front_[static_cast<std::size_t>(y) * frontWidth_ + x] | 0xFF000000u;
  }
}

HRESULT HeadlessDevice::validate(const DeviceState& state, DWORD* passes) {
  *passes = faults_->validatePasses;
  // A rule takes precedence over the fixed result. The pass count has been written by then, so it
  // is the same whether the state is accepted or refused.
  if (faults_->validateRule) return faults_->validateRule(state);
  return faults_->validateResult;
}

// ---- system ----

HeadlessSystem::HeadlessSystem() { restoreDefaults(); }

void HeadlessSystem::restoreDefaults() {
  adapters.assign(1, requiredAdapter());
  // Assigns into the existing object, so the pointers living devices hold to it remain valid and
  // they see the defaults at once.
  faults = HeadlessFaults{};
}

std::unique_ptr<DeviceBackEnd> HeadlessSystem::createDevice(UINT, D3DDEVTYPE, HRESULT* result) {
  // Each refused creation uses up one failure: with the counter at 2, the third call succeeds.
  if (faults.createDeviceFailures > 0) {
    --faults.createDeviceFailures;
    *result = faults.createDeviceError;
    return nullptr;
  }
  auto device = std::make_unique<HeadlessDevice>(&faults);
  // Noted without ownership; the caller owns the device, and its destructor takes the note back.
  lastDevice_ = device.get();
  *result = D3D_OK;
  return device;
}

HeadlessSystem& headless() {
  // Built on first use, so it is ready for callers that run during static initialisation. Devices
  // call headless() when destroyed and so must be gone before the program tears this down.
  static HeadlessSystem system;
  return system;
}

}  // namespace d3d8
