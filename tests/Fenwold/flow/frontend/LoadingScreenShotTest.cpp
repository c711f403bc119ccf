// The mission's loading screen as a player sees it: the sample world's script drawn on EGL at
// two sizes, while the level loads and once it waits for Return. The strip along its bottom
// edge is its own (warm bands, not the blue panel of the pause menu), one controller line shows
// and no unlabelled multiplayer number stands on a mission's screen.
#include "LevelLoadFixture.h"

#include "D3DCore8/Screenshot.h"
#include "Fenwold/flow/LoadingFE.h"
#include "platform/win32/Win32Clock.h"
#include "support/ScreenLayout.h"
#include "support/TgaPixels.h"
#include "utility/Assert.h"

#include <gtest/gtest.h>

#include <string>

namespace loading_screen_shot_test {

using testing_support::DisplaySize;
using testing_support::readTga;
using testing_support::Rgb;
using testing_support::TgaPixels;

namespace {

// A letter's pixel: the script's texts are drawn white.
bool textPixel(const Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
// The front-end panel's colours (its border and its gradient) are blue; the strip's are not.
bool panelBlue(const Rgb& p) { return p.b > p.r + 20; }

// A box of the script's 640 x 480 space.
struct Box {
  int left, top, right, bottom;
};

class LoadingScreenShotTest : public EglLevelLoadTest, public ::testing::WithParamInterface<DisplaySize> {
 protected:
  void SetUp() override {
    EglLevelLoadTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::setClock(&clock);
    ASSERT_TRUE(testing_support::changeDisplaySize(GetParam()));
    CFEGameLink& link = feLink();
    link.LoadSettingsFiles(0);
    link.gametype = 0;
    link.ActiveController = 0;
    link.Semi.CurrentGame.NextMission = 0;
    surface = createScreenshotSurface();
    ASSERT_TRUE(surface);
  }
  void TearDown() override {
    if (surface) releaseScreenshotSurface();
    resetLoadingFrontendState();
    destroyFrontendLight();
    platform::resetClock();
    EglLevelLoadTest::TearDown();
  }

  // One frame of the loading screen (it presents), and the picture it left on the screen.
  TgaPixels frame(std::int32_t waitForExit) {
    clock.advance(50);
    (void)updateLoadingFrontend(waitForExit);
    char name[64];
    nextScreenshotName(name, sizeof name);
    if (takeScreenshot() != D3D_OK) return {};
    return readTga(dir.path() + "/" + name);
  }

  // The pixels of `box` (script space) on the picture that pass `test`.
  static int count(const TgaPixels& shot, const Box& box, bool (*test)(const Rgb&)) {
    const int x0 = box.left * shot.width / 640, x1 = box.right * shot.width / 640;
    const int y0 = box.top * shot.height / 480, y1 = box.bottom * shot.height / 480;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(shot.at(x, y)) ? 1 : 0;
    return n;
  }

  void checkPicture(const TgaPixels& shot, const char* when) {
    ASSERT_TRUE(shot.ok()) << when;
    ASSERT_EQ(shot.width, static_cast<int>(GetParam().width)) << when;
    // The strip's rows, a pixel in from its edges (the filtered edge blends with the screen).
    const Box strip{0, 462, 640, 479};
    const int stripPixels = (strip.right - strip.left) * shot.width / 640 * ((strip.bottom - strip.top) * shot.height / 480);
    EXPECT_EQ(count(shot, strip, panelBlue), 0) << when << ": the strip shows the pause menu's blue panel";
    EXPECT_GT(count(shot, strip, [](const Rgb& p) { return p.r > 150 && p.g > 90 && p.b < 90; }), stripPixels / 5)
        << when << ": the strip's amber bands are missing";
    // One controller line, written from the left; nothing to the right of it where the
    // second line stood, and no number in the column on the right.
    EXPECT_GT(count(shot, Box{80, 110, 300, 136}, textPixel), 0) << when << ": no controller line";
    EXPECT_EQ(count(shot, Box{320, 110, 560, 136}, textPixel), 0) << when << ": a second controller line";
    EXPECT_EQ(count(shot, Box{420, 150, 560, 236}, textPixel), 0) << when << ": numbers on a mission's screen";
  }

  platform::VirtualClock clock{100000};
  bool surface = false;
};

TEST_P(LoadingScreenShotTest, ItsOwnStripOneControllerLineAndNoNumbers) {
  const std::uint64_t assertions = assertionFailureCount();
  initLoadingFrontend();
  ASSERT_TRUE(LoadingFE.IsInitialised());
  checkPicture(frame(0), "while the level loads");
  if (HasFatalFailure()) return;
  // The level is in: the screen waits for Return.
  resetIngameFrontendElements();
  checkPicture(frame(1), "waiting for Return");
  // Its pictures load as every texture must (square, a power of two).
  EXPECT_EQ(assertionFailureCount(), assertions) << "the loading screen raised assertions";
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadingScreenShotTest,
                         ::testing::Values(DisplaySize{640, 480}, DisplaySize{1024, 768}),
                         [](const ::testing::TestParamInfo<DisplaySize>& info) {
                           return testing_support::sizeName(info.param);
                         });

}  // namespace

}  // namespace loading_screen_shot_test
