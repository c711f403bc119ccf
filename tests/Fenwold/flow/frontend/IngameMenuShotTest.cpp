// The in-game menus over the sample level drawn on EGL at 640 x 480, 1024 x 768 and
// 1920 x 1080 as the game-state machine draws them: the pause menu, the quit confirmation and
// the game-over screen each show over a clean screen with nothing of the HUD mixed in. The
// HUD was up in the frames before (its overlay pass registered, its texts showing); the menu's
// frame draws no HUD overlay, and its picture is the one drawn with the HUD switched off.
#include "LevelLoadFixture.h"

#include "D3DCore8/Screenshot.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameFlow.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/IngameFE.h"
#include "Fenwold/flow/LoadingFE.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/MessageBar.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "platform/win32/Win32Clock.h"
#include "support/ScreenLayout.h"
#include "support/TgaPixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ingame_menu_shot_test {

using testing_support::DisplaySize;
using testing_support::readTga;
using testing_support::TgaPixels;

namespace {

// A menu of the level: how play comes to it, and the screen it shows.
struct Menu {
  const char* name;
  std::function<void()> open;
  const char* screen;
};

void pressEscape() {
  feLink().KeyState[1] = 0x80;
  bool finished = false;
  ASSERT_TRUE(updateIngameFrontend(&finished));
  feLink().KeyState[1] = 0;
}

const std::vector<Menu>& menus() {
  static const std::vector<Menu> all = {
      {"pause", pressEscape, "MainMenu"},
      {"quit_confirm",
       [] {
         pressEscape();
         IngameFE.GotoScreen(ingameScreenIds().confirm);  // where the Quit mission row leads
       },
       "Confirm"},
      {"game_over",
       [] {
         getProjData()->peekWorldMgr()->requestLevelEnd(true);
         bool finished = false;
         ASSERT_TRUE(updateIngameFrontend(&finished));
       },
       "GameOver"},
  };
  return all;
}

struct MenuCase {
  std::size_t menu;
  DisplaySize size;
};

std::string caseName(const ::testing::TestParamInfo<MenuCase>& info) {
  return std::string(menus()[info.param.menu].name) + "_" + testing_support::sizeName(info.param.size);
}

class IngameMenuShotTest : public EglLevelLoadTest, public ::testing::WithParamInterface<MenuCase> {
 protected:
  void SetUp() override {
    EglLevelLoadTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::setClock(&clock);
    resetGameFlowState();
    resetIngameFrontendState();
    ASSERT_TRUE(testing_support::changeDisplaySize(GetParam().size));
    CFEGameLink& link = feLink();
    link.LoadSettingsFiles(0);
    link.numplayers = 1;
    link.gametype = 0;
    link.ActiveController = 0;
    resetInGameFrameState();
    ASSERT_TRUE(LoadLevel());
    loadIngameFrontend();
    ASSERT_TRUE(IngameFE.IsInitialised());
    // The view chain at play, as once the level's start views are over.
    logic = getProjData()->getGameLogic();
    original = logic->viewRunner.getCurrent();
    logic->viewRunner.setCurrent(&play);
    surface = createScreenshotSurface();
    ASSERT_TRUE(surface);
  }
  void TearDown() override {
    if (logic && original) logic->viewRunner.setCurrent(original);
    MatCore.RecordOverlayBoxes = false;
    MatCore.OverlayDrawn.clear();
    if (surface) releaseScreenshotSurface();
    resetIngameFrontendState();
    resetLoadingFrontendState();
    unloadFrontEndEngines();
    resetGameFlowState();
    platform::resetClock();
    EglLevelLoadTest::TearDown();
  }

  // The picture on the screen now.
  TgaPixels picture() {
    char name[64];
    nextScreenshotName(name, sizeof name);
    if (takeScreenshot() != D3D_OK) return {};
    return readTga(dir.path() + "/" + name);
  }
  // One pass of the game-state machine, with what the overlay draws in it noted.
  TgaPixels pass() {
    MatCore.OverlayDrawn.clear();
    MatCore.RecordOverlayBoxes = true;
    clock.advance(16);
    EXPECT_TRUE(GameFrame());
    MatCore.RecordOverlayBoxes = false;
    return picture();
  }

  platform::VirtualClock clock{100000};
  bool surface = false;
  CGameLogic* logic = nullptr;
  CStateChain* original = nullptr;
  CStateChain play{VIEW_PLAY};
};

TEST_P(IngameMenuShotTest, TheMenuShowsOverACleanScreenWithoutTheHud) {
  const Menu& menu = menus()[GetParam().menu];
  // Play with the HUD up: the start spin over, the HUD faded in, a radio message showing.
  CGlobal* proj = getProjData();
  CGameCamera* camera = proj->getGameLogic()->players[0].gameCamera;
  ASSERT_NE(camera, nullptr);
  camera->m_holdsControl = false;
  gameFlowState().state = GAMESTATE_IN_GAME;
  CHud* hud = hudAt(0);
  hud->opacity = 255;
  HudTextRecord record;
  record.flags = 5;
  HudGetMessageBar()->show(u"Hold the ridge and watch the river crossing.", &record);
  proj->setTime(proj->getTime() + 1000);
  (void)pass();
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME);
  ASSERT_FALSE(MatCore.OverlayDrawn.empty()) << "the HUD did not show in play";

  menu.open();
  if (HasFatalFailure()) return;
  gameFlowState().state = GAMESTATE_IN_GAME_MENU;
  const TgaPixels shown = pass();
  ASSERT_EQ(gameFlowState().state, GAMESTATE_IN_GAME_MENU);
  ASSERT_GE(IngameFE.CurrentScreen, 0);
  EXPECT_EQ(IngameFE.GetScreen(IngameFE.CurrentScreen)->IDString, menu.screen);
  if (!MatCore.OverlayDrawn.empty()) {
    const OverlayDrawnBox& b = MatCore.OverlayDrawn.front();
    ADD_FAILURE() << "the HUD drew " << MatCore.OverlayDrawn.size() << " sprites and texts over the menu, first on page "
                  << b.page << (b.sprite < 0 ? " text \"" + b.text + "\"" : " sprite " + std::to_string(b.sprite));
  }
  ASSERT_TRUE(shown.ok());
  ASSERT_EQ(shown.width, static_cast<int>(GetParam().size.width));
  ASSERT_EQ(shown.height, static_cast<int>(GetParam().size.height));

  // The same pass with the HUD's own switch off draws the same picture.
  HudToggleDrawSwitch();
  const TgaPixels alone = pass();
  HudToggleDrawSwitch();
  ASSERT_TRUE(alone.ok());
  int differing = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const auto &p = shown.at(x, y), &q = alone.at(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b) ++differing;
    }
  EXPECT_EQ(differing, 0) << "pixels of the menu's picture that the HUD changed";
}

std::vector<MenuCase> menuCases() {
  std::vector<MenuCase> cases;
  for (std::size_t m = 0; m < menus().size(); ++m)
    for (const DisplaySize& size : testing_support::LAYOUT_SIZES) cases.push_back(MenuCase{m, size});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(MenusAndSizes, IngameMenuShotTest, ::testing::ValuesIn(menuCases()), caseName);

}  // namespace

}  // namespace ingame_menu_shot_test
