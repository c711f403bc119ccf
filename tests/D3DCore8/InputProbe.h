#pragma once
// Keyboard and mouse of the input layer on the headless input back end, set up on the
// test's window, and whether each is acquired now.
#include "platform/win32/Win32Types.h"

namespace inputprobe {

bool start(HWND window);  // COM, keyboard and mouse set up and acquired
void stop();
// Asked without changing anything: an acquire attempt reaches the back end only when
// the device is not acquired, and the back end refuses it meanwhile.
bool keyboardAcquired();
bool mouseAcquired();

}  // namespace inputprobe
