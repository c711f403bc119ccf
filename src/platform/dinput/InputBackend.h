#pragma once
// The seam between the DirectInput substitute and whatever really delivers
// input: a list of attached devices, a queue of input events and the answer
// to "may this device be acquired now". The headless back end is scripted by
// tests; a windowing-library back end can replace it without the DirectInput
// layer or the game noticing.
#include "platform/com/Guid.h"

#include <cstdint>
#include <string>

namespace platform::dinput {

enum class BackendDeviceType : std::uint8_t { Keyboard, Mouse, Joystick };

// Highest object counts a device may report; larger counts are clipped.
constexpr int kMaxBackendAxes = 8;      // X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
constexpr int kMaxBackendHats = 4;
constexpr int kMaxBackendButtons = 32;
constexpr int kMaxMouseButtons = 8;

// Absolute axes report positions in this range; the DirectInput layer maps
// them onto each axis's range, dead zone and saturation.
constexpr std::int32_t kAxisRawMin = -32768;
constexpr std::int32_t kAxisRawMax = 32767;

// Hat directions, combined for diagonals; 0 is centred.
constexpr std::int32_t kHatUp = 0x1;
constexpr std::int32_t kHatRight = 0x2;
constexpr std::int32_t kHatDown = 0x4;
constexpr std::int32_t kHatLeft = 0x8;

struct BackendDevice {
  std::uint32_t id = 0;  // stable while the device stays attached
  BackendDeviceType type = BackendDeviceType::Keyboard;
  GUID instanceGuid = GUID_NULL;
  GUID productGuid = GUID_NULL;
  std::string instanceName;
  std::string productName;
  int axes = 0;     // mouse: X, Y and the wheel; pads: absolute axes in the order above
  int buttons = 0;  // keyboards report keys by scan code instead
  int hats = 0;
};

enum class BackendEventType : std::uint8_t {
  Key,        // index: DirectInput scan code; value: non-zero when down
  Button,     // index: button number; value: non-zero when down
  Axis,       // index: axis number; mouse: relative motion, pads: absolute position
  Hat,        // index: hat number; value: kHat* bits
  Lost,       // the device was taken away (unplugged, grabbed by the system)
  FocusLost,  // the program's window lost the foreground; device is ignored
};

struct BackendEvent {
  BackendEventType type = BackendEventType::Key;
  std::uint32_t device = 0;
  std::uint32_t index = 0;
  std::int32_t value = 0;
  std::uint32_t timeMs = 0;
};

enum class AcquireVerdict : std::uint8_t {
  Granted,
  OtherOwner,   // another program (or the system) has the device
  Unavailable,  // the device is gone or not working
};

class InputBackend {
 public:
  virtual ~InputBackend() = default;

  // Attached devices, in the order they are enumerated.
  virtual int deviceCount() const = 0;
  virtual const BackendDevice* deviceAt(int position) const = 0;

  // Takes the oldest pending event; false when none is left.
  virtual bool pollEvent(BackendEvent& event) = 0;

  // Whether the program's window has the foreground.
  virtual bool hasFocus() const = 0;

  virtual AcquireVerdict acquire(std::uint32_t device, bool exclusive) = 0;
  virtual void unacquire(std::uint32_t device) = 0;

  // Drives a pad's two rumble motors, each 0 (still) to 1 (full), until the next call; a
  // device without motors ignores it. Back ends without pad output do nothing.
  virtual void rumble(std::uint32_t /*device*/, float /*left*/, float /*right*/) {}
};

// The back end DirectInput uses. Defaults to the process's headless back end;
// a replacement must outlive every DirectInput device created while it is set.
InputBackend& currentInputBackend();
void setInputBackend(InputBackend* backend);  // null restores the headless one

}  // namespace platform::dinput
