// The save, load and name-entry screens on the fixture main script: the slot texts and where
// the slot buttons lead with no saves, some and all seven; typing a name; naming a new
// campaign through the save worker; an unusable save's load and the confirm that ends its
// panel; deleting a save.
#include "MainScriptFixture.h"

#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEText.h"
#include "WinCore/WinCore.h"
#include "platform/dinput/DInputKeys.h"
#include "support/PipeWatchdog.h"

#include <chrono>
#include <thread>

namespace save_screens_test {

using namespace fe_test;
using namespace main_script;

namespace {

std::uint8_t g_keys[256] = {};

class SaveScreensTest : public MainScriptTest {
 protected:
  void SetUp() override {
    MainScriptTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::fill(std::begin(g_keys), std::end(g_keys), 0);
    setPadReaderDevices({[](std::uint8_t* keys) {
                           std::copy(std::begin(g_keys), std::end(g_keys), keys);
                           return true;
                         },
                         [](int, JoystickState*) { return false; }});
    WinCore.clearCharCounts();
  }
  void TearDown() override {
    WinCore.clearCharCounts();
    MainScriptTest::TearDown();
  }

  void writeSaves(std::initializer_list<std::int32_t> saves) {
    std::filesystem::remove_all(dir.path() + "/data/savedgames");
    std::filesystem::create_directories(dir.path() + "/data/savedgames");
    for (std::int32_t n : saves) {
      const std::u16string name = u"Base " + std::u16string(1, static_cast<char16_t>(u'0' + n));
      std::fill(std::begin(link->SaveGameName), std::end(link->SaveGameName), u'\0');
      std::copy(name.begin(), name.end(), link->SaveGameName);
      link->SaveTargetNumber = n;
      ASSERT_TRUE(link->WriteSaveGame(DISK_PORT, 0, n));
    }
    link->RefreshSaves(DISK_PORT, 0, &main);
    link->ShowSaveSlots(&main);
  }
  std::string slotText(std::int32_t save) {
    auto* text = elementOf("LoadScreen", numbered("Slot%dText", save + 1).c_str())->AsMultiText();
    const FETextAtom* atom = text->GetStateAtom(text->GetState());
    return atom && !atom->Text.empty() ? atom->Text[0].c_str() : "";
  }
  // The name entry open, its text box in glyphs ten pixels wide and apart (twenty letters
  // measure 200 pixels).
  void openNameEntryInTenPixelGlyphs() {
    std::string glyphs = "59\n";
    for (int code = 32; code <= 90; ++code) glyphs += std::to_string(code) + " 0 0 0 10 10 10\n";
    dir.writeFile("data/fe/glyphs.pos", glyphs);
    elementOf("IDEntry", "TextBox")->AsText()->Atom.FontHandle = main.LoadFont("data\\fe\\glyphs.pos", 256);
    main.GotoScreen(screen("IDEntry"));
    main.FlushCommandQueue();
  }
  std::string nameBox() {
    const FETextAtom& atom = elementOf("IDEntry", "TextBox")->AsText()->Atom;
    return atom.Text.empty() ? "" : atom.Text[0].c_str();
  }
  std::string currentOf(const char* screenName) {
    CFEScreen* s = main.GetScreen(screen(screenName));
    frontendelement* e = s->GetElement(s->CurrentElement);
    return e && e->GetName() ? e->GetName() : "";
  }
  void frame() { link->UpdateMainMenu(&main, false); }
  void frameWithKey(BYTE key) {
    g_keys[key] = 0x80;
    frame();
    g_keys[key] = 0;
    frame();
  }
  // Frames until the dialogue leaves the state (the workers hold their end about a second).
  // The load and save workers are real threads: a loaded machine may need many frames of
  // real time before one ends, so the wait is bounded by real time, not by a frame count.
  void waitWhile(std::int32_t state) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (link->SaveDialogueState == state && std::chrono::steady_clock::now() < giveUp) {
      clock.advance(20);
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(SaveScreensTest, SlotsAndTheirDestinationsWithNoneSomeAndAllSaves) {
  ASSERT_TRUE(setUp()) << reports();
  const struct {
    const char* what;
    std::initializer_list<std::int32_t> saves;
    std::set<std::int32_t> listed;
    const char* loadStart;    // where Load Game's first slot is ("" : the no-saves panel)
    const char* newStart;
  } cases[] = {
      {"none", {}, {}, "", "Slot1Button"},
      {"0 and 3", {0, 3}, {0, 3}, "Slot1Button", "Slot2Button"},
      {"all seven", {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}, "Slot1Button", "Slot1Button"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (main.IsInitialised()) main.Unload();
    ASSERT_TRUE(setUp());
    writeSaves(c.saves);
    for (std::int32_t i = 0; i < 7; ++i) {
      const bool listed = c.listed.count(i) != 0;
      EXPECT_EQ(stateOf("LoadScreen", numbered("Slot%dText", i + 1).c_str()), listed ? 0 : 1) << i;
      EXPECT_EQ(slotText(i), listed ? "Base " + std::to_string(i) : "EMPTY") << i;
      EXPECT_EQ(stateOf("LoadScreen", numbered("Slot%dTime", i + 1).c_str()), listed ? 0 : -1) << i;
    }

    post("SelectGame", "LoadGameButton", FE_PRESS);
    frame();
    EXPECT_EQ(link->LoadScreenMode, 0);
    if (c.listed.empty()) {
      EXPECT_EQ(gotoName("SelectGame", "LoadGameButton", FE_PRESS), "NoSaves");
      EXPECT_EQ(gotoName("SelectGame", "OKButton", FE_PRESS), "LoadGameButton");
    } else {
      EXPECT_EQ(gotoName("SelectGame", "LoadGameButton", FE_PRESS), "LoadDummy1");
      EXPECT_EQ(gotoName("LoadScreen", "PreStartButton", FE_SELECT), c.loadStart);
    }
    main.GotoScreen(screen("LoadScreen"));
    main.FlushCommandQueue();
    frame();  // the load screen's per-frame set-up in load mode
    for (std::int32_t i = 0; i < 7; ++i) {
      const std::string button = numbered("Slot%dButton", i + 1);
      EXPECT_EQ(disabled("LoadScreen", button.c_str()), c.listed.count(i) == 0) << button;
      if (c.listed.count(i)) {
        EXPECT_EQ(gotoName("LoadScreen", button.c_str(), FE_PRESS), "ImmediateLoad");
      }
    }
    EXPECT_EQ(gotoName("LoadScreen", "HDButton", FE_PRESS), c.listed.empty() ? "LocationToNoSaves" : "Slot1Button");

    post("SelectGame", "NewGameButton", FE_PRESS);
    frame();
    EXPECT_EQ(gotoName("LoadScreen", "PreStartButton", FE_SELECT), c.newStart);
    frame();  // new-game mode: every slot open, a used one asks before it is overwritten
    for (std::int32_t i = 0; i < 7; ++i) {
      const std::string button = numbered("Slot%dButton", i + 1);
      EXPECT_FALSE(disabled("LoadScreen", button.c_str())) << button;
      EXPECT_EQ(gotoName("LoadScreen", button.c_str(), FE_PRESS), c.listed.count(i) ? "SlotToOverwrite" : "SlotToID");
    }
  }
}

TEST_F(SaveScreensTest, TypingSelectsOkOrCaseAndANameStopsAtItsWidth) {
  ASSERT_TRUE(setUp()) << reports();
  openNameEntryInTenPixelGlyphs();

  elementOf("LoadScreen", "SaveSlot")->SetState(2);
  post("IDEntry", "prestartbutton", FE_SELECT);
  frame();
  EXPECT_EQ(nameBox(), "NEW BASE 3");  // the default name and the slot's number
  EXPECT_TRUE(elementOf("IDEntry", "TextBox")->AsText()->ClearOnEdit);

  main.GetScreen(screen("IDEntry"))->CurrentElement = elementIndex("IDEntry", "CaseButton");
  WinCore.charCounts['Q'] = 1;
  frame();
  EXPECT_EQ(nameBox(), "Q");  // the first key replaces the default name
  EXPECT_EQ(currentOf("IDEntry"), "OKButton");

  WinCore.charCounts[8] = 1;
  frame();
  EXPECT_EQ(nameBox(), "");
  EXPECT_EQ(currentOf("IDEntry"), "CaseButton");
  frame();
  EXPECT_TRUE(disabled("IDEntry", "OKButton"));
  EXPECT_EQ(stateOf("IDEntry", "OKImage"), 3);
  EXPECT_EQ(stateOf("IDEntry", "OKText"), 3);

  for (int i = 0; i < 25; ++i) {
    WinCore.charCounts['W'] = 1;
    frame();
  }
  EXPECT_EQ(nameBox(), std::string(20, 'W'));  // a 21st letter would reach 210 pixels
  main.GetScreen(screen("IDEntry"))->CurrentElement = elementIndex("IDEntry", "CaseButton");
  frame();
  EXPECT_FALSE(disabled("IDEntry", "OKButton"));
  EXPECT_EQ(stateOf("IDEntry", "OKImage"), 0);
}

// Letters typed faster than the frames come (a slow frame) reach the name in the order they
// were typed, a backspace among them where it was typed.
TEST_F(SaveScreensTest, AWordTypedWithinOneFrameKeepsItsOrder) {
  ASSERT_TRUE(setUp()) << reports();
  openNameEntryInTenPixelGlyphs();
  post("IDEntry", "prestartbutton", FE_SELECT);
  frame();
  main.GetScreen(screen("IDEntry"))->CurrentElement = elementIndex("IDEntry", "CaseButton");
  for (const char typed : std::string("VALEX\bS"))
    WinCore::windowProc(nullptr, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(typed)), 1);
  frame();
  EXPECT_EQ(nameBox(), "VALES");
  frame();  // nothing is typed twice
  EXPECT_EQ(nameBox(), "VALES");
}

// A name's last letters and Return typed within one slow frame act in the order typed: the
// letters select OK before Return is read, so Return confirms the name. Return typed first
// acts on the row it finds ("Type a name", where it does nothing) and the letters still go in.
TEST_F(SaveScreensTest, LettersAndReturnWithinOneFrameActInTheOrderTyped) {
  ASSERT_TRUE(setUp()) << reports();
  const struct {
    const char* what;
    const char* before;  // typed before Return
    const char* after;   // typed after it
    const char* current;
  } cases[] = {
      {"letters, then Return", "VALE", "", "SaveMU"},
      {"Return, then letters", "", "VALE", "OKButton"},
      {"a letter, Return, a letter", "V", "ALE", "SaveMU"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    openNameEntryInTenPixelGlyphs();
    post("IDEntry", "prestartbutton", FE_SELECT);
    frame();
    main.GetScreen(screen("IDEntry"))->CurrentElement = elementIndex("IDEntry", "CaseButton");
    frame();
    auto type = [](const char* text) {
      for (const char* t = text; *t; ++t)
        WinCore::windowProc(nullptr, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*t)), 1);
    };
    type(c.before);
    WinCore::windowProc(nullptr, WM_KEYDOWN, VK_RETURN, 1);
    WinCore::windowProc(nullptr, WM_CHAR, '\r', 1);
    type(c.after);
    g_keys[DIK_RETURN] = 0x80 | PAD_KEY_PRESSED_SINCE_READ;
    frame();
    g_keys[DIK_RETURN] = 0;
    main.FlushCommandQueue();
    EXPECT_EQ(nameBox(), std::string(c.before) + c.after);
    EXPECT_EQ(currentOf("IDEntry"), c.current);
    EXPECT_EQ(link->SaveDialogueState, 0);
    WinCore.clearCharCounts();
  }
}

TEST_F(SaveScreensTest, NamingANewCampaignSavesItAndReturnsToTheMainMenu) {
  ASSERT_TRUE(setUp()) << reports();
  writeSaves({});
  link->FirstRun = true;
  link->Semi.CurrentGame.TotalMissionsCompleted = 1;
  const std::string longName(100, 'N');  // longer than a save's name may be
  elementOf("IDEntry", "TextBox")->AsText()->Atom.SetText(longName.c_str());
  elementOf("LoadScreen", "SaveSlot")->SetState(4);
  post("IDEntry", "IDExit", FE_SELECT);
  frame();
  EXPECT_EQ(link->SaveDialogueState, 2);
  EXPECT_EQ(std::u16string(link->SaveGameName), std::u16string(63, u'N'));
  EXPECT_EQ(gotoName("IDEntry", "IDExit", FE_SELECT), "SaveHD");
  EXPECT_EQ(link->Semi.CurrentGame.TotalMissionsCompleted, 0);  // a fresh campaign
  waitWhile(2);
  EXPECT_EQ(link->SaveDialogueState, 0);
  EXPECT_EQ(currentOf("IDEntry"), "ToMainMenu");
  EXPECT_FALSE(link->FirstRun);
  EXPECT_EQ(main.GetScreen(screen("SelectGame"))->StartElement, elementIndex("SelectGame", "PreStartButtonLoad"));
  EXPECT_TRUE(link->SaveListed[saveCell(DISK_PORT, 0, 4)]);
  EXPECT_EQ(std::u16string(link->SaveName[saveCell(DISK_PORT, 0, 4)]), std::u16string(63, u'N'));
}

TEST_F(SaveScreensTest, AnUnusableSaveShowsTheCorruptPanelUntilAConfirmPress) {
  ASSERT_TRUE(setUp()) << reports();
  writeSaves({0});
  dir.writeFile("data/savedgames/2", std::string(1000, 'x'));
  link->RefreshSaves(DISK_PORT, 0, &main);
  elementOf("LoadScreen", "SaveSlot")->SetState(2);
  post("LoadScreen", "LoadExit", FE_SELECT);
  frame();
  EXPECT_EQ(gotoName("LoadScreen", "LoadExit", FE_SELECT), "LoadHD");
  EXPECT_EQ(link->SaveDialogueState, 4);
  waitWhile(4);
  EXPECT_EQ(link->SaveDialogueState, 5);
  EXPECT_EQ(currentOf("LoadScreen"), "ToLoadErrorCorrupt");

  frameWithKey(DIK_ESCAPE);  // button 1: read and dropped
  EXPECT_EQ(link->SaveDialogueState, 5);
  frameWithKey(DIK_RETURN);  // button 0 confirms
  EXPECT_EQ(link->SaveDialogueState, 0);
  EXPECT_EQ(currentOf("LoadScreen"), "ToSelectGame");

  // A whole save loads and leads on.
  elementOf("LoadScreen", "SaveSlot")->SetState(0);
  post("LoadScreen", "LoadExit", FE_SELECT);
  frame();
  waitWhile(4);
  EXPECT_EQ(link->SaveDialogueState, 0);
  EXPECT_EQ(currentOf("LoadScreen"), "ToNextScreen");
  EXPECT_EQ(std::u16string(link->SaveGameName), u"Base 0");
}

// A named pipe in a slot's place: the scans that open the load screen do not wait on it, and
// the slot shows it as an unusable save. That is the whole of its handling: no report at
// each reading of the list, nor when the player tries to load it.
TEST_F(SaveScreensTest, APipeInASlotsPlaceShowsAsUnusableWithoutHoldingTheScanOrAReport) {
  ASSERT_TRUE(setUp()) << reports();
  writeSaves({0});
  testing_support::PipeWatchdog pipe(dir.path() + "/data/savedgames/5");
  ASSERT_TRUE(pipe.made());
  capture.clear();
  for (const char* button : {"LoadGameButton", "NewGameButton", "LoadGameButton"}) {
    post("SelectGame", button, FE_PRESS);
    frame();
  }
  elementOf("LoadScreen", "SaveSlot")->SetState(5);
  post("LoadScreen", "LoadExit", FE_SELECT);
  frame();
  waitWhile(4);
  EXPECT_EQ(currentOf("LoadScreen"), "ToLoadError");
  EXPECT_TRUE(pipe.stop()) << "a scan or the load waited on the pipe";
  EXPECT_EQ(capture.count(), 0u) << reports();
  EXPECT_EQ(slotText(0), "Base 0");
  EXPECT_EQ(slotText(5), "BAD");
  EXPECT_EQ(slotText(4), "EMPTY");
  EXPECT_TRUE(link->SaveUnusable[saveCell(DISK_PORT, 0, 5)]);
}

// Saves put into the folder, or taken out of it, while the game runs: the list is read as it
// opens, so Load game finds them and the slots show them, and a list emptied from outside
// leads to the no-saves panel.
TEST_F(SaveScreensTest, SavesAddedOrRemovedWhileTheGameRunsShowWhenTheListOpens) {
  ASSERT_TRUE(setUp()) << reports();
  writeSaves({});
  const struct {
    const char* what;
    bool add;
    const char* loadGoesTo;
    const char* slot3;
  } cases[] = {
      {"a save copied in", true, "LoadDummy1", "ELSEWHERE"},
      {"the save deleted", false, "NoSaves", "EMPTY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.add) {
      CFEGameLink other;  // another program's, or another copy's, save
      other.Semi.TotalMissions = link->Semi.TotalMissions;
      const std::u16string name = u"ELSEWHERE";
      std::copy(name.begin(), name.end() + 1, other.SaveGameName);
      other.SaveTargetNumber = 2;
      ASSERT_TRUE(other.WriteSaveGame(DISK_PORT, 0, 2));
    } else {
      std::filesystem::remove(dir.path() + "/data/savedgames/2");
    }
    post("SelectGame", "LoadGameButton", FE_PRESS);
    frame();
    EXPECT_EQ(gotoName("SelectGame", "LoadGameButton", FE_PRESS), c.loadGoesTo);
    EXPECT_EQ(slotText(2), c.slot3);
    if (c.add) {
      EXPECT_EQ(gotoName("LoadScreen", "PreStartButton", FE_SELECT), "Slot3Button");
    }
  }
}

TEST_F(SaveScreensTest, YesOnTheDeletePanelDeletesTheChosenSave) {
  ASSERT_TRUE(setUp()) << reports();
  writeSaves({0, 3});
  post("LoadScreen", "SlotToDelete", FE_SELECT);
  frame();
  EXPECT_EQ(link->CurrentDialogue, 1);
  elementOf("LoadScreen", "SaveSlot")->SetState(3);
  post("LoadScreen", "YesButton", FE_PRESS);
  frame();
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/data/savedgames/3"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/data/savedgames/0"));
  EXPECT_EQ(stateOf("LoadScreen", "Slot4Text"), 1);
  EXPECT_EQ(gotoName("LoadScreen", "YesButton", FE_PRESS), "SlotToMUSequence");
  EXPECT_EQ(main.GetScreen(screen("SelectGame"))->StartElement, elementIndex("SelectGame", "PreStartButtonDelete"));
  EXPECT_EQ(link->SaveDialogueState, 0);
}

}  // namespace

}  // namespace save_screens_test
