/*
 * Finds the attached pads, opens the chosen ones and reads them by index. Enumeration fills a
 * JoystickList through a temporary interface; joystickInit then opens devices by the GUIDs in that
 * list, so the list must be filled first. Acquire, poll and rumble work on the table that
 * joystickInit fills and joystickShutdown empties. Rumble does not go through the DirectInput
 * device but to the input back end, which is searched for the same instance GUID.
 */
#include "platform/dinput/InputBackend.h"
#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/InputShared.h"

#include <cstddef>
#include <cstring>

bool joystickPresent = false;
bool joystickDisabled = false;

namespace {

constexpr LONG AXIS_MIN = -500;
constexpr LONG AXIS_MAX = 500;
constexpr DWORD AXIS_DEAD_ZONE = 1000;    // 10 %
constexpr DWORD AXIS_SATURATION = 9500;   // 95 %
// Everything before the buttons, which joystickPoll copies in one piece because JoystickState
// starts with the same fields in the same order.
constexpr DWORD JOYSTATE_AXES_BYTES = offsetof(DIJOYSTATE, rgbButtons);
static_assert(JOYSTATE_AXES_BYTES == 48, "axes, sliders and hats fill the first 48 bytes");

// Slot i belongs to entry i of the list given to joystickInit. Each slot owns its device, while
// pDirectInput is released here only if ownsDirectInput is set.
struct JoystickTable {
  bool used[MAX_JOYSTICKS];
  IDirectInputDevice7A* device[MAX_JOYSTICKS];
  GUID instance[MAX_JOYSTICKS];  // the rumble reaches the back end's pad by it
  IDirectInput7A* pDirectInput;
  bool ownsDirectInput;
};
JoystickTable s_joysticks = {};

// Scratch record shared by every pad read.
DIJOYSTATE s_joyState = {};

JoystickList s_inputJoystickList;

bool validIndex(int index) { return index >= 0 && index < MAX_JOYSTICKS; }

// Capability bit for an object at this DIJOYSTATE offset; 0 for none.
int capabilityBit(DWORD offset) {
  // Six axes and two sliders of four bytes each: offset 20 (lRz) gives 1 + 5 = 6,
  // JOYCAP_Z_ROTATION. An offset inside a field gives 0.
  if (offset < 32) return offset % 4 == 0 ? JOYCAP_X_AXIS + static_cast<int>(offset / 4) : 0;
  // Four hats of four bytes each: offset 36 gives 9 + 1 = 10, the second hat.
  if (offset < 48) return offset % 4 == 0 ? JOYCAP_POV_0 + static_cast<int>((offset - 32) / 4) : 0;
  // Buttons take one byte each: offset 63 gives 13 + 15 = 28, the last button bit.
  if (offset < 64) return JOYCAP_BUTTON_0 + static_cast<int>(offset - 48);
  return 0;  // buttons 16 to 31
}

BOOL addCapability(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID ref) {
  const int bit = capabilityBit(object->dwOfs);
  if (bit != 0) static_cast<CBitSet*>(ref)->set(bit);
  return DIENUM_CONTINUE;
}

BOOL addJoystick(LPCDIDEVICEINSTANCEA instance, LPVOID ref) {
  auto* list = static_cast<JoystickList*>(ref);
  if (list->count >= MAX_JOYSTICKS) return DIENUM_STOP;
  JoystickEntry& entry = list->entries[list->count];
  entry.guidInstance = instance->guidInstance;
  // A name without a terminator in its first MAX_PATH bytes skips the pad. The count stays as it
  // is, so the next pad found overwrites this entry.
  if (strnlen(instance->tszInstanceName, MAX_PATH) >= MAX_PATH ||
      strnlen(instance->tszProductName, MAX_PATH) >= MAX_PATH) {
    return DIENUM_CONTINUE;
  }
  std::memcpy(entry.instanceName, instance->tszInstanceName, std::strlen(instance->tszInstanceName) + 1);
  std::memcpy(entry.productName, instance->tszProductName, std::strlen(instance->tszProductName) + 1);
  ++list->count;
  return list->count < MAX_JOYSTICKS ? DIENUM_CONTINUE : DIENUM_STOP;
}

// Enumeration callback; ref is the device itself. It gives each reported object the same -500 to
// 500 range, so readings do not depend on the pad's own units.
BOOL setAxisRange(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID ref) {
  DIPROPRANGE range{};
  range.diph.dwSize = sizeof(DIPROPRANGE);
  range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  range.diph.dwObj = object->dwOfs;
  range.diph.dwHow = DIPH_BYOFFSET;
  range.lMin = AXIS_MIN;
  range.lMax = AXIS_MAX;
  static_cast<IDirectInputDevice7A*>(ref)->SetProperty(DIPROP_RANGE, &range.diph);  // hats refuse it
  return DIENUM_CONTINUE;
}

// Sets one property of the object at a DIJOYSTATE offset. The result is ignored, so a pad that
// refuses the setting stays in use without it.
void setAxisProperty(IDirectInputDevice7A* device, REFGUID property, DWORD offset, DWORD value) {
  DIPROPDWORD setting{};
  setting.diph.dwSize = sizeof(DIPROPDWORD);
  setting.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  setting.diph.dwObj = offset;
  setting.diph.dwHow = DIPH_BYOFFSET;
  setting.dwData = value;
  device->SetProperty(property, &setting.diph);
}

// Creates a pad's device with the joystick format; null on failure.
IDirectInputDevice7A* createJoystickDevice(IDirectInput7A* directInput, REFGUID instance) {
  void* created = nullptr;
  if (FAILED(directInput->CreateDeviceEx(instance, IID_IDirectInputDevice7A, &created, nullptr))) return nullptr;
  auto* device = static_cast<IDirectInputDevice7A*>(created);
  // The format makes the device report in the layout of DIJOYSTATE, and DirectInput requires one
  // before the device can be acquired.
  if (FAILED(device->SetDataFormat(&c_dfDIJoystick))) {
    device->Release();
    return nullptr;
  }
  return device;
}

}  // namespace

JoystickList::JoystickList() : count(0) {
  for (JoystickEntry& entry : entries) {
    entry.productName[0] = '\0';
    entry.instanceName[0] = '\0';
    entry.guidInstance = GUID_NULL;
  }
}

JoystickList::~JoystickList() {
  count = 0;
  for (int i = 0; i < MAX_JOYSTICKS; ++i) {
    capabilities[i].clearAll();
    entries[i].productName[0] = '\0';
    entries[i].instanceName[0] = '\0';
  }
}

JoystickList& inputJoystickList() { return s_inputJoystickList; }

// Fills list with up to four pads and their capabilities. False can still leave entries and a
// count behind, when a pad was listed but its device could not be opened.
bool joystickEnumerate(HWND window, JoystickList& list) {
  if (joystickDisabled) return false;
  void* created = nullptr;
  const HRESULT createResult =
      createDirectInput(input_detail::instanceOfWindow(window), DIRECTINPUT_VERSION, IID_IDirectInput7A, &created);
  auto* directInput = static_cast<IDirectInput7A*>(created);
  if (FAILED(createResult)) {
    // A failed Initialize still hands out an object, so it has to be released here.
    input_detail::releaseInterface(directInput);
    return false;
  }

  // The interface is this enumeration's own and is released on every path.
  list.count = 0;
  bool found = SUCCEEDED(directInput->EnumDevices(DIDEVTYPE_JOYSTICK, addJoystick, &list, DIEDFL_ATTACHEDONLY)) &&
               list.count > 0;
  for (int i = 0; found && i < list.count; ++i) {
    IDirectInputDevice7A* device = createJoystickDevice(directInput, list.entries[i].guidInstance);
    if (device == nullptr) {
      found = false;
      break;
    }
    // The list may be filled more than once, and bits from an earlier pad in this slot must not
    // remain.
    list.capabilities[i].clearAll();
    device->EnumObjects(addCapability, &list.capabilities[i], DIDFT_AXIS | DIDFT_BUTTON | DIDFT_POV);
    // The device was opened only to list its objects; joystickInit opens its own.
    device->Release();
  }
  input_detail::releaseInterface(directInput);
  return found;
}

// Opens entry i of list for each use[i] that is set. It is all or nothing: one pad that fails
// closes the others, and choosing no pad counts as failure.
bool joystickInit(HWND window, JoystickList& list, const bool use[MAX_JOYSTICKS], IDirectInput7A* directInput) {
  if (s_joysticks.pDirectInput != nullptr) joystickShutdown();
  ASSERT(use != nullptr);
  if (use == nullptr) return false;

  if (!input_detail::useOrCreateDirectInput(window, directInput, s_joysticks.pDirectInput, s_joysticks.ownsDirectInput)) {
    joystickShutdown();
    return false;
  }

  int usedCount = 0;
  // Every slot is emptied before one is opened, so a shutdown called from the next loop finds null
  // in the slots not reached yet.
  for (int i = 0; i < MAX_JOYSTICKS; ++i) {
    s_joysticks.used[i] = false;
    s_joysticks.device[i] = nullptr;
  }
  for (int i = 0; i < MAX_JOYSTICKS; ++i) {
    if (!use[i]) continue;
    s_joysticks.used[i] = true;
    ++usedCount;
    IDirectInputDevice7A* device = createJoystickDevice(s_joysticks.pDirectInput, list.entries[i].guidInstance);
    // Stored before the check, so that joystickShutdown also releases this device when
    // SetCooperativeLevel fails.
    s_joysticks.device[i] = device;
    s_joysticks.instance[i] = list.entries[i].guidInstance;
    if (device == nullptr || FAILED(device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
      // Pads already set up are released too, not left for a shut-down that
      // a failed start never reaches.
      joystickShutdown();
      return false;
    }
    // Ranges, dead zones and saturation are set here, before joystickAcquire, because DirectInput
    // refuses such changes on an acquired device.
    device->EnumObjects(setAxisRange, device, DIDFT_AXIS | DIDFT_POV);
    // Only X and Y get these. On the 500 units each side of the centre, the dead zone reads as 0
    // up to about 50, and the full 500 is reached at about 475.
    setAxisProperty(device, DIPROP_DEADZONE, DIJOFS_X, AXIS_DEAD_ZONE);
    setAxisProperty(device, DIPROP_SATURATION, DIJOFS_X, AXIS_SATURATION);
    setAxisProperty(device, DIPROP_DEADZONE, DIJOFS_Y, AXIS_DEAD_ZONE);
    setAxisProperty(device, DIPROP_SATURATION, DIJOFS_Y, AXIS_SATURATION);
  }
  joystickDisabled = false;
  if (usedCount == 0) {
    // The input shut-down only stops pads that were found, so an interface
    // created for none would never be released.
    joystickShutdown();
    return false;
  }
  return true;
}

// True means the devices exist, not that they were acquired: Acquire's result is ignored, and
// joystickPoll tries again. With -1, a table with no used pad also gives true.
bool joystickAcquire(int index) {
  if (joystickDisabled) return false;
  if (index == -1) {
    for (int i = 0; i < MAX_JOYSTICKS; ++i) {
      if (!s_joysticks.used[i]) continue;
      if (s_joysticks.device[i] == nullptr) return false;
      s_joysticks.device[i]->Acquire();
    }
    return true;
  }
  if (!validIndex(index) || !s_joysticks.used[index] || s_joysticks.device[index] == nullptr) return false;
  s_joysticks.device[index]->Acquire();
  return true;
}

bool joystickPoll(int index, JoystickState* state) {
  if (joystickDisabled) return false;
  if (!validIndex(index) || !s_joysticks.used[index] || s_joysticks.device[index] == nullptr) return false;
  ASSERT(state != nullptr);
  if (state == nullptr) return false;
  IDirectInputDevice7A* device = s_joysticks.device[index];

  bool polled = false;
  // Each failed Poll is followed by an Acquire, so a pad lost on a focus change can recover within
  // the same call. DI_NOEFFECT counts as success, being the answer of devices that need no
  // polling.
  for (int attempt = 0; attempt < input_detail::REACQUIRE_RETRIES && !polled; ++attempt) {
    const HRESULT result = device->Poll();
    polled = result == DI_OK || result == DI_NOEFFECT;
    if (!polled) device->Acquire();
  }
  if (!polled) return false;

  HRESULT result = device->GetDeviceState(sizeof(DIJOYSTATE), &s_joyState);
  // The pad can still be lost between the Poll and this read, so one more acquire is tried.
  if (result == DIERR_INPUTLOST) {
    if (FAILED(device->Acquire())) return false;
    // Read again rather than hand out the scratch record, which still holds
    // whichever pad was read last.
    result = device->GetDeviceState(sizeof(DIJOYSTATE), &s_joyState);
  }
  if (FAILED(result)) return false;

  // Reached only after a successful read, so state is left untouched whenever false is returned.
  std::memcpy(state, &s_joyState, JOYSTATE_AXES_BYTES);
  // DIJOYSTATE holds 32 buttons; the copy takes the first 16, all that JoystickState has room for.
  std::memcpy(state->rgbButtons, s_joyState.rgbButtons, sizeof(state->rgbButtons));
  return true;
}

bool joystickRumble(int index, float left, float right) {
  if (!validIndex(index) || !s_joysticks.used[index] || s_joysticks.device[index] == nullptr) return false;
  // 1.7 becomes 1 and -0.2 becomes 0. NaN fails the first comparison and so ends as 0.
  auto motor = [](float level) { return level > 0.0f ? (level < 1.0f ? level : 1.0f) : 0.0f; };  // NaN: still
  platform::dinput::InputBackend& backend = platform::dinput::currentInputBackend();
  // The back end's list also holds other device types and has its own numbering, so the pad is
  // matched by type and GUID, not by index.
  for (int i = 0; i < backend.deviceCount(); ++i) {
    const platform::dinput::BackendDevice* device = backend.deviceAt(i);
    if (device && device->type == platform::dinput::BackendDeviceType::Joystick &&
        device->instanceGuid == s_joysticks.instance[index]) {
      backend.rumble(device->id, motor(left), motor(right));
      return true;
    }
  }
  return false;
}

// Also the clean-up for joystickInit's failures, so it accepts a partly filled table. Devices go
// before the interface that created them; a borrowed interface is only forgotten, as its owner
// releases it.
void joystickShutdown() {
  for (int i = 0; i < MAX_JOYSTICKS; ++i) {
    if (s_joysticks.device[i] != nullptr) {
      s_joysticks.device[i]->Unacquire();
      input_detail::releaseInterface(s_joysticks.device[i]);
    }
    s_joysticks.used[i] = false;
  }
  if (s_joysticks.ownsDirectInput) input_detail::releaseInterface(s_joysticks.pDirectInput);
  s_joysticks.pDirectInput = nullptr;
  s_joysticks.ownsDirectInput = false;
}
