// The render core on the SDL back ends and an X server: the device wrapper creates a
// full-screen device in a mode the adapter takes from the display, presents, writes a
// screenshot of the mode's size, and loses the device with the window's focus.
#include "XCoreFixture.h"
#include "platform/sdl/SdlBackEnds.h"

namespace {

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

}  // namespace

// SDL's session-bus client on X11 keeps a block for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
