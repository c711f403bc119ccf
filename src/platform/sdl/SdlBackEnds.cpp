/*
 * Decides whether SDL or the headless back ends serve the program, and puts the SDL ones in and
 * out of the process-wide slots for windows, input and Direct3D. startSdl only brings the library
 * up and reports its choice; installSdlBackEnds then builds the objects and hands them to
 * g_running, and uninstallSdlBackEnds undoes that. g_sdlStarted is kept apart from g_running
 * because SDL may run with nothing installed. Teardown takes the back ends first and SDL last,
 * since the input object's destructor still calls SDL.
 */
#include "platform/sdl/SdlBackEnds.h"

#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/gldriver/GlDriverPin.h"
#include "platform/sdl/DisplayLoss.h"
#include "platform/dinput/InputBackend.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlLibrary.h"
#include "platform/sdl/SdlWindowBackend.h"
#include "platform/sdl/SdlWindowHook.h"
#include "platform/win32/WindowBackend.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>

namespace platform::sdl {

namespace {

// Members die in reverse order, so display goes before windows, to which it holds a reference and
// a pointer.
struct Running {
  std::unique_ptr<SdlWindowBackend> windows;
  std::unique_ptr<SdlInput> input;
  std::unique_ptr<SdlDisplaySystem> display;
  d3d8::SystemBackEnd* previousSystem = nullptr;
};
std::unique_ptr<Running> g_running;
bool g_sdlStarted = false;  // by startSdl, until stopSdl

bool reachesScreen(const char* driver) {
  return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

WindowBackEndChoice headless(std::string reason) {
  WindowBackEndChoice choice;
  choice.reason = std::move(reason);
  return choice;
}

}  // namespace

WindowBackEndChoice startSdl(const char* request) {
  const std::string wanted = request ? request : "";
  if (wanted == "headless") return headless("window and input back end: headless (requested)");
  const bool forced = wanted == "sdl";
  // A misspelt request ends here, before SDL is even loaded; only null, "", "auto" and "sdl" go
  // further.
  if (!forced && !wanted.empty() && wanted != "auto")
    return headless("window and input back end: headless (unknown request \"" + wanted + "\")");

  if (!sdlAvailable()) return headless("window and input back end: headless (SDL cannot be loaded)");
  // The program's own handlers turn Ctrl-C and SIGTERM into a closed window.
  libSdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Pads report whatever the focus; DirectInput's cooperative levels decide who listens.
  libSdl().SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (libSdl().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
    return headless(std::string("window and input back end: headless (SDL did not start: ") +
                    libSdl().SDL_GetError() + ")");
  const char* driver = libSdl().SDL_GetCurrentVideoDriver();
  if (!forced && !reachesScreen(driver)) {
    // Copied before SDL_Quit, because the name belongs to SDL's video driver.
    const std::string name = driver ? driver : "none";
    libSdl().SDL_Quit();
    return headless("window and input back end: headless (SDL video driver \"" + name + "\" shows nothing)");
  }

  g_sdlStarted = true;
  catchDisplayLoss(driver);
  WindowBackEndChoice choice;
  choice.kind = WindowBackEndKind::Sdl;
  choice.videoDriver = driver ? driver : "";
  choice.reason = "window and input back end: SDL (video driver \"" + choice.videoDriver + "\"" +
                  (forced ? ", requested)" : ")");
  return choice;
}

void installSdlBackEnds() {
  // A second install takes the first set down, so that previousSystem below does not pick up the
  // old wrapper.
  uninstallSdlBackEnds();
  auto running = std::make_unique<Running>();
  running->windows = std::make_unique<SdlWindowBackend>();
  running->input = std::make_unique<SdlInput>();
  running->previousSystem = &d3d8::systemBackEnd();
  // The window back end is passed twice: as the source of focus changes and as the owner of the
  // full-screen window.
  running->display = std::make_unique<SdlDisplaySystem>(*running->previousSystem, *running->windows,
                                                        running->windows.get());
  setCurrentSdlWindows(running->windows.get());
  platform::setWindowBackend(running->windows.get());
  platform::dinput::setInputBackend(running->input.get());
  d3d8::installSystemBackEnd(running->display.get());
  g_running = std::move(running);
}

WindowBackEndChoice startWindowBackEnds(const char* request) {
  WindowBackEndChoice choice = startSdl(request);
  if (choice.kind == WindowBackEndKind::Sdl) installSdlBackEnds();
  return choice;
}

void uninstallSdlBackEnds() {
  if (!g_running) return;
  // Each of these three slots is reset only while it still holds our object; a back end that
  // someone else installed since then stays.
  if (&d3d8::systemBackEnd() == g_running->display.get()) d3d8::installSystemBackEnd(g_running->previousSystem);
  if (&platform::dinput::currentInputBackend() == g_running->input.get()) platform::dinput::setInputBackend(nullptr);
  if (&platform::windowBackend() == g_running->windows.get()) platform::setWindowBackend(nullptr);
  setCurrentSdlWindows(nullptr);
  // Comes last, once the slots no longer point at these objects.
  g_running.reset();
}

void stopSdl() {
  uninstallSdlBackEnds();
  forgetGlRequest();
  // Makes a repeated stop harmless: SDL_Quit runs once for each start that chose SDL.
  if (!g_sdlStarted) return;
  g_sdlStarted = false;
  // SDL's end unloads the GL driver of any window still open, as a window's end does.
  platform::keepGlDriverLoaded();
  libSdl().SDL_Quit();
}

void stopWindowBackEnds() { stopSdl(); }

}  // namespace platform::sdl
