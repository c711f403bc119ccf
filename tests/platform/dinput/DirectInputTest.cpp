// The DirectInput object: creation through COM, initialisation, device
// creation and enumeration.
#include "DInputFixture.h"

#include <string>
#include <vector>

namespace direct_input_test {

namespace {

// Written without the fixture, whose SetUp already initialises the object, because the state
// before Initialize is tested here.
TEST(DirectInputCreationTest, CreatedThroughComWithBothFacesOfOneObject) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  const long before = platform::com::liveObjectCount();
  IDirectInput7W* wide = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectInput, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectInput7W,
                             reinterpret_cast<void**>(&wide)),
            S_OK);
  IDirectInput7A* narrow = nullptr;
  ASSERT_EQ(wide->QueryInterface(IID_IDirectInput7A, reinterpret_cast<void**>(&narrow)), S_OK);
  IUnknown* identityA = nullptr;
  IUnknown* identityW = nullptr;
  narrow->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityA));
  wide->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityW));
  // COM requires a query for IUnknown to give the same pointer from every interface of one object.
  EXPECT_EQ(identityA, identityW);
  identityA->Release();
  identityW->Release();
  // Both faces share one count: creation makes it 1 and the query 2, and the identity references
  // are already returned. The 1 left belongs to narrow.
  EXPECT_EQ(wide->Release(), 1u);

  IDirectInputDevice7A* device = nullptr;
  // A device cannot be created until Initialize has succeeded.
  EXPECT_EQ(narrow->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&device),
                                   nullptr),
            DIERR_NOTINITIALIZED);
  EXPECT_EQ(device, nullptr);
  // A version above the supported 0x0700 and one from before release are refused with different
  // codes. Neither failure may spoil the object, as the valid call that follows must still work.
  EXPECT_EQ(narrow->Initialize(nullptr, 0x0800), DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(narrow->Initialize(nullptr, 0x0200), DIERR_BETADIRECTINPUTVERSION);
  EXPECT_EQ(narrow->Initialize(nullptr, 0x0700), DI_OK);
  EXPECT_EQ(narrow->Release(), 0u);
  EXPECT_EQ(platform::com::liveObjectCount(), before);
  CoUninitialize();
}

TEST_F(DInputTest, DeviceKeepsItsDirectInputObjectAlive) {
  IDirectInputDevice7A* keyboard = nullptr;
  ASSERT_EQ(di_->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&keyboard),
                                nullptr),
            DI_OK);
  // The count was 2, one for di_ and one taken by the keyboard.
  EXPECT_EQ(di_->Release(), 1u);  // only the device still holds the object ...
  // Cleared so that TearDown does not release it a second time.
  di_ = nullptr;
  // Two live objects: the keyboard and the DirectInput object it holds.
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_ + 2);  // ... but the object lives on
  EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  // The last reference to the keyboard also frees the DirectInput object, bringing the count back
  // to the baseline. The keyboard was never put in devices_, so TearDown leaves it alone.
  EXPECT_EQ(keyboard->Release(), 0u);
  EXPECT_EQ(platform::com::liveObjectCount(), baseline_);
}

TEST_F(DInputTest, CreateDeviceRefusesUnknownDevicesInterfacesAndAggregation) {
  // Starts non-null, so the null checks below prove that a failed call clears the pointer.
  void* device = reinterpret_cast<void*>(1);
  const GUID nowhere = {0x1234, 0, 0, {0}};
  EXPECT_EQ(di_->CreateDeviceEx(nowhere, IID_IDirectInputDevice7A, &device, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(device, nullptr);
  // The device exists, but this narrow object does not hand out the wide interface.
  EXPECT_EQ(di_->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7W, &device, nullptr), E_NOINTERFACE);
  EXPECT_EQ(device, nullptr);
  // di_ serves only as some non-null outer object.
  EXPECT_EQ(di_->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7A, &device, di_), DIERR_NOAGGREGATION);
  EXPECT_EQ(di_->GetDeviceStatus(GUID_SysMouse), DI_OK);
  // DI_NOTATTACHED is a success code, so a caller testing with SUCCEEDED would miss it.
  EXPECT_EQ(di_->GetDeviceStatus(nowhere), DI_NOTATTACHED);
}

// What collect gathers during one enumeration. The three vectors run in parallel, so index i is
// the same device in each. The default limit is far above the few devices attached here and so
// never stops a run.
struct Seen {
  std::vector<std::string> names;
  std::vector<GUID> guids;
  std::vector<DWORD> types;
  std::size_t stopAfter = 100;
};

BOOL collect(LPCDIDEVICEINSTANCEA instance, LPVOID ref) {
  // The enumeration passes its reference argument through unchanged, which is how the callback
  // finds its Seen.
  auto* seen = static_cast<Seen*>(ref);
  seen->names.push_back(instance->tszInstanceName);
  seen->guids.push_back(instance->guidInstance);
  seen->types.push_back(instance->dwDevType);
  // The device is stored before the limit is tested, so stopAfter = 1 leaves exactly one entry.
  return seen->names.size() < seen->stopAfter ? DIENUM_CONTINUE : DIENUM_STOP;
}

TEST_F(DInputTest, EnumDevicesListsAttachedDevicesOfTheType) {
  input().attachPad("Pad A", "Pad");
  input().attachPad("Pad B", "Pad");
  input().attachPad("Pad C", "Pad");
  // Pads are numbered from 0, so this removes Pad B and leaves a gap between two attached pads.
  input().detachPad(1);

  Seen all;
  // Type 0 asks for all kinds of device; keyboard and mouse come before the pads.
  EXPECT_EQ(di_->EnumDevices(0, collect, &all, DIEDFL_ATTACHEDONLY), DI_OK);
  EXPECT_EQ(all.names, (std::vector<std::string>{"Keyboard", "Mouse", "Pad A", "Pad C"}));
  EXPECT_EQ(GET_DIDEVICE_TYPE(all.types[0]), DIDEVTYPE_KEYBOARD);
  EXPECT_EQ(GET_DIDEVICE_TYPE(all.types[1]), DIDEVTYPE_MOUSE);
  EXPECT_TRUE(all.guids[0] == GUID_SysKeyboard);

  Seen pads;
  EXPECT_EQ(di_->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &pads, DIEDFL_ATTACHEDONLY), DI_OK);
  EXPECT_EQ(pads.names, (std::vector<std::string>{"Pad A", "Pad C"}));
  // Both pads share the product name, so the instance GUID is what tells them apart.
  EXPECT_TRUE(pads.guids[0] != pads.guids[1]);

  Seen first;
  first.stopAfter = 1;
  // Stopping early from the callback still counts as success.
  EXPECT_EQ(di_->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &first, DIEDFL_ATTACHEDONLY), DI_OK);
  EXPECT_EQ(first.names.size(), 1u);

  Seen forceFeedback;
  // No device here has force feedback, and an empty result is not an error. A missing callback is.
  EXPECT_EQ(di_->EnumDevices(0, collect, &forceFeedback, DIEDFL_FORCEFEEDBACK), DI_OK);
  EXPECT_TRUE(forceFeedback.names.empty());
  EXPECT_EQ(di_->EnumDevices(0, nullptr, nullptr, 0), DIERR_INVALIDPARAM);
}

TEST_F(DInputTest, DeviceInfoAndCapabilitiesDescribeTheHardware) {
  // The numbers are axes, buttons and hats, and must come back unchanged in the capabilities.
  input().attachPad("First pad", "Twin-stick pad", 6, 12, 1);
  Seen pads;
  di_->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &pads, DIEDFL_ATTACHEDONLY);
  ASSERT_EQ(pads.guids.size(), 1u);
  // The GUID reported by the enumeration is what opens the pad.
  IDirectInputDevice7A* pad = makeDevice(pads.guids[0], c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_FOREGROUND);

  DIDEVICEINSTANCEA info{};
  // The caller states the structure size before the call.
  info.dwSize = sizeof(info);
  ASSERT_EQ(pad->GetDeviceInfo(&info), DI_OK);
  EXPECT_STREQ(info.tszInstanceName, "First pad");
  EXPECT_STREQ(info.tszProductName, "Twin-stick pad");
  // The macro drops the subtype, which shares the same DWORD.
  EXPECT_EQ(GET_DIDEVICE_TYPE(info.dwDevType), DIDEVTYPE_JOYSTICK);

  DIDEVCAPS caps{};
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(pad->GetCapabilities(&caps), DI_OK);
  EXPECT_EQ(caps.dwAxes, 6u);
  EXPECT_EQ(caps.dwButtons, 12u);
  EXPECT_EQ(caps.dwPOVs, 1u);
  EXPECT_EQ(caps.dwFlags & DIDC_ATTACHED, DIDC_ATTACHED);
  // 3 is no valid structure size, so the call is refused even though it worked a moment ago.
  caps.dwSize = 3;
  EXPECT_EQ(pad->GetCapabilities(&caps), DIERR_INVALIDPARAM);
}

TEST_F(DInputTest, CooperativeLevelAndDataFormatAreChecked) {
  IDirectInputDevice7A* keyboard = nullptr;
  ASSERT_EQ(di_->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&keyboard),
                                nullptr),
            DI_OK);
  // Created by hand because makeDevice would already set the format and level whose absence is
  // tested next; listing it leaves the release to TearDown.
  devices_.push_back(keyboard);
  EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  // Exactly one of exclusive and non-exclusive is needed, exactly one of foreground and
  // background, and a window. These three calls each break one of those rules.
  EXPECT_EQ(keyboard->SetCooperativeLevel(window(), DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetCooperativeLevel(window(), DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_INVALIDPARAM);
  // The flags are well formed this time, so the refusal is "unsupported" rather than "invalid
  // parameter".
  EXPECT_EQ(keyboard->SetCooperativeLevel(window(), DISCL_EXCLUSIVE | DISCL_BACKGROUND), DIERR_UNSUPPORTED);
  EXPECT_EQ(keyboard->SetCooperativeLevel(window(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY), DI_OK);

  // The mouse format asks for X and Y axes, which a keyboard does not have.
  EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM);
  // A copy with one wrong field: the keyboard format has 256 one-byte keys, so 255 bytes cannot
  // hold them.
  DIDATAFORMAT broken = c_dfDIKeyboard;
  broken.dwDataSize = 255;
  EXPECT_EQ(keyboard->SetDataFormat(&broken), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  EXPECT_EQ(keyboard->Acquire(), DI_OK);
  // Repeating Acquire, or Unacquire below, is harmless and reported by a success code of its own.
  EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
  // Format and cooperative level are frozen while the device is acquired, even when the same
  // format is set again.
  EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
  EXPECT_EQ(keyboard->SetCooperativeLevel(window(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DIERR_ACQUIRED);
  EXPECT_EQ(keyboard->Unacquire(), DI_OK);
  EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);
}

}  // namespace

}  // namespace direct_input_test
