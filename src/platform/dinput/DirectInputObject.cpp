/*
 * Creates the DirectInput object through a class factory and lets callers list, look up and open
 * the back end's devices. The narrow and wide interfaces sit on one object with one reference
 * count and one initialised flag. Initialize has to accept a version before devices can be listed
 * or opened. Listing and name lookup work on a copied device list, while opening finds the device
 * by GUID and hands its description to a new device object. Device data is narrow throughout, so
 * wide calls convert text on the way in or out.
 */
#include "platform/dinput/DirectInputObject.h"

#include "platform/com/Com.h"
#include "platform/dinput/DeviceHub.h"
#include "platform/dinput/DirectInputDevice.h"

#include <string>
#include <vector>

namespace platform::dinput {

namespace {

// Versions this object accepts in Initialize.
constexpr DWORD kOldestVersion = 0x0300;

// Zero matches every device. Otherwise only the low byte of devType, the main type, is compared,
// so a subtype in the next byte is ignored: 0x0404 is matched as type 4.
bool typeWanted(DWORD devType, const BackendDevice& device) {
  return devType == 0 || GET_DIDEVICE_TYPE(devType) == deviceTypeCode(device.type);
}

// Snapshot of the attached devices, so that a callback may create devices or
// change the back end's list without disturbing the walk.
std::vector<BackendDevice> attachedDevices(DWORD devType, DWORD flags) {
  std::vector<BackendDevice> devices;
  if ((flags & DIEDFL_FORCEFEEDBACK) != 0) return devices;  // no device here has force feedback
  InputBackend& backend = currentInputBackend();
  for (int i = 0; i < backend.deviceCount(); ++i) {
    const BackendDevice* device = backend.deviceAt(i);
    if (device != nullptr && typeWanted(devType, *device)) devices.push_back(*device);
  }
  return devices;
}

// Stops at MAX_PATH - 1 characters so the terminator always fits. The cast to unsigned char keeps
// high bytes from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
void widen(const char* text, WCHAR* out) {
  int i = 0;
  for (; text[i] != '\0' && i < MAX_PATH - 1; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[i] = 0;
}

// Fields that are not copied below stay zero because the record is value-initialised.
DIDEVICEINSTANCEW widened(const DIDEVICEINSTANCEA& narrow) {
  DIDEVICEINSTANCEW wide{};
  wide.dwSize = sizeof(wide);
  wide.guidInstance = narrow.guidInstance;
  wide.guidProduct = narrow.guidProduct;
  wide.dwDevType = narrow.dwDevType;
  widen(narrow.tszInstanceName, wide.tszInstanceName);
  widen(narrow.tszProductName, wide.tszProductName);
  wide.wUsagePage = narrow.wUsagePage;
  wide.wUsage = narrow.wUsage;
  return wide;
}

// Units from 0x80 up become '?', so a name that differs from a device's only in such a character
// does not match it. A null pointer gives an empty string.
std::string narrow(const WCHAR* text) {
  std::string result;
  for (; text != nullptr && *text != 0; ++text) result.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return result;
}

class DirectInputFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the process.
  ULONG AddRef() override { return 2; }
  // The counts are constants because the factory is a static object: no number of Release calls
  // may destroy it. For the same reason QueryInterface hands out the pointer without counting it.
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* created = new DirectInputObject();
    const HRESULT result = created->QueryInterface(riid, object);
    // QueryInterface has taken the caller's reference by now, so this drops the one held since
    // creation. When the interface was refused, it is the last reference and the object goes away.
    created->Release();
    return result;
  }
  HRESULT LockServer(BOOL /*lock*/) override { return S_OK; }
};

}  // namespace

// Both faces derive from IUnknown, so IID_IUnknown must be answered through identity(). COM
// compares IUnknown pointers to tell whether two interfaces belong to the same object, and the two
// bases have different addresses.
HRESULT DirectInputObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IID_IUnknown) {
    *object = identity();
  } else if (riid == IID_IDirectInputA || riid == IID_IDirectInput2A || riid == IID_IDirectInput7A) {
    *object = static_cast<IDirectInput7A*>(this);
  } else if (riid == IID_IDirectInputW || riid == IID_IDirectInput2W || riid == IID_IDirectInput7W) {
    *object = static_cast<IDirectInput7W*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG DirectInputObject::AddRef() { return addReference(); }

ULONG DirectInputObject::Release() { return releaseReference(); }

// Accepts versions from kOldestVersion to DIRECTINPUT_VERSION inclusive; 0x0200, for example, is
// reported as a beta version. A refused call leaves the flag as it was, so an object initialised
// earlier stays usable.
HRESULT DirectInputObject::Initialize(HINSTANCE /*instance*/, DWORD version) {
  if (version > DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version < kOldestVersion) return DIERR_BETADIRECTINPUTVERSION;
  initialised_ = true;
  return DI_OK;
}

HRESULT DirectInputObject::CreateDeviceEx(REFGUID instance, REFIID riid, LPVOID* device, LPUNKNOWN outer) {
  if (device == nullptr) return DIERR_INVALIDPARAM;
  *device = nullptr;
  if (!initialised_) return DIERR_NOTINITIALIZED;
  if (outer != nullptr) return DIERR_NOAGGREGATION;
  // Pumping comes before the lookup because the hardware pointer belongs to the back end, and
  // nothing should run between finding it and building the device from it.
  DeviceHub::instance().pump();
  const BackendDevice* hardware = findBackendDevice(instance);
  if (hardware == nullptr) return DIERR_DEVICENOTREG;
  // The device receives identity() as its owner and keeps a reference on it, so this object
  // outlives the devices it creates.
  auto* created = new DirectInputDevice(identity(), *hardware);
  const HRESULT result = created->QueryInterface(riid, device);
  created->Release();
  return result;
}

// The local pointer starts as null, so the caller's pointer is null after any failure in
// CreateDeviceEx.
HRESULT DirectInputObject::CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN outer) {
  if (device == nullptr) return DIERR_INVALIDPARAM;
  void* created = nullptr;
  const HRESULT result = CreateDeviceEx(instance, IID_IDirectInputDeviceA, &created, outer);
  *device = static_cast<LPDIRECTINPUTDEVICEA>(created);
  return result;
}

HRESULT DirectInputObject::EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) {
  if (!initialised_) return DIERR_NOTINITIALIZED;
  if (callback == nullptr) return DIERR_INVALIDPARAM;
  for (const BackendDevice& device : attachedDevices(devType, flags)) {
    DIDEVICEINSTANCEA instance;
    instance.dwSize = sizeof(instance);
    fillDeviceInstance(device, instance);
    // A callback that stops the walk is not an error: the result is DI_OK either way, as it is
    // when no device matches.
    if (callback(&instance, ref) == DIENUM_STOP) break;
  }
  return DI_OK;
}

HRESULT DirectInputObject::EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKW callback, LPVOID ref, DWORD flags) {
  if (!initialised_) return DIERR_NOTINITIALIZED;
  if (callback == nullptr) return DIERR_INVALIDPARAM;
  for (const BackendDevice& device : attachedDevices(devType, flags)) {
    DIDEVICEINSTANCEA narrowInstance;
    narrowInstance.dwSize = sizeof(narrowInstance);
    fillDeviceInstance(device, narrowInstance);
    // The record is filled in narrow form first and then converted, so both overloads report the
    // same data.
    DIDEVICEINSTANCEW instance = widened(narrowInstance);
    if (callback(&instance, ref) == DIENUM_STOP) break;
  }
  return DI_OK;
}

// DI_NOTATTACHED is a success code, so callers must compare against DI_OK rather than use
// SUCCEEDED.
HRESULT DirectInputObject::GetDeviceStatus(REFGUID instance) {
  if (!initialised_) return DIERR_NOTINITIALIZED;
  return findBackendDevice(instance) != nullptr ? DI_OK : DI_NOTATTACHED;
}

HRESULT DirectInputObject::RunControlPanel(HWND /*owner*/, DWORD flags) {
  if (!initialised_) return DIERR_NOTINITIALIZED;
  return flags == 0 ? DI_OK : DIERR_INVALIDPARAM;  // there is no control panel to show
}

// Matches the whole instance name, case included, and the first match wins. The product GUID plays
// no part, and the output is left untouched when nothing matches.
HRESULT DirectInputObject::FindDevice(REFGUID /*product*/, LPCSTR name, LPGUID instance) {
  if (!initialised_) return DIERR_NOTINITIALIZED;
  if (name == nullptr || instance == nullptr) return DIERR_INVALIDPARAM;
  for (const BackendDevice& device : attachedDevices(0, 0)) {
    if (device.instanceName == name) {
      *instance = device.instanceGuid;
      return DI_OK;
    }
  }
  return DIERR_DEVICENOTREG;
}

HRESULT DirectInputObject::FindDevice(REFGUID product, const WCHAR* name, LPGUID instance) {
  if (name == nullptr) return DIERR_INVALIDPARAM;
  // The narrow copy must be a named local so that its characters stay valid during the call below,
  // which makes the remaining checks.
  const std::string narrowName = narrow(name);
  return FindDevice(product, narrowName.c_str(), instance);
}

IClassFactory* directInputClassFactory() {
  static DirectInputFactory factory;
  return &factory;
}

}  // namespace platform::dinput
