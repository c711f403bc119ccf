#pragma once
// The device wrapper in SDL windows on an X server of the suite's own (skipped without
// Xvfb). A subclass starts its back ends in startBackEnds (setting `started` once there
// is something to stop) and stops them in stopBackEnds.
#include "D3DCore8/CoreFixture.h"
#include "D3DCore8/Screenshot.h"
#include "XServer.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlWindowHook.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

class XCoreTest : public CoreTest {
 protected:
  static void SetUpTestSuite() { server() = std::make_unique<testing_support::XServer>(); }
  static void TearDownTestSuite() { server().reset(); }

  void SetUp() override {
    if (server()->display() < 0) GTEST_SKIP() << "no Xvfb";
    const std::string runtime = dir.path() + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("DISPLAY", server()->name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    startBackEnds();
    if (HasFatalFailure()) return;
    platform::sdl::EventPump::instance().setGatherInterval(0);
    CoreTest::SetUp();
    WinCore.showWindow(true);
  }

  void TearDown() override {
    if (!started) return;
    if (psurface || pfrontBuffer) releaseScreenshotSurface();
    CoreTest::TearDown();
    stopBackEnds();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
  }

  virtual void startBackEnds() = 0;
  virtual void stopBackEnds() = 0;

  void pushFocus(bool gained) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(platform::sdl::sdlWindowOf(window));
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  bool started = false;

 private:
  static std::unique_ptr<testing_support::XServer>& server() {
    static std::unique_ptr<testing_support::XServer> made;
    return made;
  }
};
