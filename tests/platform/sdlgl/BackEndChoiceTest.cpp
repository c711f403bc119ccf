// The start-up choice without a screen: SDL's offscreen video driver reaches none, so the
// windows are headless unless SDL is asked for, and the picture is drawn offscreen.
#include "BackEndChoiceCheck.h"

namespace {

using choice_test::Case;
using choice_test::check;
using d3d8gl::RendererKind;
using platform::sdl::WindowBackEndKind;

TEST(BackEndChoice, WithoutAScreenTheWindowsAreHeadlessAndTheRendererOffscreen) {
  testing_support::ScratchDir dir;
  platform::setWindowLockFolder(dir.path().c_str());
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const Case cases[] = {
      {nullptr, nullptr, WindowBackEndKind::Headless, RendererKind::Offscreen, "offscreen"},
      {"auto", "auto", WindowBackEndKind::Headless, RendererKind::Offscreen, "offscreen"},
      {nullptr, "window", WindowBackEndKind::Headless, RendererKind::Offscreen, "no window GL context"},
      {"headless", "headless", WindowBackEndKind::Headless, RendererKind::Headless, "headless renderer"},
      {"sdl", "egl", WindowBackEndKind::Sdl, RendererKind::Offscreen, "offscreen"},
      {"sdl", "headless", WindowBackEndKind::Sdl, RendererKind::Headless, "headless renderer"},
  };
  for (const Case& c : cases) check(c);
  unsetenv("SDL_VIDEODRIVER");
  platform::setWindowLockFolder(nullptr);
}

}  // namespace

// Mesa's software rasteriser keeps caches it frees only when the driver is unloaded.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n";
}
