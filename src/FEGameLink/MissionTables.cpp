// The Save screen's mission tables and the help lines that show the save's name.
//
// The per-mission facts the hidden Save screen of the main script keeps as multitext lines,
// line i for mission i: its location and sub-mission, its mission letter and whether its
// level state persists. Level loading reads them.
#include "FEGameLink/FEGameLink.h"

#include "FrontEnd/FEFont.h"
#include "FrontEnd/FEMultiText.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"

#include <cctype>

void CFEGameLink::ReadMissionTables(CFrontEnd* engine) {
  for (std::uint32_t i = 0; i < MAXMISSIONS; ++i)
    MissionLocationIdx[i] = MissionSubMissionIdx[i] = MissionLetter[i] = MissionPersistent[i] = 0;
  const std::int32_t save = Main.Screen("Save");
  if (!engine || save < 0 || save >= engine->GetNumScreens()) return;
  auto lines = [&](const char* name) -> frontendelement_multitext* {
    const std::int32_t index = Main.Element("Save", name);
    frontendelement* e = index >= 0 ? engine->GetScreen(save)->GetElement(index) : nullptr;
    return e && e->GetType() == ET_MULTITEXT ? e->AsMultiText() : nullptr;
  };
  // A multitext holds as many lines as the script gave it; missions past them stay 0.
  auto read = [](frontendelement_multitext* text, std::int32_t line) -> const char* {
    if (!text || line >= text->NumStates) return nullptr;
    const char* p = text->GetStateText(line);
    ASSERT_TEXT(p != nullptr, "p != NULL");
    return p;
  };
  frontendelement_multitext* location = lines("LocationIdx");
  frontendelement_multitext* subMission = lines("SubMissionIdx");
  frontendelement_multitext* mission = lines("Mission");
  frontendelement_multitext* persistent = lines("Persistent");
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(MAXMISSIONS); ++i) {
    if (const char* p = read(location, i)) MissionLocationIdx[i] = crt::atoi(p);
    if (const char* p = read(subMission, i)) MissionSubMissionIdx[i] = crt::atoi(p);
    if (const char* p = read(mission, i))
      MissionLetter[i] = p[0] ? std::toupper(static_cast<unsigned char>(p[0])) - 64 : 0;
    if (const char* p = read(persistent, i)) MissionPersistent[i] = crt::atoi(p);
  }
}

void CFEGameLink::SetMultiTextFromWide(CFrontEnd* engine, std::int32_t screen, std::int32_t element,
                                       const char16_t* text) {
  if (!engine || screen < 0 || screen >= engine->GetNumScreens() || element < 0 || !text) return;
  frontendelement* e = engine->GetScreen(screen)->GetElement(element);
  if (!e || e->GetType() != ET_MULTITEXT) return;
  FETextAtom* atom = e->AsMultiText()->GetStateAtom(e->GetState());
  if (!atom) return;
  ASSERT_TEXT(!atom->Unicode, "!DestText->IsUnicode()");
  if (atom->Unicode) return;
  // Names are at most SAVE_NAME_UNITS - 1 characters; a longer text is cut.
  char16_t name[SAVE_NAME_UNITS] = {};
  for (std::size_t n = 0; n + 1 < SAVE_NAME_UNITS && text[n]; ++n) name[n] = text[n];
  char ascii[SAVE_NAME_UNITS];
  wideToAscii(name, ascii);
  atom->SetText(ascii);
  atom->ComputeLayout(engine);
}

void CFEGameLink::ShowSaveNameInHelp(CFrontEnd* engine) {
  const std::pair<std::int32_t, std::int32_t> helpTexts[] = {
      {Main.Screen("MainMenu"), Main.Element("MainMenu", "helptext")},
      {Main.Screen("NewMissionSelect"), Main.Element("NewMissionSelect", "HelpText")},
      {Main.Screen("NewWeapon"), Main.Element("NewWeapon", "HelpText")},
      {Main.Screen("options"), Main.Element("options", "HelpText")},
      {Options.control, Options.controlHelp},
      {Options.control2, Options.control2Help},
      {Options.video, Options.videoHelp},
      {Main.Screen("Audio"), Main.Element("Audio", "HelpText")},
      {Main.Screen("advancedsettings"), Main.Element("advancedsettings", "HelpText")},
      {Main.Screen("AutoSaveScreen"), Main.Element("AutoSaveScreen", "HelpText")},
  };
  for (const auto& [screen, element] : helpTexts) SetMultiTextFromWide(engine, screen, element, SaveGameName);
}
