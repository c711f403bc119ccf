// The render core on the SDL back ends and an X server: the device wrapper creates a
// full-screen device in a mode the adapter takes from the display, presents, writes a
// screenshot of the mode's size, and loses the device with the window's focus. The window's
// surface is drawn through the GL driver, which SDL loads on its own; the program's own
// leaks are still found at its end beside it.
#include "LeakCheckRun.h"
#include "XCoreFixture.h"
#include "platform/sdl/SdlBackEnds.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

bool glDriverLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* result) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium"))) *static_cast<bool*>(result) = true;
        return 0;
      },
      &found);
  return found;
}

// A block of the program's own, lost on purpose by the child case below.
__attribute__((noinline)) void loseABlockOfOurOwn() {
  char* block = new char[4321];
  asm volatile("" : : "r"(block) : "memory");  // made, and then forgotten, whatever the optimiser
}

class SdlRenderCoreTest : public XCoreTest {
 protected:
  void startBackEnds() override {
    const platform::sdl::WindowBackEndChoice choice = platform::sdl::startWindowBackEnds(nullptr);
    ASSERT_EQ(choice.kind, platform::sdl::WindowBackEndKind::Sdl) << choice.reason;
    started = true;
  }

  void stopBackEnds() override { platform::sdl::stopWindowBackEnds(); }

  void frame() {
    D3DCore.BeginScene(true, false);
    if (D3DCore.BegunScene) D3DCore.EndScene(true);
    D3DCore.Present(false);
  }
};

TEST_F(SdlRenderCoreTest, AFullScreenDeviceInADisplayModePresentsAndScreenshotsAtTheModeSize) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, true));  // Xvfb has 1024 x 768 only: shown scaled
  EXPECT_TRUE(D3DCore.FullScreen);
  EXPECT_TRUE(SDL_GetWindowFlags(platform::sdl::sdlWindowOf(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  for (int i = 0; i < 3; ++i) {
    WinCore.processMessages(true);
    frame();
  }
  EXPECT_EQ(device()->presentCount(), 3);

  ASSERT_TRUE(createScreenshotSurface());
  ASSERT_EQ(takeScreenshot(), D3D_OK);
  const std::string bytes = dir.readFile("Quarnel_00000.tga");
  ASSERT_EQ(bytes.size(), 18u + 640 * 480 * 4);
  EXPECT_EQ(bytes.substr(12, 6), std::string("\x80\x02\xE0\x01\x20\x20", 6));  // 640 x 480, 32 bits
}

TEST_F(SdlRenderCoreTest, LosingTheFocusLosesTheFullScreenDeviceUntilTheWindowIsActiveAgain) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, true));
  frame();
  ASSERT_EQ(device()->presentCount(), 1);

  pushFocus(false);
  WinCore.processMessages(true);
  EXPECT_FALSE(WinCore.active);
  frame();
  EXPECT_TRUE(D3DCore.DeviceLost);
  EXPECT_TRUE(WinCore.deviceLost);
  frame();  // still inactive: still lost, nothing presented
  EXPECT_TRUE(D3DCore.DeviceLost);
  EXPECT_EQ(device()->presentCount(), 1);

  pushFocus(true);
  WinCore.processMessages(true);  // the lost device's pump takes one message: the activation
  EXPECT_TRUE(WinCore.active);
  frame();
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_FALSE(WinCore.deviceLost);
  EXPECT_EQ(device()->presentCount(), 2);
}

TEST(SdlRenderCoreLeakCheck, ABlockOfTheProgramsOwnLostBesideTheGlDriverStillFailsTheCheck) {
  if (!testing_support::kLeakCheckAtExit) GTEST_SKIP() << "no leak check in this build";
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  testing_support::ScratchDir dir;
  const testing_support::CaseRun run = testing_support::runCaseAlone(
      "SdlRenderCoreTest.DISABLED_LosesABlockOfItsOwnOnceTheDriverDrewTheWindow", {}, dir.path() + "/child.txt");
  ASSERT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
  EXPECT_NE(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("loseABlockOfOurOwn"), std::string::npos) << run.output;
  // That block alone: nothing of the driver's is lost or reported.
  EXPECT_NE(run.output.find("SUMMARY: AddressSanitizer: 4321 byte(s) leaked in 1 allocation(s)."), std::string::npos)
      << run.output;
}

// The child of the case above.
TEST_F(SdlRenderCoreTest, DISABLED_LosesABlockOfItsOwnOnceTheDriverDrewTheWindow) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, false));
  WinCore.processMessages(true);
  frame();
  ASSERT_TRUE(glDriverLoaded());
  loseABlockOfOurOwn();
}

}  // namespace

// SDL's session-bus client on X11 keeps a block for the life of the process; Mesa's software
// rasteriser keeps caches it frees only when the driver is unloaded (the back ends keep it
// loaded to the end, so that these name it).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n";
}
