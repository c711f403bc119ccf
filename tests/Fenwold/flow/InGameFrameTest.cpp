// The in-game frame over the loaded sample level on a virtual clock: the catch-up steps and
// the dropped time, passes that step nothing, skipped renders with every-pass screenshots,
// the typed debug keys, the player viewports and the listener's fallback.
#include "Fenwold/camera/CameraSetup.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/Screenshot.h"
#include "Fenwold/flow/InGameDebug.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/SettingsFiles.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/MessageBar.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/ScriptMissionObjects.h"
#include "LevelLoadFixture.h"
#include "WinCore/WinCore.h"
#include "platform/win32/Win32Clock.h"
#include "utility/InputDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace in_game_frame_test {

namespace {

using testing_support::AssertCapture;

class InGameFrameTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    platform::setClock(&clock);
    resetInGameFrameState();
    ASSERT_TRUE(LoadLevel());
    proj = getProjData();
    proj->realClock.start();
    WinCore.pWinKeyStack = &keys;
  }
  void TearDown() override {
    WinCore.pWinKeyStack = nullptr;
    platform::resetClock();
    resetInGameFrameState();
    LevelLoadTest::TearDown();
  }
  void type(const char* text) {
    for (; *text; ++text) keys.push(static_cast<BYTE>(*text));
  }
  // Player 0 without a machine: the level's own machine goes, and the view falls back to
  // the overview camera.
  void dropPlayerMachine() {
    CGameLogic* logic = proj->getGameLogic();
    if (AnimalVadad* machine = logic->playerMachine(0)) logic->theObjectManager->queueDelete(machine);
    logic->players[0].vadadHandle = 0;
    logic->theObjectManager->update();
  }

  platform::VirtualClock clock{5000};
  BYTE keyBytes[KeyStack::CAPACITY] = {};
  KeyStack keys{keyBytes, 0, KeyStack::CAPACITY};
  CGlobal* proj = nullptr;
};

TEST_F(InGameFrameTest, CatchUpRunsAtMostThreeStepsAndDropsTheRest) {
  proj->variableUpdate = 1;
  proj->variableUpdateTime = 33;
  const std::uint32_t gameTime = proj->getTime();
  clock.advance(200);
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(inGameFrameState().stepsRun, 3u);
  EXPECT_EQ(proj->getTime(), gameTime + 99);
  EXPECT_EQ(proj->realClock.elapsed, gameTime + 99);  // the other 101 ms are not owed any more

  // Earlier than one step after: no step, but the objects' pass and the picture still run.
  const std::uint32_t logicTime = proj->getGameLogic()->logicTime;
  clock.advance(10);
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(inGameFrameState().stepsRun, 3u);
  EXPECT_EQ(proj->getGameLogic()->logicTime, logicTime);
  EXPECT_EQ(inGameFrameState().passesRendered, 2u);
}

// The level script's timed connections fire from the frame's steps: the timer three seconds
// in sends the radio message, and nothing goes before. The coms' main channel puts its
// subtitle (the level's coms text) on the HUD's message bar.
TEST_F(InGameFrameTest, TheLevelScriptsTimerSendsTheRadioMessageThreeSecondsIn) {
  proj->variableUpdate = 1;
  proj->variableUpdateTime = 33;
  moduleSettings().skipFrames = 16;  // the steps matter here, not the pictures
  feLink().Subtitles = 1;
  auto* radio = dynamic_cast<CScriptMssg*>(proj->getGameLogic()->theObjectManager->findInNameTable("vale radio"));
  ASSERT_NE(radio, nullptr);
  const std::uint32_t start = proj->getTime();
  auto playUntil = [&](std::uint32_t ms) {
    while (proj->getTime() - start < ms) {
      clock.advance(33);
      ASSERT_TRUE(InGameFrame());
    }
  };
  playUntil(2800);
  EXPECT_EQ(radio->d_played, 0);
  EXPECT_FALSE(comsState().mainBusy);
  EXPECT_FALSE(HudGetMessageBar()->isActive());
  playUntil(3600);
  EXPECT_EQ(radio->d_played, 1);
  // The message waits while the level's start camera holds the controls; its spin over, the
  // next drawn pass shows it.
  CGameCamera* camera = proj->getGameLogic()->players[0].gameCamera;
  ASSERT_NE(camera, nullptr);
  camera->m_holdsControl = false;
  playUntil(3600 + 20 * 33);
  EXPECT_TRUE(comsState().mainBusy);
  HudMessageBar* bar = HudGetMessageBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isActive());
  const std::u16string shown = std::u16string(bar->line1()) + u" " + bar->line2();
  EXPECT_NE(shown.find(u"Command to all units"), std::u16string::npos);
  // Its speech needs a back end that streams: tests/Fenwold/hud/coms_in_level.py hears it in
  // the real program.
}

// The radio message ends when its sample's length of game time has passed, at that step,
// whether the game draws every pass or seldom and however many steps a pass takes: the
// level's script goes on from its end at the same step in a replay drawn frame by frame.
TEST_F(InGameFrameTest, TheRadioMessageEndsByTheGameTimeHoweverTheGameIsDrawn) {
  proj->variableUpdate = 1;
  proj->variableUpdateTime = 33;
  feLink().Subtitles = 1;
  feLink().GameDemo = 0;  // its speech is what times it
  auto* radio = dynamic_cast<CScriptMssg*>(proj->getGameLogic()->theObjectManager->findInNameTable("vale radio"));
  ASSERT_NE(radio, nullptr);
  proj->getGameLogic()->players[0].gameCamera->m_holdsControl = false;
  const struct {
    std::int32_t skipFrames;
    std::uint32_t passMs;  // 99: three steps a pass
  } drawings[] = {{16, 33}, {1, 99}};
  for (const auto& drawing : drawings) {
    moduleSettings().skipFrames = drawing.skipFrames;
    std::uint32_t started = 0, ended = 0;
    const std::uint32_t until = proj->getTime() + 8000;
    while (!ended && proj->getTime() < until) {
      clock.advance(drawing.passMs);
      ASSERT_TRUE(InGameFrame());
      if (!started && comsState().mainStream != -1) started = proj->getTime();
      if (radio->d_finished) ended = proj->getTime();
    }
    ASSERT_NE(started, 0u) << "skipFrames " << drawing.skipFrames;
    ASSERT_NE(ended, 0u) << "skipFrames " << drawing.skipFrames;
    // Both seen after a pass: the speech began in one of its steps and ended in the step
    // its length of game time after.
    const std::uint32_t length = 1500;  // the sample level's radio sample
    EXPECT_GE(ended - started + drawing.passMs - 33, length) << "skipFrames " << drawing.skipFrames;
    EXPECT_LT(ended - started, length + drawing.passMs) << "skipFrames " << drawing.skipFrames;
    // The script's message once more, on a cleared channel.
    FlushComsMessages();
    radio->d_played = radio->d_finished = 0;
    radio->handleOnDefault(nullptr);
    ASSERT_EQ(radio->d_played, 1);
  }
}

TEST_F(InGameFrameTest, SkipFramesRendersEveryThirdPassWhileDumpingShootsEveryPass) {
  ASSERT_TRUE(createScreenshotSurface());
  moduleSettings().skipFrames = 3;
  proj->dumpDemoAnim = 1;
  std::vector<std::uint32_t> rendered;
  for (std::uint32_t pass = 1; pass <= 7; ++pass) {
    const std::uint32_t before = inGameFrameState().passesRendered;
    clock.advance(33);
    ASSERT_TRUE(InGameFrame());
    if (inGameFrameState().passesRendered != before) rendered.push_back(pass);
  }
  releaseScreenshotSurface();
  EXPECT_EQ(rendered, (std::vector<std::uint32_t>{1, 4, 7}));
  EXPECT_EQ(inGameFrameState().screenshots, 7u);
  EXPECT_TRUE(dir.exists("Quarnel_00006.tga"));
}

TEST_F(InGameFrameTest, TypedKeysAreTakenNewestFirstAndOnlyWithAllowConfig) {
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  type("+0");  // newest first: "0" while the mode is still off, then "+" turns it on
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(keys.count, 0u);
  EXPECT_FALSE(inGameFrameState().debugKeyMode);  // AllowConfig off: all thrown away
  EXPECT_TRUE(objects->m_objectsRunning);

  feLink().AllowConfig = 1;
  type("+0");
  ASSERT_TRUE(InGameFrame());
  EXPECT_TRUE(inGameFrameState().debugKeyMode);
  EXPECT_TRUE(objects->m_objectsRunning);
  type("0g");
  ASSERT_TRUE(InGameFrame());
  EXPECT_FALSE(objects->m_objectsRunning);
  EXPECT_FALSE(inGameFrameState().drawObjects);  // lower case taken as upper
  type("\x1b");
  EXPECT_FALSE(InGameFrame());  // Escape leaves the level
}

TEST_F(InGameFrameTest, DebugToolKeysReachTheirTools) {
  feLink().AllowConfig = 1;
  type("=");
  ASSERT_TRUE(InGameFrame());
  ASSERT_TRUE(inGameFrameState().debugKeyMode);
  {
    // The count is logged by the pass after the key's, once.
    AssertCapture asserts;
    type(",");
    ASSERT_TRUE(InGameFrame());
    EXPECT_EQ(asserts.count(), 0u);
    ASSERT_TRUE(InGameFrame());
    ASSERT_TRUE(InGameFrame());
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_EQ(asserts.failures()[0].message.rfind("Num Allocated collision objects = ", 0), 0u);
    EXPECT_NE(asserts.failures()[0].message, "Num Allocated collision objects = 0");
  }
  // The camera keys: the settings are read again (the god and machine camera keys find no
  // game camera here and change nothing).
  resetCameraSetup();
  type("#875X");
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(cameraSetup().modeBlendRate, 0.002f);
  EXPECT_FALSE(inGameFrameState().godCamFreeFly);
  EXPECT_TRUE(mouseDisabled);
  mouseDisabled = false;

  // The wreck key needs the player's machine: without one it is reported and drops nothing.
  dropPlayerMachine();
  CWreckMgr* wrecks = CWreckMgr::Instance();
  const std::uint32_t before = wrecks->getNumWrecks(0);
  {
    AssertCapture asserts;
    type("z");
    ASSERT_TRUE(InGameFrame());
    EXPECT_TRUE(asserts.sawExpression("pResource"));
    EXPECT_EQ(wrecks->getNumWrecks(0), before);
  }
  namespace fs = std::filesystem;
  const std::string wreckFolder = dir.path() + "/data/models/ef/ef_doodlebug1/wreck/";
  fs::create_directories(wreckFolder);
  fs::copy_file(dir.path() + "/data/sphere.rsm", wreckFolder + "ef_doodlebug_wreck.rsm");
  for (const char* file : {"sphere.mtl", "sphere.tga"}) fs::copy_file(dir.path() + "/data/" + file, wreckFolder + file);
  CGameObject* stand = proj->getGameLogic()->theObjectManager->findInNameTable("vale target");
  ASSERT_NE(stand, nullptr);
  proj->getGameLogic()->players[0].vadadHandle = stand->getResourceHandle();
  type("z");
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(wrecks->getNumWrecks(0), before + 1);
  proj->getGameLogic()->players[0].vadadHandle = 0;
}

TEST_F(InGameFrameTest, BrainDebugPicksTheObjectInViewAndLetsItGoWhenItGoes) {
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  CGameObject* target = objects->findInNameTable("vale target");
  ASSERT_NE(target, nullptr);
  Vector3 at;
  ASSERT_TRUE(target->GetCurrentPosition(at));
  dropPlayerMachine();
  CGamePlayer& player = proj->getGameLogic()->players[0];
  player.overviewCamera = at + Vector3(0.0f, -1500.0f, 0.0f);
  player.overviewTarget = at;
  feLink().AllowConfig = 1;
  type("d=");
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(brainDebugPickedHandle(), target->getResourceHandle());
  // The display is done at once with an object that is not a unit: the key is off again,
  // and the picked object stays shown while it exists.
  EXPECT_FALSE(inGameFrameState().brainDebug);
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(brainDebugPickedHandle(), target->getResourceHandle());
  objects->queueDelete(target);
  // The deletion is the next logic step's.
  clock.advance(33);
  ASSERT_TRUE(InGameFrame());
  clock.advance(33);
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(brainDebugPickedHandle(), 0u);
}

TEST_F(InGameFrameTest, CollisionDrawingNeedsBothTheSettingAndTheKey) {
  // The collision manager loads its debug models only when the setting is on at level load.
  UnloadLevel();
  proj->ShowCollisionSpheres = 1;
  ASSERT_TRUE(LoadLevel());
  dropPlayerMachine();  // the overview camera's view of the level
  // Draw calls of one pass (the clock stands still, so the second's sums keep growing).
  auto drawsOfAPass = [&] {
    const std::uint32_t before = D3DCore.StatSums.DrawCalls;
    EXPECT_TRUE(InGameFrame());
    return D3DCore.StatSums.DrawCalls - before;
  };
  feLink().AllowConfig = 1;
  type("=");
  drawsOfAPass();
  const std::uint32_t plain = drawsOfAPass();
  type("c");
  EXPECT_GT(drawsOfAPass(), plain);
  proj->ShowCollisionSpheres = 0;  // the key alone draws nothing
  EXPECT_EQ(drawsOfAPass(), plain);
}

TEST_F(InGameFrameTest, PlayerViewportsFollowThePlayerCountAndSplit) {
  struct Rect {
    std::uint32_t x, y, w, h;
  };
  struct Case {
    std::uint32_t players;
    std::int32_t split;
    std::vector<Rect> rects;
  };
  const std::uint32_t W = GetScreenWidth(), H = GetScreenHeight();
  const std::vector<Case> cases = {
      {1, 0, {{0, 0, W, H}}},
      {2, 0, {{0, 0, W, H / 2}, {0, H / 2, W, H / 2}}},
      {2, 1, {{0, 0, W / 2, H}, {W / 2, 0, W / 2, H}}},
      {3, 0, {{W / 4, 0, W / 2, H / 2}, {0, H / 2, W / 2, H / 2}, {W / 2, H / 2, W / 2, H / 2}}},
      {4, 0, {{0, 0, W / 2, H / 2}, {W / 2, 0, W / 2, H / 2}, {0, H / 2, W / 2, H / 2}, {W / 2, H / 2, W / 2, H / 2}}},
  };
  for (const Case& c : cases) {
    feLink().TwoPlayerSplit = c.split;
    for (std::uint32_t p = 0; p < c.players; ++p) {
      SetPlayerViewport(p, c.players);
      EXPECT_EQ(mainViewport.x, c.rects[p].x) << c.players << " " << p;
      EXPECT_EQ(mainViewport.y, c.rects[p].y) << c.players << " " << p;
      EXPECT_EQ(mainViewport.width, c.rects[p].w) << c.players << " " << p;
      EXPECT_EQ(mainViewport.height, c.rects[p].h) << c.players << " " << p;
    }
  }
}

TEST_F(InGameFrameTest, ABrokenCameraGivesTheListenerAnUprightOrientation) {
  Matrix4x4 view;
  float front[3], top[3];
  listenerOrientationFromView(view, front, top);
  EXPECT_EQ(front[0], 1.0f);
  EXPECT_EQ(top[2], 1.0f);
  view.M[9] = std::numeric_limits<float>::quiet_NaN();
  listenerOrientationFromView(view, front, top);
  EXPECT_EQ(front[2], 1.0f);
  EXPECT_EQ(front[0], 0.0f);
  EXPECT_EQ(top[1], 1.0f);
  EXPECT_EQ(top[2], 0.0f);

  // A whole pass with a camera standing on a NaN position draws and goes on.
  proj->getGameLogic()->players[0].overviewCamera = Vector3(std::nanf(""), 0.0f, 0.0f);
  EXPECT_TRUE(InGameFrame());
}

TEST_F(InGameFrameTest, APadChoiceOutsideTheFourSlotsLeavesTheControllerTablesAlone) {
  feLink().PlayerController[0] = 2;
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(proj->playerController[0], 2);
  EXPECT_EQ(proj->controllerPlayer[2], 0);
  EXPECT_EQ(proj->controllerPlayer[0], 0x7FFF);

  feLink().PlayerController[0] = 6;
  testing_support::AssertCapture asserts;
  clock.advance(33);
  ASSERT_TRUE(InGameFrame());
  EXPECT_TRUE(asserts.sawMessage("(player0Stick >= 0) && (player0Stick < 4)"));
  EXPECT_EQ(proj->playerController[0], 2);
  EXPECT_EQ(proj->controllerPlayer[2], 0);
}

// While the doors are shut or opening over the level, the full-screen overlays (the HUD's
// among them) are held back; once the doors have opened they draw again. The passes leave
// the scene callbacks on, for the doors' own drawing and the next pass.
TEST_F(InGameFrameTest, TheFullScreenOverlaysWaitForTheDoors) {
  static int drawn;
  drawn = 0;
  D3DCoreHandle overlay;
  D3DCore.AddCallback(&overlay, D3DCORE_OVERLAY, [] { ++drawn; });
  GameFlowState& flow = gameFlowState();
  struct Doors {
    bool opening, closing;
  };
  for (const Doors doors : {Doors{true, false}, Doors{false, true}, Doors{true, true}}) {
    flow.doorOpening = doors.opening;
    flow.doorClosing = doors.closing;
    for (int pass = 0; pass < 3; ++pass) {
      clock.advance(33);
      ASSERT_TRUE(InGameFrame());
      EXPECT_EQ(D3DCore.SuppressSceneCallbacks, 0);
    }
    EXPECT_EQ(drawn, 0) << "opening " << doors.opening << ", closing " << doors.closing;
  }
  flow.doorOpening = flow.doorClosing = false;
  clock.advance(33);
  ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(drawn, 1);
  D3DCore.RemoveCallback(overlay);
}

TEST_F(InGameFrameTest, ALostDeviceEndsTheBegunSceneAndLeavesNoCurrentPlayer) {
  D3DCore.DeviceLost = 1;
  EXPECT_TRUE(InGameFrame());
  D3DCore.DeviceLost = 0;
  EXPECT_EQ(proj->getGameLogic()->currentPlayer, 0xFFFF);
  EXPECT_TRUE(InGameFrame());  // the next pass begins its scenes afresh
}

}  // namespace

}  // namespace in_game_frame_test
