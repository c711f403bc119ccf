#pragma once
// Helpers shared by the keyboard, mouse and pad modules.
#include "platform/dinput/DInput.h"

namespace input_detail {

// Repeats after a failed read: the re-acquire loops and the read retries.
constexpr int REACQUIRE_RETRIES = 10;

// The substitute DirectInput needs no module handle, and the window layer
// keeps none per window.
inline HINSTANCE instanceOfWindow(HWND /*window*/) { return nullptr; }

// Releases a COM interface and clears the pointer.
template <typename T>
void releaseInterface(T*& pointer) {
  if (pointer != nullptr) {
    pointer->Release();
    pointer = nullptr;
  }
}

// The DirectInput interface a device module works through: the caller's, or one it
// creates itself (and must release at shut-down, owns = true). On failure `slot` may
// hold a created but failed interface, which the module's shut-down releases.
bool useOrCreateDirectInput(HWND window, IDirectInput7A* given, IDirectInput7A*& slot, bool& owns);

// Acquire, repeated while another program holds the device or its input
// was lost, at most REACQUIRE_RETRIES more times. True when it succeeded.
bool reacquire(IDirectInputDevice7A* device);

}  // namespace input_detail
