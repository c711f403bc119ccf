/*
 * Picks a back end from a forced name and from which GL contexts can be made, builds it and hands
 * it to the Direct3D 8 layer. installRenderer tries the contexts first, gives chooseRenderer plain
 * yes or no answers, then wraps the chosen platform in a GlSystem. The window platform and the
 * system live in g_installed, which installing, uninstalling and the program count share without a
 * lock.
 */
#include "platform/d3d8gl/RendererChoice.h"

#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/d3d8gl/GlSystem.h"

#include <cstring>

namespace d3d8gl {

namespace {

// The system is built on a reference to the platform, so the window is declared first and
// therefore destroyed last.
struct Installed {
  std::unique_ptr<GlPlatform> window;
  std::unique_ptr<GlSystem> system;
};
Installed g_installed;

bool named(const char* forced, const char* name) { return forced != nullptr && std::strcmp(forced, name) == 0; }

}  // namespace

// An unknown name such as "foo" leaves a note and then takes the automatic path. "egl" does not
// fall back to the window: without an offscreen context it goes headless.
RendererChoice chooseRenderer(const char* forced, bool windowContext, bool offscreenContext) {
  RendererChoice c;
  const bool automatic = forced == nullptr || *forced == '\0' || named(forced, "auto");
  if (named(forced, "headless")) return c;
  if (!automatic && !named(forced, "window") && !named(forced, "egl"))
    c.note = std::string(kRendererVariable) + "=" + forced + " is not one of auto, window, egl, headless; choosing as usual";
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

InstalledRenderer installRenderer(const char* forced, WindowPlatformFactory windowFactory) {
  uninstallRenderer();
  const bool wantsHeadless = named(forced, "headless");
  std::string windowWhy, offscreenWhy;
  if (!wantsHeadless && !named(forced, "egl") && windowFactory) g_installed.window = windowFactory(&windowWhy);
  GlPlatform* offscreen = nullptr;
  // Tried only when no window context was made. Passing false for an untried context does no harm,
  // since chooseRenderer returns before reading it.
  if (!wantsHeadless && !g_installed.window) offscreen = offscreenPlatform(&offscreenWhy);
  RendererChoice choice = chooseRenderer(forced, g_installed.window != nullptr, offscreen != nullptr);
  if (choice.kind != RendererKind::Window) g_installed.window.reset();
  // Say why the window could not draw when it was tried.
  if (!windowWhy.empty() && choice.kind != RendererKind::Headless)
    choice.note += (choice.note.empty() ? "" : ", ") + ("the window cannot draw: " + windowWhy);

  InstalledRenderer installed;
  installed.kind = choice.kind;
  std::string& line = installed.line;
  switch (choice.kind) {
    case RendererKind::Window:
      g_installed.window->makeCurrent();  // describe() asks the current context
      g_installed.system = std::make_unique<GlSystem>(*g_installed.window);
      line = "Drawing with OpenGL in the window (" + g_installed.window->describe() + ")";
      break;
    case RendererKind::Offscreen:
      offscreen->makeCurrent();
      g_installed.system = std::make_unique<GlSystem>(*offscreen);
      line = "Drawing with OpenGL offscreen (" + offscreen->describe() + "); screenshots show the picture";
      break;
    case RendererKind::Headless:
      line = "Drawing nothing: headless renderer";
      if (!offscreenWhy.empty()) line += " (" + offscreenWhy + ")";
      break;
  }
  // For the headless choice the system is still null, so this installs a null back end.
  d3d8::installSystemBackEnd(g_installed.system.get());
  if (!choice.note.empty()) line += "; " + choice.note;
  line += ". Set " + std::string(kRendererVariable) + " to auto, window, egl or headless to choose; stop with Ctrl-C";
  return installed;
}

// Withdraws the back end only while it is still the current one, then drops the system before the
// window it refers to.
void uninstallRenderer() {
  if (g_installed.system && &d3d8::systemBackEnd() == g_installed.system.get()) d3d8::installSystemBackEnd(nullptr);
  g_installed.system.reset();
  g_installed.window.reset();
}

int programsLinkedAtDraws() {
  const GlDevice* device = g_installed.system ? g_installed.system->lastDevice() : nullptr;
  return device ? device->programsCompiled() : 0;
}

}  // namespace d3d8gl
