#pragma once
// What the device wrapper needs of the window core and of the input layer, in one
// place: the window handle, the window's deviceLost and fullScreen flags, the cursor,
// the client size, the window callbacks, and keyboard and mouse acquisition.
//
// The input half goes to the keyboard and mouse operations.
// STAND-IN: the window core is being built apart. Until it is part of the tree,
// HostLinks.cpp keeps the few window values itself (hostLinkState) so that the device
// wrapper can be built and tested; once it is, the window functions forward to WinCore
// and hostLinkState keeps only what tests count.
#include "platform/win32/Win32Types.h"

#include <cstdint>

// Same shape as the window core's callback handle and kinds.
constexpr std::uint32_t HOST_WINDOW_ACTIVATE = 0;
constexpr std::uint32_t HOST_WINDOW_DEACTIVATE = 1;

struct HostCallbackHandle {
  std::uint32_t Type = 0;
  std::int32_t Index = -1;
};

namespace hostlink {

HWND mainWindow();
void setDeviceLost(bool lost);
bool deviceLost();
void setFullScreen(bool fullScreen);
void setCursorVisible(bool show);
void setClientSize(int width, int height);
HostCallbackHandle registerCallback(std::uint32_t kind, void (*function)());
void removeCallback(HostCallbackHandle handle);
void logMessage(const char* text);
// Brings the window to the front and activates it, pumping one message pass after each.
void activateWindow();
// Has the window paint its lost-device picture (WM_ERASEBKGND).
void eraseBackground();
// The mouse, then the keyboard.
void unacquireInput();
void acquireInput();

// STAND-IN window state until the window core is linked in, and call counts for tests.
struct StandInState {
  HWND window = nullptr;
  bool deviceLost = false;
  bool fullScreen = false;
  bool cursorVisible = true;
  int clientWidth = 0, clientHeight = 0;
  void (*callbacks[4][10])() = {};
  int unacquires = 0;  // unacquireInput calls
  int acquires = 0;    // acquireInput calls
  int erases = 0;      // eraseBackground calls
  int activations = 0;
};
StandInState& hostLinkState();

}  // namespace hostlink
