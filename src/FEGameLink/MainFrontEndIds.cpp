// The main script's names and the store of the indexes found for them.
#include "FEGameLink/MainFrontEndIds.h"

#include "FrontEnd/FrontEnd.h"
#include "utility/Assert.h"

#include <cstdio>

namespace {

// Joins the two names into the one key that both storing and reading use, such as
// "MainMenu.yesbutton". The maps compare keys exactly, so "PreStartButton" and "prestartbutton"
// are different entries, and a caller must spell a name as the table does.
std::string key(const std::string& screen, const std::string& element) { return screen + "." + element; }

// Both ends are included: "Player%dController" with 0 and 4 gives five names, Player0Controller to
// Player4Controller. If first is greater than last, the list is empty.
std::vector<std::string> numbered(const char* format, std::int32_t first, std::int32_t last) {
  std::vector<std::string> names;
  for (std::int32_t n = first; n <= last; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<int>(n));
    names.emplace_back(name);
  }
  return names;
}

// Keeps the order of the parts and of the names inside them, since the table's order is the lookup
// order. Duplicates are not removed.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Text and time alternate per slot: Slot1Text, Slot1Time, Slot2Text and so on to Slot7Time.
std::vector<std::string> slotTexts() {
  std::vector<std::string> names;
  for (std::int32_t n = 1; n <= 7; ++n) {
    names.push_back("Slot" + std::to_string(n) + "Text");
    names.push_back("Slot" + std::to_string(n) + "Time");
  }
  return names;
}

}  // namespace

// Uses find rather than indexing, so asking for an unknown name adds no entry. A screen that was
// looked up and missed is stored as -1, so callers cannot tell it from one never looked up.
std::int32_t TMainFrontEndIds::Screen(const std::string& screen) const {
  const auto it = screens.find(screen);
  return it == screens.end() ? -1 : it->second;
}

std::int32_t TMainFrontEndIds::Element(const std::string& screen, const std::string& element) const {
  const auto it = elements.find(key(screen, element));
  return it == elements.end() ? -1 : it->second;
}

// The format must take exactly one int. With "Mission%dButton" and 3 it asks for "Mission3Button".
// A built name over 63 characters is cut and would then miss its stored key.
std::int32_t TMainFrontEndIds::Element(const std::string& screen, const char* format, std::int32_t n) const {
  char name[64];
  std::snprintf(name, sizeof name, format, static_cast<int>(n));
  return Element(screen, name);
}

// Runs before a new round of lookups, so that no index from a previously loaded script survives
// under a name the new round doesn't reach.
void TMainFrontEndIds::Clear() {
  screens.clear();
  elements.clear();
}

// Has to run for a screen before FindElement is called for its elements, because that method takes
// the screen's index from this store.
std::int32_t TMainFrontEndIds::FindScreen(CFrontEnd* engine, const std::string& screen) {
  std::int32_t index = -1;
  // A null engine counts as a missing screen: it is reported and stored as -1.
  if (!engine || !engine->FindScreen(screen.c_str(), &index)) {
    assertFailedMsg(screen.c_str(), "OK", __FILE__, __LINE__);
    index = -1;
  }
  screens[screen] = index;
  return index;
}

std::int32_t TMainFrontEndIds::FindElement(CFrontEnd* engine, const std::string& screen, const std::string& element,
                                           bool optional) {
  // Reads the stored index instead of searching the engine again.
  const std::int32_t s = Screen(screen);
  std::int32_t index = -1;
  // The test on s comes first so that GetScreen never gets -1. It also covers a null engine,
  // provided FindScreen was given the same one and so stored -1. Every element of a missing screen
  // therefore fails here too, each with its own report unless optional.
  if (s < 0 || !engine->GetScreen(s)->FindElement(element.c_str(), &index)) {
    if (!optional) assertFailedMsg(key(screen, element).c_str(), "OK", __FILE__, __LINE__);
    index = -1;
  }
  // A miss is stored as well, and a repeated lookup replaces the earlier index.
  elements[key(screen, element)] = index;
  return index;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<TMainScreenNames>& mainFrontEndScreens() {
  // Order matters within NewMissionSelect: "TotalMissions" must stand before MISSION_FAMILY,
  // because the set-up reads that element's state through its stored index when it reaches the
  // marker. Placed after it, the index would still be -1, the total would stay 0 and only mission
  // 1's button and image would be looked up.
  static const std::vector<TMainScreenNames> table = {
      {"advancedsettings", {"HelpText", "TerrainChoice", "DistanceChoice", "ShadowsChoice", "FlareChoice", "GlareChoice"}},
      {"options", {"HelpText", "PreStartButton"}},
      {"Audio", {"MusicVolumeValue", "SpeechVolumeValue", "EffectsVolumeValue", "PreStartButton", "SysBackButton",
                 "HelpText"}},
      {"GameStartInScreen", {}},
      {"GameStart", {"MainButton", "MainButtonDummy", "YesButtonDummy", "OptionsButton", "prestartbutton",
                     "PlayableButton", "RollingButton", "YesButton2", "NoButton2", "DemoButton", "ToSelectGame",
                     "ToMainMenu"}},
      {"InsertController", {"Red2Line1Text"}},
      {"Save", join({numbered("Player%dController", 0, 4),
                     {"Mission", "Persistent", "GameType", "LevelPath", "WorldPath", "GameMusic", "LocationIdx",
                      "SubMissionIdx"}})},
      {"LoadScreen",
       join({{"SaveGameImage", "TopText", "HelpText", "Indirector", "PreStartButton", "SysBackButton",
              "SysBackButton2", "DelayedBackButton", "ScreenSelectionArea", "LoadToSlotSequence", "SlotToMUSequence",
              "MUOutSequence", "SlotToOverwrite", "SlotToDelete", "SlotToOverwriteManualSave", "SlotToMoreSpaceHD",
              "SlotToMoreSpaceMU", "LocationToNoSaves", "LocationToFull", "LocationToDamaged", "EraseButton",
              "LoadButton", "YesButton", "NoButton", "OKButton", "OKConfirmationText", "AlertDeleteFailed", "FadeOut",
              "ClearAlerts1", "ClearAlerts2", "Red4Line1Text", "ToSelectGame", "Blue4Line2Text", "LoadExit",
              "ImmediateLoad", "LoadMU", "LoadHD", "SaveMU", "SaveHD", "ToNextScreen", "ToLoadError",
              "ToLoadErrorCorrupt", "ToSaveError", "HDButton", "ResetScreenButton", "Port", "Slot", "SaveSlot"},
             slotTexts(),
             {"EmptySlotText", "SaveEmptySlotText", "BlocksPre", "BlocksPost", "MU_Full_Brief", "MU_Damaged_Brief",
              "SlotToID"},
             numbered("Slot%dToLoad", 1, 7), numbered("Slot%dButton", 1, 7)})},
      {"MSInScreen", {}},
      {"ArmouryInScreen", {}},
      {"SaveInScreen", {}},
      {"NewMissionSelect",
       {"TotalMissions", "PreStartButton", "SysBackButton", "MissionNames", "CompletedText", "CompletionTime",
        "TextBox1L", "TextBox1R", "TextBox2L", "TextBox2R", "TextBox3L", "TextBox3R", "CompletionCheat", "HelpText",
        "MissionLocations", "MissionText", "LocationText", "SmallPlanet", "LeftArrow", "RightArrow", MISSION_FAMILY,
        "FirstMissionOnly"}},
      {"IDEntry", {"CaseButton", "OKButton", "TextBox", "prestartbutton", "DefaultText", "IDExit", "SaveMU", "SaveHD",
                   "OKImage", "OKText", "Blue4Line2Text", "Red4Line1Text", "ToMainMenu", "ToSaveError",
                   "ToSaveErrorMissing", "ToSelectGame"}},
      {"ArmouryIndirector", {"ArmouryIndirector"}},
      {"NewWeapon", {"CurrentWeapon", "CurrentWeaponIcon", "CurrentWeaponDesc", "CurrentWeaponRSM", "TopText",
                     "WeaponIndirector", "HelpText"}},
      {"Armoury", {"LaunchButton", "PreStartButton", "ArmouryGroup", "NormalEntry", "SysBackButton", ARMOURY_FAMILY}},
      {"SelectGame", {"NoSaves", "OKButton", "NewGameButton", "LoadGameButton", "DeleteGameButton", "LoadDummy1",
                      "DeleteDummy1", "SysBackButton", "PreStartButtonNew", "PreStartButtonLoad",
                      "PreStartButtonDelete"}},
      {"MainMenu", {"MainGameButton", "MultiPlayerButton", "MainMenuIndirector", "prestartbutton", "helptext",
                    "yesbutton", "mainmenubackindirector", "Quarnel", "UnusableGame"}},
      {"Video", {"None"}},
      {"AutoSaveScreen", {"HelpText", "SaveMU", "SaveHD", "PreStartButton", "Blue4Line2Text", "Red4Line1Text",
                          "ReadyToSave", "ToMissionSelect", "ToSaveError", "ToSaveErrorMissing", "ToSave"}},
  };
  return table;
}

// Group 2 gives Armoury2Value, Armoury2Choice and so on to Armoury2Icon. The set-up calls this for
// groups 1 to WeaponGroups when it meets ARMOURY_FAMILY.
std::vector<std::string> armouryGroupElements(std::int32_t group) {
  std::vector<std::string> names;
  for (const char* part : {"Value", "Choice", "Save", "Button", "Entry", "Left", "Right", "Image", "Icon"})
    names.push_back("Armoury" + std::to_string(group) + part);
  return names;
}

// Decides by spelling alone: "Armoury2Left" is optional, "Armoury2Value" and "ArmouryGroup" are
// not. A new optional part has to be added to the endings here, or its absence is reported.
bool isOptionalArmouryElement(const std::string& element) {
  const auto endsWith = [&element](const char* tail) {
    const std::string t = tail;
    // The length check keeps the subtraction from wrapping below zero, which would make compare
    // throw for a name shorter than the ending.
    return element.size() > t.size() && element.compare(element.size() - t.size(), t.size(), t) == 0;
  };
  return element.rfind("Armoury", 0) == 0 && (endsWith("Left") || endsWith("Right"));
}
