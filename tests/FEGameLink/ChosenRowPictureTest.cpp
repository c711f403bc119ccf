// Every menu of the sample world shows which row is chosen: each menu screen of the in-game
// and the main script drawn on EGL as the player moves down (or across) its rows, one
// picture per chosen row. Between two pictures the pixels change at the mark of the row
// left and of the row reached, and nowhere else among the rows' marks; the mark of the
// chosen row, and only that one, is in its shown state.
#include "EglPictureFixture.h"

#include "FrontEnd/FEMessages.h"
#include "FrontEnd/FEMultiText.h"
#include "support/TgaPixels.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <iterator>
#include <vector>

namespace chosen_row_picture_test {

using namespace fe_test;
using testing_support::TgaPixels;

namespace {

struct Menu {
  const char* screen;
  std::int32_t move;  // FEINPUT_DOWN or FEINPUT_RIGHT
  std::vector<const char*> rows;  // from the row the screen opens on, in the order the move visits them
};

class ChosenRowPictureTest : public EglPictureTest {
 protected:
  void SetUp() override {
    setUpEglPictures("data/frontend/ig_frontend/ig_frontend.fe");
  }

  std::int32_t element(CFEScreen* screen, const std::string& name) {
    std::int32_t e = -1;
    EXPECT_TRUE(screen->FindElement(name.c_str(), &e)) << name;
    return e;
  }

  // The screen opened and drawn until its start sequence has chosen the first row (a tenth
  // of a second's wait is common); a screen whose start the front-end link drives is put
  // on its first row the way a Goto does it.
  void open(const Menu& menu, std::int32_t* s) {
    ASSERT_TRUE(fe.FindScreen(menu.screen, s)) << menu.screen;
    fe.GotoScreen(*s);
    CFEScreen* screen = fe.GetScreen(*s);
    const std::int32_t first = element(screen, menu.rows[0]);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (screen->CurrentElement != first && std::chrono::steady_clock::now() < giveUp) {
      draw();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (screen->CurrentElement != first) {
      if (frontendelement* current = screen->GetElement(screen->CurrentElement))
        current->Message(FE_DESELECT, -1, -1, 0.0f, 0);
      screen->GetElement(first)->Message(FE_SELECT, -1, -1, 0.0f, 0);
      screen->CurrentElement = first;
    }
  }

  // The rectangle (in pixels of the 640 x 480 device) around a row's mark.
  struct Box {
    int left, top, right, bottom;
  };
  Box markBox(CFEScreen* screen, const char* row) {
    auto* mark = static_cast<frontendelement_multitext*>(screen->GetElement(element(screen, std::string("mark_") + row)));
    const float* b = mark->GetStateAtom(1)->Box;
    return Box{static_cast<int>(b[0]) - 2, static_cast<int>(b[1]) - 2, static_cast<int>(b[2]) + 2,
               static_cast<int>(b[3]) + 2};
  }
  static int changed(const TgaPixels& a, const TgaPixels& b, const Box& box) {
    int n = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, 480); ++y)
      for (int x = std::max(box.left, 0); x < std::min(box.right, 640); ++x) {
        const auto &p = a.at(x, y), &q = b.at(x, y);
        if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++n;
      }
    return n;
  }

  void walk(const Menu& menu) {
    SCOPED_TRACE(menu.screen);
    std::int32_t s = -1;
    open(menu, &s);
    if (HasFatalFailure()) return;
    CFEScreen* screen = fe.GetScreen(s);
    std::vector<Box> boxes;
    for (const char* row : menu.rows) boxes.push_back(markBox(screen, row));
    TgaPixels before = draw();
    ASSERT_TRUE(before.ok());
    for (std::size_t k = 0; k < menu.rows.size(); ++k) {
      SCOPED_TRACE(menu.rows[k]);
      if (k > 0) {
        fe.Input(menu.move, 0);
        fe.FlushCommandQueue();
      }
      const TgaPixels now = draw();
      ASSERT_TRUE(now.ok());
      ASSERT_EQ(screen->CurrentElement, element(screen, menu.rows[k])) << "the move did not reach the row";
      for (std::size_t j = 0; j < menu.rows.size(); ++j) {
        const std::int32_t state = screen->GetElement(element(screen, std::string("mark_") + menu.rows[j]))->GetState();
        EXPECT_EQ(state, j == k ? 1 : 0) << "mark of " << menu.rows[j];
        if (k == 0) continue;
        const int n = changed(before, now, boxes[j]);
        if (j == k || j == k - 1)
          EXPECT_GE(n, 10) << "the mark of " << menu.rows[j] << " did not change in the picture";
        else
          EXPECT_EQ(n, 0) << "the mark of " << menu.rows[j] << " changed in the picture";
      }
      before = now;
    }
  }
};

TEST_F(ChosenRowPictureTest, TheInGameMenusShowTheChosenRow) {
  ASSERT_TRUE(fe.Load("data\\frontend\\ig_frontend\\ig_frontend.fe", nullptr));
  std::vector<const char*> control2{"Suit01Button"};
  static const char* const suits[] = {"Suit02Button", "Suit03Button", "Suit04Button", "Suit05Button", "Suit06Button",
                                      "Suit07Button", "Suit08Button", "Suit09Button", "Suit10Button", "Suit11Button",
                                      "Suit12Button", "Suit13Button", "Suit14Button", "Suit15Button", "Suit16Button",
                                      "Suit17Button", "Suit18Button"};
  control2.insert(control2.end(), std::begin(suits), std::end(suits));
  control2.push_back("YesButton");
  control2.push_back("InvertVerticalAimButton");
  const Menu menus[] = {
      {"MainMenu", FEINPUT_DOWN, {"ResumeButton", "RestartMissionButton", "OptionsButton", "QuitMissionButton"}},
      {"Confirm", FEINPUT_DOWN, {"NoButton", "YesButton"}},
      {"GameOver", FEINPUT_RIGHT, {"QuitMissionButton", "RestartMissionButton"}},
      {"GameOverConfirm", FEINPUT_DOWN, {"NoButton", "YesButton"}},
      {"Options", FEINPUT_DOWN, {"ToControl", "ToKeys", "ToVideo", "ToAudio", "ToControlsMP"}},
      {"Audio", FEINPUT_DOWN, {"MusicVolumeValueButton", "SpeechVolumeValueButton", "EffectsVolumeValueButton"}},
      {"Control", FEINPUT_DOWN, {"StyleButton", "GameStyleButton", "SensitivityButton", "KeysButton", "BackButton"}},
      {"Video", FEINPUT_DOWN,
       {"BrightnessButton", "ResolutionButton", "VideoQualityButton", "AntialiasingButton", "BitDepthButton",
        "AspectRatioButton", "BackButton"}},
      {"Control2", FEINPUT_DOWN, control2},
  };
  for (const Menu& menu : menus) {
    walk(menu);
    if (HasFatalFailure()) return;
  }
}

TEST_F(ChosenRowPictureTest, TheMainMenusShowTheChosenRow) {
  ASSERT_TRUE(fe.Load("data\\frontend\\main_frontend\\DE5frontend.fe", nullptr));
  const Menu menus[] = {
      {"GameStart", FEINPUT_DOWN, {"OptionsButton", "PlayableButton"}},
      {"SelectGame", FEINPUT_DOWN, {"LoadGameButton", "DeleteGameButton", "NewGameButton"}},
      {"LoadScreen", FEINPUT_DOWN,
       {"Slot1Button", "Slot2Button", "Slot3Button", "Slot4Button", "Slot5Button", "Slot6Button", "Slot7Button"}},
      {"IDEntry", FEINPUT_DOWN, {"CaseButton", "OKButton"}},
      {"MainMenu", FEINPUT_DOWN, {"MainGameButton", "MultiPlayerButton", "ToOptions"}},
      {"MultiPlayer", FEINPUT_DOWN, {"Players2Button", "Players3Button", "Players4Button", "TimeButton", "KillsButton"}},
      {"options", FEINPUT_DOWN, {"ToControl", "ToKeys", "ToVideo", "ToAudio", "ToAdvanced", "OptionsBack"}},
      {"Audio", FEINPUT_DOWN, {"MusicButton", "SpeechButton", "EffectsButton", "AudioBack"}},
      {"advancedsettings", FEINPUT_DOWN,
       {"TerrainButton", "DistanceButton", "ShadowsButton", "FlareButton", "GlareButton", "AdvancedBack"}},
      {"Armoury", FEINPUT_DOWN,
       {"Armoury1Button", "Armoury2Button", "Armoury3Button", "Armoury4Button", "Armoury5Button", "Armoury6Button",
        "Armoury7Button", "Armoury8Button", "Armoury9Button", "Armoury10Button"}},
      {"Control", FEINPUT_DOWN, {"StyleButton", "GameStyleButton", "SensitivityButton", "KeysButton", "BackButton"}},
  };
  for (const Menu& menu : menus) {
    walk(menu);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

}  // namespace chosen_row_picture_test
