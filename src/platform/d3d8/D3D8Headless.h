#pragma once
// The headless back end: an adapter that reports what the game requires, and devices
// whose back and front buffers are memory. Clear fills, Present copies, GetFrontBuffer
// reads; draws are recorded with their state and nothing is rasterised.
//
// Tests reach it through headless(): they may change the adapter description (take a
// capability or a format away), inject failures and look at what a device drew.
#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/d3d8/RecentRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace d3d8 {

// The adapter the game asks for: HAL with hardware rasterisation and T&L, windowed
// rendering, blend-op, perspective and alpha textures, 2048 textures, 8 stages, vertex
// shader 1.1 with 96 constants, pixel shader 1.4, modes 640x480 .. 1600x1200 in R5G6B5
// and X8R8G8B8, depth D16/D24S8/D24X8/D32, and the game's texture formats with DXT1/3/5.
AdapterDescription requiredAdapter();

struct HeadlessFaults {
  bool interfaceUnavailable = false;       // Direct3DCreate8 returns null
  int createDeviceFailures = 0;            // the next N CreateDevice calls fail ...
  HRESULT createDeviceError = D3DERR_NOTAVAILABLE;  // ... with this code
  int resetFailures = 0;                   // the next N Resets fail ...
  HRESULT resetError = D3DERR_INVALIDCALL;
  HRESULT validateResult = D3D_OK;         // what ValidateDevice reports
  DWORD validatePasses = 1;
  // When set, ValidateDevice reports what it answers for the device state instead, so a
  // test can refuse chosen states (a stage's filter, a blend) and accept the rest.
  std::function<HRESULT(const DeviceState&)> validateRule;
};

struct RecordedDraw {
  RecordedDraw(const DrawCall& drawn, const DeviceState& stateThen) : call(drawn), state(stateThen) {
    call.state = &state;
  }
  // A copy points at its own state, never at the record it was copied from.
  RecordedDraw(const RecordedDraw& other) : call(other.call), state(other.state) { call.state = &state; }
  RecordedDraw& operator=(const RecordedDraw& other) {
    call = other.call;
    state = other.state;
    call.state = &state;
    return *this;
  }

  DrawCall call;  // call.state points at `state` below
  DeviceState state;
};

class HeadlessDevice final : public DeviceBackEnd {
 public:
  explicit HeadlessDevice(const HeadlessFaults* faults);
  ~HeadlessDevice() override;

  HRESULT open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) override;
  HRESULT cooperativeLevel() override;
  bool lost() const override { return phase_ != Phase::Ok; }
  HRESULT reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) override;
  void clear(const ClearCall& call) override;
  void draw(const DrawCall& call) override;
  void present() override;
  void readFrontBuffer(BYTE* dest, INT pitch) override;
  UINT frontBufferWidth() const override { return frontWidth_; }
  UINT frontBufferHeight() const override { return frontHeight_; }
  HRESULT validate(const DeviceState& state, DWORD* passes) override;
  void setGammaRamp(const D3DGAMMARAMP& ramp) override { gamma_ = ramp; }

  // Test view.
  // The device reports D3DERR_DEVICELOST to the next `lostChecks` cooperative-level
  // checks, then D3DERR_DEVICENOTRESET until a Reset succeeds.
  void loseDevice(int lostChecks);
  // The next `checks` cooperative-level checks report `code` (neither lost nor not-reset).
  void failCooperativeLevel(int checks, HRESULT code);
  UINT width() const { return width_; }
  UINT height() const { return height_; }
  std::uint32_t backPixel(UINT x, UINT y) const { return back_[y * width_ + x]; }
  std::uint32_t frontPixel(UINT x, UINT y) const { return front_[y * frontWidth_ + x]; }
  float depth(UINT x, UINT y) const { return depth_[y * width_ + x]; }
  BYTE stencil(UINT x, UINT y) const { return stencil_[y * width_ + x]; }
  const RecentRecords<RecordedDraw>& draws() const { return draws_; }
  void clearRecords() { draws_.clear(); }
  int presentCount() const { return presents_; }
  int clearCount() const { return clears_; }
  const D3DGAMMARAMP& gammaRamp() const { return gamma_; }
  const D3DPRESENT_PARAMETERS& params() const { return params_; }

  static constexpr std::size_t MAX_RECORDED_DRAWS = 4096;  // older ones are dropped

 private:
  enum class Phase { Ok, Lost, NotReset };
  void makeTargets(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop);

  const HeadlessFaults* faults_;
  D3DPRESENT_PARAMETERS params_{};
  UINT width_ = 0, height_ = 0, frontWidth_ = 0, frontHeight_ = 0;
  std::vector<std::uint32_t> back_, front_;
  std::vector<float> depth_;
  std::vector<BYTE> stencil_;
  RecentRecords<RecordedDraw> draws_{MAX_RECORDED_DRAWS};
  D3DGAMMARAMP gamma_{};
  Phase phase_ = Phase::Ok;
  int lostChecks_ = 0;
  int failedChecks_ = 0;
  HRESULT failCode_ = D3D_OK;
  int presents_ = 0;
  int clears_ = 0;
};

class HeadlessSystem final : public SystemBackEnd {
 public:
  HeadlessSystem();

  bool available() override { return !faults.interfaceUnavailable; }
  UINT adapterCount() override { return static_cast<UINT>(adapters.size()); }
  const AdapterDescription& adapter(UINT ordinal) override { return adapters[ordinal]; }
  std::unique_ptr<DeviceBackEnd> createDevice(UINT adapter, D3DDEVTYPE type, HRESULT* result) override;

  // Back to one required adapter, no faults, no recorded device.
  void restoreDefaults();
  // The back end of the device made last (null when it is gone).
  HeadlessDevice* lastDevice() const { return lastDevice_; }

  std::vector<AdapterDescription> adapters;
  HeadlessFaults faults;

 private:
  friend class HeadlessDevice;
  HeadlessDevice* lastDevice_ = nullptr;
};

HeadlessSystem& headless();

}  // namespace d3d8
