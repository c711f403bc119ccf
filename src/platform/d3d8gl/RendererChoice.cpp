#include "platform/d3d8gl/RendererChoice.h"

#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/d3d8gl/GlSystem.h"

#include <cstdlib>
#include <cstring>

namespace d3d8gl {

namespace {

WindowPlatformFactory g_windowFactory = nullptr;

bool named(const char* forced, const char* name) { return forced != nullptr && std::strcmp(forced, name) == 0; }

}  // namespace

void setWindowPlatformFactory(WindowPlatformFactory factory) { g_windowFactory = factory; }

RendererChoice chooseRenderer(const char* forced, bool windowContext, bool offscreenContext) {
  RendererChoice c;
  const bool automatic = forced == nullptr || *forced == '\0';
  if (named(forced, "headless")) return c;
  if (!automatic && !named(forced, "window") && !named(forced, "egl"))
    c.note = std::string(kRendererVariable) + "=" + forced + " is not one of window, egl, headless; choosing as usual";
  if (named(forced, "egl")) {
    if (offscreenContext) {
      c.kind = RendererKind::Offscreen;
      return c;
    }
    c.note = "EGL cannot make an OpenGL context";
    return c;
  }
  if (windowContext) {
    c.kind = RendererKind::Window;
    return c;
  }
  if (named(forced, "window")) c.note = "no window GL context is available";
  c.kind = offscreenContext ? RendererKind::Offscreen : RendererKind::Headless;
  return c;
}

std::string installRenderer() {
  const char* forced = std::getenv(kRendererVariable);
  const bool wantsHeadless = named(forced, "headless");
  // Only try what could be chosen: a context is not made for nothing.
  static std::unique_ptr<GlPlatform> window;
  std::string windowWhy, offscreenWhy;
  if (!wantsHeadless && !named(forced, "egl") && g_windowFactory) window = g_windowFactory(&windowWhy);
  GlPlatform* offscreen = nullptr;
  if (!wantsHeadless && !window) offscreen = offscreenPlatform(&offscreenWhy);
  const RendererChoice choice = chooseRenderer(forced, window != nullptr, offscreen != nullptr);

  static std::unique_ptr<GlSystem> system;
  std::string line;
  switch (choice.kind) {
    case RendererKind::Window:
      system = std::make_unique<GlSystem>(*window);
      line = "Drawing with OpenGL in the window (" + window->describe() + ")";
      break;
    case RendererKind::Offscreen:
      system = std::make_unique<GlSystem>(*offscreen);
      line = "Drawing with OpenGL offscreen (" + offscreen->describe() + "); screenshots show the picture";
      break;
    case RendererKind::Headless:
      line = "Drawing nothing: headless renderer";
      if (!offscreenWhy.empty()) line += " (" + offscreenWhy + ")";
      break;
  }
  d3d8::installSystemBackEnd(system.get());
  if (!choice.note.empty()) line += "; " + choice.note;
  line += ". Set " + std::string(kRendererVariable) + " to window, egl or headless to choose; stop with Ctrl-C";
  return line;
}

}  // namespace d3d8gl
