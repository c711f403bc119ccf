/*
 * Turns a back-end device description into a flat list of objects, then fits a caller's data
 * format onto that list. The position of an object in the list is its identity: offsetOf in the
 * mapping runs parallel to it, so the list must keep its order once a mapping exists. The device
 * code builds the list at construction and maps it again for each new format. Small helpers give
 * object sizes and the device type codes.
 */
#include "platform/dinput/DeviceObjects.h"

#include <algorithm>
#include <cstdio>

namespace platform::dinput {

namespace {

// The type word packs the kind into the low byte and the instance above it, so pad axis 1 becomes
// 0x02 | 0x0100 = 0x0102. Names longer than 31 characters are cut to fit.
DeviceObject makeObject(const GUID* guidType, DWORD kind, DWORD instance, DWORD nativeOffset,
                        BackendEventType source, std::uint32_t index, const char* name, DWORD flags = 0) {
  DeviceObject object{};
  object.guidType = guidType;
  object.type = kind | DIDFT_MAKEINSTANCE(instance);
  object.flags = flags;
  object.nativeOffset = nativeOffset;
  object.source = source;
  object.index = index;
  std::snprintf(object.name, sizeof(object.name), "%s", name);
  return object;
}

const GUID* const kPadAxisGuids[kMaxBackendAxes] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                                    &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
const char* const kPadAxisNames[kMaxBackendAxes] = {"X Axis",     "Y Axis",     "Z Axis",   "X Rotation",
                                                    "Y Rotation", "Z Rotation", "Slider 0", "Slider 1"};
const char* const kMouseAxisNames[3] = {"X Axis", "Y Axis", "Wheel"};
const GUID* const kMouseAxisGuids[3] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis};

bool guidMatches(const DIOBJECTDATAFORMAT& entry, const DeviceObject& object) {
  return entry.pguid == nullptr || *entry.pguid == *object.guidType;
}

// The no-data and collection bits are dropped from the wanted kind, and a kind of 0 then accepts
// any object. Otherwise one shared bit is enough: an entry of 0x00FFFF03 accepts mouse axis X,
// type 0x01, because 3 & 1 is not 0 and instance 0xFFFF is the wildcard.
bool typeMatches(const DIOBJECTDATAFORMAT& entry, const DeviceObject& object) {
  const DWORD wanted = DIDFT_GETTYPE(entry.dwType) & ~DIDFT_NODATA & ~DIDFT_COLLECTION;
  if (wanted != 0 && (wanted & DIDFT_GETTYPE(object.type)) == 0) return false;
  const DWORD instance = DIDFT_GETINSTANCE(entry.dwType);
  return instance == 0xFFFF || instance == DIDFT_GETINSTANCE(object.type);
}

}  // namespace

std::vector<DeviceObject> deviceObjectsFor(const BackendDevice& device) {
  std::vector<DeviceObject> objects;
  char name[32];
  switch (device.type) {
    case BackendDeviceType::Keyboard:
      // Code 0 gets no object, so a key event with index 0 finds nothing and is dropped.
      for (DWORD code = 1; code < 256; ++code) {
        std::snprintf(name, sizeof(name), "Key 0x%02X", static_cast<unsigned>(code));
        objects.push_back(makeObject(&GUID_Key, DIDFT_PSHBUTTON, code, code, BackendEventType::Key, code, name));
      }
      break;
    case BackendDeviceType::Mouse: {
      // The clamp keeps the index inside the three-entry name and GUID tables, and the offsets
      // below the buttons, which start at 12.
      const int axes = std::clamp(device.axes, 0, 3);
      for (int axis = 0; axis < axes; ++axis) {
        objects.push_back(makeObject(kMouseAxisGuids[axis], DIDFT_RELAXIS, axis, axis * 4, BackendEventType::Axis,
                                     axis, kMouseAxisNames[axis]));
      }
      const int buttons = std::clamp(device.buttons, 0, kMaxMouseButtons);
      for (int button = 0; button < buttons; ++button) {
        std::snprintf(name, sizeof(name), "Button %d", button);
        objects.push_back(makeObject(&GUID_Button, DIDFT_PSHBUTTON, button, 12 + button, BackendEventType::Button,
                                     button, name));
      }
      break;
    }
    case BackendDeviceType::Joystick: {
      const int axes = std::clamp(device.axes, 0, kMaxBackendAxes);
      for (int axis = 0; axis < axes; ++axis) {
        objects.push_back(makeObject(kPadAxisGuids[axis], DIDFT_ABSAXIS, axis, axis * 4, BackendEventType::Axis, axis,
                                     kPadAxisNames[axis], DIDOI_ASPECTPOSITION));
      }
      const int hats = std::clamp(device.hats, 0, kMaxBackendHats);
      for (int hat = 0; hat < hats; ++hat) {
        std::snprintf(name, sizeof(name), "Hat Switch %d", hat);
        // Hats follow the eight 4-byte axes, so hat 1 sits at 32 + 4 = 36, as in DIJOYSTATE.
        objects.push_back(makeObject(&GUID_POV, DIDFT_POV, hat, 32 + hat * 4, BackendEventType::Hat, hat, name));
      }
      const int buttons = std::clamp(device.buttons, 0, kMaxBackendButtons);
      for (int button = 0; button < buttons; ++button) {
        std::snprintf(name, sizeof(name), "Button %d", button);
        objects.push_back(makeObject(&GUID_Button, DIDFT_PSHBUTTON, button, 48 + button, BackendEventType::Button,
                                     button, name));
      }
      break;
    }
  }
  return objects;
}

// A button or key takes one byte; everything else, axes and hats included, takes a 4-byte value.
DWORD objectDataSize(DWORD type) { return (DIDFT_GETTYPE(type) & DIDFT_BUTTON) != 0 ? 1 : 4; }

// Entries are served in format order and each claims the first free object that fits, so a broad
// entry placed early can take an object that a later, narrower one wanted.
bool mapDataFormat(const DIDATAFORMAT& format, const std::vector<DeviceObject>& objects, FormatMapping& mapping) {
  if (format.dwSize != sizeof(DIDATAFORMAT) || format.dwObjSize != sizeof(DIOBJECTDATAFORMAT)) return false;
  if (format.dwDataSize == 0 || format.dwDataSize % 4 != 0) return false;
  if (format.dwNumObjs != 0 && format.rgodf == nullptr) return false;

  FormatMapping result;
  result.dataSize = format.dwDataSize;
  result.offsetOf.assign(objects.size(), kUnmapped);
  for (DWORD i = 0; i < format.dwNumObjs; ++i) {
    const DIOBJECTDATAFORMAT& entry = format.rgodf[i];
    const DWORD size = objectDataSize(entry.dwType);
    // The first test must come first, because the unsigned subtraction would wrap for an offset
    // beyond the record. With 16 bytes of data, a button at 15 fits (16 - 15 = 1), but an axis at
    // 16 leaves 0 and is refused.
    if (entry.dwOfs > format.dwDataSize || format.dwDataSize - entry.dwOfs < size) return false;
    if (size == 4 && entry.dwOfs % 4 != 0) return false;
    bool found = false;
    for (std::size_t n = 0; n < objects.size(); ++n) {
      if (result.offsetOf[n] != kUnmapped) continue;
      if (!guidMatches(entry, objects[n]) || !typeMatches(entry, objects[n])) continue;
      result.offsetOf[n] = entry.dwOfs;
      found = true;
      break;
    }
    if (!found) {
      if ((entry.dwType & DIDFT_OPTIONAL) == 0) return false;
      // Unfilled hat slots are remembered because zero would read as north. With a one-hat pad and
      // the standard joystick format these are offsets 36, 40 and 44.
      if ((DIDFT_GETTYPE(entry.dwType) & DIDFT_POV) != 0) result.emptyPovs.push_back(entry.dwOfs);
    }
  }
  // The caller's mapping changes only here, so a refused format leaves it as it was.
  mapping = std::move(result);
  return true;
}

BYTE deviceTypeCode(BackendDeviceType type) {
  switch (type) {
    case BackendDeviceType::Keyboard:
      return DIDEVTYPE_KEYBOARD;
    case BackendDeviceType::Mouse:
      return DIDEVTYPE_MOUSE;
    case BackendDeviceType::Joystick:
      return DIDEVTYPE_JOYSTICK;
  }
  return DIDEVTYPE_DEVICE;
}

// Keyboard gives 0x0403, mouse 0x0202 and joystick 0x00010404.
DWORD deviceTypeWord(BackendDeviceType type) {
  switch (type) {
    case BackendDeviceType::Keyboard:
      return DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8);
    case BackendDeviceType::Mouse:
      return DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8);
    case BackendDeviceType::Joystick:
      return DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_GAMEPAD << 8) | DIDEVTYPE_HID;
  }
  return DIDEVTYPE_DEVICE;
}

}  // namespace platform::dinput
