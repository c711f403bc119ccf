#include "InputProbe.h"

#include "platform/com/ComObject.h"
#include "platform/dinput/HeadlessInput.h"
#include "utility/InputDevices.h"

namespace inputprobe {

using platform::dinput::HeadlessInput;

bool start() {
  if (FAILED(CoInitialize(nullptr))) return false;
  platform::dinput::headlessInput().reset();
  const HWND window = reinterpret_cast<HWND>(0x2000);
  if (!keyboardInit(window, 10, nullptr) || !mouseInit(window, keyboardDirectInput())) return false;
  keyboardAcquire();
  mouseAcquire();
  return true;
}

void stop() {
  mouseShutdown();
  keyboardShutdown();
  platform::dinput::headlessInput().reset();
  CoUninitialize();
}

bool keyboardReads() {
  BYTE keys[KEYBOARD_KEYS];
  return keyboardGetState(keys);
}

bool mouseReads() {
  const int before = mouseAcquireRequests();
  return mousePoll() && mouseAcquireRequests() == before;
}

int keyboardAcquireRequests() { return platform::dinput::headlessInput().acquireRequests(HeadlessInput::kKeyboardId); }
int mouseAcquireRequests() { return platform::dinput::headlessInput().acquireRequests(HeadlessInput::kMouseId); }

}  // namespace inputprobe
