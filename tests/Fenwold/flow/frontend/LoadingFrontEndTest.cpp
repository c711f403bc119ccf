// The sample world's loading screens in LoadingFE: which script a mission loads, when the
// loading screen lets the level load and when it ends, the multiplayer numbers, the look
// after the load and the loading model's turn.
#include "SampleScriptFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/LoadingFE.h"
#include "FrontEnd/FEText.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace loading_front_end_test {

using namespace fe_test;
using testing_support::AssertCapture;

namespace {

// Runs the loading front end over scripts in the test's own directory, so a test may edit or add
// one without touching the sample data. A test sets the game type, mission and controller on
// `link` first and then calls initLoadingFrontend(), which reads them. To load again in the same
// test it calls resetLoadingFrontendState() in between.
class LoadingFrontEndTest : public SampleScriptTest {
 protected:
  void SetUp() override {
    setUpSampleScripts("data/frontend/loading_frontend/frontend01.fe", {"data/frontend"});
    // A skip or fatal failure in the base set-up only returns from that function, so it has to be
    // checked here. `link` then stays null, and TearDown, which still runs, must not use it.
    if (IsSkipped() || HasFatalFailure()) return;
    resetLoadingFrontendState();
    std::snprintf(getProjData()->Language, sizeof getProjData()->Language, "English");
    link = &feLink();
  }
  void TearDown() override {
    resetLoadingFrontendState();
    // The model test installs a clock that is local to its body, so the platform must let go of it
    // before another test asks for the time.
    platform::resetClock();
    resetFELink();
    SampleScriptTest::TearDown();
  }

  std::string scriptText(const char* name) {
    // Binary mode keeps the script's line ends as they are. A file that cannot be opened gives an
    // empty string, not an error.
    std::ifstream in(std::string(dir.path()) + "/data/frontend/loading_frontend/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void writeScript(const char* name, const std::string& text) {
    dir.writeFile(std::string("data/frontend/loading_frontend/") + name, text);
  }
  // Valid only after initLoadingFrontend(), because the screen's ID is looked up at the time of
  // the call.
  FEGameMessage message(std::int32_t code, std::int32_t element) {
    FEGameMessage m;
    m.Code = code;
    m.ElementID = element;
    m.ScreenID = loadingScreenIds().missionScreen;
    return m;
  }
  std::string text(std::int32_t element) {
    frontendelement* e = LoadingFE.GetScreen(loadingScreenIds().missionScreen)->GetElement(element);
    // An element without lines reads as "". Going through c_str() cuts the line at its terminator,
    // since the buffer can be longer than the text.
    return e->AsText()->Atom.Text.empty() ? "" : e->AsText()->Atom.Text[0].c_str();
  }
  std::int32_t state(std::int32_t element) {
    return LoadingFE.GetScreen(loadingScreenIds().missionScreen)->GetElement(element)->GetState();
  }
  // The element by script ID shows (a missing one shows nothing).
  bool shown(const char* id) {
    // Looks the element up by name because the controller lines are not read through
    // loadingScreenIds() in these tests. A false result therefore means either hidden or absent;
    // only a true one proves that the element exists.
    std::int32_t s = -1, at = -1;
    if (!LoadingFE.FindScreen("MissionScreen", &s)) return false;
    CFEScreen* screen = LoadingFE.GetScreen(s);
    if (!screen || !screen->FindElement(id, &at)) return false;
    return !screen->GetElement(at)->Invisible;
  }

  CFEGameLink* link = nullptr;
};

TEST_F(LoadingFrontEndTest, TheMissionNumberNamesTheScriptCountedFromOne) {
  // A tenth mission's script, made from the first's.
  writeScript("frontend10.fe", scriptText("frontend01.fe"));
  // NextMission counts from zero: 0 loads frontend01.fe and 9 loads frontend10.fe. The second pair
  // shows that the number is padded to two digits, where a fixed "0" in front would give
  // frontend010.fe.
  for (const auto& [next, script] : {std::pair{0, "frontend01.fe"}, std::pair{9, "frontend10.fe"}}) {
    resetLoadingFrontendState();
    link->Semi.CurrentGame.NextMission = next;
    initLoadingFrontend();
    ASSERT_TRUE(LoadingFE.IsInitialised()) << next;
    EXPECT_NE(std::string(LoadingFE.GetScriptName()).find(script), std::string::npos) << LoadingFE.GetScriptName();
    EXPECT_GE(loadingScreenIds().readyToLoad, 0);
    EXPECT_EQ(LoadRotateState, 0);
  }
}

TEST_F(LoadingFrontEndTest, WaitingForTheLoadEndsOnlyOnReadyToLoadAndWaitingForTheStartOnlyOnExit) {
  initLoadingFrontend();
  ASSERT_TRUE(LoadingFE.IsInitialised());
  const std::int32_t ready = loadingScreenIds().readyToLoad, main = loadingScreenIds().mainButton;
  // Result 1 means the wait goes on, 2 that it is over.
  struct Case {
    std::int32_t waitForExit;
    std::vector<FEGameMessage> ring;
    std::int32_t result;
    std::int32_t left;  // messages still in the ring afterwards
  };
  // Messages that do not end the wait are read and dropped, and reading stops at the one that
  // does. In the second row the exit is dropped, the select on readyToLoad gives 2, and the select
  // behind it stays, so one is left. In the last row the exit ends the wait and both presses
  // remain.
  const std::vector<Case> cases = {
      {0, {message(FE_EXITFRONTEND, 0), message(FE_PRESS, ready), message(FE_SELECT, main)}, 1, 0},
      {0, {message(FE_EXITFRONTEND, 0), message(FE_SELECT, ready), message(FE_SELECT, main)}, 2, 1},
      {1, {message(FE_SELECT, ready)}, 1, 0},
      {1, {message(FE_SELECT, ready), message(FE_EXITFRONTEND, 0), message(FE_PRESS, main), message(FE_PRESS, main)},
       2, 2},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty ring, so that anything queued earlier cannot change the
    // result or the count.
    FEGameMessage drop;
    while (LoadingFE.ReadGameMessage(&drop)) {
    }
    for (const FEGameMessage& m : c.ring) LoadingFE.WriteGameMessage(m);
    EXPECT_EQ(updateLoadingFrontend(c.waitForExit), c.result) << c.waitForExit << " " << c.ring.size();
    // Reading takes a message out, so this counts just what the update left behind.
    std::int32_t left = 0;
    while (LoadingFE.ReadGameMessage(&drop)) ++left;
    EXPECT_EQ(left, c.left) << c.waitForExit << " " << c.ring.size();
  }
}

TEST_F(LoadingFrontEndTest, MultiplayerNumbersGetBuffersOfTheirOwnLength) {
  link->gametype = 1;
  link->numplayers = 3;
  // Ten digits, yet still below the signed 32-bit limit of 2147483647.
  link->timelimit = 1234567890;  // longer than the script's text
  link->fraglimit = 7;
  initLoadingFrontend();
  const LoadingScreenIds& ids = loadingScreenIds();
  ASSERT_GE(ids.playersValue, 0);
  EXPECT_EQ(text(ids.playersValue), "3");
  EXPECT_EQ(text(ids.timeLimitValue), "1234567890");
  EXPECT_EQ(text(ids.killLimitValue), "7");

  // A script without the players' number is not set up for a multiplayer game.
  resetLoadingFrontendState();
  std::string script = scriptText("frontend01.fe");
  const std::size_t at = script.find("playersvalue");
  ASSERT_NE(at, std::string::npos);
  // Both names have twelve letters, so only the ID changes. The lookup of the players' number then
  // fails and leaves -1, while the time limit is still found.
  script.replace(at, std::string("playersvalue").size(), "playerscount");
  writeScript("frontend01.fe", script);
  link->Semi.CurrentGame.NextMission = 0;
  AssertCapture asserts;
  initLoadingFrontend();
  EXPECT_TRUE(asserts.sawMessage("LoadingFrontend\\Frontend 0.fe is not set up for multi-player mode!"));
  EXPECT_EQ(loadingScreenIds().playersValue, -1);
  EXPECT_GE(loadingScreenIds().timeLimitValue, 0);
}

TEST_F(LoadingFrontEndTest, OneControllerLineShowsAndTheNumbersOnlyInAMultiplayerGame) {
  // The screen a player sees showed both controller lines and, on a mission, the three
  // multiplayer numbers as unlabelled zeros.
  struct Case {
    std::int32_t gametype, controller;
    bool ready, none, numbers;
  };
  // Any controller index from 0 up shows the active line, and -1 shows the inactive one. The
  // numbers depend on the game type alone.
  for (const Case& c : {Case{0, 0, true, false, false}, Case{0, -1, false, true, false}, Case{0, 2, true, false, false},
                        Case{1, 1, true, false, true}}) {
    resetLoadingFrontendState();
    link->gametype = c.gametype;
    link->ActiveController = c.controller;
    initLoadingFrontend();
    ASSERT_TRUE(LoadingFE.IsInitialised());
    const std::string what = std::to_string(c.gametype) + " " + std::to_string(c.controller);
    EXPECT_EQ(shown("ControllerActive"), c.ready) << what;
    EXPECT_EQ(shown("ControllerInactive"), c.none) << what;
    for (const char* number : {"playersvalue", "timelimitvalue", "killlimitvalue"})
      EXPECT_EQ(shown(number), c.numbers) << what << " " << number;
  }

  // The load makes the first controller the active one: its line shows from then on.
  resetLoadingFrontendState();
  link->gametype = 0;
  link->ActiveController = -1;
  initLoadingFrontend();
  resetIngameFrontendElements();
  EXPECT_TRUE(shown("ControllerActive"));
  EXPECT_FALSE(shown("ControllerInactive"));
}

TEST_F(LoadingFrontEndTest, AfterTheLoadTheProgressGoesAndTheStartButtonIsCurrent) {
  initLoadingFrontend();
  // Starts at 3 so that the 0 expected below must have been written by the reset.
  link->ActiveController = 3;
  resetIngameFrontendElements();
  const LoadingScreenIds& ids = loadingScreenIds();
  EXPECT_EQ(state(ids.startText), 0);
  for (std::int32_t e : {ids.progressLine1, ids.progressLine2, ids.progressBar, ids.loadingText})
    EXPECT_EQ(state(e), STATE_DISABLED) << e;
  EXPECT_EQ(LoadingFE.GetScreen(ids.missionScreen)->CurrentElement, ids.mainButton);
  EXPECT_EQ(link->ActiveController, 0);
}

TEST_F(LoadingFrontEndTest, TheModelRestsUntilTheLevelIsInThenTurnsFromZero) {
  platform::VirtualClock clock{5000};
  platform::setClock(&clock);
  LoadRotateState = 0;
  // Zero stands for no call yet, so the first call takes no time step instead of one of 5000 ms.
  // The yaw starts at 1 to show that it is set back to 0.
  LoadingModelLastCall = 0;
  LoadingModelYaw = 1.0f;
  loadingModelCallback(nullptr, 0, 0, nullptr);  // the first call: dt 0
  EXPECT_EQ(LoadingModelLastCall, 5000u);
  EXPECT_EQ(LoadingModelYaw, 0.0f);
  clock.advance(4000);
  loadingModelCallback(nullptr, 0, 0, nullptr);
  EXPECT_EQ(LoadingModelYaw, 0.0f);  // still loading

  LoadRotateState = 1;  // the level is in
  // These 3000 ms are not turned: the first call after the load only moves the state from 1 to 2,
  // and the yaw stays 0.
  clock.advance(3000);
  loadingModelCallback(nullptr, 0, 0, nullptr);
  EXPECT_EQ(LoadRotateState, 2);
  EXPECT_EQ(LoadingModelYaw, 0.0f);
  // One second in state 2 gives 0.5. Had the earlier waiting time been counted as well, the yaw
  // would be larger.
  clock.advance(1000);
  loadingModelCallback(nullptr, 0, 0, nullptr);
  EXPECT_FLOAT_EQ(LoadingModelYaw, 0.5f);

  AssertCapture asserts;
  // Lies outside the states 0, 1 and 2 that the callback steps through, so its assertion must
  // fire.
  LoadRotateState = 7;
  loadingModelCallback(nullptr, 0, 0, nullptr);
  EXPECT_TRUE(asserts.sawExpression("LoadRotateState == 0 || LoadRotateState == 2"));
}

}  // namespace

}  // namespace loading_front_end_test
