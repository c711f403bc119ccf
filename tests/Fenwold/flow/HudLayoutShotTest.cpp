// The HUD over the sample level drawn on EGL at 640 x 480, 1024 x 768 and 1920 x 1080 at the
// moments its texts come and go: the level's start, a radio message on the message bar, a
// change of weapon (the banner with the weapon's name over the carousel), the vital messages
// of the message boxes (a warning and the auto-aim announcement at once) and the label of an
// aim too high. At each moment the texts the HUD draws (the boxes the overlay notes as it
// draws them) lie inside the window and clear of each other and of the panels' icons and
// frames, and stand out from what is under them. The player machine carries the weapons the
// start-up settings give it, as in play.
#include "D3DCore8/Screenshot.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadHints.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "support/ScreenLayout.h"
#include "support/TgaPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using testing_support::DisplaySize;
using testing_support::DrawnBox;
using testing_support::readTga;
using testing_support::TgaPixels;

namespace {

// A moment of play: what brings it about, and the texts that show it came (the start of each
// text the HUD must draw then). Moments after the level's start come once its banner has gone.
struct Moment {
  const char* name;
  std::function<void(AnimalVadad*)> bringAbout;
  std::vector<std::string> shows;
  bool atStart = false;
};

const std::vector<Moment>& moments() {
  static const std::vector<Moment> all = {
      // The camera lets go and the HUD comes up: the banner shows the first weapon, the
      // longest of the names.
      {"level_start", [](AnimalVadad*) {}, {"LOCK-ON LANCER", "LNC"}, true},
      {"radio",
       [](AnimalVadad*) {
         ComsRequest request;
         request.type = ComsRequest::TYPE_SCRIPTED;
         request.scriptWavId = 1;
         RequestMessage(&request);
       },
       {"Command to all units"}},
      // The walker's second weapon taken up (as its switch animation ends): the banner shows
      // its name over the carousel.
      {"weapon_change",
       [](AnimalVadad* machine) {
         CVadadWeaponList& walkerWeapons = machine->brain()->d_pWeaponSet->mechList;
         ASSERT_TRUE(walkerWeapons.selectIndex(1));
         ASSERT_TRUE(walkerWeapons.commitSelection());
       },
       {"SWARM LAUNCHER", "SWM"}},
      // Vital messages in the message boxes, all at once: the shield warning (its health
      // falls from full to a twentieth in the next step) and the auto-aim announcement.
      {"vital_messages",
       [](AnimalVadad* machine) {
         machine->d_previousHealth = machine->d_maxHealth;
         machine->d_health = machine->d_maxHealth / 20;
         queueAutoAimAnnouncement(true, true, 0, 0);
       },
       {"Warning: shields low", "Auto-aim on"}},
      // The machine's aim above what its weapon reaches: the label over the aim point. The
      // world is held from here, or the torso's next step would clear its finding.
      {"aim_too_high",
       [](AnimalVadad* machine) {
         getProjData()->getGameLogic()->theObjectManager->m_objectsRunning = false;
         machine->brain()->d_pTorsoActuator->d_aimTooHigh = 1;
       },
       {"Target too high"}},
  };
  return all;
}

struct LayoutCase {
  std::size_t moment;
  DisplaySize size;
};

std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info) {
  return std::string(moments()[info.param.moment].name) + "_" + testing_support::sizeName(info.param.size);
}

class HudLayoutShotTest : public EglLevelLoadTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  void TearDown() override {
    MatCore.RecordOverlayBoxes = false;
    MatCore.OverlayDrawn.clear();
    EglLevelLoadTest::TearDown();
  }

  // One frame `ms` of game time (and a logic step) after the last, with the HUD fully faded
  // in; with `picture` the program saves it, and it is read back.
  TgaPixels frame(std::uint32_t ms, bool picture = false) {
    CHud* h = hudAt(0);
    h->opacity = 255;
    h->fadingIn = h->fadingOut = false;
    CGlobal* proj = getProjData();
    proj->variableUpdate = 0;  // one logic step a pass, whatever the real clock says
    proj->setTime(proj->getTime() + ms);
    proj->dumpDemoAnim = picture ? 1 : 0;
    EXPECT_TRUE(InGameFrame());
    proj->dumpDemoAnim = 0;
    if (!picture) return {};
    char name[64];
    std::snprintf(name, sizeof name, "Quarnel_%05d.tga", shots++);
    return readTga(dir.path() + "/" + name);
  }
  int shots = 0;
};

// The pages of the HUD's panels: what follows targets in the world (their health bars and
// distances, the cursors' labels) moves with them and is not part of the layout. The energy
// bar is left out: its label is drawn over its sprite's top, a pixel in from its left end;
// whether the bar itself shows under the label or behind it the picture tells.
std::set<std::int32_t> panelPages(CHud* hud) {
  return {hud->fuelGauge.backdropPage, hud->fuelGauge.labelPage,
          hud->ammoScore.iconPage,     hud->ammoScore.digitsPage,  hud->ammoScore.labelPage,
          hud->weaponPanes.cursorPage, hud->weaponPanes.largeIconPage, hud->weaponPanes.digitsPage,
          hud->weaponPanes.infoFontPage, hud->weaponPanes.nameFontPage, hud->shieldDisplay.shieldPage,
          hud->shieldDisplay.backdropPage, hud->shieldDisplay.digitsPage, hud->shieldDisplay.greyPage};
}

TEST_P(HudLayoutShotTest, TheHudsTextsLieInsideTheWindowAndClearOfEachOtherAndOfTheIcons) {
  const Moment& moment = moments()[GetParam().moment];
  const DisplaySize size = GetParam().size;
  ASSERT_TRUE(testing_support::changeDisplaySize(size));
  CFEGameLink& link = feLink();
  link.LoadSettingsFiles(0);  // the start-up settings, with the armoury's weapons
  link.numplayers = 1;
  link.gametype = 0;
  resetInGameFrameState();
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  ASSERT_TRUE(createScreenshotSurface());
  (void)frame(100);
  proj->getGameLogic()->theObjectManager->m_objectsRunning = true;  // the machine and the radio as in play
  proj->getGameLogic()->theObjectManager->m_camerasRunning = false;
  CHud* hud = hudAt(0);
  CGameCamera* camera = proj->getGameLogic()->players[0].gameCamera;
  auto* machine = dynamic_cast<AnimalVadad*>(hud->getPlayerMachine());
  ASSERT_TRUE(camera && machine && machine->brain() && machine->brain()->d_pWeaponSet);
  camera->m_holdsControl = false;  // the start spin over: the HUD shows
  // Past the banner of the level's start (three seconds and its fade) and the texts of its
  // first seconds.
  if (!moment.atStart)
    for (int i = 0; i < 16; ++i) (void)frame(250);
  moment.bringAbout(machine);
  // The world takes it up and the texts fade in (half a second), and none has faded out yet.
  for (int i = 0; i < 8; ++i) (void)frame(100);

  MatCore.OverlayDrawn.clear();
  MatCore.RecordOverlayBoxes = true;
  const TgaPixels with = frame(100, true);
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
  for (const std::string& expected : moment.shows)
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const DrawnBox& t) { return t.name.rfind(expected, 0) == 0; }))
        << "\"" << expected << "\" not drawn";
  for (const char* always : {"Energy", "Rounds"})
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const DrawnBox& t) { return t.name == always; }))
        << always << " not drawn";

  const auto w = static_cast<float>(size.width), h = static_cast<float>(size.height);
  for (const std::string& fault : testing_support::outsideWindow(texts, w, h)) ADD_FAILURE() << fault;
  for (const std::string& fault : testing_support::outsideWindow(marks, w, h)) ADD_FAILURE() << fault;
  for (const std::string& fault : testing_support::overlapping(texts)) ADD_FAILURE() << fault;
  // A text wholly inside a frame is placed on it (the weapon's name on the banner's frame);
  // one that crosses a mark's edge is drawn over it.
  for (const DrawnBox& t : texts)
    for (const DrawnBox& m : marks) {
      if (t.left >= m.left && t.right <= m.right && t.top >= m.top && t.bottom <= m.bottom) continue;
      const std::vector<DrawnBox> pair{t, m};
      for (const std::string& fault : testing_support::overlapping(pair)) ADD_FAILURE() << fault;
    }

  // A text must stand out from what lies under it: between letters a line of its box shows
  // what is behind, so a line filled with the text's own colour from end to end is a text
  // drawn on something of its colour (a label on its bar).
  for (const OverlayDrawnBox& b : MatCore.OverlayDrawn) {
    if (b.sprite >= 0 || (b.colour >> 24) < 250 || b.right - b.left < 1.0f) continue;
    const int r = static_cast<int>((b.colour >> 16) & 0xFF), g = static_cast<int>((b.colour >> 8) & 0xFF),
              bl = static_cast<int>(b.colour & 0xFF);
    const int left = std::max(0, static_cast<int>(b.left)), right = std::min(with.width, static_cast<int>(b.right));
    int solidLines = 0;
    for (int y = std::max(0, static_cast<int>(b.top)); y < std::min(with.height, static_cast<int>(b.bottom)); ++y) {
      int inked = 0;
      for (int x = left; x < right; ++x) {
        const testing_support::Rgb& p = with.at(x, y);
        if (std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - bl) < 48) ++inked;
      }
      if (right > left && inked * 10 >= (right - left) * 9) ++solidLines;
    }
    EXPECT_EQ(solidLines, 0) << "\"" << b.text << "\" is drawn on something of its own colour";
  }

  // A readout beside an icon starts clear of it: no letter or digit on the icon's right border
  // column, where its stroke would merge with the border (an "L" read as part of the frame).
  // In the picture that column, over the text's rows, keeps the icon's colour, not the text's.
  for (const OverlayDrawnBox& b : MatCore.OverlayDrawn) {
    if (b.sprite >= 0 || (b.colour >> 24) < 250 || b.right - b.left < 1.0f) continue;
    const int r = static_cast<int>((b.colour >> 16) & 0xFF), g = static_cast<int>((b.colour >> 8) & 0xFF),
              bl = static_cast<int>(b.colour & 0xFF);
    for (const DrawnBox& m : marks) {
      const float top = std::max(b.top, m.top), bottom = std::min(b.bottom, m.bottom);
      const bool beside = bottom - top > 1.0f && b.left > m.left && b.left < m.right + 8.0f && b.right > m.right;
      if (!beside) continue;
      EXPECT_GE(b.left, m.right) << "\"" << b.text << "\" starts on " << m.name;
      const int column = static_cast<int>(m.right) - 1;
      if (column < 0 || column >= with.width) continue;
      int inked = 0;
      for (int y = std::max(0, static_cast<int>(top)); y < std::min(with.height, static_cast<int>(bottom)); ++y) {
        const testing_support::Rgb& p = with.at(column, y);
        if (std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - bl) < 48) ++inked;
      }
      EXPECT_EQ(inked, 0) << "\"" << b.text << "\" is drawn on the right border column of " << m.name;
    }
  }

  releaseScreenshotSurface();
  UnloadLevel();
}

std::vector<LayoutCase> layoutCases() {
  std::vector<LayoutCase> cases;
  for (std::size_t m = 0; m < moments().size(); ++m)
    for (const DisplaySize& size : testing_support::LAYOUT_SIZES) cases.push_back(LayoutCase{m, size});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(MomentsAndSizes, HudLayoutShotTest, ::testing::ValuesIn(layoutCases()), caseName);

}  // namespace
