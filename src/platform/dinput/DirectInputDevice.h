#pragma once
// One DirectInput device object: a keyboard, mouse or pad read through a data
// format, with its cooperative level, acquisition, properties, current state
// and event buffer.
#include "platform/com/ComObject.h"
#include "platform/dinput/AxisShaping.h"
#include "platform/dinput/DInputInterfaces.h"
#include "platform/dinput/DeviceObjects.h"

#include <array>
#include <deque>

namespace platform::dinput {

class DirectInputDevice final : public IDirectInputDevice7A, private com::CountedObject {
 public:
  // Holds a reference on owner (the DirectInput object) for its lifetime.
  DirectInputDevice(IUnknown* owner, const BackendDevice& hardware);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetCapabilities(LPDIDEVCAPS caps) override;
  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) override;
  HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) override;
  HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override;
  HRESULT Acquire() override;
  HRESULT Unacquire() override;
  HRESULT GetDeviceState(DWORD size, LPVOID data) override;
  HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD inOut, DWORD flags) override;
  HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
  HRESULT SetEventNotification(HANDLE event) override;
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA object, DWORD obj, DWORD how) override;
  HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override;
  HRESULT Poll() override;

  // Called by the hub.
  std::uint32_t hardwareId() const { return hardware_.id; }
  bool isAcquiredExclusively() const { return acquired_ && (cooperation_ & DISCL_EXCLUSIVE) != 0; }
  void deliver(const BackendEvent& event);
  void loseInput();
  void loseFocus();

 private:
  ~DirectInputDevice() override;

  int findObject(BackendEventType source, std::uint32_t index) const;
  // Objects a property header names; an error code when it names none.
  HRESULT resolveAxes(const DIPROPHEADER& header, std::vector<int>& axes) const;
  int findByHow(DWORD obj, DWORD how) const;
  DWORD currentValue(int object);
  DWORD reportedOffset(int object) const;
  void fillObjectInstance(int object, DIDEVICEOBJECTINSTANCEA& out) const;
  void dropBuffer();
  HRESULT readiness();  // DI_OK when acquired, else the error a read reports

  IUnknown* owner_;
  BackendDevice hardware_;
  std::vector<DeviceObject> objects_;
  std::vector<AxisShape> shapes_;
  std::vector<LONG> motion_;  // relative axes: motion since the last state read

  std::array<BYTE, 256> keys_{};
  std::array<BYTE, kMaxBackendButtons> buttons_{};
  std::array<std::int32_t, kMaxBackendAxes> axes_{};
  std::array<std::int32_t, kMaxBackendHats> hats_{};

  bool formatSet_ = false;
  FormatMapping mapping_;
  DWORD cooperation_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  HWND window_ = nullptr;
  bool acquired_ = false;
  bool lost_ = false;  // lost while acquired; the next read reports it once

  std::deque<DIDEVICEOBJECTDATA> buffer_;
  DWORD bufferSize_ = 0;
  bool overflowed_ = false;
};

// Fills a device instance record from the back end's description.
void fillDeviceInstance(const BackendDevice& hardware, DIDEVICEINSTANCEA& out);

}  // namespace platform::dinput
