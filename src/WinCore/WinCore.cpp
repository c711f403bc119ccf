/*
 * Holds the main window's shared state and pumps its messages, with callback slots and window
 * sizing around it. A close passes through two flags: closeRequested is consumed by the pump that
 * finds it, and closeHeld carries it to a later pump that may close. WM_QUIT sets quit, which ends
 * the main loop.
 */
#include "WinCore/WinCore.h"

#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"

#include <cstring>

class WinCore WinCore;
HINSTANCE WinCore::hInstance = nullptr;

void resetWinCore() {
  // The name is freed first because the assignment below overwrites the pointer and the destructor
  // frees nothing; the static hInstance keeps its value.
  WinCore.setAppName(nullptr);
  WinCore = {};
}

void WinCore::setAppName(const char* name) {
  delete[] appName;
  appName = nullptr;
  if (!name) return;
  appName = heapCopy(name);
}

bool WinCore::processMessages(bool allowClose) {
  allowClose = allowClose && !starting;
  this->allowClose = allowClose;
  MSG msg{};
  auto handle = [&]() {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (msg.message == WM_QUIT && allowClose) {
      quit = true;
      exitCode = static_cast<DWORD>(msg.wParam);
    }
  };
  // GetMessageA returns 0 for WM_QUIT and -1 on failure, so the test against -1 still lets a quit
  // through to handle.
  if (!noWait && (deviceLost || minimised)) {
    // Nothing to draw: wait for exactly one message instead of spinning.
    if (GetMessageA(&msg, MainWindowHandle, 0, 0) != -1) handle();
  } else {
    while (PeekMessageA(&msg, MainWindowHandle, 0, 0, PM_REMOVE)) handle();
  }
  if (closeRequested) {
    closeRequested = false;
    closeHeld = !allowClose && MainWindowHandle != nullptr;
    return true;
  }
  if (closeHeld && allowClose) {
    // A close that came while a loading screen pumped: the player still wants out.
    closeHeld = false;
    // The flag is already down, so the nested pump cannot come back into this branch.
    if (MainWindowHandle) SendMessageA(MainWindowHandle, WM_CLOSE, 0, 0);
    return processMessages(true);
  }
  return false;
}

WinCoreHandle WinCore::registerCallback(std::uint32_t kind, WinCoreCallback function) {
  WinCoreHandle handle{kind, -1};
  if (kind >= WINCORE_NUM_KINDS) {
    ASSERT(kind < WINCORE_NUM_KINDS);
    return handle;
  }
  // The first free slot is taken, so a removed callback's slot is handed out again; when all ten
  // are in use, the handle keeps Index -1.
  for (int slot = 0; slot < WINCORE_MAX_CALLBACKS; ++slot) {
    if (!WinCoreFunc[kind][slot]) {
      WinCoreFunc[kind][slot] = function;
      handle.Index = slot;
      return handle;
    }
  }
  ASSERT(false);
  return handle;
}

void WinCore::removeCallback(WinCoreHandle Handle) {
  // A handle that names no slot (a failed registration) leaves the table alone.
  if (Handle.Type >= WINCORE_NUM_KINDS || Handle.Index < 0 || Handle.Index >= WINCORE_MAX_CALLBACKS) {
    assertFailed("WinCoreFunc[Handle.Type][Handle.Index] != NULL", __FILE__, __LINE__);
    return;
  }
  ASSERT(WinCoreFunc[Handle.Type][Handle.Index] != NULL);
  WinCoreFunc[Handle.Type][Handle.Index] = nullptr;
}

void WinCore::logMessage(const char* text) { writeLogEntry(text); }

void WinCore::getHandles(HWND* window, HINSTANCE* instance) {
  if (window) *window = ::WinCore.MainWindowHandle;
  if (instance) *instance = hInstance;
}

void WinCore::showWindow(bool show) {
  ShowWindow(MainWindowHandle, show ? SW_SHOW : SW_HIDE);
  visible = show;
}

void WinCore::setClientSize(int width, int height) {
  RECT client;
  if (!GetClientRect(MainWindowHandle, &client)) return;
  if (client.right - client.left == width && client.bottom - client.top == height) return;

  POINT topLeft{client.left, client.top};
  POINT bottomRight{client.right, client.bottom};
  ClientToScreen(MainWindowHandle, &topLeft);
  ClientToScreen(MainWindowHandle, &bottomRight);
  LONG centreX = (topLeft.x + bottomRight.x) / 2;
  LONG centreY = (topLeft.y + bottomRight.y) / 2;

  RECT frame;
  // The centre stays put: a 320 x 240 client at 200, 200 has its centre at 360, 320, so 640 x 480
  // starts at 40, 80 before the borders are added.
  frame.left = centreX - width / 2;
  frame.top = centreY - height / 2;
  frame.right = frame.left + width;
  frame.bottom = frame.top + height;
  AdjustWindowRect(&frame, WINDOW_STYLE, FALSE);
  // Keep the whole frame on the screen's top and left edges.
  if (frame.left < 0) {
    // Right moves before left is zeroed, or the width would be lost: -8 to 640 becomes 0 to 648.
    frame.right -= frame.left;
    frame.left = 0;
  }
  if (frame.top < 0) {
    frame.bottom -= frame.top;
    frame.top = 0;
  }
  SetWindowPos(MainWindowHandle, HWND_NOTOPMOST, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
}

void WinCore::clearCharCounts() {
  std::memset(charCounts, 0, sizeof charCounts);
  typedInOrder.clear();
}

bool WinCore::anyCharTyped() const {
  for (std::uint32_t count : charCounts)
    if (count != 0) return true;
  return false;
}

void WinCore::checkCallbacksRemoved() {
  for (std::uint32_t j = 0; j < WINCORE_NUM_KINDS; ++j) {
    for (int i = 0; i < WINCORE_MAX_CALLBACKS; ++i) {
      if (WinCoreFunc[j][i]) {
        assertFailed("WinCore.WinCoreFunc[j][i] == NULL", __FILE__, __LINE__);
        WinCoreFunc[j][i] = nullptr;
      }
    }
  }
}

// kind is not checked here and must be below WINCORE_NUM_KINDS. Each slot is read just before its
// call, so one cleared by an earlier callback is skipped.
void WinCore::raiseCallbacks(std::uint32_t kind) {
  // A pass of the game flow pumping messages itself (a loading screen) reaches no callback.
  for (int slot = 0; slot < WINCORE_MAX_CALLBACKS; ++slot)
    if (WinCoreFunc[kind][slot] && !inUpdate) WinCoreFunc[kind][slot]();
}
