#pragma once
// The objects (keys, axes, buttons, hats) a device reports, as DirectInput
// lists them, and the data-format mapping that places them in a state record.
#include "platform/dinput/DInputTypes.h"
#include "platform/dinput/InputBackend.h"

#include <vector>

namespace platform::dinput {

struct DeviceObject {
  const GUID* guidType;
  DWORD type;          // DIDFT_* kind bits | DIDFT_MAKEINSTANCE(instance)
  DWORD flags;         // DIDOI_* flags
  DWORD nativeOffset;  // offset in the device's standard state record
  BackendEventType source;
  std::uint32_t index;  // key code, axis, button or hat number of the back end
  char name[32];
};

std::vector<DeviceObject> deviceObjectsFor(const BackendDevice& device);

constexpr DWORD kUnmapped = 0xFFFFFFFFu;

struct FormatMapping {
  DWORD dataSize = 0;
  std::vector<DWORD> offsetOf;  // per device object: its offset, or kUnmapped
  std::vector<DWORD> emptyPovs; // POV slots of the format no object filled
};

// Matches each format entry with the first unused object of the right type,
// type GUID and instance. False when the format is malformed or a required
// entry finds no object.
bool mapDataFormat(const DIDATAFORMAT& format, const std::vector<DeviceObject>& objects,
                   FormatMapping& mapping);

// Bytes an object of this type occupies in a state record.
DWORD objectDataSize(DWORD type);

BYTE deviceTypeCode(BackendDeviceType type);
DWORD deviceTypeWord(BackendDeviceType type);  // type, subtype and HID flag for dwDevType

}  // namespace platform::dinput
