// ===========================================================================================
// STAND-IN GAME FLOW. Replaced as a whole when the real start-up, state machine and
// shut-down exist. It does only what the layers built so far allow: the pre-window start
// in full, then it opens the window, starts the input devices and runs empty passes,
// about one every 30 ms, until the window is closed.
//
// The real GameStartup also creates the project data, reads the settings, starts the
// device through the scene core and the material system, the front-end link and audio;
// GameFrame runs the game-state machine; GameShutdown undoes all that; FinalShutdown
// relaunches the program when the front end asked for it.
// ===========================================================================================
#include "Fenwold/GameFlow.h"

#include "DXSetup8/DXSetup.h"
#include "WinCore/WinCore.h"
#include "platform/com/Com.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/InputSetup.h"
#include "utility/Log.h"
#include "utility/MemStacks.h"
#include "utility/vectormath.h"

namespace {

constexpr DWORD PASS_INTERVAL_MS = 30;
DWORD g_lastPass = 0;
BYTE g_keys[KEYBOARD_KEYS];  // the real game keeps this array in the front-end link

}  // namespace

bool PreWindowStartup() {
  setMainThread(GetCurrentThread());
  checkSimdSupport();
  initFloatInfinities();
  WinCore.setAppName("Quarnel");
  WinCore.setIconId(101);
  if (FAILED(CoInitialize(nullptr))) return false;
  if (!DXSetup.LoadD3D()) return false;
  crt::srand(0);
  initMemStacks();
  WinCore.backgroundDefault = false;
  return true;
}

bool GameStartup() {
  WinCore.showWindow(true);
  HWND window;
  WinCore::getHandles(&window, nullptr);
  JoystickList pads;
  joystickEnumerate(window, pads);
  bool use[MAX_JOYSTICKS] = {};
  for (int i = 0; i < pads.count && i < MAX_JOYSTICKS; ++i) use[i] = true;
  if (!inputInit(window, use)) {
    // The real start-up shows this on the material system's message screen.
    MessageBoxA(window, "Joystick/joypad not found", "Quarnel", MB_OK | MB_ICONERROR);
    return false;
  }
  mouseUnacquire();
  writeLogEntry("Quarnel started (stand-in game flow: an empty window until the game exists)");
  g_lastPass = timeGetTime();
  return true;
}

bool GameFrame() {
  // Left Alt + F4 closes the window: system keys never reach the platform's own handling.
  if (keyboardGetState(g_keys) && (g_keys[DIK_LMENU] & 0x80) && (g_keys[DIK_F4] & 0x80)) {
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
  inputShutdown();
  writeLogEntry("Quarnel shut down");
  freeMemStacks();
}

void FinalShutdown() { CoUninitialize(); }
