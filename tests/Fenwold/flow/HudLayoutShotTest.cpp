// The HUD over the sample level drawn on EGL at 640 x 480, 1024 x 768 and 1920 x 1080 with a
// radio message showing: the texts its panels draw (the boxes the overlay notes as it draws
// them) lie inside the window and clear of each other and of the panels' icons and frames.
#include "D3DCore8/Screenshot.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/MessageBar.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "support/ScreenLayout.h"
#include "support/TgaPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using testing_support::DisplaySize;
using testing_support::DrawnBox;
using testing_support::readTga;
using testing_support::TgaPixels;

namespace {

class HudLayoutShotTest : public EglLevelLoadTest, public ::testing::WithParamInterface<DisplaySize> {
 protected:
  void TearDown() override {
    MatCore.RecordOverlayBoxes = false;
    MatCore.OverlayDrawn.clear();
    D3DCore.FreezeAnimTime = 0;
    EglLevelLoadTest::TearDown();
  }

  // One frame with the world held still and the HUD fully faded in.
  TgaPixels stillShot(int number) {
    CHud* h = hudAt(0);
    h->opacity = 255;
    h->fadingIn = h->fadingOut = false;
    getProjData()->dumpDemoAnim = 1;
    EXPECT_TRUE(InGameFrame());
    char name[64];
    std::snprintf(name, sizeof name, "Quarnel_%05d.tga", number);
    return readTga(dir.path() + "/" + name);
  }
};

// The pages of the HUD's panels: what follows targets in the world (their health bars and
// distances, the cursors' labels) moves with them and is not part of the layout. The energy
// bar is left out: its label is placed on it, a pixel in from its left end.
std::set<std::int32_t> panelPages(CHud* hud) {
  return {hud->fuelGauge.backdropPage, hud->fuelGauge.labelPage,
          hud->ammoScore.iconPage,     hud->ammoScore.digitsPage,  hud->ammoScore.labelPage,
          hud->weaponPanes.cursorPage, hud->weaponPanes.largeIconPage, hud->weaponPanes.digitsPage,
          hud->weaponPanes.infoFontPage, hud->weaponPanes.nameFontPage, hud->shieldDisplay.shieldPage,
          hud->shieldDisplay.backdropPage, hud->shieldDisplay.digitsPage, hud->shieldDisplay.greyPage};
}

TEST_P(HudLayoutShotTest, TheHudsTextsLieInsideTheWindowAndClearOfEachOtherAndOfTheIcons) {
  const DisplaySize size = GetParam();
  ASSERT_TRUE(testing_support::changeDisplaySize(size));
  CFEGameLink& link = feLink();
  link.numplayers = 1;
  link.gametype = 0;
  resetInGameFrameState();
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  ASSERT_TRUE(createScreenshotSurface());
  (void)stillShot(0);
  proj->getGameLogic()->theObjectManager->m_objectsRunning = false;
  proj->getGameLogic()->theObjectManager->m_camerasRunning = false;
  inGameFrameState().drawObjects = false;
  D3DCore.FreezeAnimTime = 1;
  CHud* hud = hudAt(0);
  CGameCamera* camera = proj->getGameLogic()->players[0].gameCamera;
  ASSERT_TRUE(camera && hud->getPlayerMachine());
  camera->m_holdsControl = false;  // the start spin over: the HUD shows
  HudTextRecord record;
  record.flags = 5;
  HudGetMessageBar()->show(u"Hold the ridge and watch the river crossing.", &record);
  proj->setTime(proj->getTime() + 1000);  // past the text's fade-in
  (void)stillShot(1);

  MatCore.OverlayDrawn.clear();
  MatCore.RecordOverlayBoxes = true;
  const TgaPixels with = stillShot(2);
  MatCore.RecordOverlayBoxes = false;
  ASSERT_TRUE(with.ok());
  ASSERT_EQ(GetScreenWidth(), size.width) << "the level load changed the display";
  ASSERT_EQ(with.width, static_cast<int>(size.width));

  const std::set<std::int32_t> panels = panelPages(hud);
  std::vector<DrawnBox> texts, marks;
  for (const OverlayDrawnBox& b : MatCore.OverlayDrawn) {
    if ((b.colour >> 24) == 0 || b.right - b.left < 1.0f) continue;  // faded out or empty
    const DrawnBox box{b.sprite < 0 ? b.text : "sprite " + std::to_string(b.sprite), b.left, b.top, b.right, b.bottom};
    if (b.sprite < 0)
      texts.push_back(box);
    else if (panels.count(b.page))
      marks.push_back(box);
  }
  std::set<std::string> shown;
  for (const DrawnBox& t : texts) shown.insert(t.name);
  for (const char* expected : {"Energy", "Rounds"}) EXPECT_TRUE(shown.count(expected)) << expected << " not drawn";
  EXPECT_GE(texts.size(), 5u) << "the HUD drew too few texts to check";

  const auto w = static_cast<float>(size.width), h = static_cast<float>(size.height);
  for (const std::string& fault : testing_support::outsideWindow(texts, w, h)) ADD_FAILURE() << fault;
  for (const std::string& fault : testing_support::outsideWindow(marks, w, h)) ADD_FAILURE() << fault;
  for (const std::string& fault : testing_support::overlapping(texts)) ADD_FAILURE() << fault;
  for (const DrawnBox& t : texts)
    for (const DrawnBox& m : marks) {
      const std::vector<DrawnBox> pair{t, m};
      for (const std::string& fault : testing_support::overlapping(pair)) ADD_FAILURE() << fault;
    }

  releaseScreenshotSurface();
  D3DCore.FreezeAnimTime = 0;
  UnloadLevel();
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudLayoutShotTest, ::testing::ValuesIn(testing_support::LAYOUT_SIZES),
                         [](const ::testing::TestParamInfo<DisplaySize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
