/*
 * Sets up COM, a reset headless back end, the keyboard, then the mouse on the keyboard's
 * DirectInput object. Teardown runs in exact reverse. Whether a device is held is judged by a
 * trial acquire, whose request count stays put if it is.
 */
#include "InputProbe.h"

#include "platform/com/ComObject.h"
#include "platform/dinput/HeadlessInput.h"
#include "utility/InputDevices.h"

namespace inputprobe {

namespace {

using platform::dinput::AcquireVerdict;
using platform::dinput::HeadlessInput;

bool acquired(std::uint32_t device, bool (*acquire)()) {
  HeadlessInput& input = platform::dinput::headlessInput();
  const int before = input.acquireRequests(device);
  input.setAcquireVerdict(device, AcquireVerdict::OtherOwner);
  acquire();
  // Granting is restored before the answer is given, so a later acquire is not refused.
  input.setAcquireVerdict(device, AcquireVerdict::Granted);
  return input.acquireRequests(device) == before;
}

}  // namespace

bool start(HWND window) {
  if (FAILED(CoInitialize(nullptr))) return false;
  platform::dinput::headlessInput().reset();
  if (!keyboardInit(window, 10, nullptr) || !mouseInit(window, keyboardDirectInput())) return false;
  keyboardAcquire();
  mouseAcquire();
  return keyboardAcquired() && mouseAcquired();
}

void stop() {
  mouseShutdown();
  keyboardShutdown();
  platform::dinput::headlessInput().reset();
  CoUninitialize();
}

bool keyboardAcquired() { return acquired(HeadlessInput::kKeyboardId, keyboardAcquire); }
bool mouseAcquired() { return acquired(HeadlessInput::kMouseId, mouseAcquire); }

}  // namespace inputprobe
