#pragma once
// Starts and stops keyboard, mouse and pads together, and keeps the keyboard
// acquired only while the application is active (through the window's
// activate and deactivate callbacks).
#include "utility/InputDevices.h"

// Keyboard with a 10-record buffer, the mouse and the pads marked in
// useJoystick, all on the keyboard's DirectInput interface. False only when
// the keyboard or the mouse cannot be set up; sets joystickPresent.
bool inputInit(HWND window, const bool useJoystick[MAX_JOYSTICKS]);
// Pads (when present), mouse, keyboard, then the window callbacks.
void inputShutdown();

void inputOnActivate();
void inputOnDeactivate();
