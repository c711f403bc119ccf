// The sample level drawn through EGL for 1 to 4 players, each looking its own way, and shot
// with dumpDemoAnim: an independent Pillow check finds every player's viewport drawn and
// different from the others, and with three players the top corners cleared.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "LevelLoadFixture.h"
#include "platform/d3d8gl/RendererChoice.h"
#include "D3DCore8/Screenshot.h"
#include "GameManagement/GameObjectManager.h"
#include "WinCore/WinCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace split_screen_test {

namespace {

class SplitScreenTest : public EglLevelLoadTest {};

// Players and the two-player split; a case each, so that each level load runs on its own.
struct SplitCase {
  std::int32_t players, split;
};

class SplitScreenViewportTest : public SplitScreenTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitScreenViewportTest, EveryPlayersViewportIsDrawnAndDiffersFromTheOthers) {
#ifndef QUARNEL_PIL_PYTHON
  GTEST_SKIP() << "no Python with Pillow";
#else
  const SplitCase& c = GetParam();
  CFEGameLink& link = feLink();
  link.numplayers = c.players;
  link.gametype = 1;
  link.TwoPlayerSplit = c.split;
  resetInGameFrameState();
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  // Every player looks through the overview camera: the level's machines go.
  CGameLogic* logic = proj->getGameLogic();
  for (std::uint32_t p = 0; p < 4; ++p) {
    if (AnimalVadad* machine = logic->playerMachine(p)) logic->theObjectManager->queueDelete(machine);
    logic->players[p].vadadHandle = 0;
  }
  logic->theObjectManager->update();
  ASSERT_TRUE(createScreenshotSurface());
  proj->dumpDemoAnim = 1;
  // One camera over the vale, each player looking down at another part of it.
  const Vector3 targets[4] = {{3200.0f, 3000.0f, 900.0f}, {5000.0f, 2000.0f, 200.0f},
                              {1500.0f, 2500.0f, 200.0f}, {3200.0f, 1000.0f, 0.0f}};
  for (int p = 0; p < 4; ++p) {
    proj->getGameLogic()->players[p].overviewCamera = Vector3(3200.0f, -500.0f, 1900.0f);
    proj->getGameLogic()->players[p].overviewTarget = targets[p];
  }
  ASSERT_TRUE(InGameFrame());
  releaseScreenshotSurface();
  // The first shot in the test's own folder.
  const char* name = "Quarnel_00000.tga";
  ASSERT_TRUE(dir.exists(name)) << name;
  const std::string command = std::string(QUARNEL_PIL_PYTHON) + " " + QUARNEL_SPLIT_CHECK + " " + dir.path() + "/" +
                              name + " " + std::to_string(c.players) + " " + std::to_string(c.split) + " " +
                              std::to_string(GetScreenWidth()) + " " + std::to_string(GetScreenHeight());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  UnloadLevel();
#endif
}

INSTANTIATE_TEST_SUITE_P(PlayersAndSplit, SplitScreenViewportTest,
                         ::testing::Values(SplitCase{1, 0}, SplitCase{2, 0}, SplitCase{2, 1}, SplitCase{3, 0},
                                           SplitCase{4, 0}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                           return std::to_string(info.param.players) + "players" + (info.param.split ? "Split" : "");
                         });

}  // namespace

namespace {

// Key 1 in debug-key mode: six square shots around player 0's viewpoint, all different,
// with the view, the logic and the animation clock given back afterwards.
TEST_F(SplitScreenTest, SixViewCaptureWritesSixDistinctShotsAndRestoresTheView) {
  ASSERT_TRUE(LoadLevel());
  // The capture turns the overview camera: player 0 without the level's machine.
  {
    CGameLogic* logic = getProjData()->getGameLogic();
    if (AnimalVadad* machine = logic->playerMachine(0)) logic->theObjectManager->queueDelete(machine);
    logic->players[0].vadadHandle = 0;
    logic->theObjectManager->update();
  }
  CGlobal* proj = getProjData();
  ASSERT_TRUE(createScreenshotSurface());
  CGamePlayer& player = proj->getGameLogic()->players[0];
  player.overviewCamera = Vector3(3200.0f, -500.0f, 1900.0f);
  player.overviewTarget = Vector3(3200.0f, 3000.0f, 900.0f);
  feLink().AllowConfig = 1;
  BYTE bytes[KeyStack::CAPACITY] = {};
  KeyStack keys{bytes, 0, KeyStack::CAPACITY};
  keys.push('1');
  keys.push('+');  // newest first: the mode comes on, then the capture runs
  WinCore.pWinKeyStack = &keys;
  const TViewportSetup before = mainViewport;
  testing_support::AssertCapture asserts;
  EXPECT_TRUE(InGameFrame());
  WinCore.pWinKeyStack = nullptr;
  releaseScreenshotSurface();
  EXPECT_FALSE(asserts.sawMessage("OldAnimTime == D3DCore.GetAnimTime()"));
  std::vector<std::string> shots;
  for (int i = 0; i < 6; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Quarnel_%05d.tga", i);
    shots.push_back(dir.readFile(name));
    EXPECT_FALSE(shots.back().empty()) << name;
  }
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) EXPECT_NE(shots[i], shots[j]) << i << " " << j;
  EXPECT_FALSE(dir.exists("Quarnel_00006.tga"));
  EXPECT_EQ(player.overviewTarget.x, 3200.0f);
  EXPECT_EQ(mainViewport.nearPlaneHeight, before.nearPlaneHeight);
  EXPECT_TRUE(proj->getGameLogic()->theObjectManager->m_objectsRunning);
  EXPECT_EQ(D3DCore.FreezeAnimTime, 0);
  EXPECT_FALSE(inGameFrameState().sixViewCapture);
}

}  // namespace

}  // namespace split_screen_test
