#include "platform/sdl/DisplayLoss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace platform::sdl {

namespace {

DisplayLossStop g_stop = nullptr;

constexpr const char* kReason = "the X display's connection was lost";

// Xlib's handler type, without Xlib's headers: the display is only passed through.
using XIOErrorHandler = int (*)(void* display);
using XSetIOErrorHandlerFn = XIOErrorHandler (*)(XIOErrorHandler);

int stopOnLostDisplay(void*) {
  if (g_stop) g_stop(kReason);
  // No exit handlers: they would close the window over the dead connection.
  static const char line[] = "quarnel: the X display's connection was lost\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
  ::_exit(1);
}

}  // namespace

void setDisplayLossStop(DisplayLossStop stop) { g_stop = stop; }

void catchDisplayLoss(const char* videoDriver) {
  if (!videoDriver || std::strcmp(videoDriver, "x11") != 0) return;
  // SDL's X11 driver has loaded Xlib by now; the handler is the process's, whoever calls Xlib
  // (SDL's event pump, the GL driver's swap).
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  auto setHandler = reinterpret_cast<XSetIOErrorHandlerFn>(dlsym(xlib, "XSetIOErrorHandler"));
  if (setHandler) setHandler(&stopOnLostDisplay);
  dlclose(xlib);  // the NOLOAD handle only counted a reference; SDL keeps Xlib loaded
}

}  // namespace platform::sdl
