// ===========================================================================================
// STAND-IN GAME FLOW. Replaced as a whole when the real start-up, state machine and
// shut-down exist. It does only what the layers built so far allow: it opens the window
// and runs empty passes, about one every 30 ms, until the window is closed.
//
// The real PreWindowStartup adds, in its order: checkSimdSupport (processor features), the
// float infinity constants, CoInitialize (failure returns false) and loading the Direct3D
// library (failure returns false). The real GameStartup creates the project data, reads
// the settings, starts the device, the front-end link, audio and input; GameFrame runs the
// game-state machine; GameShutdown undoes all that; FinalShutdown uninitialises COM and
// relaunches the program when the front end asked for it.
// ===========================================================================================
#include "Fenwold/GameFlow.h"

#include "WinCore/WinCore.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Log.h"
#include "utility/MemStacks.h"

namespace {

constexpr DWORD PASS_INTERVAL_MS = 30;
DWORD g_lastPass = 0;

}  // namespace

bool PreWindowStartup() {
  setMainThread(GetCurrentThread());
  WinCore.setAppName("Quarnel");
  WinCore.setIconId(101);
  crt::srand(0);
  initMemStacks();
  WinCore.backgroundDefault = false;
  return true;
}

bool GameStartup() {
  WinCore.showWindow(true);
  writeLogEntry("Quarnel started (stand-in game flow: an empty window until the game exists)");
  g_lastPass = timeGetTime();
  return true;
}

bool GameFrame() {
  // Left Alt + F4 closes the window, as the real frame does through the keyboard state.
  if ((GetAsyncKeyState(VK_MENU) & 0x8000) && (GetAsyncKeyState(VK_F4) & 0x8000)) {
    HWND window;
    WinCore::getHandles(&window, nullptr);
    SendMessageA(window, WM_CLOSE, 0, 0);
  }
  DWORD spent = timeGetTime() - g_lastPass;
  if (spent < PASS_INTERVAL_MS) Sleep(PASS_INTERVAL_MS - spent);
  g_lastPass = timeGetTime();
  return true;
}

void GameShutdown() {
  freeMemStacks();
  writeLogEntry("Quarnel shut down");
}

void FinalShutdown() {}
