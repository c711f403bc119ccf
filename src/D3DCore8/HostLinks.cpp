/*
 * Keeps the window-side state in one static record that the functions here read and write, and
 * passes log text and input requests on to the logging and input code. Window requests only store
 * a value or raise a counter. Callbacks sit in a table of four kinds with ten slots each:
 * registerCallback returns the slot it filled as a handle, and removeCallback empties that slot
 * for reuse.
 */
#include "D3DCore8/HostLinks.h"

#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/Log.h"

#include <cstddef>

// The window half is a STAND-IN until the window core is linked in (see HostLinks.h);
// the input half goes to the keyboard and mouse.

namespace hostlink {

StandInState& hostLinkState() {
  static StandInState state;
  return state;
}

HWND mainWindow() { return hostLinkState().window; }
void setDeviceLost(bool lost) { hostLinkState().deviceLost = lost; }
bool deviceLost() { return hostLinkState().deviceLost; }
void setFullScreen(bool fullScreen) { hostLinkState().fullScreen = fullScreen; }
void setCursorVisible(bool show) { hostLinkState().cursorVisible = show; }

void setClientSize(int width, int height) {
  hostLinkState().clientWidth = width;
  hostLinkState().clientHeight = height;
}

// Takes the first free slot of its kind. For an unknown kind or a full row nothing is stored, and
// the handle keeps its default Index.
HostCallbackHandle registerCallback(std::uint32_t kind, void (*function)()) {
  HostCallbackHandle handle;
  handle.Type = kind;
  if (kind >= 4) return handle;
  for (int i = 0; i < 10; ++i) {
    if (hostLinkState().callbacks[kind][i] == nullptr) {
      hostLinkState().callbacks[kind][i] = function;
      handle.Index = i;
      return handle;
    }
  }
  ASSERT(false);
  return handle;
}

void removeCallback(HostCallbackHandle handle) {
  const bool valid = handle.Type < 4 && handle.Index >= 0 && handle.Index < 10;
  ASSERT(valid && hostLinkState().callbacks[handle.Type][handle.Index] != NULL);
  if (valid) hostLinkState().callbacks[handle.Type][handle.Index] = nullptr;
}

void logMessage(const char* text) { writeLogEntry(text); }
void activateWindow() { ++hostLinkState().activations; }
void eraseBackground() { ++hostLinkState().erases; }
void unacquireInput() {
  ++hostLinkState().unacquires;
  mouseUnacquire();
  keyboardUnacquire();
}

void acquireInput() {
  ++hostLinkState().acquires;
  keyboardAcquire();
  mouseAcquire();
}

}  // namespace hostlink
