// ===========================================================================================
// STAND-IN GAME FLOW START-UP AND SHUT-DOWN. Replaced as a whole when the real start-up and
// shut-down exist (GameFrame, the state machine, is GameStateMachine.cpp). It does only what
// the layers built so far allow: the pre-window start in full, then it opens the window,
// starts the input devices and the render core (material system, device wrapper, a
// windowed 640 x 480 device with the start-up materials) and picks the state machine's
// first state.
//
// The real GameStartup also creates the project data, reads the settings, starts the
// device through the scene core and the material system, the front-end link and audio;
// GameShutdown undoes all that; FinalShutdown relaunches the program when the front end
// asked for it.
// ===========================================================================================
#include "Fenwold/GameFlow.h"
#include "Fenwold/GameStates.h"

#include "D3DCore8/D3DCore.h"
#include "DXSetup8/DXSetup.h"
#include "DXSetup8/FourCCFile.h"
#include "MatCore8/MatCore.h"
#include "WinCore/WinCore.h"
#include "platform/com/Com.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/FatalStop.h"
#include "utility/InputSetup.h"
#include "utility/Log.h"
#include "utility/MemStacks.h"
#include "utility/vectormath.h"

#include <cstdio>

namespace {

bool g_renderStarted = false;
bool g_deviceStarted = false;

// A start-up that cannot go on: the reason goes to the log and to stderr (the window is
// about to close, so nothing else would show it).
bool startupFailed(const char* reason) {
  writeLogEntry(reason);
  sayFatalReason(reason);
  return false;
}

// The render core in the order the real start-up uses: the material system starts the
// device wrapper (which enumerates the adapters), adapter 0, device 0 and a mode are
// chosen, then the device is created with the start-up materials.
bool startRenderCore() {
  if (!MatCore.Init()) {
    const char* fourCC = fourCCFileFault();
    if (!*fourCC) return startupFailed("start-up failed: no supported 3D card found (quarnel.log says what is missing)");
    char reason[512];
    std::snprintf(reason, sizeof reason,
                  "start-up failed: no supported 3D card found: %s, so no compressed texture format is known", fourCC);
    return startupFailed(reason);
  }
  g_renderStarted = true;
  const std::int32_t mode = D3DCore.FindMode(0, 0, 640, 480);
  const std::int32_t format = mode >= 0 ? D3DCore.FindModeDepth(0, 0, mode, 32) : -1;
  const std::int32_t refresh = format >= 0 ? D3DCore.FindRefreshRate(0, 0, mode, format, 0) : -1;
  D3DCore.SelectDevice(0, 0, mode >= 0 ? mode : 0, format, refresh, 0, false, 0, 0, D3DMULTISAMPLE_NONE);
  if (!MatCore.InitDevice(true, false, 1))
    return startupFailed("start-up failed: the 640 x 480 Direct3D device could not be made (see quarnel.log)");
  g_deviceStarted = true;
  return true;
}

void stopRenderCore() {
  if (g_deviceStarted) MatCore.ShutdownDevice();
  if (g_renderStarted) MatCore.Shutdown();
  g_deviceStarted = g_renderStarted = false;
}

}  // namespace

bool PreWindowStartup() {
  setMainThread(GetCurrentThread());
  checkSimdSupport();
  initFloatInfinities();
  WinCore.setAppName("Quarnel");
  WinCore.setIconId(101);
  if (FAILED(CoInitialize(nullptr))) return startupFailed("start-up failed: COM could not be started");
  if (!DXSetup.LoadD3D()) return startupFailed("start-up failed: Direct3D 8 (d3d8.dll) could not be loaded");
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
    // The real start-up shows this on the material system's message screen; the message
    // box says it on stderr too.
    MessageBoxA(window, "Joystick/joypad not found", "Quarnel", MB_OK | MB_ICONERROR);
    return false;
  }
  mouseUnacquire();
  if (!startRenderCore()) return false;
  writeLogEntry("Quarnel started (stand-in game flow: an empty window until the game exists)");
  chooseFirstGameState();
  return true;
}

void GameShutdown() {
  stopRenderCore();
  inputShutdown();
  writeLogEntry("Quarnel shut down");
  freeMemStacks();
}

void FinalShutdown() { CoUninitialize(); }
