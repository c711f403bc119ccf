/*
 * Turns SDL events into DirectInput-style events for the keyboard, the mouse and up to kMaxPads
 * game controllers. As the event pump's input sink, handle translates an SDL event and post
 * appends the outcome to pending_, which pollEvent empties one entry at a time. pads_ owns the
 * open controllers, while list_ holds copies of the device descriptions for deviceCount, deviceAt
 * and acquire, so rebuildList must follow each change to pads_. Pads come and go while the pump
 * runs, so deviceCount and pollEvent can both change the list.
 */
#include "platform/sdl/SdlInput.h"

#include "platform/dinput/DInputTypes.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlLibrary.h"
#include "platform/win32/Win32Kernel.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace platform::sdl {

using dinput::BackendDevice;
using dinput::BackendDeviceType;
using dinput::BackendEvent;
using dinput::BackendEventType;

namespace {

BackendDevice systemDevice(std::uint32_t id, BackendDeviceType type, REFGUID guid, const char* name) {
  BackendDevice device;
  device.id = id;
  device.type = type;
  device.instanceGuid = guid;
  device.productGuid = guid;
  device.instanceName = name;
  device.productName = name;
  if (type == BackendDeviceType::Mouse) {
    // The x and y motion and the wheel, which handle posts as indexes 0, 1 and 2.
    device.axes = 3;
    device.buttons = dinput::kMaxMouseButtons;
  }
  return device;
}

// DirectInput button number of each SDL controller button; -1 for the d-pad (the hat) and
// the touchpad.
int padButtonIndex(int sdlButton) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return 0;
    case SDL_CONTROLLER_BUTTON_B: return 1;
    case SDL_CONTROLLER_BUTTON_X: return 2;
    case SDL_CONTROLLER_BUTTON_Y: return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
    case SDL_CONTROLLER_BUTTON_BACK: return 6;
    case SDL_CONTROLLER_BUTTON_START: return 7;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
    case SDL_CONTROLLER_BUTTON_GUIDE: return 10;
    case SDL_CONTROLLER_BUTTON_MISC1: return 11;
    case SDL_CONTROLLER_BUTTON_PADDLE1: return 12;
    case SDL_CONTROLLER_BUTTON_PADDLE2: return 13;
    case SDL_CONTROLLER_BUTTON_PADDLE3: return 14;
    case SDL_CONTROLLER_BUTTON_PADDLE4: return 15;
    default: return -1;
  }
}

// Zero means "not on the d-pad"; padButton relies on that to tell the hat from ordinary buttons.
std::int32_t hatBit(int sdlButton) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return dinput::kHatUp;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return dinput::kHatRight;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return dinput::kHatDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return dinput::kHatLeft;
    default: return 0;
  }
}

// DirectInput mouse button of each SDL button: left, right, middle, then the rest in order.
int mouseButtonIndex(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    // SDL counts left 1, middle 2, right 3, so only middle and right change places. A button
    // number of 0 would give -1, which handle rejects.
    default: return sdlButton - 1;  // X1 = 4 -> 3, X2 = 5 -> 4, ...
  }
}

}  // namespace

SdlInput::SdlInput() {
  EventPump::instance().setInputSink(this);
  for (int i = 0; i < libSdl().SDL_NumJoysticks(); ++i)
    if (libSdl().SDL_IsGameController(i)) openPad(i);
  // openPad rebuilds the list itself; this call is what lists the keyboard and mouse when no pad
  // was opened.
  rebuildList();
}

// Must run while SDL is still up. The sink goes first, so that no event reaches an object whose
// pads are being closed.
SdlInput::~SdlInput() {
  EventPump::instance().setInputSink(nullptr);
  if (relativeMouse_) libSdl().SDL_SetRelativeMouseMode(SDL_FALSE);
  for (auto& pad : pads_) libSdl().SDL_GameControllerClose(pad->controller);
}

// Keyboard and mouse keep positions 0 and 1, while a pad's position moves down when one before it
// goes; only its id stays. Clearing the list also ends the life of pointers handed out by
// deviceAt.
void SdlInput::rebuildList() {
  list_.clear();
  list_.push_back(systemDevice(kKeyboardId, BackendDeviceType::Keyboard, GUID_SysKeyboard, "Keyboard"));
  list_.push_back(systemDevice(kMouseId, BackendDeviceType::Mouse, GUID_SysMouse, "Mouse"));
  for (const auto& pad : pads_) list_.push_back(pad->device);
}

int SdlInput::deviceCount() const {
  // Pumping first lets a pad plugged in or pulled out since the last pass count at once, which is
  // why this const method can still alter the list through the sink.
  EventPump::instance().pump();
  return static_cast<int>(list_.size());
}

// Does not pump, so positions below the last deviceCount hold as long as nothing else pumps in
// between.
const BackendDevice* SdlInput::deviceAt(int position) const {
  if (position < 0 || position >= static_cast<int>(list_.size())) return nullptr;
  return &list_[position];
}

bool SdlInput::pollEvent(BackendEvent& event) {
  // Waiting events go out before SDL is asked for more. The second test is needed because a pump
  // may bring nothing for the input side.
  if (pending_.empty()) EventPump::instance().pump();
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

dinput::AcquireVerdict SdlInput::acquire(std::uint32_t device, bool exclusive) {
  const bool known = std::any_of(list_.begin(), list_.end(), [device](const BackendDevice& d) { return d.id == device; });
  // The id of an unplugged pad has left list_, so acquiring it again is refused.
  if (!known) return dinput::AcquireVerdict::Unavailable;
  // An exclusive mouse is the game's alone: the cursor is hidden and held, motion is relative.
  if (device == kMouseId && exclusive && !relativeMouse_) {
    libSdl().SDL_SetRelativeMouseMode(SDL_TRUE);
    relativeMouse_ = true;
  }
  return dinput::AcquireVerdict::Granted;
}

void SdlInput::unacquire(std::uint32_t device) {
  // The flag limits this to relative mode that acquire switched on; the mouse's release is
  // otherwise a no-op here.
  if (device == kMouseId && relativeMouse_) {
    libSdl().SDL_SetRelativeMouseMode(SDL_FALSE);
    relativeMouse_ = false;
  }
}

void SdlInput::rumble(std::uint32_t device, float left, float right) {
  // Long enough to bridge a slow frame, short enough to stop soon after the calls do.
  constexpr Uint32 kHoldMs = 250;
  // Maps 0..1 to the motor's 16-bit range with rounding: 0.5 gives 32768, and 1.0 gives 65535.5,
  // cut to 65535. Clamping first keeps the cast in range.
  auto motor = [](float level) { return static_cast<Uint16>(std::clamp(level, 0.0f, 1.0f) * 65535.0f + 0.5f); };
  for (const auto& pad : pads_) {
    if (pad->device.id != device) continue;
    if (libSdl().SDL_GameControllerHasRumble(pad->controller)) {
      // A new call replaces the effect still running, so repeated calls keep the motors turning
      // and two zeros stop them.
      libSdl().SDL_GameControllerRumble(pad->controller, motor(left), motor(right), kHoldMs);
    }
    return;
  }
}

// The time stamp is taken when the event is translated, not when SDL recorded it.
void SdlInput::post(BackendEventType type, std::uint32_t device, std::uint32_t index, std::int32_t value) {
  pending_.push_back(BackendEvent{type, device, index, value, timeGetTime()});
}

void SdlInput::openPad(int deviceIndex) {
  if (static_cast<int>(pads_.size()) >= kMaxPads) return;
  // A device index shifts as pads come and go; the instance id stays with one connection, so pads
  // are matched by it.
  const SDL_JoystickID instance = libSdl().SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (instance < 0 || padOf(instance)) return;  // the added event of a pad opened at start
  SDL_GameController* controller = libSdl().SDL_GameControllerOpen(deviceIndex);
  if (!controller) return;
  auto pad = std::make_unique<Pad>();
  pad->controller = controller;
  pad->instance = instance;
  BackendDevice& device = pad->device;
  // The counter only goes up, so a pad that is plugged in again gets a new id and is not taken for
  // the lost one.
  device.id = nextPadId_++;
  device.type = BackendDeviceType::Joystick;
  // With vendor 0x1234 and product 0x5678, the product id's first field below becomes 0x56781234.
  const Uint16 vendor = libSdl().SDL_GameControllerGetVendor(controller);
  const Uint16 product = libSdl().SDL_GameControllerGetProduct(controller);
  // DirectInput's product id of a HID device: product and vendor, then "PIDVID".
  device.productGuid = GUID{static_cast<DWORD>(product) << 16 | vendor, 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
  // The instance id only has to be distinct while the program runs.
  device.instanceGuid = GUID{device.id, static_cast<WORD>(vendor), static_cast<WORD>(product),
                             {0x80, 0x00, 'S', 'D', 'L', 'P', 'A', 'D'}};
  const char* name = libSdl().SDL_GameControllerName(controller);
  const char* joystickName = libSdl().SDL_JoystickName(libSdl().SDL_GameControllerGetJoystick(controller));
  device.instanceName = name ? name : "Game controller";
  device.productName = joystickName ? joystickName : device.instanceName;
  device.axes = kPadAxes;
  device.buttons = kPadButtons;
  device.hats = 1;
  // The pad itself lives on the heap, so this reference survives both the move into pads_ and
  // later growth.
  Pad& added = *pad;
  pads_.push_back(std::move(pad));
  rebuildList();
  // The position the pad is in now, for readers that come before its first change.
  for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
    padAxis(added, axis, libSdl().SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis)));
  // Buttons that are up are posted as well, with value 0; a d-pad direction is posted only if it
  // changes pad.hat.
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
    padButton(added, button,
              libSdl().SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(button)) != 0);
}

void SdlInput::closePad(SDL_JoystickID instance) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [instance](const auto& pad) { return pad->instance == instance; });
  if (it == pads_.end()) return;
  // Posted before the erase, which destroys the pad that holds the id. Events the pad queued
  // earlier are still read before this one.
  post(BackendEventType::Lost, (*it)->device.id, 0, 0);
  libSdl().SDL_GameControllerClose((*it)->controller);
  pads_.erase(it);
  rebuildList();
  // A pad that found the four places taken gets the free one.
  for (int i = 0; i < libSdl().SDL_NumJoysticks(); ++i)
    if (libSdl().SDL_IsGameController(i)) openPad(i);
}

// Null for a controller that was not opened, such as one beyond kMaxPads; handle then drops its
// events.
SdlInput::Pad* SdlInput::padOf(SDL_JoystickID instance) {
  for (auto& pad : pads_)
    if (pad->instance == instance) return pad.get();
  return nullptr;
}

void SdlInput::padAxis(Pad& pad, int sdlAxis, std::int32_t value) {
  switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX: post(BackendEventType::Axis, pad.device.id, 0, value); break;
    case SDL_CONTROLLER_AXIS_LEFTY: post(BackendEventType::Axis, pad.device.id, 1, value); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: post(BackendEventType::Axis, pad.device.id, 3, value); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: post(BackendEventType::Axis, pad.device.id, 4, value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      (sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? pad.leftTrigger : pad.rightTrigger) = std::max(value, 0);
      // Both triggers share axis 2, so each one's last value is kept in the pad. Right 32767 with
      // left 10000 gives 22767 before the clamp, left alone goes negative, and two equal pulls
      // cancel to 0.
      const std::int32_t z = std::clamp(pad.rightTrigger - pad.leftTrigger, dinput::kAxisRawMin, dinput::kAxisRawMax);
      post(BackendEventType::Axis, pad.device.id, 2, z);
      break;
    }
    default: break;
  }
}

void SdlInput::padButton(Pad& pad, int sdlButton, bool down) {
  if (const std::int32_t bit = hatBit(sdlButton)) {
    // The hat value gathers the directions held: up and then right sets both bits, and letting go
    // of up leaves right.
    const std::int32_t hat = down ? (pad.hat | bit) : (pad.hat & ~bit);
    if (hat == pad.hat) return;
    pad.hat = hat;
    post(BackendEventType::Hat, pad.device.id, 0, hat);
    return;
  }
  const int index = padButtonIndex(sdlButton);
  // A control without a DirectInput number, such as the touchpad, is dropped here.
  if (index >= 0) post(BackendEventType::Button, pad.device.id, static_cast<std::uint32_t>(index), down ? 1 : 0);
}

void SdlInput::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) break;  // DirectInput sees a key go down once
      const KeyIdentity key = identifyKey(event.key.keysym.scancode, true);
      // A key that maps to no DirectInput code produces no event.
      if (key.dik != 0) post(BackendEventType::Key, kKeyboardId, key.dik, event.type == SDL_KEYDOWN ? 1 : 0);
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.xrel != 0) post(BackendEventType::Axis, kMouseId, 0, event.motion.xrel);
      if (event.motion.yrel != 0) post(BackendEventType::Axis, kMouseId, 1, event.motion.yrel);
      break;
    case SDL_MOUSEWHEEL: {
      std::int32_t notches = event.wheel.y;
      // A flipped wheel reports its values with the opposite sign; this turns them back, so that
      // both settings mean the same direction.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      // Windows counts 120 units to a wheel notch, so two notches give 240.
      if (notches != 0) post(BackendEventType::Axis, kMouseId, 2, notches * 120);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int index = mouseButtonIndex(event.button.button);
      // SDL can report more buttons than the mouse description offers; the surplus is ignored.
      if (index >= 0 && index < dinput::kMaxMouseButtons)
        post(BackendEventType::Button, kMouseId, static_cast<std::uint32_t>(index),
             event.type == SDL_MOUSEBUTTONDOWN ? 1 : 0);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // In this event "which" is a device index, as openPad expects, but in the removed event it
      // is an instance id, as closePad expects.
      openPad(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      closePad(event.cdevice.which);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = padOf(event.caxis.which)) padAxis(*pad, event.caxis.axis, event.caxis.value);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Pad* pad = padOf(event.cbutton.which))
        padButton(*pad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_WINDOWEVENT:
      // focus_ lets one loss through until the focus returns, so a repeated event posts nothing
      // more. Regaining the focus only sets the flag again.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focus_) {
        focus_ = false;
        post(BackendEventType::FocusLost, 0, 0, 0);
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focus_ = true;
      }
      break;
    default:
      break;
  }
}

}  // namespace platform::sdl
