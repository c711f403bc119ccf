/*
 * Reads the system mouse through one DirectInput 7 device and publishes the result in the global
 * mouseState. mouseInit borrows the given interface or creates its own, and a failed step ends in
 * mouseShutdown. After that, mousePoll refreshes mouseState, acquiring the device again when a
 * read fails.
 */
#include "utility/InputDevices.h"
#include "utility/InputShared.h"

#include <cstring>

DIMOUSESTATE2 mouseState = {};
float mouseSensitivity = 1.0f;
bool mouseDisabled = false;

namespace {

IDirectInput7A* s_pMouseDirectInput = nullptr;
// Decides whether mouseShutdown releases the interface or merely forgets a borrowed one.
bool s_mouseOwnsDirectInput = false;
IDirectInputDevice7A* s_pMouse = nullptr;

}  // namespace

bool mouseInit(HWND window, IDirectInput7A* directInput) {
  if (s_pMouse != nullptr || s_pMouseDirectInput != nullptr) mouseShutdown();

  if (!input_detail::useOrCreateDirectInput(window, directInput, s_pMouseDirectInput, s_mouseOwnsDirectInput)) {
    mouseShutdown();
    return false;
  }

  void* device = nullptr;
  if (FAILED(s_pMouseDirectInput->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7A, &device, nullptr))) {
    mouseShutdown();
    return false;
  }
  s_pMouse = static_cast<IDirectInputDevice7A*>(device);
  // This format fixes the layout as DIMOUSESTATE2, so the size passed to GetDeviceState in
  // mousePoll must stay that of the same structure.
  if (FAILED(s_pMouse->SetDataFormat(&c_dfDIMouse2)) ||
      FAILED(s_pMouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
    mouseShutdown();
    return false;
  }
  mouseSensitivity = 1.0f;
  mouseDisabled = false;
  return true;
}

bool mousePoll() {
  if (mouseDisabled) return false;
  // No device counts as success, with mouseState left as it was.
  if (s_pMouse == nullptr) return true;
  // At most 11 rounds of read and acquire; false means every one failed and mouseState is zero.
  for (int attempt = 0; attempt <= input_detail::REACQUIRE_RETRIES; ++attempt) {
    if (SUCCEEDED(s_pMouse->GetDeviceState(sizeof(DIMOUSESTATE2), &mouseState))) return true;
    // A failed read leaves no movement or button behind; when the mouse comes
    // back the cleared state stands for this frame.
    std::memset(&mouseState, 0, sizeof(mouseState));
    if (SUCCEEDED(s_pMouse->Acquire())) return true;
  }
  return false;
}

bool mouseAcquire() {
  if (mouseDisabled || s_pMouse == nullptr) return false;
  s_pMouse->Acquire();
  return true;
}

bool mouseUnacquire() {
  if (mouseDisabled || s_pMouse == nullptr) return false;
  s_pMouse->Unacquire();
  return true;
}

void mouseShutdown() {
  if (s_pMouse != nullptr) {
    s_pMouse->Unacquire();
    input_detail::releaseInterface(s_pMouse);
  }
  if (s_mouseOwnsDirectInput) input_detail::releaseInterface(s_pMouseDirectInput);
  s_pMouseDirectInput = nullptr;
  s_mouseOwnsDirectInput = false;
}
