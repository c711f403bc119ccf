// A save that cannot be written, met as a player meets it on the sample world's menus: the
// autosave after a won mission and a new campaign's first save. The panel says that the game
// was not saved and why, Return or Escape leads on (the slot list to save elsewhere, or the
// campaign menu), and the log names the save and the reason.
#include "MainMenuRoadFixture.h"

#include "FrontEnd/FEMultiText.h"
#include "utility/Log.h"

#include <filesystem>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace main_menu_road_test {

namespace {

// A file-size limit below a save's size for the life of the object: the write of the save
// fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
  }

 private:
  rlimit before{};
  void (*previous)(int) = SIG_DFL;
};

class SaveErrorRoadTest : public MainMenuRoadTest {
 protected:
  void SetUp() override {
    MainMenuRoadTest::SetUp();
    keepLogInMemory(true);
  }
  void TearDown() override {
    resetLog();
    MainMenuRoadTest::TearDown();
  }

  frontendelement* elementOn(const char* screen, const char* name) {
    std::int32_t s = -1, e = -1;
    if (!IngameFE.FindScreen(screen, &s) || !IngameFE.GetScreen(s)->FindElement(name, &e)) return nullptr;
    return IngameFE.GetScreen(s)->GetElement(e);
  }
  // What a text line of the screen shows ("" for a blank or missing line).
  std::string lineOn(const char* screen, const char* name) {
    frontendelement* e = elementOn(screen, name);
    if (!e || e->Invisible || e->GetType() != ET_MULTITEXT) return "";
    const FETextAtom* atom = e->AsMultiText()->GetStateAtom(e->GetState());
    if (!atom || atom->NumLines() == 0) return "";
    std::string text;
    if (atom->Unicode)
      for (const char16_t* c = atom->WText[0].c_str(); *c; ++c) text.push_back(static_cast<char>(*c));
    else
      text = atom->Text[0].c_str();
    return text == " " ? "" : text;
  }
  std::int32_t stateOn(const char* screen, const char* name) {
    frontendelement* e = elementOn(screen, name);
    return e ? e->GetState() : -99;
  }
  // Frames until the save dialogue waits for the player (the worker is a real thread).
  bool runUntilDialogue(std::int32_t state) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (link->SaveDialogueState != state && std::chrono::steady_clock::now() < giveUp) {
      step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int f = 0; f < 10; ++f) step();  // the panel's list run
    return link->SaveDialogueState == state;
  }
  void writeSave(std::int32_t number, std::int32_t missionsWon) {
    CFEGameLink other;
    other.Semi.TotalMissions = 2;
    other.Semi.CurrentGame.TotalMissionsCompleted = other.Semi.CurrentGame.NextMission = missionsWon;
    const std::u16string name = u"ELSEWHERE";
    std::copy(name.begin(), name.end() + 1, other.SaveGameName);
    other.SaveTargetNumber = number;
    ASSERT_TRUE(other.WriteSaveGame(DISK_PORT, 0, number));
  }
};

TEST_F(SaveErrorRoadTest, AFailedAutosaveSaysWhyAndReturnOrEscapeOpensTheSlotList) {
  const std::string slot = dir.path() + "/data/savedgames/0";
  const struct {
    const char* what;
    std::function<void()> prepare;
    bool limitFileSize;
    const char* reason;  // the panel's reason line
    const char* logged;  // in the log
    BYTE key;
    const char* listOpensOn;  // the first free slot's row
  } cases[] = {
      {"a folder in the save's place", [&] { std::filesystem::create_directories(slot + "/kept"); }, false,
       "A folder stands in this slot's place.", "save 0 was not written to data\\SavedGames\\0: a folder stands",
       DIK_ESCAPE, "Slot2Button"},
      {"a save of more progress in the slot", [&] { writeSave(0, 2); }, false,
       "Its slot has a save with more progress.", "save 0 holds more progress", DIK_RETURN,
       "Slot2Button"},
      {"no room for the file", [] {}, true, "The disk is full.",
       "save 0 was not written to data\\SavedGames\\0: the disk is full", DIK_RETURN, "Slot1Button"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(slot);
    c.prepare();
    // The campaign VALE, saved in slot 0, has won its first mission.
    aimCampaignVALEAtSlot0();
    link->SaveToSlotMode = 0;
    advanceCampaign();
    ASSERT_TRUE(link->SaveRequest);
    ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
    ASSERT_EQ(screenName(), "AutoSaveScreen");
    EXPECT_EQ(lineOn("AutoSaveScreen", "Red4Line1Text"), "") << "the panel before the save";
    {
      std::unique_ptr<FileSizeLimit> limit(c.limitFileSize ? new FileSizeLimit(GAMESAVESIZE / 4) : nullptr);
      ASSERT_TRUE(runUntilDialogue(7)) << link->SaveDialogueState;
    }
    EXPECT_EQ(screenName(), "AutoSaveScreen");
    EXPECT_EQ(lineOn("AutoSaveScreen", "heading"), "Not saved");
    EXPECT_EQ(stateOn("AutoSaveScreen", "SaveAlert"), 1) << "the alert's panel";
    EXPECT_EQ(lineOn("AutoSaveScreen", "Red4Line1Text"), "The game was not saved.");
    EXPECT_EQ(lineOn("AutoSaveScreen", "Blue4Line2Text"), c.reason);
    EXPECT_EQ(lineOn("AutoSaveScreen", "SaveErrorHint"), "Return: choose a slot to save in");
    EXPECT_NE(memoryLogContents().find(c.logged), std::string::npos) << memoryLogContents();

    press(DIK_UP);  // no way out: the panel stays
    EXPECT_EQ(link->SaveDialogueState, 7);
    press(c.key);
    ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
    EXPECT_EQ(link->SaveDialogueState, 0);
    EXPECT_EQ(link->LoadScreenMode, 1);
    EXPECT_TRUE(link->SaveToSlotMode);
    EXPECT_EQ(stateOn("AutoSaveScreen", "SaveAlert"), 0) << "the panel waits for the next autosave";
    EXPECT_EQ(lineOn("AutoSaveScreen", "Blue4Line2Text"), "");
    EXPECT_EQ(lineOn("LoadScreen", "Blue4Line2Text"), "") << "the slot list shows no failure of its own";
    for (int f = 0; f < 25; ++f) step();
    EXPECT_EQ(chosenElement(), c.listOpensOn) << "the list opens on the first free slot";
    IngameFE.Unload();
  }
}

// After a failed autosave the list opens in save mode on a free slot, and Return there saves
// the campaign into it.
TEST_F(SaveErrorRoadTest, AfterAFailedAutosaveReturnOnTheListSavesIntoTheFreeSlot) {
  std::filesystem::create_directories(dir.path() + "/data/savedgames/0");
  aimCampaignVALEAtSlot0();
  advanceCampaign();
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(runUntilDialogue(7)) << link->SaveDialogueState;
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
  for (int f = 0; f < 25; ++f) step();
  ASSERT_EQ(chosenElement(), "Slot2Button");
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreenAfterWorker("MainMenu")) << screenName();
  link->ScanSaveSlots(DISK_PORT, 0);
  ASSERT_TRUE(link->SaveListed[saveCell(DISK_PORT, 0, 1)]);
  EXPECT_FALSE(link->SaveUnusable[saveCell(DISK_PORT, 0, 1)]);
  EXPECT_EQ(link->SaveMissionsComplete[saveCell(DISK_PORT, 0, 1)], 1);
  EXPECT_EQ(std::u16string(link->SaveName[saveCell(DISK_PORT, 0, 1)]), u"VALE");
}

// New game on a slot whose file is a folder: the list asks before the slot is written over,
// the name is typed, and its save fails. The name entry says why; Escape leads back to the
// campaign menu.
TEST_F(SaveErrorRoadTest, ANewGameOnAFolderSlotSaysWhyAndEscapeLeadsBack) {
  link->FirstRun = false;
  std::filesystem::create_directories(dir.path() + "/data/savedgames/0");
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
  for (int f = 0; f < 25; ++f) step();
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreen("SelectGame")) << screenName();
  for (int f = 0; f < 25; ++f) step();
  press(DIK_DOWN);
  press(DIK_DOWN);  // New game
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
  for (int f = 0; f < 25; ++f) step();
  ASSERT_EQ(chosenElement(), "Slot2Button") << "the first free slot";
  press(DIK_UP);
  press(DIK_RETURN);  // the damaged slot: its question
  press(DIK_UP);
  press(DIK_RETURN);  // Yes
  ASSERT_TRUE(runUntilScreen("IDEntry")) << screenName();
  for (char c : std::string("VALE")) {
    WinCore.charCounts[static_cast<unsigned char>(c)] = 1;
    step();
  }
  press(DIK_RETURN);  // OK
  ASSERT_TRUE(runUntilDialogue(3)) << link->SaveDialogueState;
  EXPECT_EQ(screenName(), "IDEntry");
  EXPECT_EQ(stateOn("IDEntry", "SaveAlert"), 1);
  EXPECT_EQ(lineOn("IDEntry", "Red4Line1Text"), "The game was not saved.");
  EXPECT_EQ(lineOn("IDEntry", "Blue4Line2Text"), "A folder stands in this slot's place.");
  EXPECT_EQ(lineOn("IDEntry", "SaveErrorHint"), "Return: back to the campaign menu");
  EXPECT_NE(memoryLogContents().find("save 0 was not written to data\\SavedGames\\0: a folder stands"),
            std::string::npos)
      << memoryLogContents();
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/data/savedgames/0"));

  press(DIK_DOWN);
  EXPECT_EQ(link->SaveDialogueState, 3);
  press(DIK_ESCAPE);
  ASSERT_TRUE(runUntilScreen("SelectGame")) << screenName();
  EXPECT_EQ(link->SaveDialogueState, 0);
  EXPECT_EQ(stateOn("IDEntry", "SaveAlert"), 0);
  EXPECT_EQ(lineOn("IDEntry", "Red4Line1Text"), "");
}

}  // namespace

}  // namespace main_menu_road_test
