// The settings a recorded demo was played with: the armoury's choices, the mission's missile
// allowance and player 0's control style, one small file per recording beside the demo.
// Layout, little-endian i32 throughout: per armoury group the choice then the value (80
// bytes), the two missile allowances, the control style (92 bytes). Older files stop before
// the control style; they were recorded with style 2.
#include "FEGameLink/FEGameLink.h"

#include "FrontEnd/FEMessages.h"
#include "FrontEnd/FEMultiText.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"
#include "winfile/TemporaryWrite.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::int32_t OLD_DEMO_CONTROL_STYLE = 2;

frontendelement* elementAt(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  if (!engine || screen < 0 || screen >= engine->GetNumScreens() || element < 0) return nullptr;
  return engine->GetScreen(screen)->GetElement(element);
}

// The text of a multitext's current line ("" when there is none).
std::string currentLine(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  frontendelement* e = elementAt(engine, screen, element);
  if (!e || e->GetType() != ET_MULTITEXT) return "";
  const char* text = e->AsMultiText()->GetStateText(e->GetState());
  return text ? text : "";
}

bool readI32(CBaseFile& file, std::int32_t* value) {
  std::uint32_t raw = 0;
  if (!file.ReadU32(&raw)) return false;
  *value = static_cast<std::int32_t>(raw);
  return true;
}

}  // namespace

bool CFEGameLink::MakeDemoSettingsName(CFrontEnd* engine, char* out, std::size_t size) {
  const char* format = nullptr;
  if (GameRate == 25) format = "%sdemo%s%03d_25.dmx";
  if (GameRate == 30) format = "%sdemo%s%03d_30.dmx";
  if (!format) {
    assertFailedMsg(("Invalid game rate " + std::to_string(GameRate)).c_str(), "0", __FILE__, __LINE__);
    if (size) out[0] = '\0';
    return false;
  }
  const std::int32_t save = Main.Screen("Save");
  const std::string level = currentLine(engine, save, Main.Element("Save", "LevelPath"));
  const std::string mission = currentLine(engine, save, Main.Element("Save", "Mission"));
  const int written = std::snprintf(out, size, format, level.c_str(), mission.c_str(),
                                    static_cast<int>(getProjData()->currentDemoIdx));
  return written >= 0 && static_cast<std::size_t>(written) < size;
}

bool CFEGameLink::WriteDemoSettings(CFrontEnd* engine) {
  char name[FILE_NAME_SIZE];
  if (!MakeDemoSettingsName(engine, name, sizeof name)) return false;
  const std::int32_t armoury = Main.Screen("Armoury");
  auto stateOf = [&](const char* format, std::int32_t group) {
    frontendelement* e = elementAt(engine, armoury, Main.Element("Armoury", format, group));
    return e ? e->GetState() : 0;
  };
  const bool written = writeThroughTemporary(name, FILE_NOPACK, [&](CBaseFile& file) {
    bool ok = true;
    auto put = [&](std::int32_t v) {
      ok = ok && file.WriteU32(static_cast<std::uint32_t>(v));
      ASSERT_TEXT(ok, "Written == 4");
    };
    for (std::int32_t group = 1; group <= static_cast<std::int32_t>(MAX_WEAPON_GROUPS); ++group) {
      put(stateOf("Armoury%dChoice", group));
      put(stateOf("Armoury%dValue", group));
    }
    put(MissileAllowance[0]);
    put(MissileAllowance[1]);
    put(PlayerControlStyle[0]);
    return ok;
  });
  if (!written)
    assertFailedMsg((std::string("Failed to open\n") + name + "\nfor writing").c_str(), "0", __FILE__, __LINE__);
  return written;
}

bool CFEGameLink::LoadDemoSettings(CFrontEnd* engine) {
  char name[FILE_NAME_SIZE];
  if (!MakeDemoSettingsName(engine, name, sizeof name)) return false;
  CBaseFile file;
  if (!file.Open(name, FILE_READ | FILE_NOPACK)) {
    assertFailedMsg((std::string("No demo recorded for this level: ") + name).c_str(), "0", __FILE__, __LINE__);
    return false;
  }
  // Everything up to the missiles is read before anything is applied, so a file cut short
  // leaves the armoury as it was.
  std::int32_t armouryStates[MAX_WEAPON_GROUPS][2] = {};
  std::int32_t missiles[2] = {};
  bool whole = true;
  for (auto& group : armouryStates) whole = whole && readI32(file, &group[0]) && readI32(file, &group[1]);
  whole = whole && readI32(file, &missiles[0]) && readI32(file, &missiles[1]);
  std::int32_t style = OLD_DEMO_CONTROL_STYLE;
  if (whole && !readI32(file, &style)) style = OLD_DEMO_CONTROL_STYLE;
  file.Close();
  if (!whole) {
    assertFailedMsg((std::string("Demo settings file too short: ") + name).c_str(), "Read == 4", __FILE__, __LINE__);
    return false;
  }
  const std::int32_t armoury = Main.Screen("Armoury");
  for (std::int32_t group = 1; group <= static_cast<std::int32_t>(MAX_WEAPON_GROUPS); ++group) {
    const std::int32_t* states = armouryStates[group - 1];
    if (frontendelement* e = elementAt(engine, armoury, Main.Element("Armoury", "Armoury%dChoice", group)))
      e->Message(FE_SET, -1, -1, static_cast<float>(states[0]), 0);
    if (frontendelement* e = elementAt(engine, armoury, Main.Element("Armoury", "Armoury%dValue", group)))
      e->Message(FE_SET, -1, -1, static_cast<float>(states[1]), 0);
  }
  MissileAllowance[0] = missiles[0];
  MissileAllowance[1] = missiles[1];
  DemoControlStyle = style;
  return true;
}
