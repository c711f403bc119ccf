#pragma once
// Where the key chooser reads the keyboard, the mouse and pad 0 from; tests script them.
// Defaults: keyboardGetState, mousePoll with mouseState, joystickPoll.
#include "utility/InputDevices.h"

#include <cstdint>

struct KeyChooserDevices {
  bool (*readKeyboard)(std::uint8_t keys[256]);
  bool (*pollMouse)(DIMOUSESTATE2* state);
  bool (*pollPad)(int index, JoystickState* state);
};
void setKeyChooserDevices(const KeyChooserDevices& devices);
void resetKeyChooserDevices();
