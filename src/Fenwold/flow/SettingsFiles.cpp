/*
 * Binds the keys of two ini files to fields of the global data, the front-end link and one record
 * kept here, then loads the files and corrects or converts some of the values. The register
 * functions hand the addresses of those fields to the ini manager, so the owners must still be in
 * place when the load writes through them. Registering has to come first, because it also writes
 * defaults, and the correcting functions come last, because they work on what the load left.
 */
#include "Fenwold/flow/SettingsFiles.h"

#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "utility/iniManager.h"

#include <cstring>
#include <string>

namespace {

// One record for the whole program: registerGameVarsSettings binds addresses inside it and
// moduleSettings returns a reference to it, so loaded values reach every holder of that reference.
TModuleSettings g_module;

// A key that cannot be bound is reported; start-up goes on with the variable's default.
void bind(CIniManager& ini, const char* section, const char* key, std::int32_t& variable) {
  if (!ini.registerItem(section, key, &variable, INITYPE_INT)) assertFailedMsg(key, "0", __FILE__, __LINE__);
}

// The overload is chosen by the variable's type, so changing a field from int to float changes how
// its key is read without any edit at the call.
void bind(CIniManager& ini, const char* section, const char* key, float& variable) {
  if (!ini.registerItem(section, key, &variable, INITYPE_FLOAT)) assertFailedMsg(key, "0", __FILE__, __LINE__);
}

// Takes the array by reference, so a plain char pointer does not match and cannot be bound by
// mistake.
template <std::size_t N>
void bind(CIniManager& ini, const char* section, const char* key, char (&variable)[N]) {
  if (!ini.registerItem(section, key, variable, INITYPE_STRING)) assertFailedMsg(key, "0", __FILE__, __LINE__);
}

// The size comes from the array's own type, so a caller cannot pass a length that disagrees with
// the buffer.
template <std::size_t N>
void setText(char (&buffer)[N], const char* text) {
  boundedCopy(buffer, N, text);
}

}  // namespace

TModuleSettings& moduleSettings() { return g_module; }

// Assigns new values into the same object, so addresses already bound to an ini manager and
// references already handed out stay valid.
void resetModuleSettings() { g_module = TModuleSettings{}; }

void registerInitSettings(CIniManager& ini, CGlobal& global, CFEGameLink& link) {
  ini.setStrictValues(true);
  setText(global.Language, "");
  bind(ini, "Language", "Language", global.Language);
  // The six pack switches start at 0, which refuseOutOfRangePackSettings accepts, so a key the
  // file lacks is never reported there.
  link.Init = 0;
  bind(ini, "PackFile", "Init", link.Init);
  link.FrontEnd = 0;
  bind(ini, "PackFile", "FrontEnd", link.FrontEnd);
  link.Level = 0;
  bind(ini, "PackFile", "Level", link.Level);
  link.Coms = 0;
  bind(ini, "PackFile", "Coms", link.Coms);
  link.AutoPack = 0;
  bind(ini, "PackFile", "AutoPack", link.AutoPack);
  link.UseCompositeLevelPack = 0;
  bind(ini, "PackFile", "UseCompositeLevelPack", link.UseCompositeLevelPack);
}

bool loadInitSettings(CIniManager& ini) {
  const bool loaded = ini.load(INIT_INI_PATH);
  if (!loaded) assertFailedMsg("init.ini missing", "false", __FILE__, __LINE__);
  return loaded;
}

void refuseOutOfRangePackSettings(CFEGameLink& link) {
  struct Setting {
    const char* key;
    // A reference into the link: the zero written at the end of the loop lands in the link's own
    // field, although the array itself is const.
    std::int32_t& value;
    std::int32_t highest;  // the pack modes: 0 loose files, 1 read packs, 2 write them
  };
  const Setting settings[] = {{"Init", link.Init, 2},           {"FrontEnd", link.FrontEnd, 2},
                              {"Level", link.Level, 2},         {"Coms", link.Coms, 2},
                              {"AutoPack", link.AutoPack, 1},   {"UseCompositeLevelPack", link.UseCompositeLevelPack, 1}};
  for (const Setting& s : settings) {
    // A Level of 3 fails the upper test, is reported as "data\init.ini: PackFile Level 3 is not 0
    // .. 2, 0 kept" and becomes 0. An AutoPack of 2 is refused as well, since its highest is 1,
    // and negative values fail the first test.
    if (s.value >= 0 && s.value <= s.highest) continue;
    const std::string text = std::string(INIT_INI_PATH) + ": PackFile " + s.key + " " + std::to_string(s.value) +
                             " is not 0 .. " + std::to_string(s.highest) + ", 0 kept";
    assertFailedMsg(text.c_str(), "0", __FILE__, __LINE__);
    s.value = 0;
  }
}

void adoptListedLanguage(CGlobal& global, const CFEGameLink& link) {
  // With no language in the link there is nothing to adopt. The comparison ignores case, so a name
  // that differs only in case stays as the file spells it and nothing is logged.
  if (!link.Language[0] || crt::stricmp(global.Language, link.Language) == 0) return;
  // Built before the copy below, because it quotes the old name that the copy overwrites.
  const std::string line = std::string("data\\init.ini gives language \"") + global.Language +
                           "\", which data\\languages.txt does not list: using its first, \"" + link.Language + "\"";
  writeLogEntry(line.c_str());
  setText(global.Language, link.Language);
}

void registerGameVarsSettings(CIniManager& ini, CGlobal& global, CFEGameLink& link) {
  ini.setStrictValues(true);
  TModuleSettings& module = g_module;

  global.BypassFrontEnd = 0;
  bind(ini, "FrontEnd", "BypassFrontEnd", global.BypassFrontEnd);
  global.DisableInGameFrontEnd = 0;
  bind(ini, "FrontEnd", "DisableInGameFrontEnd", global.DisableInGameFrontEnd);
  global.DisplayLoadStatusBar = 0;
  bind(ini, "FrontEnd", "DisplayLoadStatusBar", global.DisplayLoadStatusBar);
  global.XBoxStaticLoadScreen = 0;
  bind(ini, "FrontEnd", "XBoxStaticLoadScreen", global.XBoxStaticLoadScreen);
  // On by default, so a file without this key leaves it on and only an explicit 0 turns it off.
  link.XBoxShowAllMissions = 1;
  bind(ini, "FrontEnd", "XBoxShowAllMissions", link.XBoxShowAllMissions);
  link.CreateFinishedGameSave = 0;
  bind(ini, "FrontEnd", "CreateFinishedGameSave", link.CreateFinishedGameSave);
  link.Reboot = 0;
  bind(ini, "PC", "Reboot", link.Reboot);
  link.RSMQuality = 2;
  bind(ini, "PC", "RSMQuality", link.RSMQuality);
  link.GameDemo = 0;
  bind(ini, "FrontEnd", "GameDemo", link.GameDemo);
  link.MenuSkip = 0;
  bind(ini, "FrontEnd", "MenuSkip", link.MenuSkip);
  link.LogoSkip = 1;
  bind(ini, "FrontEnd", "LogoSkip", link.LogoSkip);
  global.EnableDebugOutput = 0;
  bind(ini, "Graphics", "EnableDebugOutput", global.EnableDebugOutput);
  global.AltEnter = 0;
  bind(ini, "Graphics", "AltEnter", global.AltEnter);
  link.AllowConfig = 0;
  bind(ini, "Graphics", "AllowConfig", link.AllowConfig);
  link.ShowSafeArea = 0;
  bind(ini, "Graphics", "ShowSafeArea", link.ShowSafeArea);
  // The gravity values get no default here: they start from the initialisers in TModuleSettings,
  // or from what an earlier load left if resetModuleSettings was not called in between.
  bind(ini, "Physics", "GravityX", module.GravityX);
  bind(ini, "Physics", "GravityY", module.GravityY);
  bind(ini, "Physics", "GravityZ", module.GravityZ);
  // No default is set for this key in this function, so if the file lacks it, the variable keeps
  // what it held before the call.
  bind(ini, "Network", "SessionName", global.SessionName);
  bind(ini, "Network", "StartUp", global.StartUp);
  bind(ini, "Graphics", "ForceValidate", global.ForceValidate);
  bind(ini, "Graphics", "FullScreen", global.FullScreen);
  bind(ini, "Graphics", "ScreenDepth", global.ScreenDepth);
  bind(ini, "Graphics", "ScreenY", global.ScreenY);
  bind(ini, "Graphics", "ScreenX", global.ScreenX);
  bind(ini, "SFX", "PlayMusic", global.PlayMusic);
  bind(ini, "SFX", "FrontEndMusic", global.FrontEndMusic);
  // Keys without a value of their own get a plain one, should the file lack them.
  setText(global.FrontEndMusic2, "");
  bind(ini, "SFX", "FrontEndMusic2", global.FrontEndMusic2);
  bind(ini, "Controller", "PadVendor", global.PadVendor);
  global.rimwarden = 0;
  bind(ini, "Controller", "rimwarden", global.rimwarden);
  global.UseOriginalControlMethod = 0;
  bind(ini, "Controller", "UseOriginalControlMethod", global.UseOriginalControlMethod);
  global.DoubleClickDuration = 500;
  bind(ini, "Controller", "DoubleClickDuration", global.DoubleClickDuration);
  bind(ini, "Graphics", "nearZ", global.nearZ);
  bind(ini, "Graphics", "farZ", global.farZ);
  bind(ini, "Graphics", "nearplaneW", global.nearplaneW);
  bind(ini, "Graphics", "nearplaneH", global.nearplaneH);
  bind(ini, "Graphics", "nearplaneH", global.nearplaneH);  // a second binding leaves the first
  bind(ini, "Graphics", "AspectRatio", global.AspectRatio);
  bind(ini, "Graphics", "MonitorType", global.MonitorType);
  setText(global.currentlevelpath, "");
  bind(ini, "Level", "currentlevelpath", global.currentlevelpath);
  setText(global.currentworldpath, "");
  bind(ini, "Level", "currentworldpath", global.currentworldpath);
  setText(global.currentmissionext, "");
  bind(ini, "Level", "currentmissionext", global.currentmissionext);
  bind(ini, "Demo", "recordDemo", global.recordDemo);
  global.dumpDemoAnim = 0;
  bind(ini, "Demo", "dumpDemoAnim", global.dumpDemoAnim);
  bind(ini, "Demo", "flushDemoFileAfterFrame", module.flushDemoFileAfterFrame);
  bind(ini, "Demo", "skipFrames", module.skipFrames);
  bind(ini, "Demo", "playDemo", global.playDemo);
  bind(ini, "Demo", "exitdemoonkeypress", global.exitdemoonkeypress);
  // Only a starting value: deriveSettings turns it back to 0 when a demo records or plays,
  // whatever the file says.
  global.variableUpdate = 1;
  bind(ini, "Game", "variableUpdate", global.variableUpdate);
  global.variableUpdateTime = 33;
  bind(ini, "Game", "variableUpdateTime", global.variableUpdateTime);
  global.maxFrameTime = 30;
  bind(ini, "Game", "maxFrameTime", global.maxFrameTime);
  global.allowMechdataReload = 0;
  bind(ini, "Game", "allowMechdataReload", global.allowMechdataReload);
  setText(global.ComsDataPath, "");
  bind(ini, "Game", "ComsDataPath", global.ComsDataPath);
  global.NativeXBoxControl = 0;
  bind(ini, "Demo", "NativeXBoxControl", global.NativeXBoxControl);
  bind(ini, "Effects", "ShowCullSpheres", global.ShowCullSpheres);
  bind(ini, "Debug", "ShowCollisionSpheres", global.ShowCollisionSpheres);

  // The display and demo defaults, once every key is bound.
  global.FullScreen = 0;
  // Setting these after binding still works because the load comes later and overwrites them.
  // Calling this function after loadGameVarsSettings would discard the display values read from
  // the file.
  global.ScreenX = 640;
  global.ScreenY = 480;
  global.ScreenDepth = 16;
  // With both texts at "4:3", deriveSettings arrives at display type 0 and aspect code 0.
  setText(global.AspectRatio, "4:3");
  setText(global.MonitorType, "4:3");
  global.recordDemo = 0;
  global.playDemo = 0;
  module.flushDemoFileAfterFrame = 0;
  // No key is bound to the demo file name, so a load does not fill it.
  global.demoFileName[0] = '\0';
}

bool loadGameVarsSettings(CIniManager& ini) {
  const bool loaded = ini.load(GAMEVARS_INI_PATH);
  if (!loaded) assertFailedMsg(concatStrings(GAMEVARS_INI_PATH, " missing"), "0", __FILE__, __LINE__);
  return loaded;
}

// Compares the whole text exactly, so "16:9" and "1.77:1" both give 2 while "16:9 " with a
// trailing blank gives -1. The text must not be null.
std::int32_t aspectCodeOf(const char* aspectRatio) {
  struct Code {
    const char* text;
    std::int32_t code;
  };
  static constexpr Code CODES[] = {{"4:3", 0},    {"1.33:1", 0}, {"1.66:1", 1}, {"16:9", 2}, {"1.77:1", 2},
                                   {"1.85:1", 3}, {"2.00:1", 4}, {"2.35:1", 5}};
  for (const Code& c : CODES)
    if (std::strcmp(aspectRatio, c.text) == 0) return c.code;
  // A value outside the codes, so that deriveSettings can tell an unlisted text from "4:3" and
  // keep the code it already has.
  return -1;
}

// The order of the steps matters: the monitor type gives a first aspect code, a listed AspectRatio
// replaces it, and a wide monitor then raises a code that is too low.
void deriveSettings(CGlobal& global) {
  if (global.recordDemo || global.playDemo) global.variableUpdate = 0;

  // One past the highest code in the aspectCodeOf table, so it cannot be confused with a listed
  // ratio.
  constexpr std::int32_t ASPECT_FROM_DISPLAY = 6;
  global.displayType = 0;
  global.aspectCode = 0;
  const char* monitor = global.MonitorType;
  if (std::strcmp(monitor, "16:9") == 0 || std::strcmp(monitor, "1.77:1") == 0) global.displayType = 1;
  // Stays in force only when AspectRatio is not in the list, since a listed text replaces it
  // below.
  if (crt::stricmp(monitor, "AUTO") == 0) global.aspectCode = ASPECT_FROM_DISPLAY;

  const std::int32_t code = aspectCodeOf(global.AspectRatio);
  if (code >= 0) global.aspectCode = code;
  // MonitorType "16:9" with AspectRatio "4:3" gives display type 1 and code 0, which is raised to
  // 2. With "2.35:1" the code is 5 and stays.
  if (global.displayType == 1 && global.aspectCode <= 1) global.aspectCode = 2;

  if (global.ScreenDepth != 16 && global.ScreenDepth != 24 && global.ScreenDepth != 32) global.ScreenDepth = 16;
}
