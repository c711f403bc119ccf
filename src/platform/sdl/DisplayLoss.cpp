#include "platform/sdl/DisplayLoss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace platform::sdl {

namespace {

DisplayLossStop g_stop = nullptr;
RequestRefusal g_refusal = nullptr;
std::atomic<bool> g_refused{false};

constexpr const char* kReason = "the X display's connection was lost";

// Xlib's handler types and error record, without Xlib's headers: the display is only passed
// through, and the record's head is all a report needs.
struct XErrorRecord {
  int type;
  void* display;
  unsigned long resourceId;
  unsigned long serial;
  unsigned char errorCode;
  unsigned char requestCode;
  unsigned char minorCode;
};
using XIOErrorHandler = int (*)(void* display);
using XSetIOErrorHandlerFn = XIOErrorHandler (*)(XIOErrorHandler);
using XErrorHandler = int (*)(void* display, XErrorRecord* error);
using XSetErrorHandlerFn = XErrorHandler (*)(XErrorHandler);
using XGetErrorTextFn = int (*)(void* display, int code, char* buffer, int length);
using XGetErrorDatabaseTextFn = int (*)(void* display, const char* name, const char* message,
                                        const char* fallback, char* buffer, int length);

XGetErrorTextFn g_errorText = nullptr;
XGetErrorDatabaseTextFn g_databaseText = nullptr;

int stopOnLostDisplay(void*) {
  if (g_stop) g_stop(kReason);
  // No exit handlers: they would close the window over the dead connection.
  static const char line[] = "quarnel: the X display's connection was lost\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
  ::_exit(1);
}

// "BadDrawable (invalid Pixmap or Window parameter) in X_GetGeometry"; an extension's request
// by its opcodes (its name would take a request of its own).
void describe(void* display, const XErrorRecord& error, char* out, std::size_t size) {
  char text[160] = "";
  if (g_errorText) g_errorText(display, error.errorCode, text, sizeof text);
  if (text[0] == '\0') std::snprintf(text, sizeof text, "error %u", error.errorCode);
  char request[96] = "";
  if (error.requestCode < 128 && g_databaseText) {
    char number[8];
    std::snprintf(number, sizeof number, "%u", error.requestCode);
    g_databaseText(display, "XRequest", number, "", request, sizeof request);
  }
  if (request[0] == '\0')
    std::snprintf(request, sizeof request, "request %u.%u", error.requestCode, error.minorCode);
  std::snprintf(out, size, "the X server refused a request: %s in %s (the game's window was destroyed or is unusable)",
                text, request);
}

int onRefusedRequest(void* display, XErrorRecord* error) {
  // Only the first: the requests on the gone window that follow it fail the same way.
  if (!error || g_refused.exchange(true)) return 0;
  char reason[512];  // room for the longest error text and request name the server gives
  describe(display, *error, reason, sizeof reason);
  if (g_refusal) {
    g_refusal(reason);
    return 0;
  }
  std::fprintf(stderr, "quarnel: %s\n", reason);
  std::fflush(stderr);
  ::_exit(1);
}

}  // namespace

void setDisplayLossStop(DisplayLossStop stop) { g_stop = stop; }

void setRequestRefusal(RequestRefusal refusal) { g_refusal = refusal; }

void catchDisplayLoss(const char* videoDriver) {
  if (!videoDriver || std::strcmp(videoDriver, "x11") != 0) return;
  // SDL's X11 driver has loaded Xlib by now; the handlers are the process's, whoever calls
  // Xlib (SDL's event pump, the GL driver's swap). SDL and the GL driver put their own in
  // for a moment around calls they expect to fail, and put these back.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  auto setIOHandler = reinterpret_cast<XSetIOErrorHandlerFn>(dlsym(xlib, "XSetIOErrorHandler"));
  if (setIOHandler) setIOHandler(&stopOnLostDisplay);
  g_errorText = reinterpret_cast<XGetErrorTextFn>(dlsym(xlib, "XGetErrorText"));
  g_databaseText = reinterpret_cast<XGetErrorDatabaseTextFn>(dlsym(xlib, "XGetErrorDatabaseText"));
  auto setHandler = reinterpret_cast<XSetErrorHandlerFn>(dlsym(xlib, "XSetErrorHandler"));
  if (setHandler) setHandler(&onRefusedRequest);
  dlclose(xlib);  // the NOLOAD handle only counted a reference; SDL keeps Xlib loaded
}

}  // namespace platform::sdl

// Xlib's own, with the answers zero when the server refuses the query (see the header).
extern "C" __attribute__((visibility("default"))) int XGetGeometry(void* display, unsigned long drawable,
                                                                   unsigned long* root, int* x, int* y,
                                                                   unsigned* width, unsigned* height,
                                                                   unsigned* border, unsigned* depth) {
  using Query = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                        unsigned*);
  static const Query xlibQuery = [] {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    Query query = xlib ? reinterpret_cast<Query>(dlsym(xlib, "XGetGeometry")) : nullptr;
    if (xlib) dlclose(xlib);  // only counted a reference: whoever calls this has Xlib loaded
    return query;
  }();
  *root = 0;
  *x = *y = 0;
  *width = *height = *border = *depth = 0;
  return xlibQuery ? xlibQuery(display, drawable, root, x, y, width, height, border, depth) : 0;
}
