// The HUD's shared message bar drawn through EGL over the sample level for 1 to 4 players:
// an independent Pillow check compares a frame with the HUD's pass against the same frame
// without it, and finds every changed pixel inside the box the HUD layout model gives for the last
// HUD's message anchor, with the bar spanning that box's width.
#include "D3DCore8/Screenshot.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/hud/MessageBar.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "platform/d3d8gl/RendererChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace hud_split_shot_test {

namespace {

class HudSplitShotTest : public EglLevelLoadTest {
 protected:
  void TearDown() override {
    D3DCore.FreezeAnimTime = 0;
    EglLevelLoadTest::TearDown();
  }

  // One frame with the world and its animations held still and the HUD fully faded in, so
  // that two frames differ only by what the test changes between them.
  std::string stillShot(int number) {
    for (std::uint32_t i = 0; i < MAX_NUM_HUDS; ++i) {
      CHud* h = hudAt(i);
      h->opacity = 255;
      h->fadingIn = h->fadingOut = false;
    }
    // The rest of the HUD (radar, cursors, panels) stays hidden, as while the start camera
    // holds control, and the level's objects (whose effects run on their own clocks) are not
    // drawn: only the message bar may change between two shots.
    for (CGamePlayer& p : getProjData()->getGameLogic()->players)
      if (p.gameCamera) p.gameCamera->m_holdsControl = true;
    inGameFrameState().drawObjects = false;
    getProjData()->dumpDemoAnim = 1;
    EXPECT_TRUE(InGameFrame());
    char name[64];
    std::snprintf(name, sizeof name, "Quarnel_%05d.tga", number);
    return dir.path() + "/" + name;
  }
};

// The record line the layout model reads: the screen, the scales and the viewport record.
std::string layoutRecord(const ViewportInfo& v, float globalScale, float sharedScale, float frameScale) {
  std::ostringstream line;
  line << GetScreenWidth() << ' ' << GetScreenHeight() << ' ' << globalScale << ' ' << sharedScale << ' '
       << frameScale;
  for (std::uint32_t f : {v.X, v.Y, v.Width, v.Height, v.InnerX, v.InnerY, v.InnerWidth, v.InnerHeight,
                          v.LetterboxSize, v.WindowboxSize, v.SafeAreaX, v.SafeAreaY})
    line << ' ' << f;
  return line.str();
}

struct SplitCase {
  std::int32_t players, split;
};

// One case per split: each loads the whole level and takes three shots, and the five splits
// in one case made it the longest in the suite.
class HudSplitMessageBarTest : public HudSplitShotTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(HudSplitMessageBarTest, TheMessageBarSitsAtTheLastHudsMessageAnchor) {
#ifndef QUARNEL_HUD_SHOT_PYTHON
  GTEST_SKIP() << "no Python with Pillow and numpy";
#else
  const SplitCase& c = GetParam();
  int shot = 0;
  CFEGameLink& link = feLink();
  link.numplayers = c.players;
  link.gametype = c.players > 1 ? 1 : 0;
  link.TwoPlayerSplit = c.split;
  resetInGameFrameState();
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  ASSERT_TRUE(createScreenshotSurface());
  for (int p = 0; p < 4; ++p) {
    proj->getGameLogic()->players[p].overviewCamera = Vector3(3200.0f, -500.0f, 1900.0f);
    proj->getGameLogic()->players[p].overviewTarget = Vector3(3200.0f, 3000.0f, 900.0f);
  }
  // A first frame lays out the HUDs over their viewports; then the world stands still.
  (void)stillShot(shot++);
  proj->getGameLogic()->theObjectManager->m_objectsRunning = false;
  proj->getGameLogic()->theObjectManager->m_camerasRunning = false;  // the view holds still too
  D3DCore.FreezeAnimTime = 1;
  HudTextRecord record;
  record.flags = 5;
  HudGetMessageBar()->show(u"Hold the ridge and watch the river crossing.", &record);
  proj->setTime(proj->getTime() + 1000);  // past the text's fade-in
  // The same moment with the message and without it.
  const std::string with = stillShot(shot++);
  ASSERT_TRUE(HudGetMessageBar()->isPaging());
  HudGetMessageBar()->expire();
  const std::string without = stillShot(shot++);
  releaseScreenshotSurface();
  D3DCore.FreezeAnimTime = 0;

  const std::uint32_t last = static_cast<std::uint32_t>(proj->getGameLogic()->numPlayers) - 1;
  const std::string records = dir.path() + "/record.txt";
  std::ofstream(records) << layoutRecord(HudGetViewport(last), hudGlobalScale(), hudSharedFrame()->scale,
                                         hudAt(last)->frame.scale)
                         << '\n';
  const std::string command = std::string(QUARNEL_HUD_SHOT_PYTHON) + " " + QUARNEL_HUD_SHOT_CHECK + " " + without + " " +
                              with + " " + records + " " + dir.path() + "/data/hudii/english/cursor.txt " +
                              dir.path() + "/data/hudii/fonts/reserve13.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << c.players << " players, split " << c.split << ": " << command;
  UnloadLevel();
#endif
}
INSTANTIATE_TEST_SUITE_P(Splits, HudSplitMessageBarTest,
                         ::testing::Values(SplitCase{1, 0}, SplitCase{2, 0}, SplitCase{2, 1}, SplitCase{3, 0},
                                           SplitCase{4, 0}));

}  // namespace

}  // namespace hud_split_shot_test
