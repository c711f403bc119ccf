#include "WinCore/WinCore.h"

#include "Fenwold/flow/GameFlow.h"
#include "platform/win32/Win32UserEvents.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "utility/Log.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

// Start-up that cannot go on (no Direct3D, no device, no input) ends with this code, so
// that scripts can tell it from a normal end; a second instance still ends with 0.
constexpr int EXIT_STARTUP_FAILED = 1;

KeyStack* createKeyStack() {
  auto* stack = new (std::nothrow) KeyStack{nullptr, 0, KeyStack::CAPACITY};
  if (!stack) return nullptr;
  stack->data = new (std::nothrow) BYTE[KeyStack::CAPACITY];
  if (!stack->data) stack->capacity = 0;  // pushes are then dropped
  return stack;
}

void freeKeyStack(KeyStack*& stack) {
  if (!stack) return;
  delete[] stack->data;
  delete stack;
  stack = nullptr;
}

void createWindow(HINSTANCE hInstance) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WinCore::windowProc;
  windowClass.hInstance = hInstance;
  windowClass.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(static_cast<WORD>(WinCore.iconId & 0xFFFF)));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = WinCore.appName;
  RegisterClassA(&windowClass);  // already registered by an earlier run in this process is fine

  RECT frame{WinCore::WINDOW_LEFT, WinCore::WINDOW_TOP, WinCore::WINDOW_LEFT + WinCore::WINDOW_WIDTH,
             WinCore::WINDOW_TOP + WinCore::WINDOW_HEIGHT};
  AdjustWindowRect(&frame, WinCore::WINDOW_STYLE, FALSE);
  // Created hidden: the game's start-up shows it once the display is ready.
  WinCore.MainWindowHandle =
      CreateWindowExA(0, WinCore.appName, WinCore.appName, WinCore::WINDOW_STYLE, frame.left, frame.top,
                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, hInstance, nullptr);
  WinCore::hInstance = hInstance;
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
  initListElementPool();
  WinCore.stopFrames = false;

  if (!PreWindowStartup()) return EXIT_STARTUP_FAILED;

  // One instance at a time: a second start leaves with 0. On Windows the player would see
  // the first one's window; here the second one says why it ended and how it knew.
  if (WinCore.appName && FindWindowA(WinCore.appName, nullptr)) {
    const std::string lock = platform::windowLockPath(WinCore.appName);
    const std::string reason = std::string("another ") + WinCore.appName + " is running (its window lock " +
                               (lock.empty() ? std::string("(none)") : lock) + " is held); this one ends";
    sayAndLog(reason.c_str());
    FinalShutdown();
    return 0;
  }

  createWindow(hInstance);
  HWND window = WinCore.MainWindowHandle;

  WinCore.pWinKeyStack = createKeyStack();
  ASSERT(WinCore.pWinKeyStack);
  WinCore.pWinExtendedKeyStack = createKeyStack();
  ASSERT(WinCore.pWinExtendedKeyStack);

  // Device creation pumps messages; a close taken there would leave start-up without its
  // window (and end it as a failed start).
  WinCore.starting = true;
  bool startupFailed = !GameStartup();
  WinCore.starting = false;
  if (startupFailed) {
    WinCore.endAskedBy = "the failed start";
    SendMessageA(window, WM_CLOSE, 0, 0);
    WinCore.stopFrames = true;
  }

  for (;;) {
    WinCore.processMessages(true);
    if (!WinCore.inUpdate) {
      if (WinCore.quit) break;
      if (WinCore.stopFrames) continue;
      WinCore.inUpdate = true;
      if (!GameFrame()) {
        if (!WinCore.endAskedBy) WinCore.endAskedBy = "the game's menu";
        SendMessageA(window, WM_CLOSE, 0, 0);
        WinCore.stopFrames = true;
      }
      WinCore.inUpdate = false;
    }
    if (WinCore.quit) break;
  }

  GameShutdown();
  FinalShutdown();
  WinCore.checkCallbacksRemoved();

  freeKeyStack(WinCore.pWinKeyStack);
  freeKeyStack(WinCore.pWinExtendedKeyStack);
  WinCore.setAppName(nullptr);

  freeListElementPool();
  return startupFailed ? EXIT_STARTUP_FAILED : static_cast<int>(WinCore.exitCode);
}
