// The sample world's slot list asks before a save is lost, driven as a player would: Delete
// game and New game on a used slot show their question with the cursor on No, No keeps the
// save, Yes (Up, then Return) deletes it or leads to the name entry, and Escape on the name
// entry goes back with the save untouched. A slot that cannot be read is not offered as free.
#include "MainMenuRoadFixture.h"

#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEText.h"
#include "platform/dinput/DInputKeys.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace main_menu_road_test {

namespace {

class SaveQuestionsRoadTest : public MainMenuRoadTest {
 protected:
  void writeSaves(std::initializer_list<std::int32_t> saves) {
    for (std::int32_t n : saves) {
      const std::u16string name = u"VALE " + std::u16string(1, static_cast<char16_t>(u'0' + n));
      std::fill(std::begin(link->SaveGameName), std::end(link->SaveGameName), u'\0');
      std::copy(name.begin(), name.end(), link->SaveGameName);
      link->SaveTargetNumber = n;
      ASSERT_TRUE(link->WriteSaveGame(DISK_PORT, 0, n));
    }
  }
  std::string saveBytes(std::int32_t n) {
    std::ifstream in(dir.path() + "/data/savedgames/" + std::to_string(n), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  frontendelement* loadScreenElement(const char* name) {
    std::int32_t s = -1, e = -1;
    if (!IngameFE.FindScreen("LoadScreen", &s) || !IngameFE.GetScreen(s)->FindElement(name, &e)) return nullptr;
    return IngameFE.GetScreen(s)->GetElement(e);
  }
  // The question's line, or "" when none is shown.
  std::string question() {
    frontendelement* e = loadScreenElement("OKConfirmationText");
    if (!e || e->Invisible || e->GetType() != ET_MULTITEXT) return "";
    const FETextAtom* atom = e->AsMultiText()->GetStateAtom(e->GetState());
    const std::string text = atom && !atom->Text.empty() ? atom->Text[0].c_str() : "";
    return text == " " ? "" : text;
  }
  std::int32_t stateOf(const char* name) {
    frontendelement* e = loadScreenElement(name);
    return e ? e->GetState() : -99;
  }
  // The title, the campaign screen and its row `downs` rows below the first, then Return.
  void toSlotList(int downs) {
    ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
    ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
    for (int f = 0; f < 25; ++f) step();
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreen("SelectGame")) << screenName();
    for (int f = 0; f < 25; ++f) step();
    ASSERT_EQ(chosenElement(), "LoadGameButton");
    for (int i = 0; i < downs; ++i) press(DIK_DOWN);
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
    for (int f = 0; f < 25; ++f) step();
  }
  // Return on the chosen slot: its question, the cursor on No, the answers drawn.
  void askAbout(const char* what) {
    press(DIK_RETURN);
    EXPECT_EQ(question(), what);
    EXPECT_EQ(chosenElement(), "NoButton");
    EXPECT_EQ(stateOf("YesText"), 1);
    EXPECT_EQ(stateOf("NoText"), 1);
    EXPECT_EQ(stateOf("QuestionPanel"), 1) << "the question's panel";
  }
};

TEST_F(SaveQuestionsRoadTest, DeleteGameAsksWithTheCursorOnNoAndOnlyYesDeletes) {
  link->FirstRun = false;
  writeSaves({0, 3});
  ASSERT_NO_FATAL_FAILURE(toSlotList(1));  // Delete game
  EXPECT_EQ(link->LoadScreenMode, 3);
  EXPECT_EQ(chosenElement(), "Slot1Button");
  EXPECT_EQ(question(), "");
  askAbout("Delete this saved game?");
  press(DIK_RETURN);  // No
  EXPECT_EQ(screenName(), "LoadScreen");
  EXPECT_EQ(chosenElement(), "Slot1Button");
  EXPECT_EQ(question(), "");
  EXPECT_EQ(stateOf("YesText"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/data/savedgames/0")) << "No deleted the save";
  askAbout("Delete this saved game?");
  press(DIK_UP);
  EXPECT_EQ(chosenElement(), "YesButton");
  press(DIK_RETURN);  // Yes
  ASSERT_TRUE(runUntilScreen("SelectGame")) << screenName();
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/data/savedgames/0"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/data/savedgames/3"));
  EXPECT_EQ(question(), "") << "the question stays for the next visit";
}

TEST_F(SaveQuestionsRoadTest, NewGameOnAUsedSlotAsksAndEscapeOnTheNameEntryWritesNothing) {
  link->FirstRun = false;
  writeSaves({0, 1, 2, 3, 4, 5, 6});
  const std::string before = saveBytes(0);
  ASSERT_NO_FATAL_FAILURE(toSlotList(2));  // Down twice from Load game: New game
  EXPECT_EQ(link->LoadScreenMode, 2);
  EXPECT_EQ(chosenElement(), "Slot1Button") << "every slot used: the first";
  askAbout("Start a new game over this one?");
  press(DIK_RETURN);  // No
  EXPECT_EQ(screenName(), "LoadScreen");
  EXPECT_EQ(chosenElement(), "Slot1Button");
  askAbout("Start a new game over this one?");
  press(DIK_UP);
  press(DIK_RETURN);  // Yes
  ASSERT_TRUE(runUntilScreen("IDEntry")) << screenName();
  for (int f = 0; f < 25; ++f) step();
  press(DIK_ESCAPE);
  ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
  for (int f = 0; f < 100; ++f) step();
  EXPECT_EQ(link->SaveDialogueState, 0) << "a save began";
  EXPECT_TRUE(saveBytes(0) == before) << "save 0 changed";
  EXPECT_EQ(question(), "");
}

// A folder in a slot's place cannot be read or written: the list shows it as a damaged save,
// not as a free slot, and New game starts on the first slot that is really free.
TEST_F(SaveQuestionsRoadTest, ASlotThatCannotBeReadIsNotShownAsFree) {
  link->FirstRun = false;
  writeSaves({0});
  std::filesystem::create_directories(dir.path() + "/data/savedgames/1");
  ASSERT_NO_FATAL_FAILURE(toSlotList(2));
  EXPECT_TRUE(link->SaveListed[saveCell(DISK_PORT, 0, 1)]);
  EXPECT_TRUE(link->SaveUnusable[saveCell(DISK_PORT, 0, 1)]);
  EXPECT_EQ(stateOf("Slot2Text"), 0) << "shown as free";
  EXPECT_EQ(chosenElement(), "Slot3Button");
}

}  // namespace

}  // namespace main_menu_road_test
