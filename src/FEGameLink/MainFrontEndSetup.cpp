// Preparing the main front-end script each time the game flow enters the main menu: load it
// into the given engine, restore its values from the settings block, find every screen and
// element game code drives, take the texts the script provides, reset or restore the
// campaign, and open the screen the way in asks for.
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEFont.h"
#include "FrontEnd/FEText.h"
#include "utility/Assert.h"
#include "FrontEnd/FEMessages.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/blockFile.h"
#include "winfile/PackFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* MAIN_SCRIPT = "data\\frontend\\main_frontend\\DE5frontend.fe";
constexpr const char* MAIN_LANGUAGES = "data\\frontend\\main_frontend\\languages";

frontendelement* mainFrontEndSetupElementAt(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  if (!engine || screen < 0 || screen >= engine->GetNumScreens() || element < 0) return nullptr;
  return engine->GetScreen(screen)->GetElement(element);
}

// The first line of a text element as UTF-16 (widened when the element holds 8-bit text).
bool elementTextWide(frontendelement* e, std::u16string* out) {
  if (!e || e->GetType() != ET_TEXT) return false;
  const FETextAtom& atom = e->AsText()->Atom;
  if (atom.Unicode) {
    *out = atom.WText.empty() ? std::u16string() : atom.WText[0];
  } else {
    out->clear();
    if (!atom.Text.empty())
      for (unsigned char c : atom.Text[0]) out->push_back(c);
  }
  return true;
}

// A name copied into a fixed buffer of SAVE_NAME_UNITS, cut to fit with its terminator.
void copyName(const std::u16string& text, char16_t (&out)[SAVE_NAME_UNITS]) {
  const std::size_t n = std::min<std::size_t>(text.size(), SAVE_NAME_UNITS - 1);
  std::fill(std::begin(out), std::end(out), u'\0');
  std::copy_n(text.begin(), n, out);
}

}  // namespace

std::u16string CFEGameLink::CopyElementTextWide(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  std::u16string text;
  frontendelement* e = mainFrontEndSetupElementAt(engine, screen, element);
  ASSERT_TEXT(e != nullptr, "Slot != NULL");
  ASSERT_TEXT(e == nullptr || e->GetType() == ET_TEXT, "String != NULL");
  elementTextWide(e, &text);
  // A text that starts with a blank stands for "nothing to show".
  if (!text.empty() && text[0] == u' ') text.clear();
  return text;
}

void CFEGameLink::LookUpMainFrontEnd(CFrontEnd* engine) {
  Main.Clear();
  for (const TMainScreenNames& entry : mainFrontEndScreens()) {
    Main.FindScreen(engine, entry.screen);
    for (const std::string& name : entry.elements) {
      if (name == MISSION_FAMILY) {
        // The script keeps the campaign's last mission index as this element's state; the
        // mission tables hold MAXMISSIONS entries, so anything outside is reported and cut.
        std::int32_t total = 0;
        if (frontendelement* e = mainFrontEndSetupElementAt(engine, Main.Screen("NewMissionSelect"),
                                           Main.Element("NewMissionSelect", "TotalMissions")))
          total = e->GetState();
        const std::int32_t last = static_cast<std::int32_t>(MAXMISSIONS) - 1;
        if (total < 0 || total > last) {
          assertFailedMsg("TotalMissions out of range, clamped", "Semi.TotalMissions < MAXMISSIONS", __FILE__,
                          __LINE__);
          total = std::clamp(total, 0, last);
        }
        Semi.TotalMissions = total;
        for (std::int32_t n = 1; n <= total + 1; ++n) {
          Main.FindElement(engine, entry.screen, "Mission" + std::to_string(n) + "Button");
          Main.FindElement(engine, entry.screen, "Mission" + std::to_string(n) + "Image");
        }
      } else if (name == ARMOURY_FAMILY) {
        for (std::int32_t group = 1; group <= WeaponGroups; ++group)
          for (const std::string& element : armouryGroupElements(group))
            Main.FindElement(engine, entry.screen, element, isOptionalArmouryElement(element));
      } else {
        Main.FindElement(engine, entry.screen, name);
      }
    }
  }
}

void CFEGameLink::SetSelectGameStart(CFrontEnd* engine) {
  const std::int32_t screen = Main.Screen("SelectGame");
  // Without a saved game the load row leads nowhere: the new game's row is the first usable one.
  const bool anySave = FirstListedSave() >= 0;
  const std::int32_t start = Main.Element("SelectGame", FirstRun || !anySave ? "PreStartButtonNew" : "PreStartButtonLoad");
  if (engine && screen >= 0 && screen < engine->GetNumScreens() && start >= 0)
    engine->GetScreen(screen)->StartElement = start;
}

void CFEGameLink::TakeMainScriptTexts(CFrontEnd* engine) {
  std::u16string text;
  if (elementTextWide(mainFrontEndSetupElementAt(engine, Main.Screen("MainMenu"), Main.Element("MainMenu", "Quarnel")), &text)) {
    copyName(text, DefaultSaveName);
    wideToAscii(DefaultSaveName, DefaultSaveNameAscii);
  }
  if (elementTextWide(mainFrontEndSetupElementAt(engine, Main.Screen("MainMenu"), Main.Element("MainMenu", "UnusableGame")), &text))
    copyName(text, UnusableSaveName);
  SetMultisampleNames(engine);
  ShowAntialiasing(engine);

  const std::int32_t load = Main.Screen("LoadScreen");
  struct Copy {
    const char* element;
    std::u16string* into;
  };
  for (const Copy& c : {Copy{"EmptySlotText", &EmptySlotText}, Copy{"SaveEmptySlotText", &SaveEmptySlotText},
                        Copy{"BlocksPre", &BlocksPre}, Copy{"BlocksPost", &BlocksPost},
                        Copy{"MU_Full_Brief", &MUFullBrief}, Copy{"MU_Damaged_Brief", &MUDamagedBrief}}) {
    const std::int32_t element = Main.Element("LoadScreen", c.element);
    *c.into = element >= 0 ? CopyElementTextWide(engine, load, element) : std::u16string();
  }
}

std::int32_t CFEGameLink::FirstMainScreen(CFrontEnd* engine) {
  const std::int32_t scriptStart = engine->StartScreen;
  switch (FrontEndReturnCode) {
    case 0:
    case 5: {
      CBlock* info = nullptr;
      if (FELinkBlock && FELinkBlock->findSubBlock("gameinfo", &info)) {
        if (!info->setInt("activecontroller", -1)) info->addInt("activecontroller", -1);
      } else {
        assertFailedMsg("FE failed to save gameinfo block!", "0", __FILE__, __LINE__);
      }
      ActiveController = GameDemo ? 0 : -1;
      if (FrontEndReturnCode == 0) DeleteSavedStates();
      if (CreateFinishedGameSave) ResetProgress(-1);
      // The finished game's save is written at start-up: a demo game's way back (5) saves
      // nothing, or it would replace a save the player has since played on.
      if (CreateFinishedGameSave && FrontEndReturnCode == 0) SaveFinishedGame();
      return scriptStart;
    }
    case 1:
    case 2:
      return Main.Screen("GameStartInScreen");
    case 4:
      ASSERT_TEXT(false, "false");
      return scriptStart;
    default:
      return scriptStart;
  }
}

bool CFEGameLink::SetupMainFrontEnd(CFrontEnd* engine) {
  if (!engine) return false;
  PreloadFrontEndFallbackMaterials();
  MainEngine = engine;
  EndRollingDemo();  // a demo that ended on a way the game side did not see

  PackFile::SetAddCallback(MAIN_LANGUAGES, reinterpret_cast<std::uintptr_t>(this), &CFEGameLink::AddLanguageVariants);
  readMPLevelsTable();
  readWeaponsTable();
  const bool loaded = LoadFrontEndScript(engine, MAIN_SCRIPT);
  PackFile::ClearAddCallback();
  if (!loaded || !engine->IsInitialised()) {
    // Nothing to look up or show; the caller's next frame finds no script and leaves.
    assertFailedMsg(MAIN_SCRIPT, "Failed to load the main front end", __FILE__, __LINE__);
    return false;
  }
  if (FELinkBlock) engine->ImportSettings(FELinkBlock);

  SetupOptionsScreens(engine);
  LookUpMainFrontEnd(engine);
  SetSelectGameStart(engine);
  TakeMainScriptTexts(engine);

  RefreshArmoury(engine);
  readIntelligenceTable();
  readMissilesTable();
  readDemosTable();
  ReadMissionTables(engine);

  if (GameDemo && FrontEndReturnCode == 0) {
    ResetProgress(-1);
    if (CreateFinishedGameSave) assertFailedMsg("Game demos shouldn't write out save games!", "0", __FILE__, __LINE__);
  }

  RefreshMissionSelect(engine);
  ResetPadInput();
  ApplyDisplayType(engine);

  std::int32_t first = FirstMainScreen(engine);
  RefreshSaves(DISK_PORT, 0, engine);
  ShowSaveSlots(engine);
  if (FrontEndReturnCode != 0 && FrontEndReturnCode != 5) ShowSaveNameInHelp(engine);

  LastInputTime = timeGetTime();
  LoadKeyAssignments();
  CloseMainFEPack();
  StartMusicStream();
  setTextAppendFilter(&CFEGameLink::TextFitsCallback, this);

  if (SaveRequest) {
    // A mission asked for the autosave screen: on the disk port its start leads straight to
    // the disk save.
    const std::int32_t autosave = Main.Screen("AutoSaveScreen");
    if (SaveTargetPort == DISK_PORT) {
      frontendelement* start = mainFrontEndSetupElementAt(engine, autosave, Main.Element("AutoSaveScreen", "PreStartButton"));
      if (start && start->GetType() == ET_BUTTON)
        start->AsButton()->SetGotoTarget(FE_SELECT, Main.Element("AutoSaveScreen", "SaveHD"));
    }
    first = autosave;
    // Offered once for the mission that asked: a later set-up that no mission preceded (the
    // way back from a movie the list started) would save whatever the campaign holds then.
    SaveRequest = false;
  }
  engine->GotoScreen(first);
  return true;
}
