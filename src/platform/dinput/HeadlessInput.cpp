/*
 * Simulates a keyboard, a mouse and pads in memory, so input can be scripted without hardware.
 * Scripted changes become timestamped events in one queue, which pollEvent hands out in posting
 * order. Devices live in slots that also record attachment, the acquire verdict, request counts
 * and rumble levels. Pad numbers map to slots through a second list, and both lists only grow
 * until reset empties them together.
 */
#include "platform/dinput/HeadlessInput.h"

#include "platform/dinput/DInputTypes.h"
#include "platform/win32/Win32Kernel.h"

#include <algorithm>

namespace platform::dinput {

namespace {

// Keeps pad ids clear of the keyboard's 1 and the mouse's 2: pad 0 gets 16 and pad 7 gets 23.
constexpr std::uint32_t kFirstPadId = 16;

// Pad ids made up for this back end; only their distinctness matters.
GUID padGuid(DWORD family, int pad) {
  return GUID{family, 0x5A11, static_cast<WORD>(pad), {0x80, 0x00, 0x51, 0x4E, 0x50, 0x55, 0x54, 0x00}};
}

BackendDevice systemKeyboard() {
  BackendDevice device;
  device.id = HeadlessInput::kKeyboardId;
  device.type = BackendDeviceType::Keyboard;
  device.instanceGuid = GUID_SysKeyboard;
  device.productGuid = GUID_SysKeyboard;
  device.instanceName = "Keyboard";
  device.productName = "Keyboard";
  return device;
}

BackendDevice systemMouse() {
  BackendDevice device;
  device.id = HeadlessInput::kMouseId;
  device.type = BackendDeviceType::Mouse;
  device.instanceGuid = GUID_SysMouse;
  device.productGuid = GUID_SysMouse;
  device.instanceName = "Mouse";
  device.productName = "Mouse";
  // One axis each for x, y and wheel, matching the indices 0 to 2 that moveMouse posts.
  device.axes = 3;
  device.buttons = kMaxMouseButtons;
  return device;
}

}  // namespace

HeadlessInput::HeadlessInput() { reset(); }

// padSlots_ holds positions in slots_, so the two must be cleared together. Verdicts, request
// counts and rumble records disappear with the old slots.
void HeadlessInput::reset() {
  slots_.clear();
  padSlots_.clear();
  pending_.clear();
  focus_ = true;
  slots_.push_back(Slot{systemKeyboard()});
  slots_.push_back(Slot{systemMouse()});
}

// The mask keeps the index within 0 to 255, the size of a device's key table: 0x1C8 is posted as
// 0xC8.
void HeadlessInput::pressKey(int code) { post(BackendEventType::Key, kKeyboardId, code & 0xFF, 1); }

void HeadlessInput::releaseKey(int code) { post(BackendEventType::Key, kKeyboardId, code & 0xFF, 0); }

void HeadlessInput::tapKey(int code) {
  pressKey(code);
  releaseKey(code);
}

// Values are relative motion, and an axis that did not move posts nothing. moveMouse(5, 0, -120)
// queues two events: axis 0 with 5 and axis 2 with -120.
void HeadlessInput::moveMouse(int dx, int dy, int wheel) {
  if (dx != 0) post(BackendEventType::Axis, kMouseId, 0, dx);
  if (dy != 0) post(BackendEventType::Axis, kMouseId, 1, dy);
  if (wheel != 0) post(BackendEventType::Axis, kMouseId, 2, wheel);
}

void HeadlessInput::setMouseButton(int button, bool down) {
  if (button < 0 || button >= kMaxMouseButtons) return;
  post(BackendEventType::Button, kMouseId, button, down ? 1 : 0);
}

// Pad numbers are not reused, so detached pads still count towards kMaxPads until reset. Axis,
// button and hat counts outside the supported range are clamped rather than refused.
int HeadlessInput::attachPad(const std::string& instanceName, const std::string& productName, int axes,
                             int buttons, int hats) {
  const int pad = static_cast<int>(padSlots_.size());
  if (pad >= kMaxPads) return -1;
  BackendDevice device;
  device.id = kFirstPadId + pad;
  device.type = BackendDeviceType::Joystick;
  device.instanceGuid = padGuid(0x9AD00000, pad);
  device.productGuid = padGuid(0x9AD10000, pad);
  device.instanceName = instanceName;
  device.productName = productName;
  device.axes = std::clamp(axes, 0, kMaxBackendAxes);
  device.buttons = std::clamp(buttons, 0, kMaxBackendButtons);
  device.hats = std::clamp(hats, 0, kMaxBackendHats);
  // The position is taken before the slot is added, so it is the index the new slot will have. The
  // first pad after a reset gets 2, behind keyboard and mouse.
  padSlots_.push_back(static_cast<int>(slots_.size()));
  slots_.push_back(Slot{device});
  return pad;
}

// The slot stays in place, which keeps the other pads' numbers and positions valid. A second
// detach of the same pad posts nothing.
void HeadlessInput::detachPad(int pad) {
  Slot* slot = padSlot(pad);
  if (slot == nullptr || !slot->attached) return;
  slot->attached = false;
  post(BackendEventType::Lost, slot->device.id, 0, 0);
}

std::uint32_t HeadlessInput::padDeviceId(int pad) const {
  if (pad < 0 || pad >= static_cast<int>(padSlots_.size())) return 0;
  return slots_[padSlots_[pad]].device.id;
}

void HeadlessInput::setPadAxis(int pad, int axis, std::int32_t raw) {
  Slot* slot = padSlot(pad);
  if (slot == nullptr || axis < 0 || axis >= slot->device.axes) return;
  // Unlike mouse motion, this is an absolute position, limited to the raw range before it is
  // posted.
  if (raw < kAxisRawMin) raw = kAxisRawMin;
  if (raw > kAxisRawMax) raw = kAxisRawMax;
  post(BackendEventType::Axis, slot->device.id, axis, raw);
}

void HeadlessInput::setPadHat(int pad, int hat, std::int32_t directions) {
  Slot* slot = padSlot(pad);
  if (slot == nullptr || hat < 0 || hat >= slot->device.hats) return;
  // Only the four low direction bits are kept, so 0x13 is posted as 0x3.
  post(BackendEventType::Hat, slot->device.id, hat, directions & 0xF);
}

void HeadlessInput::setPadButton(int pad, int button, bool down) {
  Slot* slot = padSlot(pad);
  if (slot == nullptr || button < 0 || button >= slot->device.buttons) return;
  post(BackendEventType::Button, slot->device.id, button, down ? 1 : 0);
}

// The device remains attached, so unlike after detachPad, a later acquire can still be granted.
void HeadlessInput::loseDevice(std::uint32_t device) { post(BackendEventType::Lost, device, 0, 0); }

void HeadlessInput::setAcquireVerdict(std::uint32_t device, AcquireVerdict verdict) {
  if (Slot* slot = find(device)) slot->verdict = verdict;
}

void HeadlessInput::setFocus(bool focus) {
  // Only the change from held to lost posts an event; repeated calls and regaining focus post
  // none. Device 0 is no device's id, since the loss concerns them all.
  if (focus_ && !focus) post(BackendEventType::FocusLost, 0, 0, 0);
  focus_ = focus;
}

int HeadlessInput::acquireRequests(std::uint32_t device) const {
  const Slot* slot = find(device);
  return slot == nullptr ? 0 : slot->acquireRequests;
}

int HeadlessInput::deviceCount() const {
  int count = 0;
  for (const Slot& slot : slots_) count += slot.attached ? 1 : 0;
  return count;
}

// Positions count attached devices only. With pads 0 and 1 attached and pad 0 then detached,
// position 2 is pad 1. The pointer leads into slots_, so attachPad or reset can invalidate it.
const BackendDevice* HeadlessInput::deviceAt(int position) const {
  for (const Slot& slot : slots_) {
    if (!slot.attached) continue;
    if (position-- == 0) return &slot.device;
  }
  return nullptr;
}

// Leaves the caller's event unchanged when the queue is empty.
bool HeadlessInput::pollEvent(BackendEvent& event) {
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

AcquireVerdict HeadlessInput::acquire(std::uint32_t device, bool /*exclusive*/) {
  Slot* slot = find(device);
  if (slot == nullptr || !slot->attached) return AcquireVerdict::Unavailable;
  // Counts requests that the verdict goes on to refuse, but not those for unknown or detached
  // devices, which have already returned.
  ++slot->acquireRequests;
  return slot->verdict;
}

void HeadlessInput::unacquire(std::uint32_t /*device*/) {}

HeadlessInput::RumbleRecord HeadlessInput::padRumble(int pad) const {
  if (pad < 0 || pad >= static_cast<int>(padSlots_.size())) return RumbleRecord{};
  return slots_[padSlots_[pad]].rumble;
}

// Requests for the keyboard, the mouse or an unknown id are ignored and not counted.
void HeadlessInput::rumble(std::uint32_t device, float left, float right) {
  Slot* slot = find(device);
  if (!slot || slot->device.type != BackendDeviceType::Joystick) return;
  slot->rumble.left = left;
  slot->rumble.right = right;
  ++slot->rumble.calls;
}

// Detached devices are found too, so callers that need an attached one must check the flag
// themselves.
HeadlessInput::Slot* HeadlessInput::find(std::uint32_t id) {
  for (Slot& slot : slots_) {
    if (slot.device.id == id) return &slot;
  }
  return nullptr;
}

const HeadlessInput::Slot* HeadlessInput::find(std::uint32_t id) const {
  for (const Slot& slot : slots_) {
    if (slot.device.id == id) return &slot;
  }
  return nullptr;
}

HeadlessInput::Slot* HeadlessInput::padSlot(int pad) {
  if (pad < 0 || pad >= static_cast<int>(padSlots_.size())) return nullptr;
  return &slots_[padSlots_[pad]];
}

void HeadlessInput::post(BackendEventType type, std::uint32_t device, std::uint32_t index, std::int32_t value) {
  // The time is taken when the event is posted, so a late poll does not alter it.
  pending_.push_back(BackendEvent{type, device, index, value, timeGetTime()});
}

// Built on first use and shared by all callers, so scripted state carries over until reset is
// called.
HeadlessInput& headlessInput() {
  static HeadlessInput backend;
  return backend;
}

}  // namespace platform::dinput
