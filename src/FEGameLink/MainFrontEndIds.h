#pragma once
// The screens and elements of the main front-end script that game code reads or drives,
// found once by CFEGameLink::SetupMainFrontEnd. They are kept by name ("Screen" and
// "Screen.Element") because the save, mission, armoury and title handlers each want a few
// dozen of them; an index is only valid while the script that gave it stays loaded.
//
//   link.SetupMainFrontEnd(&IngameFE);
//   if (m.ScreenID == link.Main.Screen("MainMenu") && m.ElementID == link.Main.Element("MainMenu", "yesbutton")) ...
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFrontEnd;

struct TMainFrontEndIds {
  // -1 for a name the script lacks or that was never looked up.
  std::int32_t Screen(const std::string& screen) const;
  std::int32_t Element(const std::string& screen, const std::string& element) const;
  // "Mission%dButton" and the like with n put in.
  std::int32_t Element(const std::string& screen, const char* format, std::int32_t n) const;
  void Clear();

  // Looks a screen up and keeps its index; a missing one is reported with its name.
  std::int32_t FindScreen(CFrontEnd* engine, const std::string& screen);
  // Looks an element of a found screen up and keeps its index; a missing one is reported
  // with its name unless it is optional (then it is silently -1).
  std::int32_t FindElement(CFrontEnd* engine, const std::string& screen, const std::string& element,
                           bool optional = false);

  std::map<std::string, std::int32_t> screens;
  std::map<std::string, std::int32_t> elements;
};

// The names, in lookup order, of one screen of the main script. Fixed families are written
// out; two depend on what the set-up has found so far and stand as markers it expands: the
// mission buttons and images (1 .. TotalMissions + 1) and the armoury's elements per group
// of the weapons table.
struct TMainScreenNames {
  const char* screen;
  std::vector<std::string> elements;
};
constexpr const char* MISSION_FAMILY = "@missions";
constexpr const char* ARMOURY_FAMILY = "@armourygroups";
const std::vector<TMainScreenNames>& mainFrontEndScreens();
// The elements of the armoury screen for group n (1-based); Left and Right are optional.
std::vector<std::string> armouryGroupElements(std::int32_t group);
bool isOptionalArmouryElement(const std::string& element);
