// The sample world's in-game script over the loaded sample level: when play stops for the
// menu, the mission's end and its time, the player's choice read back from the script, the
// multiplayer ranking, the campaign step, the way back to the main front end and the view
// layout the settings choose.
#include "LevelLoadFixture.h"

#include "FEGameLink/KeyChooserDevices.h"
#include "FEGameLink/PadReader.h"
#include "FEGameLink/Relaunch.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/IngameFE.h"
#include "Fenwold/flow/LoadingFE.h"
#include "utility/blockFile.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEText.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Kernel.h"
#include "ai/WorldMgr.h"
#include "WinCore/WinCore.h"
#include "platform/com/Com.h"
#include "platform/dinput/DInputKeys.h"
#include "platform/dinput/HeadlessInput.h"
#include "support/TraceCapture.h"
#include "support/VirtualProcessor.h"
#include "utility/CpuInfo.h"
#include "utility/InputDevices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ingame_front_end_test {

using testing_support::AssertCapture;

namespace {

class IngameFrontEndTest : public LevelLoadTest {
 public:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    platform::setClock(&clock);
    resetGameFlowState();
    resetIngameFrontendState();
    link = &feLink();
    link->LoadSettingsFiles(0);
    ASSERT_TRUE(LoadLevel());
    loadIngameFrontend();
    ASSERT_TRUE(IngameFE.IsInitialised());
    logic = getProjData()->getGameLogic();
    original = logic->viewRunner.getCurrent();
    logic->viewRunner.setCurrent(&play);
    link->ActiveController = 0;
    link->Semi.TotalMissions = 2;
    link->Semi.CurrentGame.BestTime[0] = NO_BEST_TIME;
  }
  void TearDown() override {
    // The runner must not keep the test's own states past the test.
    if (logic && original) logic->viewRunner.setCurrent(original);
    resetIngameFrontendState();
    resetLoadingFrontendState();
    unloadFrontEndEngines();
    resetGameFlowState();
    RelaunchRequested = false;
    platform::resetClock();
    LevelLoadTest::TearDown();
  }

  std::string screen() const {
    return IngameFE.CurrentScreen < 0 ? "" : IngameFE.GetScreen(IngameFE.CurrentScreen)->IDString;
  }
  frontendelement* gameOver(std::int32_t element) {
    return IngameFE.GetScreen(ingameScreenIds().gameOver)->GetElement(element);
  }
  // The line buffer may be longer than the text: up to its terminator.
  std::string completionTime() { return gameOver(ingameScreenIds().completionTime)->AsText()->Atom.Text[0].c_str(); }
  bool pause() {
    bool finished = false;
    return updateIngameFrontend(&finished);
  }
  void escape(bool down) { link->KeyState[1] = down ? 0x80 : 0; }
  // The mission has run this long (the clock's now less the mission's start).
  void missionTime(std::uint32_t ms) { gameFlowState().missionStartTime = timeGetTime() - ms; }
  CWorldMgr* world() { return getProjData()->peekWorldMgr(); }

  platform::VirtualClock clock{100000};
  CFEGameLink* link = nullptr;
  CGameLogic* logic = nullptr;
  CStateChain* original = nullptr;
  CStateChain play{VIEW_PLAY};
  CStateChain start{VIEW_START};
};

TEST_F(IngameFrontEndTest, EscapeOpensTheMenuUnlessSomethingHoldsItBack) {
  struct Case {
    const char* what;
    void (*arrange)(IngameFrontEndTest&);
    bool opens;
  };
  const std::vector<Case> cases = {
      {"Escape", [](IngameFrontEndTest&) {}, true},
      {"no key", [](IngameFrontEndTest& t) { t.escape(false); }, false},
      {"400 ms after a resume", [](IngameFrontEndTest&) { MenuReopenTime = timeGetTime() - 400; }, false},
      {"600 ms after a resume", [](IngameFrontEndTest&) { MenuReopenTime = timeGetTime() - 600; }, true},
      {"doors under way", [](IngameFrontEndTest& t) { t.link->MenuBlocked = true; }, false},
      {"view chain elsewhere", [](IngameFrontEndTest& t) { t.logic->viewRunner.setCurrent(&t.start); }, false},
      {"no controller", [](IngameFrontEndTest& t) { t.link->ActiveController = -1; }, false},
      {"automatic pack build", [](IngameFrontEndTest& t) {
         t.escape(false);
         t.link->AutoPack = 1;
       }, true},
  };
  for (const Case& c : cases) {
    MenuReopenTime = 0;
    link->MenuBlocked = false;
    link->ActiveController = 0;
    link->AutoPack = 0;
    logic->viewRunner.setCurrent(&play);
    IngameFE.GotoScreen(ingameScreenIds().results);
    escape(true);
    c.arrange(*this);
    EXPECT_EQ(pause(), c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(screen(), "MainMenu") << c.what;
    }
  }
}

TEST_F(IngameFrontEndTest, TheMissionsEndShowsItsResultAndTimeRoundedUpToSeconds) {
  const IngameScreenIds& ids = ingameScreenIds();
  struct Case {
    bool failed;
    std::uint32_t ms;
    const char* shown;
  };
  for (const Case& c : {Case{false, 61999, "1:02"}, Case{false, 60000, "1:00"}, Case{true, 5000, ""}}) {
    world()->d_levelOver = false;
    world()->requestLevelEnd(c.failed);
    missionTime(c.ms);
    EXPECT_TRUE(pause()) << c.ms;
    EXPECT_EQ(screen(), "GameOver");
    EXPECT_EQ(MissionWon, !c.failed);
    EXPECT_EQ(gameOver(ids.topText)->GetState(), c.failed ? 1 : 0);
    EXPECT_EQ(gameOver(ids.completionTime)->Invisible, c.failed);
    if (!c.failed) {
      EXPECT_EQ(completionTime(), c.shown);
    }
  }
}

TEST_F(IngameFrontEndTest, NewTimeMarksOnlyABetterTimeOfAMissionPlayedBefore) {
  const IngameScreenIds& ids = ingameScreenIds();
  TCampaignGame& game = link->Semi.CurrentGame;
  struct Case {
    const char* what;
    std::int32_t completed, best;
    std::uint32_t ms;
    std::int32_t newTimeState, bestAfter;
  };
  const std::vector<Case> cases = {
      {"first completion", 0, NO_BEST_TIME, 90000, 1, 90},
      {"replayed faster", 1, 90, 80000, 0, 80},
      {"replayed slower", 1, 80, 85000, 1, 80},
  };
  for (const Case& c : cases) {
    game.NextMission = 0;
    game.TotalMissionsCompleted = c.completed;
    game.BestTime[0] = c.best;
    world()->d_levelOver = false;
    world()->requestLevelEnd(false);
    missionTime(c.ms);
    ASSERT_TRUE(pause());
    EXPECT_EQ(gameOver(ids.newTime)->GetState(), c.newTimeState) << c.what;
    EXPECT_EQ(game.BestTime[0], c.bestAfter) << c.what;
    EXPECT_EQ(link->BestTimeChanged, c.bestAfter != c.best) << c.what;
  }
  // An invalid time is neither kept nor shown.
  link->TimeInvalid = true;
  game.BestTime[0] = NO_BEST_TIME;
  ASSERT_TRUE(pause());
  EXPECT_EQ(game.BestTime[0], NO_BEST_TIME);
  EXPECT_EQ(completionTime(), "--:--");
}

// The campaign's last mission won: its report (the won mission's GameOver screen and time)
// first; leaving it starts the campaign's end (the doors, then the ending) instead of the
// return to the menus. Played through before, it is the usual mission end.
TEST_F(IngameFrontEndTest, TheFinalMissionWonReportsAndThenEndsTheCampaignOnlyOnce) {
  const IngameScreenIds& ids = ingameScreenIds();
  TCampaignGame& game = link->Semi.CurrentGame;
  game.NextMission = 1;
  game.TotalMissionsCompleted = 1;
  world()->requestLevelEnd(false);
  missionTime(10000);
  bool finished = false;
  EXPECT_TRUE(updateIngameFrontend(&finished));
  EXPECT_TRUE(finished);
  EXPECT_EQ(screen(), "GameOver");
  EXPECT_EQ(completionTime(), "0:10");
  EXPECT_EQ(gameFlowState().missionEndPhase, 0) << "the end waits for the report to be read";

  auto* action = static_cast<frontendelement_multitext*>(
      IngameFE.GetScreen(ids.mainMenu)->GetElement(ids.igFrontEndGameLink));
  action->SetState(3);  // the report's way on
  FEGameMessage exit;
  exit.Code = FE_EXITFRONTEND;
  IngameFE.WriteGameMessage(exit);
  EXPECT_EQ(updateIngameState(), 1) << "the doors close first";
  EXPECT_EQ(gameFlowState().missionEndPhase, 1);
  EXPECT_EQ(game.TotalMissionsCompleted, 1) << "the campaign steps on once the doors are closed";

  gameFlowState().missionEndPhase = 0;
  game.TotalMissionsCompleted = 2;
  game.GameCompleted = 1;  // played through before: the usual mission end
  EXPECT_TRUE(updateIngameFrontend(&finished));
  EXPECT_FALSE(finished);
  EXPECT_EQ(gameFlowState().missionEndPhase, 0);
  EXPECT_EQ(screen(), "GameOver");
  action->SetState(3);
  IngameFE.WriteGameMessage(exit);
  EXPECT_EQ(updateIngameState(), 5);
  EXPECT_EQ(game.TotalMissionsCompleted, 2) << "a replay of a won mission adds nothing";
}

TEST_F(IngameFrontEndTest, TheExportedActionPicksWhatFollowsTheMenu) {
  const IngameScreenIds& ids = ingameScreenIds();
  auto* action = static_cast<frontendelement_multitext*>(
      IngameFE.GetScreen(ids.mainMenu)->GetElement(ids.igFrontEndGameLink));
  const std::string exportKey = action->SaveStateIndex;
  struct Case {
    std::int32_t action;  // -1: the script exports no IGFrontEnd block
    std::int32_t result;
  };
  const std::vector<Case> cases = {{0, 3}, {1, 4}, {2, 1}, {3, 5}, {4, 3}, {5, 6}, {7, 1}, {-1, 1}};
  for (const Case& c : cases) {
    MenuReopenTime = 0;
    link->FrontEndReturnCode = 0;
    action->SaveStateIndex = c.action < 0 ? "" : exportKey;
    if (c.action < 0) link->FELinkBlock->removeParameter("IGFrontEnd");
    // A screen without an entry list: the menu's own entry would reset the choice.
    IngameFE.GotoScreen(ids.results);
    action->SetState(c.action < 0 ? 0 : c.action);
    FEGameMessage exit;
    exit.Code = FE_EXITFRONTEND;
    IngameFE.WriteGameMessage(exit);
    AssertCapture asserts;
    EXPECT_EQ(updateIngameState(), c.result) << c.action;
    EXPECT_EQ(c.result == 3, MenuReopenTime != 0) << c.action;
    if (c.action == 3) {
      EXPECT_EQ(link->FrontEndReturnCode, 2);
    }
    if (c.action == 2) {
      EXPECT_TRUE(asserts.sawExpression("false"));
    }
    if (c.action < 0) {
      EXPECT_TRUE(asserts.sawMessage("IngameFE doesn't export required IGFrontEnd block"));
    }
  }
}

// The player's rows of the sample world's in-game script, pressed as the pad reader hands
// presses to the engine: each way to restart ends the script with the restart (4), each way
// to leave with the quit (5), whatever the confirmation in between; Escape (the engine's
// Back) in the pause menu resumes (3), in a question it goes back to the menu.
TEST_F(IngameFrontEndTest, TheRestartRowsRestartAndTheQuitRowsQuit) {
  struct Case {
    const char* what;
    int end;  // -1 Escape, 0 the mission won, 1 the mission failed
    std::vector<std::int32_t> inputs;
    std::int32_t result;
  };
  const std::vector<Case> cases = {
      {"pause menu: Restart mission, Yes", -1, {FEINPUT_DOWN, FEINPUT_PRESS, FEINPUT_UP, FEINPUT_PRESS}, 4},
      {"pause menu: Restart mission, No, Resume", -1,
       {FEINPUT_DOWN, FEINPUT_PRESS, FEINPUT_PRESS, FEINPUT_PRESS}, 3},
      {"pause menu: Quit mission, Yes", -1, {FEINPUT_UP, FEINPUT_PRESS, FEINPUT_UP, FEINPUT_PRESS}, 5},
      {"pause menu: Escape", -1, {FEINPUT_BACK}, 3},
      {"pause menu: Restart mission, Escape, Escape", -1, {FEINPUT_DOWN, FEINPUT_PRESS, FEINPUT_BACK, FEINPUT_BACK}, 3},
      {"pause menu: Quit mission, Escape, Restart mission, Yes", -1,
       {FEINPUT_UP, FEINPUT_PRESS, FEINPUT_BACK, FEINPUT_DOWN, FEINPUT_PRESS, FEINPUT_UP, FEINPUT_PRESS}, 4},
      {"failed mission: Restart, Yes", 1, {FEINPUT_PRESS, FEINPUT_UP, FEINPUT_PRESS}, 4},
      {"failed mission: Go on, Yes", 1, {FEINPUT_RIGHT, FEINPUT_PRESS, FEINPUT_UP, FEINPUT_PRESS}, 5},
      {"won mission: Restart, Yes", 0, {FEINPUT_RIGHT, FEINPUT_PRESS, FEINPUT_UP, FEINPUT_PRESS}, 4},
      {"won mission: Go on", 0, {FEINPUT_PRESS}, 5},
  };
  // The script's waits count the device's animation time: on the virtual clock.
  detectCPUWith(virtualProcessor());
  struct RealProcessorAfter {
    ~RealProcessorAfter() { resetCPUInfo(); }
  } realAfter;
  readTimeStampCounter(D3DCore.TimeStampStart);
  D3DCore.UpdateAnimTime();
  for (const Case& c : cases) {
    MenuReopenTime = 0;
    link->MenuBlocked = false;
    world()->d_levelOver = false;
    world()->d_levelFailed = false;
    escape(c.end < 0);
    if (c.end >= 0) world()->requestLevelEnd(c.end == 1);
    missionTime(30000);
    ASSERT_TRUE(pause()) << c.what;
    escape(false);
    // A frame every 50 ms: the script's waits pass and its lists run.
    auto frames = [&](int count) {
      for (int i = 0; i < count; ++i) {
        clock.advance(50);
        if (const std::int32_t r = updateIngameState(); r != 1) return r;
      }
      return 1;
    };
    std::int32_t result = frames(10);
    for (std::int32_t input : c.inputs) {
      if (result != 1) break;
      IngameFE.Input(input, 0);
      result = frames(10);
    }
    EXPECT_EQ(result, c.result) << c.what << " (on screen " << screen() << ")";
  }
}

// The Escape that opens the pause menu is the level's press: the menu's first frames read
// the keyboard (its buffer still holds that press, read late) and must not take it as a Back
// of their own. A key pressed once the menu shows acts on it, once.
TEST_F(IngameFrontEndTest, ThePressThatOpensTheMenuDoesNotActInIt) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  platform::dinput::HeadlessInput& keys = platform::dinput::headlessInput();
  keys.reset();
  HWND window;
  WinCore::getHandles(&window, nullptr);
  ASSERT_TRUE(keyboardInit(window, 10, nullptr));
  ASSERT_TRUE(keyboardAcquire());
  std::string lines;
  {
    testing_support::TraceCapture trace;
    keys.tapKey(DIK_ESCAPE);
    escape(true);  // as the pass's read of the keyboard saw it
    ASSERT_TRUE(pause());
    escape(false);
    for (int i = 0; i < 5; ++i) {
      clock.advance(50);
      EXPECT_EQ(updateIngameState(), 1);
    }
    keys.tapKey(DIK_DOWN);
    for (int i = 0; i < 5; ++i) {
      clock.advance(50);
      EXPECT_EQ(updateIngameState(), 1);
    }
    lines = trace.lines();
  }
  EXPECT_EQ(lines.find("menu input " + std::to_string(FEINPUT_BACK) + " "), std::string::npos) << lines;
  std::size_t inputs = 0;
  for (std::size_t at = lines.find("menu input "); at != std::string::npos; at = lines.find("menu input ", at + 1))
    ++inputs;
  EXPECT_EQ(inputs, 1u) << lines;
  EXPECT_NE(lines.find("menu input " + std::to_string(FEINPUT_DOWN) + " "), std::string::npos) << lines;
  keyboardShutdown();
  keys.reset();
  CoUninitialize();
}

// The level loads under the loading screen, and the in-game script is read as part of that
// load: a Return tapped as the loading screen showed is the player's, and the loading screen
// takes it (on its start button) once the level is in, without a second press.
TEST_F(IngameFrontEndTest, AReturnTappedOnTheLoadingScreenWhileTheLevelLoadsIsTakenOnceTheLevelIsIn) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  platform::dinput::HeadlessInput& keys = platform::dinput::headlessInput();
  keys.reset();
  resetPadReader();
  HWND window;
  WinCore::getHandles(&window, nullptr);
  ASSERT_TRUE(keyboardInit(window, 10, nullptr));
  ASSERT_TRUE(keyboardAcquire());
  initLoadingFrontend();
  ASSERT_TRUE(LoadingFE.IsInitialised());
  std::string lines;
  {
    testing_support::TraceCapture trace;
    updateLoadingFrontend(0);  // the loading screen's first frame: it reads no keys while the level loads
    keys.tapKey(DIK_RETURN);
    unloadIngameFrontend();
    loadIngameFrontend();  // the rest of the level's load
    resetIngameFrontendElements();
    for (int frame = 0; frame < 5; ++frame) {
      clock.advance(50);
      updateLoadingFrontend(1);
    }
    lines = trace.lines();
  }
  const std::string taken = "menu input " + std::to_string(FEINPUT_PRESS) + " on screen " +
                            std::to_string(loadingScreenIds().missionScreen) + " element " +
                            std::to_string(loadingScreenIds().mainButton);
  EXPECT_NE(lines.find(taken), std::string::npos) << "the Return tapped while the level loaded was lost:\n" << lines;
  std::size_t inputs = 0;
  for (std::size_t at = lines.find("menu input "); at != std::string::npos; at = lines.find("menu input ", at + 1))
    ++inputs;
  EXPECT_EQ(inputs, 1u) << lines;
  keyboardShutdown();
  keys.reset();
  resetPadReader();
  CoUninitialize();
}

TEST_F(IngameFrontEndTest, LeavingAWonMissionStepsTheCampaignAndAFailedOneDoesNot) {
  const IngameScreenIds& ids = ingameScreenIds();
  TCampaignGame& game = link->Semi.CurrentGame;
  link->SaveRequestOff = false;
  for (bool failed : {true, false}) {
    game.NextMission = 0;
    game.TotalMissionsCompleted = 0;
    world()->d_levelOver = false;
    world()->requestLevelEnd(failed);
    missionTime(30000);
    ASSERT_TRUE(pause());
    auto* action = IngameFE.GetScreen(ids.mainMenu)->GetElement(ids.igFrontEndGameLink);
    IngameFE.GotoScreen(ids.results);
    action->SetState(3);
    FEGameMessage exit;
    exit.Code = FE_EXITFRONTEND;
    IngameFE.WriteGameMessage(exit);
    EXPECT_EQ(updateIngameState(), 5);
    EXPECT_EQ(game.NextMission, failed ? 0 : 1) << failed;
    EXPECT_EQ(link->FrontEndReturnCode, failed ? 2 : 1) << failed;
    EXPECT_EQ(link->SaveRequest, !failed) << failed;
  }
}

TEST_F(IngameFrontEndTest, ResultsRankByScoreThenDeathsThenIndexAfterThePlayersInTheGame) {
  logic->numPlayers = 3;
  const std::int32_t scores[4] = {5, 9, 5, 99}, deaths[4] = {2, 0, 1, 0};
  for (int p = 0; p < 4; ++p) {
    logic->players[p].score = scores[p];
    logic->players[p].deaths = static_cast<std::uint32_t>(deaths[p]);
  }
  for (int p = 0; p < 5; ++p) link->PlayerController[p] = 10 + p;
  writeResultsBlock(link->FELinkBlock);
  CBlock* results = nullptr;
  ASSERT_TRUE(link->FELinkBlock->findSubBlock("results", &results));
  std::int32_t players = 0;
  ASSERT_TRUE(results->parseInt("players", &players));
  EXPECT_EQ(players, 3);
  // Player 1 by score; 2 before 0 by deaths; player 3 is not in the game.
  const char* expected[4][3] = {{"12", "9", "0"}, {"13", "5", "1"}, {"11", "5", "2"}, {"14", "99", "0"}};
  for (int i = 0; i < 4; ++i) {
    const char* keys[3] = {"Pos%dPlayer", "Pos%dScore", "Pos%dDeaths"};
    for (int k = 0; k < 3; ++k) {
      char value[32] = {};
      ASSERT_TRUE(results->parseString(numbered(keys[k], i).c_str(), value, sizeof value));
      EXPECT_STREQ(value, expected[i][k]) << i << " " << keys[k];
    }
  }
  logic->players[2].deaths = 2;  // now equal to player 0: the lower index first
  EXPECT_EQ(compareResultsOrder(0, 2), -1);
  EXPECT_EQ(compareResultsOrder(2, 0), 1);
  EXPECT_EQ(compareResultsOrder(3, 0), 1);
  EXPECT_EQ(compareResultsOrder(3, 3), 0);
}

TEST_F(IngameFrontEndTest, TheCampaignStepsOnlyFromItsFrontierAndNotPastItsEnd) {
  TCampaignGame& game = link->Semi.CurrentGame;
  link->SaveRequestOff = false;
  game.NextMission = 0;
  game.TotalMissionsCompleted = 0;
  advanceCampaign();
  EXPECT_EQ(game.NextMission, 1);
  EXPECT_EQ(game.TotalMissionsCompleted, 1);
  EXPECT_TRUE(link->SaveRequest);
  EXPECT_EQ(game.NewWeaponsToShow, 1);

  game.NextMission = 0;  // a replay without a better time
  link->BestTimeChanged = false;
  advanceCampaign();
  EXPECT_EQ(game.NextMission, 0);
  EXPECT_FALSE(link->SaveRequest);

  game.NextMission = 2;
  game.TotalMissionsCompleted = 2;
  AssertCapture asserts;
  advanceCampaign();
  EXPECT_EQ(game.NextMission, 2);
  EXPECT_EQ(game.TotalMissionsCompleted, 2);
  EXPECT_TRUE(asserts.sawExpression("FELink->Semi.CurrentGame.NextMission < FELink->Semi.TotalMissions"));
}

TEST_F(IngameFrontEndTest, ReturningToTheMainFrontEnd) {
  struct Case {
    bool bypass, reboot;
    std::int32_t result;
  };
  for (const Case& c : {Case{true, false, 0}, Case{false, false, 2}, Case{false, true, 7}}) {
    if (!getProjData()->LevelLoaded) {
      ASSERT_TRUE(LoadLevel());
    }
    if (!IngameFE.IsInitialised()) loadIngameFrontend();
    getProjData()->BypassFrontEnd = c.bypass ? 1 : 0;
    link->Reboot = c.reboot ? 1 : 0;
    RelaunchRequested = false;
    // A rolling demo ending here: the player's own style-2 keys and style come back.
    link->RollingDemo = true;
    link->SavedDemoStyleIdx = 1;
    link->Player0ControlStyleIdx = 2;
    link->KeyTable[2][1][3] = 0x40;
    link->SavedDemoKeyTable[1][3] = 0x13;
    EXPECT_EQ(returnToMainFrontend(), c.result);
    EXPECT_FALSE(link->RollingDemo);
    EXPECT_EQ(link->KeyTable[2][1][3], 0x13u);
    EXPECT_EQ(link->Player0ControlStyleIdx, 1);
    EXPECT_FALSE(IngameFE.IsInitialised());
    EXPECT_EQ(getProjData()->LevelLoaded, c.bypass);
    EXPECT_EQ(DoorsFE.IsInitialised(), !c.bypass);
    EXPECT_EQ(RelaunchRequested, c.reboot);
  }
  logic = nullptr;  // the level has gone
}

TEST(AspectModeTest, TheDisplayTheRatioAndThePlayersChooseThePicture) {
  resetFELink();
  CFEGameLink& link = feLink();
  // Rows: DisplayType, AspectRatio; the modes for one to four players.
  const std::int32_t table[6][6] = {{0, 0, 1, 0, 1, 1}, {0, 1, 1, 1, 1, 1}, {0, 2, 2, 2, 2, 2},
                                    {1, 0, 2, 0, 2, 2}, {1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 2, 2}};
  for (const auto& row : table) {
    for (std::int32_t players = 1; players <= 4; ++players) {
      link.gametype = 1;
      link.DisplayType = row[0];
      link.AspectRatio = row[1];
      link.numplayers = players;
      link.AspectMode = -5;
      chooseAspectMode(link);
      EXPECT_EQ(link.AspectMode, row[1 + players]) << row[0] << " " << row[1] << " " << players;
      EXPECT_EQ(link.AppliedDisplayType, row[0]);
    }
  }
  // A single-player game is one player whatever the count says.
  link.gametype = 0;
  link.DisplayType = 0;
  link.AspectRatio = 0;
  link.numplayers = 2;
  chooseAspectMode(link);
  EXPECT_EQ(link.numplayers, 1);
  EXPECT_EQ(link.AspectMode, 1);
  // Values outside the table leave the mode.
  link.DisplayType = 2;
  link.AspectMode = 9;
  chooseAspectMode(link);
  EXPECT_EQ(link.AspectMode, 9);
  resetFELink();
}

}  // namespace

namespace {

std::uint8_t g_chooserKeys[256];
bool chooserKeyboard(std::uint8_t keys[256]) {
  std::memcpy(keys, g_chooserKeys, sizeof g_chooserKeys);
  return true;
}
bool chooserMouse(DIMOUSESTATE2* state) {
  *state = DIMOUSESTATE2{};
  return true;
}
bool noPad(int, JoystickState*) { return false; }

// The chooser reads these devices for as long as it lives.
struct ScriptedChooserDevices {
  ScriptedChooserDevices() {
    std::memset(g_chooserKeys, 0, sizeof g_chooserKeys);
    setKeyChooserDevices({chooserKeyboard, chooserMouse, noPad});
  }
  ~ScriptedChooserDevices() { resetKeyChooserDevices(); }
};

}  // namespace

TEST_F(IngameFrontEndTest, TheKeyChooserStepsInsideTheMenusLoop) {
  ScriptedChooserDevices devices;
  link->Player0ControlStyleIdx = 0;
  std::int32_t control2 = -1, suit03 = -1;
  ASSERT_TRUE(IngameFE.FindScreen("Control2", &control2));
  ASSERT_TRUE(IngameFE.GetScreen(control2)->FindElement("Suit03Button", &suit03));
  IngameFE.GotoScreen(control2);
  FEGameMessage press;
  press.Code = FE_PRESS;
  press.ScreenID = control2;
  press.ElementID = suit03;
  IngameFE.WriteGameMessage(press);
  // Each call is one frame of the menu: the press starts the choice, the chooser then waits
  // for every control to be let go, takes the next key and waits for its release.
  EXPECT_EQ(updateIngameState(), 1);
  ASSERT_EQ(link->ChooseKeyState, 1);
  EXPECT_EQ(updateIngameState(), 1);
  ASSERT_EQ(link->ChooseKeyState, 2);
  g_chooserKeys[0x21] = 0x80;  // F
  EXPECT_EQ(updateIngameState(), 1);
  EXPECT_EQ(link->ChooseKeyState, 3);
  EXPECT_EQ(link->KeyTable[0][0][2], 0x21u);
  EXPECT_EQ(updateIngameState(), 1);
  EXPECT_EQ(link->ChooseKeyState, 3) << "the key is still held";
  g_chooserKeys[0x21] = 0;
  EXPECT_EQ(updateIngameState(), 1);
  EXPECT_EQ(link->ChooseKeyState, 0);
  EXPECT_TRUE(dir.exists("data/KeyAssignments.txt"));
}

}  // namespace ingame_front_end_test
