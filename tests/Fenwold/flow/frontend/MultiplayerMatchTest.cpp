// A multiplayer match of the sample world as the main menu's multiplayer page starts it
// (three players from pads 0 to 2, a kill limit): three machines on split screens in the
// vale, the match ending at the limit, the in-game script's Results screen showing the
// ranking, and its OK leaving for the main front end as a quit multiplayer game.
#include "LevelLoadFixture.h"

#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/IngameFE.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "FrontEnd/FEMessages.h"
#include "FrontEnd/FEText.h"
#include "global/MultiplayerInfo.h"
#include "D3DCore8/D3DCore.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/CpuInfo.h"

#include "support/VirtualProcessor.h"

#include <gtest/gtest.h>

#include <string>

namespace multiplayer_match_test {

namespace {

class MultiplayerMatchTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    platform::setClock(&clock);
    detectCPUWith(virtualProcessor());
    readTimeStampCounter(D3DCore.TimeStampStart);
    D3DCore.UpdateAnimTime();
    resetGameFlowState();
    resetIngameFrontendState();
    resetInGameFrameState();
    link = &feLink();
    link->LoadSettingsFiles(0);
    // What the multiplayer page's "3 players" row leaves in the settings.
    link->gametype = static_cast<std::int32_t>(CMultiplayerInfo::GAME_DEATHMATCH);
    link->numplayers = 3;
    for (std::int32_t p = 0; p < 4; ++p) link->PlayerController[p] = p;
    link->fraglimit = 1;
    link->timelimit = 5;
    ASSERT_TRUE(LoadLevel());
    loadIngameFrontend();
    ASSERT_TRUE(IngameFE.IsInitialised());
    proj = getProjData();
    proj->realClock.start();
    logic = proj->getGameLogic();
    // Past the level's opening views: the menus open only in play.
    original = logic->viewRunner.getCurrent();
    logic->viewRunner.setCurrent(&play);
  }
  void TearDown() override {
    if (logic && original) logic->viewRunner.setCurrent(original);
    resetIngameFrontendState();
    unloadFrontEndEngines();
    resetInGameFrameState();
    resetGameFlowState();
    resetCPUInfo();
    readTimeStampCounter(D3DCore.TimeStampStart);
    platform::resetClock();
    LevelLoadTest::TearDown();
  }
  std::string screen() const {
    return IngameFE.CurrentScreen < 0 ? "" : IngameFE.GetScreen(IngameFE.CurrentScreen)->IDString;
  }
  std::string resultText(const char* name) {
    CFEScreen* results = IngameFE.GetScreen(IngameFE.CurrentScreen);
    std::int32_t e = -1;
    if (!results->FindElement(name, &e)) return "?";
    return results->GetElement(e)->AsText()->Atom.Text[0].c_str();
  }

  platform::VirtualClock clock{5000};
  CFEGameLink* link = nullptr;
  CGlobal* proj = nullptr;
  CGameLogic* logic = nullptr;
  CStateChain* original = nullptr;
  CStateChain play{VIEW_PLAY};
};

TEST_F(MultiplayerMatchTest, ThreePlayersPlayToTheKillLimitAndTheResultsShowTheirRanking) {
  ASSERT_EQ(logic->numPlayers, 3u);
  for (std::uint32_t p = 0; p < 3; ++p) {
    EXPECT_NE(logic->playerMachine(p), nullptr) << "player " << p;
    EXPECT_EQ(proj->playerController[p], static_cast<std::int32_t>(p)) << "player " << p << "'s pad";
  }
  EXPECT_EQ(logic->playerMachine(3), nullptr);

  clock.advance(50);
  ASSERT_TRUE(InGameFrame());
  // Player 2 kills player 0: the kill limit of one ends the match.
  logic->multiplayerInfo.RegisterKill(0, 2);
  // Each pass of the game-state machine asks the game side whether play stops; the finished
  // match stops it with the results on show.
  bool stopped = false;
  for (int i = 0; i < 40 && !stopped; ++i) {
    clock.advance(50);
    ASSERT_TRUE(InGameFrame());
    bool campaignFinished = false;
    stopped = updateIngameFrontend(&campaignFinished);
  }
  ASSERT_TRUE(stopped) << "the match did not end at its kill limit";
  ASSERT_EQ(screen(), "Results");
  // The killer first, then player 1 (no deaths), then the victim; each named by the settings'
  // controller entry after its own (the results' numbering).
  EXPECT_EQ(resultText("Pos0Player"), "3");
  EXPECT_EQ(resultText("Pos0Score"), "1");
  EXPECT_EQ(resultText("Pos1Player"), "2");
  EXPECT_EQ(resultText("Pos1Deaths"), "0");
  EXPECT_EQ(resultText("Pos2Player"), "1");
  EXPECT_EQ(resultText("Pos2Deaths"), "1");

  // OK, once the results have held the input for two seconds, leaves the match.
  clock.advance(2100);
  std::int32_t next = 1;
  D3DCore.UpdateAnimTime();  // as a frame moves the front end's clock on
  IngameFE.Input(FEINPUT_PRESS, 0);
  for (int i = 0; i < 40 && next == 1; ++i) {
    clock.advance(50);
    next = updateIngameState();
  }
  EXPECT_EQ(next, 5);
  EXPECT_EQ(link->FrontEndReturnCode, 4);
}

}  // namespace

}  // namespace multiplayer_match_test
