// The start-up choice on an X server: the SDL window draws with its own GL context unless
// a request says otherwise.
#include "BackEndChoiceCheck.h"
#include "XServer.h"

#include <sys/stat.h>

#include <cstdlib>

namespace back_end_choice_on_x_test {

namespace {

using choice_test::Case;
using choice_test::check;
using d3d8gl::RendererKind;
using platform::sdl::WindowBackEndKind;

// The cases, in a process of their own: after the EGL case GLX cannot make a context current
// in the process, so the drawing tests of this program would fail after it, in any order.
void checkTheChoices() {
  testing_support::XServer server;
  if (server.display() < 0) return;
  testing_support::ScratchDir dir;
  platform::setWindowLockFolder(dir.path().c_str());
  const std::string runtime = dir.path() + "/runtime";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("DISPLAY", server.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const Case cases[] = {
      {nullptr, nullptr, WindowBackEndKind::Sdl, RendererKind::Window, "in the window (SDL window on x11"},
      {"sdl", "window", WindowBackEndKind::Sdl, RendererKind::Window, "in the window"},
      // EGL last: GLX cannot make a context current in this process afterwards.
      {nullptr, "egl", WindowBackEndKind::Sdl, RendererKind::Offscreen, "offscreen"},
      {"headless", nullptr, WindowBackEndKind::Headless, RendererKind::Offscreen, "offscreen"},
      {"headless", "window", WindowBackEndKind::Headless, RendererKind::Offscreen, "no window GL context"},
  };
  for (const Case& c : cases) check(c);
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  platform::setWindowLockFolder(nullptr);
}

TEST(BackEndChoice, OnAnXServerTheSdlWindowDrawsUnlessARequestSaysOtherwise) {
  {
    testing_support::XServer probe;
    if (probe.display() < 0) GTEST_SKIP() << "no Xvfb";
  }
  // A fresh run of this program for the cases alone (its failures are printed there).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        checkTheChoices();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace back_end_choice_on_x_test
