#pragma once
// The DirectInput object that CoCreateInstance(CLSID_DirectInput) creates:
// it lists the attached devices and creates device objects for them.
#include "platform/com/ComObject.h"
#include "platform/dinput/DInputInterfaces.h"

namespace platform::dinput {

class DirectInputObject final : public IDirectInput7A, public IDirectInput7W, private com::CountedObject {
 public:
  DirectInputObject() = default;

  // Shared by both faces.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN outer) override;
  HRESULT GetDeviceStatus(REFGUID instance) override;
  HRESULT RunControlPanel(HWND owner, DWORD flags) override;
  HRESULT Initialize(HINSTANCE instance, DWORD version) override;
  HRESULT CreateDeviceEx(REFGUID instance, REFIID riid, LPVOID* device, LPUNKNOWN outer) override;

  HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) override;
  HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKW callback, LPVOID ref, DWORD flags) override;
  HRESULT FindDevice(REFGUID product, LPCSTR name, LPGUID instance) override;
  HRESULT FindDevice(REFGUID product, const WCHAR* name, LPGUID instance) override;

 private:
  ~DirectInputObject() override = default;
  IUnknown* identity() { return static_cast<IDirectInput7A*>(this); }

  bool initialised_ = false;
};

// The class factory registered for CLSID_DirectInput.
IClassFactory* directInputClassFactory();

}  // namespace platform::dinput
