// The main menu's pictures as a player sees them, drawn on EGL: each armoury group shows the
// icon of its chosen weapon, the new-weapon screen the icon of the weapon presented, mission
// select the chosen mission's view (the others hidden) and its location's view, and the save
// list's memory-unit and disk messages an alert panel with its text that OK clears.
#include "EglPictureFixture.h"

#include "FrontEnd/FEMessages.h"
#include "FEGameLink/SaveTimeText.h"
#include "FrontEnd/FEMultiText.h"
#include "support/TgaPixels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace menu_pictures_test {

using namespace fe_test;
using testing_support::TgaPixels;

namespace {

struct Box {
  int left, top, right, bottom;
};

class MenuPicturesTest : public EglPictureTest {
 protected:
  void SetUp() override {
    setUpEglPictures("data/frontend/main_frontend/DE5frontend.fe");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(fe.Load("data\\frontend\\main_frontend\\DE5frontend.fe", nullptr));
  }

  // The commands the screens have queued run before the picture is taken.
  TgaPixels draw() {
    fe.FlushCommandQueue();
    return EglPictureTest::draw();
  }

  CFEScreen* show(const char* name) {
    std::int32_t s = -1;
    EXPECT_TRUE(fe.FindScreen(name, &s)) << name;
    if (s < 0) return nullptr;
    fe.GotoScreen(s);
    return fe.GetScreen(s);
  }
  frontendelement* element(CFEScreen* screen, const char* name) {
    std::int32_t e = -1;
    EXPECT_TRUE(screen->FindElement(name, &e)) << name;
    return e < 0 ? nullptr : screen->GetElement(e);
  }

  static bool apart(const testing_support::Rgb& p, int r, int g, int b) {
    return std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b) > 24;
  }
  // Pixels of the box that differ between two pictures.
  static int changed(const TgaPixels& a, const TgaPixels& b, const Box& box) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        const auto& q = b.at(x, y);
        if (apart(a.at(x, y), q.r, q.g, q.b)) ++n;
      }
    return n;
  }
  // Pixels of the box in the alert panel's red.
  static int reddish(const TgaPixels& a, const Box& box) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        const auto& p = a.at(x, y);
        if (p.r > p.g + 30 && p.r > p.b + 30) ++n;
      }
    return n;
  }
};

TEST_F(MenuPicturesTest, EachArmouryGroupShowsItsChosenWeaponsIcon) {
  CFEScreen* armoury = show("Armoury");
  ASSERT_NE(armoury, nullptr);
  const Box icon1{410, 100, 434, 124}, icon2{410, 128, 434, 152};
  frontendelement* first = element(armoury, "Armoury1Icon");
  frontendelement* second = element(armoury, "Armoury2Icon");
  ASSERT_TRUE(first && second);
  first->Invisible = second->Invisible = true;
  const TgaPixels hidden = draw();
  ASSERT_TRUE(hidden.ok());
  first->Invisible = second->Invisible = false;
  first->SetState(0);
  const TgaPixels a = draw();
  EXPECT_GT(changed(hidden, a, icon1), 100) << "no icon";
  EXPECT_GT(changed(hidden, a, icon2), 100) << "the second group shows no icon";
  first->SetState(1);
  const TgaPixels b = draw();
  EXPECT_GT(changed(a, b, icon1), 10) << "the second weapon of the group shows the first one's icon";
  EXPECT_EQ(changed(a, b, icon2), 0) << "another group's icon changed";
}

TEST_F(MenuPicturesTest, TheNewWeaponScreenShowsTheWeaponsIcon) {
  CFEScreen* screen = show("NewWeapon");
  ASSERT_NE(screen, nullptr);
  const Box icon{96, 166, 192, 262};
  frontendelement* picture = element(screen, "CurrentWeaponIcon");
  ASSERT_NE(picture, nullptr);
  picture->SetState(0);
  picture->Invisible = true;
  const TgaPixels hidden = draw();
  picture->Invisible = false;
  const TgaPixels a = draw();
  ASSERT_TRUE(a.ok());
  EXPECT_GT(changed(hidden, a, icon), 2000) << "no icon";
  picture->SetState(6);
  const TgaPixels b = draw();
  EXPECT_GT(changed(a, b, icon), 100) << "two weapons, one icon";
}

TEST_F(MenuPicturesTest, MissionSelectShowsTheChosenMissionsView) {
  CFEScreen* screen = show("NewMissionSelect");
  ASSERT_NE(screen, nullptr);
  const Box view{420, 110, 560, 250}, location{470, 300, 560, 390};
  frontendelement* images[3] = {element(screen, "Mission1Image"), element(screen, "Mission2Image"),
                                element(screen, "Mission3Image")};
  frontendelement* planet = element(screen, "SmallPlanet");
  ASSERT_TRUE(images[0] && images[1] && images[2] && planet);
  auto choose = [&](int mission) {
    for (int i = 0; i < 3; ++i) images[i]->SetState(i == mission ? 0 : STATE_DISABLED);
    if (mission >= 0) planet->SetState(mission);
    return draw();
  };
  draw();  // the screen's start has chosen its first row, whose Select shows that row's view
  const TgaPixels none = choose(-1);
  ASSERT_TRUE(none.ok());
  const TgaPixels day = choose(0), night = choose(1), campaign = choose(2);
  EXPECT_GT(changed(none, day, view), 10000) << "the chosen mission shows no view";
  EXPECT_GT(changed(day, night, view), 5000) << "the second mission shows the first one's view";
  EXPECT_GT(changed(night, campaign, view), 2000) << "the campaign shows the second mission's view";
  EXPECT_GT(changed(day, night, location), 2000) << "the location's view did not follow";
  EXPECT_EQ(changed(none, choose(-1), view), 0) << "a hidden mission's view shows";
}

TEST_F(MenuPicturesTest, TheSaveListsMemoryUnitMessagesShowOnAPanelThatOKClears) {
  CFEScreen* screen = show("LoadScreen");
  ASSERT_NE(screen, nullptr);
  const Box panel{70, 330, 610, 420};
  const TgaPixels before = draw();
  ASSERT_TRUE(before.ok());
  EXPECT_LT(reddish(before, panel), 50) << "a panel with no message";
  std::int32_t text = -1;
  ASSERT_TRUE(screen->FindElement("MUPanel", &text));
  const char* panels[] = {"LocationToFull", "LocationToDamaged", "SlotToMoreSpaceMU", "SlotToMoreSpaceHD"};
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(panels[i]);
    std::int32_t e = -1;
    ASSERT_TRUE(screen->FindElement(panels[i], &e));
    screen->SelectElement(e);
    const TgaPixels shown = draw();
    EXPECT_GT(reddish(shown, panel), 5000) << "no panel";
    EXPECT_EQ(screen->GetElement(text)->GetState(), i + 1) << "the panel's message";
    std::int32_t ok = -1;
    ASSERT_TRUE(screen->FindElement("OKButton", &ok));
    EXPECT_EQ(screen->CurrentElement, ok) << "the panel waits for OK";
    screen->GetElement(ok)->Message(FE_PRESS, -1, -1, 0.0f, 0);
    const TgaPixels cleared = draw();
    EXPECT_LT(reddish(cleared, panel), 50) << "OK left the panel";
    EXPECT_EQ(screen->GetElement(text)->GetState(), 0);
  }
}

// A saved game's time and date, at their widest, lie inside the list's frame: the date ran
// over its right edge.
TEST_F(MenuPicturesTest, TheSaveListsTimeAndDateStayInsideTheFrame) {
  CFEScreen* screen = show("LoadScreen");
  ASSERT_NE(screen, nullptr);
  frontendelement* slot = element(screen, "Slot1Time");
  ASSERT_TRUE(slot && slot->GetType() == ET_MULTITEXT);
  char time[SAVE_TIME_TEXT_SIZE], date[SAVE_TIME_TEXT_SIZE], text[2 * SAVE_TIME_TEXT_SIZE + 2];
  FormatSaveTime(23, 58, 58, time);
  FormatSaveDate(28, 12, 2088, date);
  std::snprintf(text, sizeof text, "%s  %s", time, date);  // as the save list joins them
  slot->SetState(0);
  slot->Invisible = true;
  const TgaPixels without = draw();
  ASSERT_TRUE(without.ok());
  slot->Invisible = false;
  slot->AsMultiText()->GetStateAtom(0)->SetText(text);
  const TgaPixels with = draw();
  // The frame's right border starts at x 583 (the picture spans 40 to 600).
  EXPECT_GT(changed(without, with, Box{40, 110, 583, 160}), 100) << "no time drawn";
  EXPECT_EQ(changed(without, with, Box{583, 90, with.width, 480}), 0) << text << " runs over the frame";
}

}  // namespace

}  // namespace menu_pictures_test
