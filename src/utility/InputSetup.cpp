#include "utility/InputSetup.h"

#include "WinCore/WinCore.h"

namespace {

constexpr int KEYBOARD_BUFFER_RECORDS = 10;

WinCoreHandle s_activateHandle = {WINCORE_ACTIVATE, -1};
WinCoreHandle s_deactivateHandle = {WINCORE_DEACTIVATE, -1};

// Only a slot this module was given is handed back: a start that failed
// before registering, or a full callback table, leaves nothing to remove.
void removeCallback(WinCoreHandle& handle) {
  if (handle.Index >= 0) WinCore.removeCallback(handle);
  handle.Index = -1;
}

}  // namespace

bool inputInit(HWND window, const bool useJoystick[MAX_JOYSTICKS]) {
  if (!keyboardInit(window, KEYBOARD_BUFFER_RECORDS, nullptr)) return false;
  keyboardAcquire();
  if (!mouseInit(window, keyboardDirectInput())) return false;
  mouseAcquire();

  JoystickList& list = inputJoystickList();
  joystickEnumerate(window, list);  // none found is fine
  if (joystickInit(window, list, useJoystick, keyboardDirectInput())) {
    joystickPresent = true;
    joystickAcquire(-1);
  } else {
    joystickPresent = false;
  }

  s_activateHandle = WinCore.registerCallback(WINCORE_ACTIVATE, inputOnActivate);
  s_deactivateHandle = WinCore.registerCallback(WINCORE_DEACTIVATE, inputOnDeactivate);
  return true;
}

void inputShutdown() {
  if (joystickPresent) joystickShutdown();
  mouseShutdown();
  keyboardShutdown();
  removeCallback(s_activateHandle);
  removeCallback(s_deactivateHandle);
}

void inputOnActivate() { keyboardAcquire(); }

void inputOnDeactivate() { keyboardUnacquire(); }
