/*
 * Declares abstract COM interfaces and pointer aliases, with no code of its own. A caller gets a
 * device from the DirectInput object, then sets its data format and cooperative level, acquires
 * it, and reads it as a state snapshot or as buffered records. Calls go through the virtual table,
 * whose slots follow declaration order, so adding, removing or reordering a method breaks every
 * caller built against the old layout. Lifetime runs through the IUnknown methods, which is why
 * there is no virtual destructor and the compiler's warning about it is silenced.
 */
#pragma once
// The DirectInput 7 interfaces: the DirectInput object, which finds and
// creates devices, and the device, which reads one keyboard, mouse or pad.
#include "platform/com/Unknown.h"
#include "platform/dinput/DInputResults.h"
#include "platform/dinput/DInputTypes.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

struct IDirectInputDevice7A : IUnknown {
  virtual HRESULT GetCapabilities(LPDIDEVCAPS caps) = 0;
  virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) = 0;
  virtual HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) = 0;
  virtual HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
  // On entry inOut holds the room in records, counted in records rather than bytes; on return it
  // holds the number delivered.
  virtual HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD inOut, DWORD flags) = 0;
  virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
  virtual HRESULT SetEventNotification(HANDLE event) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA object, DWORD obj, DWORD how) = 0;
  virtual HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) = 0;
  virtual HRESULT Poll() = 0;
};
using LPDIRECTINPUTDEVICE7A = IDirectInputDevice7A*;
using IDirectInputDeviceA = IDirectInputDevice7A;
using LPDIRECTINPUTDEVICEA = IDirectInputDevice7A*;

struct IDirectInput7A : IUnknown {
  virtual HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN outer) = 0;
  virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) = 0;
  virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;
  virtual HRESULT RunControlPanel(HWND owner, DWORD flags) = 0;
  virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;
  virtual HRESULT FindDevice(REFGUID product, LPCSTR name, LPGUID instance) = 0;
  // Unlike CreateDevice, this names the wanted interface by IID, so the result comes back as an
  // untyped pointer that must be read as that interface.
  virtual HRESULT CreateDeviceEx(REFGUID instance, REFIID riid, LPVOID* device, LPUNKNOWN outer) = 0;
};
using LPDIRECTINPUT7A = IDirectInput7A*;

// The wide-character face of the same object; devices are created through it
// with CreateDeviceEx and an IID, so no wide device interface is needed.
struct IDirectInput7W : IUnknown {
  virtual HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN outer) = 0;
  // Only this method and FindDevice differ from the ANSI interface; the slot order is the same.
  virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKW callback, LPVOID ref, DWORD flags) = 0;
  virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;
  virtual HRESULT RunControlPanel(HWND owner, DWORD flags) = 0;
  virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;
  virtual HRESULT FindDevice(REFGUID product, const WCHAR* name, LPGUID instance) = 0;
  virtual HRESULT CreateDeviceEx(REFGUID instance, REFIID riid, LPVOID* device, LPUNKNOWN outer) = 0;
};
using LPDIRECTINPUT7W = IDirectInput7W*;

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
