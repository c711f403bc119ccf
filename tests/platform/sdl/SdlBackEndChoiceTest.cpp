// The start-up choice between the SDL back ends and the headless ones.
#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/dinput/HeadlessInput.h"
#include "platform/sdl/SdlBackEnds.h"
#include "platform/win32/HeadlessWindowBackend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace sdl_back_end_choice_test {

namespace {

using platform::sdl::WindowBackEndKind;

// True only when both the window and the input back end are the headless ones, so a switch that
// changed just one of them counts as not headless.
bool headlessInstalled() {
  return &platform::windowBackend() == &platform::headlessWindowBackend() &&
         &platform::dinput::currentInputBackend() == &platform::dinput::headlessInput();
}

// The offscreen driver starts but reaches no screen, so leaving the choice open gives the headless
// back ends and only the explicit "sdl" request gets SDL.
TEST(SdlBackEndChoice, OnlyADriverThatReachesAScreenOrARequestChoosesSdl) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  struct Case {
    const char* request;
    WindowBackEndKind kind;
    const char* reasonPart;
  };
  const Case cases[] = {
      {nullptr, WindowBackEndKind::Headless, "\"offscreen\" shows nothing"},
      {"auto", WindowBackEndKind::Headless, "\"offscreen\" shows nothing"},
      {"headless", WindowBackEndKind::Headless, "requested"},
      {"vulkan", WindowBackEndKind::Headless, "unknown request \"vulkan\""},
      {"sdl", WindowBackEndKind::Sdl, "SDL (video driver \"offscreen\", requested)"},
  };
  for (const Case& c : cases) {
    // Taken afresh before each start: a headless choice must leave this Direct3D back end in
    // place, and stopping must bring it back after SDL replaced it.
    d3d8::SystemBackEnd* system = &d3d8::systemBackEnd();
    const platform::sdl::WindowBackEndChoice choice = platform::sdl::startWindowBackEnds(c.request);
    EXPECT_EQ(choice.kind, c.kind) << choice.reason;
    EXPECT_NE(choice.reason.find(c.reasonPart), std::string::npos) << choice.reason;
    if (c.kind == WindowBackEndKind::Headless) {
      EXPECT_TRUE(headlessInstalled());
      EXPECT_EQ(SDL_WasInit(0), 0u);  // nothing of SDL is left running
      EXPECT_EQ(&d3d8::systemBackEnd(), system);
    } else {
      EXPECT_FALSE(headlessInstalled());
      EXPECT_NE(&d3d8::systemBackEnd(), system);  // the adapter view of the display
    }
    // Called after a headless choice as well, where it must change nothing.
    platform::sdl::stopWindowBackEnds();
    EXPECT_TRUE(headlessInstalled());
    EXPECT_EQ(&d3d8::systemBackEnd(), system);
  }
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace

}  // namespace sdl_back_end_choice_test
