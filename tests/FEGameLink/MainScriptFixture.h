/*
 * Builds the text of a whole main front-end script from the lists of names in
 * mainFrontEndScreens(), and runs the real set-up on it. mainScript goes through the screens and
 * picks a kind for each element from small tables and rules, with a plain button as the last
 * resort. A ScriptShape lets a test drop names or change the mission count. In MainScriptTest,
 * SetUp prepares the folder, tables, clock and link; a test then calls setUp to write and load the
 * script, posts messages, and reads elements back by name. The link is shared through feLink(), so
 * TearDown resets it for the next test.
 */
#pragma once
// The main front-end script written for a test: every name the main menu's set-up looks up,
// the elements the screens drive in the kinds they need (states, texts, the typed name),
// the others buttons; and a fixture that loads it into an engine through the link's set-up,
// posts game messages and reads elements back.
#include "../FrontEnd/SampleScriptFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/MainFrontEndIds.h"
#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEButton.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "platform/win32/Win32Clock.h"
#include "utility/InputDevices.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <filesystem>
#include <set>


using namespace fe_test;

namespace main_script {

inline std::string textElement(const std::string& id, const std::string& text) {
  return "\t\tElement\n\t\t{\n\t\t\tID\t" + id + "\n\t\t\tType\ttext\n\t\t\tInvisible\ttrue\n\t\t\ttext\t" + text +
         "\n\t\t}\n";
}
// extra goes in directly before the closing brace, so it must consist of whole lines, each ending
// in a newline.
inline std::string buttonElement(const std::string& id, const std::string& extra = "") {
  return "\t\tElement\n\t\t{\n\t\t\tID\t" + id + "\n\t\t\tType\tbutton\n" + extra + "\t\t}\n";
}

// The texts the set-up takes; every other name is a button, except the mission count.
inline const std::map<std::string, std::string> TEXTS = {
    {"MainMenu.Quarnel", "NEW BASE"},     {"MainMenu.UnusableGame", "BAD"}, {"Video.None", "OFF"},
    {"LoadScreen.EmptySlotText", "EMPTY"}, {"LoadScreen.SaveEmptySlotText", " "},
    {"LoadScreen.BlocksPre", "A"},        {"LoadScreen.BlocksPost", "B"},   {"LoadScreen.MU_Full_Brief", "FULL"},
    {"LoadScreen.MU_Damaged_Brief", "DAMAGED"}};

// The hidden Save screen's mission lines (fewer than the 20 missions the tables hold), and
// a help line that shows the save's name.
inline const std::map<std::string, std::vector<std::string>> MULTITEXT_LINES = {
    {"Save.LevelPath", {"levels\\vale\\", "levels\\vale\\"}},
    {"Save.Mission", {"b", "c", "A"}},
    {"Save.LocationIdx", {"4", "5", "-6"}},
    {"Save.SubMissionIdx", {"1", "2"}},
    {"Save.Persistent", {"1", "0", "1"}},
    {"MainMenu.helptext", {"HELP"}},
};

// Every state names the element's own screen: a state without its screen is reported at
// each load, and nothing in these tests goes through an indirector to a screen.
inline std::string screenIds(const std::string& screen, int states) {
  // For two states on Armoury this gives ScreenID0 and ScreenID1, both followed by Armoury.
  std::string out;
  for (int i = 0; i < states; ++i) out += "\t\t\tScreenID" + std::to_string(i) + "\t" + screen + "\n";
  return out;
}
// initial is a state index counted from 0, so it has to stay below states: LoadScreen's Port, with
// 5 states and initial 4, starts on its last one. The key here is defaultstate, while stateElement
// writes default.
inline std::string indirector(const std::string& screen, const std::string& id, int states, int initial = 0) {
  return "\t\tElement\n\t\t{\n\t\t\tID\t" + id + "\n\t\t\tType\tindirector\n\t\t\tstates\t" +
         std::to_string(states) + "\n\t\t\tdefaultstate\t" + std::to_string(initial) + "\n" +
         screenIds(screen, states) + "\t\t}\n";
}
inline std::string stateElement(const std::string& id, const char* type, int states) {
  std::string out = "\t\tElement\n\t\t{\n\t\t\tID\t" + id + "\n\t\t\tType\t" + type +
                    "\n\t\t\tInvisible\ttrue\n\t\t\tstates\t" + std::to_string(states) + "\n\t\t\tdefault\t0\n";
  // A multitext gets a block for each state it declares, with a placeholder T as its text; other
  // types get just the count.
  if (std::string(type) == "multitext")
    for (int i = 0; i < states; ++i) out += "\t\t\tstate" + std::to_string(i) + "\n\t\t\t{\n\t\t\t\ttext\tT\n\t\t\t}\n";
  return out + "\t\t}\n";
}
inline bool endsWith(const std::string& s, const char* tail) {
  const std::string t = tail;
  // The size test has to come first: with a tail longer than s the subtraction would wrap round to
  // a huge position and compare would throw.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The elements whose kind the screens' code relies on (states, texts, the typed name); the
// rest are buttons. Two weapons a group, up to twenty missions.
inline std::string drivenElement(const std::string& screen, const std::string& e) {
  // An empty result means that no rule here applies, and mainScript then goes on to its later
  // cases. The rules go by screen as well as name, because the same element name can need another
  // kind elsewhere.
  const std::string key = screen + "." + e;
  if (screen == "Armoury") {
    if (endsWith(e, "Choice")) return stateElement(e, "multitext", 4);
    if (endsWith(e, "Value")) return stateElement(e, "valueimage", 20);
    if (endsWith(e, "Save") || endsWith(e, "Icon")) return indirector(screen, e, 3);
    // Eleven states make 10 the highest index, and the start is 1, which fits the groups that
    // mainScript numbers from 1 to 10.
    if (e == "ArmouryGroup") return indirector(screen, e, 11, 1);
  }
  if (key == "ArmouryIndirector.ArmouryIndirector") return indirector(screen, e, 2);
  if (screen == "NewWeapon" && e != "HelpText") return indirector(screen, e, 20);
  if (screen == "NewMissionSelect") {
    // 21 states give the indexes 0 to 20, enough for the twenty missions that mainScript expands.
    if (e == "MissionNames" || e == "MissionLocations") return stateElement(e, "multitext", 21);
    if (e == "SmallPlanet") return indirector(screen, e, 21);
    if (e == "LeftArrow" || e == "RightArrow") return indirector(screen, e, 3);
    // rfind with position 0 is a prefix test. It picks Mission1Image to Mission20Image; the
    // matching Mission1Button names fall through and stay buttons. MissionNames and
    // MissionLocations have already returned above.
    if (e.rfind("Mission", 0) == 0 && endsWith(e, "Image")) return indirector(screen, e, 1);
    // Written out by hand because textElement would make it invisible.
    if (e == "CompletionTime") return "\t\tElement\n\t\t{\n\t\t\tID\tCompletionTime\n\t\t\tType\ttext\n\t\t\ttext\t-\n\t\t}\n";
  }
  if (screen == "Save" && (e == "WorldPath" || e == "GameMusic" || e == "GameType" || e.rfind("Player", 0) == 0))
    return indirector(screen, e, 21);
  if (screen == "LoadScreen") {
    // The length of 9 admits exactly one character between Slot and Text, as in Slot1Text; a
    // longer name with the same start and end is left to the later rules. The Time line below
    // works the same way.
    if (e.rfind("Slot", 0) == 0 && endsWith(e, "Text") && e.size() == 9) return stateElement(e, "multitext", 2);
    if (e.rfind("Slot", 0) == 0 && endsWith(e, "Time") && e.size() == 9) return stateElement(e, "multitext", 1);
    if (e == "Port") return indirector(screen, e, 5, 4);
    if (e == "Slot") return indirector(screen, e, 2);
    if (e == "SaveSlot") return indirector(screen, e, 7);
    if (e == "SaveGameImage") return indirector(screen, e, 21);
    if (e == "TopText") return indirector(screen, e, 4);
    if (e == "Indirector") return indirector(screen, e, 2);
  }
  // Also outside textElement: the box is visible and needs a maxlength line.
  if (key == "IDEntry.TextBox")
    return "\t\tElement\n\t\t{\n\t\t\tID\tTextBox\n\t\t\tType\ttext\n\t\t\ttext\tX\n\t\t\tmaxlength\t40\n\t\t}\n";
  if (key == "IDEntry.OKImage" || key == "IDEntry.OKText") return indirector(screen, e, 4);
  if (key == "MainMenu.MainMenuIndirector" || key == "MainMenu.mainmenubackindirector") return indirector(screen, e, 2);
  return "";
}

struct ScriptShape {
  // Becomes the start state of NewMissionSelect.TotalMissions, which has 40 states, so it has to
  // lie between 0 and 39. It does not touch the table files: a test that needs rows for more
  // missions calls writeTables itself.
  std::int32_t totalMissions = 2;
  // A screen's name drops its whole block, a dotted name just the one element. Names that match
  // nothing have no effect.
  std::set<std::string> leaveOut;  // "Screen" or "Screen.Element"
};

// The whole script: the options set-up's names are there too, so only the main lookups speak.
// Buttons whose Gotos the screens retarget: each needs a Goto in that list to begin with.
inline std::string buttonLists(const std::string& key) {
  static const std::map<std::string, std::string> lists = {
      {"NewMissionSelect.PreStartButton", "Select\tGoto(FirstMissionOnly)"},
      {"Armoury.PreStartButton", "Select\tGoto(NormalEntry)"},
      {"LoadScreen.PreStartButton", "Select\tGoto(HDButton)"},
      {"LoadScreen.HDButton", "Press\tGoto(LocationToNoSaves)"},
      {"LoadScreen.LoadExit", "Select\tGoto(LoadMU)"},
      {"LoadScreen.YesButton", "Press\tGoto(NoButton)"},
      {"LoadScreen.SlotToMUSequence", "Select\tGoto(FadeOut)"},
      {"LoadScreen.LoadToSlotSequence", "Select\tGoto(FadeOut)"},
      {"SelectGame.LoadGameButton", "Press\tGoto(NoSaves)"},
      {"SelectGame.DeleteGameButton", "Press\tGoto(NoSaves)"},
      {"SelectGame.OKButton", "Press\tGoto(NewGameButton)"},
      {"IDEntry.IDExit", "Select\tGoto(SaveMU)"},
      {"IDEntry.OKButton", "Press\tGoto(IDExit)"},
  };
  // The exact names go first, so an entry in the table wins over the general rule for slot buttons
  // below. Both results end in a newline, as buttonElement needs.
  if (lists.count(key)) return "\t\t\t" + lists.at(key) + "\n";
  if (key.rfind("LoadScreen.Slot", 0) == 0 && endsWith(key, "Button")) return "\t\t\tPress\tGoto(FadeOut)\n";
  return "";
}

inline std::string mainScript(const ScriptShape& shape) {
  std::map<std::string, std::vector<std::string>> extra = {
      {"Control", {"HelpText", "ControlStyleGame", "ControlStyleChoice", "SensitivityValue", "SensitivityButton",
                   "ShowSensitivity", "HideSensitivity"}},
      {"Control2", {"HelpText", "InvertChoice", "InvertVerticalAimImage", "InvertVerticalAimText",
                    "InvertVerticalAimFlasher", "InvertLeftArrow", "InvertRightArrow", "InvertVerticalAimButton",
                    "YesButton"}},
      {"Video", {"BrightnessValue", "HelpText", "ResolutionChoice", "ResolutionButton", "VideoQualityChoice",
                 "VideoQualityButton", "AntialiasingChoice", "AntialiasingButton", "BitDepthChoice", "BitDepthButton",
                 "AspectRatioChoice"}},
  };
  // Eighteen rows of five names make 90 more elements for Control2. The number is padded to two
  // digits, so row 1 gives Suit01Button and SuitKey01.
  for (int row = 1; row <= 18; ++row)
    for (const char* f : {"Suit%02dButton", "Jet%02dButton", "Desc%02d", "SuitKey%02d", "JetKey%02d"}) {
      char name[32];
      std::snprintf(name, sizeof name, f, row);
      extra["Control2"].push_back(name);
    }
  std::vector<std::pair<std::string, std::vector<std::string>>> screens;
  // Video is held back because its extra names are appended below to the entry of that name in
  // mainFrontEndScreens(); pushed here too, the screen would be written twice.
  for (const auto& [name, elements] : extra)
    if (name != "Video") screens.push_back({name, elements});
  for (const TMainScreenNames& entry : mainFrontEndScreens()) {
    std::vector<std::string> names = entry.elements;
    if (std::string(entry.screen) == "Video") names.insert(names.end(), extra["Video"].begin(), extra["Video"].end());
    std::vector<std::string> expanded;
    for (const std::string& n : names) {
      // One placeholder in the list stands for a whole family. This one grows into 40 names, a
      // button and an image for each of the missions 1 to 20; the armoury's takes its names group
      // by group from armouryGroupElements.
      if (n == MISSION_FAMILY) {
        for (int m = 1; m <= 20; ++m) {
          expanded.push_back("Mission" + std::to_string(m) + "Button");
          expanded.push_back("Mission" + std::to_string(m) + "Image");
        }
      } else if (n == ARMOURY_FAMILY) {
        for (int g = 1; g <= 10; ++g)
          for (const std::string& a : armouryGroupElements(g)) expanded.push_back(a);
      } else {
        expanded.push_back(n);
      }
    }
    screens.push_back({entry.screen, expanded});
  }
  std::string out;
  for (const auto& [name, elements] : screens) {
    // The test comes before the header is written, so a dropped screen leaves no empty block
    // behind.
    if (shape.leaveOut.count(name)) continue;
    out += "\tScreen\n\t{\n\t\tID\t" + name + "\n";
    for (const std::string& e : elements) {
      const std::string key = name + "." + e;
      if (shape.leaveOut.count(key)) continue;
      // The first case that matches decides the kind, so the order matters: a key added to TEXTS
      // hides a rule for it in drivenElement, and a rule there hides its lines in MULTITEXT_LINES.
      // What no case claims becomes a button.
      if (TEXTS.count(key)) {
        out += textElement(e, TEXTS.at(key));
      } else if (key == "NewMissionSelect.TotalMissions") {
        out += "\t\tElement\n\t\t{\n\t\t\tID\tTotalMissions\n\t\t\tType\tindirector\n\t\t\tstates\t40\n"
               "\t\t\tdefaultstate\t" + std::to_string(shape.totalMissions) + "\n\t\t\tclamp\tFALSE\n" +
               screenIds(name, 40) + "\t\t}\n";
      } else if (!drivenElement(name, e).empty()) {
        out += drivenElement(name, e);
      } else if (MULTITEXT_LINES.count(key)) {
        const std::vector<std::string>& texts = MULTITEXT_LINES.at(key);
        // The state count comes from the same vector as the blocks that follow, so the two agree
        // when lines are added or removed.
        out += "\t\tElement\n\t\t{\n\t\t\tID\t" + e + "\n\t\t\tType\tmultitext\n\t\t\tInvisible\ttrue\n"
               "\t\t\tstates\t" + std::to_string(texts.size()) + "\n\t\t\tdefault\t0\n";
        for (std::size_t i = 0; i < texts.size(); ++i)
          out += "\t\t\tstate" + std::to_string(i) + "\n\t\t\t{\n\t\t\t\ttext\t" + texts[i] + "\n\t\t\t}\n";
        out += "\t\t}\n";
      } else if (key == "GameStart.MainButtonDummy") {
        // This button and the autosave one below get a Select list here instead of through
        // buttonLists.
        out += buttonElement(e, "\t\t\tSelect\tGoto(MainButton)\n");
      } else if (key == "AutoSaveScreen.PreStartButton") {
        out += buttonElement(e, "\t\t\tSelect\tGoto(SaveMU)\n");
      } else {
        out += buttonElement(e, buttonLists(key));
      }
    }
    out += "\t}\n";
  }
  // The language file named here is the main.txt that SetUp writes under Languages/english, so a
  // change of name has to be made in both places.
  return "FrontEnd\n{\n\tstartscreen\tMainMenu\n\tinputspacex\t640\n\tinputspacey\t480\n\tnearplane\t1\n"
         "\tfarplane\t1000\n\tzplane\t10\n\tviewportx\t2\n\tviewporty\t1.5\n\ttexturesize\t64\n"
         "\tlanguage\tmain.txt\n\tPosFile\tdata\\fe\\states.pos\n" + out + "}\n";
}

inline std::string lines(std::initializer_list<std::string> rows) {
  std::string out;
  // The last row gets its line end too: {"1", "0"} becomes 1, CR LF, 0, CR LF.
  for (const auto& r : rows) out += r + "\r\n";
  return out;
}

class MainScriptTest : public SampleScriptTest {
 protected:
  void SetUp() override {
    // Goes straight to StateElementTest, so a SetUp defined by SampleScriptTest itself would not
    // run, whereas TearDown does end in SampleScriptTest's.
    StateElementTest::SetUp();
    resetFEElementConstructors();  // real buttons: the autosave redirect retargets one
    dir.writeFile("data/frontend/main_frontend/Languages/english/main.txt", "NAME NAME\n");
    // Two missions, matching the default totalMissions of ScriptShape.
    writeTables(2);
    startModelManagers();
    // A failed ASSERT inside a helper leaves only that helper, so it has to be checked here.
    // TearDown still runs after this return, with link null, which it does not use.
    if (HasFatalFailure()) return;
    resetPadReader();
    // Both readers report failure and leave their buffers alone, so keys or pads on the machine
    // running the tests give no input.
    setPadReaderDevices({[](std::uint8_t*) { return false; }, [](int, JoystickState*) { return false; }});
    // The platform keeps using this fixture's own member, which is why TearDown calls resetClock
    // before the fixture is destroyed.
    platform::setClock(&clock);
    link = &feLink();
    std::snprintf(link->Language, sizeof link->Language, "english");
    // The settings tree is made by hand, a root with one sub-block called gameinfo, and has to be
    // in place before setUp runs the link's set-up.
    link->FELinkBlock = new CBlock();
    link->FELinkBlock->addParameter(new CBlock("gameinfo"));
  }
  void TearDown() override {
    // The front end is unloaded first, while the link and the test clock are still there. The
    // check covers tests that did not load it or in which it has already been unloaded.
    if (main.IsInitialised()) main.Unload();
    platform::resetClock();
    resetPadReader();
    resetFELink();
    SampleScriptTest::TearDown();
  }

  void writeTables(int missions) {
    std::string weapons = "10\r\n";
    // The counts have to agree with the rows: the leading 10 with the ten rows of 2, and each 2
    // with the pair of rows 0 and 1 that the next loop writes for a group.
    for (int g = 0; g < 10; ++g) weapons += "2\r\n";
    for (int g = 0; g < 10; ++g) weapons += "0\r\n1\r\n";
    weapons += "2\r\n0 0\r\n1 2\r\n";
    dir.writeFile("data/frontend/de5weaponsavailable.txt", weapons);
    std::string missiles, intelligence = "0\r\n";
    // One row for each mission in both files, but the intelligence file has a leading 0 row as
    // well: two missions give the rows 0, 1, 1.
    for (int m = 0; m < missions; ++m) {
      missiles += "4 2\r\n";
      intelligence += "1\r\n";
    }
    dir.writeFile("data/frontend/missilesavailable.txt", missiles);
    dir.writeFile("data/frontend/intelligenceavailable.txt", intelligence);
    dir.writeFile("data/frontend/demosavailable.txt", lines({"1", "0", "1", "0"}));
    dir.writeFile("data/frontend/MPLevelsAvailable.txt", lines({"0"}));
  }

  // Differs only in case from SetUp, which the test framework calls by itself; this one is called
  // by the test, with the shape it wants. The script is overwritten on each call.
  bool setUp(const ScriptShape& shape = {}) {
    dir.writeFile("data/frontend/main_frontend/DE5frontend.fe", mainScript(shape));
    // Clears earlier reports so that missing() reflects this set-up alone.
    capture.clear();
    return link->SetupMainFrontEnd(&main);
  }
  // The names the lookups reported missing.
  std::set<std::string> missing() const {
    std::set<std::string> names;
    for (const auto& f : capture.failures())
      if (f.expression == "OK" && !f.message.empty()) names.insert(f.message);
    return names;
  }
  std::int32_t screen(const char* name) {
    // Starts at -1 so that a name that is not found does not look like screen 0.
    std::int32_t s = -1;
    main.FindScreen(name, &s);
    return s;
  }

  std::int32_t elementIndex(const char* screenName, const char* name) {
    std::int32_t e = -1;
    // The screen has to be in the loaded script, since its pointer is used without a check; the
    // helpers below that take a screen's name rely on this too.
    main.GetScreen(screen(screenName))->FindElement(name, &e);
    return e;
  }
  frontendelement* elementOf(const char* screenName, const char* name) {
    return main.GetScreen(screen(screenName))->GetElement(elementIndex(screenName, name));
  }
  // Takes names because indexes follow the order in the script and shift when leaveOut drops
  // something.
  void post(const char* screenName, const char* name, std::int32_t code, std::int32_t value = 0) {
    FEGameMessage m;
    m.Code = code;
    m.ScreenID = screen(screenName);
    m.ElementID = elementIndex(screenName, name);
    m.Value = value;
    main.WriteGameMessage(m);
  }
  void postExit() {
    FEGameMessage m;
    m.Code = FE_EXITFRONTEND;
    // The exit message belongs to no element, so both ids are -1.
    m.ScreenID = m.ElementID = -1;
    main.WriteGameMessage(m);
  }

  // Where the Goto of a button's Select list leads (-1: no Goto).
  static std::int32_t selectGoto(const frontendelement* e, std::int32_t event = FE_SELECT) {
    // The cast is needed to call AsButton on a const element; the list is only read. The element
    // has to be a button.
    const FECommandList& list = const_cast<frontendelement*>(e)->AsButton()->List(event);
    for (std::int32_t i = 0; i < list.NumCommands; ++i)
      if (list.Command[i].Code == FE_GOTO) return list.Command[i].ID;
    return -1;
  }

  // Where the Goto of a button's list for event leads, by name ("" none).
  std::string gotoName(const char* screenName, const char* button, std::int32_t event) {
    const std::int32_t target = selectGoto(elementOf(screenName, button), event);
    // The target is looked up as an element index on the button's own screen, so the name is right
    // only for a Goto that stays within it.
    frontendelement* e = target >= 0 ? main.GetScreen(screen(screenName))->GetElement(target) : nullptr;
    return e && e->GetName() ? e->GetName() : "";
  }
  bool disabled(const char* screenName, const char* button) {
    return elementOf(screenName, button)->AsButton()->Disabled;
  }
  std::int32_t stateOf(const char* screenName, const char* name) { return elementOf(screenName, name)->GetState(); }

  // Not owned: it points to the shared link, and is null until SetUp has passed its check for
  // failures.
  CFEGameLink* link = nullptr;
  CFrontEnd main;
  platform::VirtualClock clock{100000};
};

}  // namespace main_script
