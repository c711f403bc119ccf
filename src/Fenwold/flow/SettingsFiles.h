#pragma once
// The start-up settings: data\init.ini (language and pack switches, read before the first
// pack file opens) and data\gamevars.ini (graphics, physics, network, sound, controller,
// level, demo, game and debug). Each key is bound to its variable with its default first;
// the load then overwrites the keys the file holds, and a few values are turned into codes
// or corrected afterwards. Nothing writes these files.
//
//   registerInitSettings(ini, global, link);     loadInitSettings(ini);
//   registerGameVarsSettings(ini, global, link); ... open Init.pck ...
//   loadGameVarsSettings(ini);                    deriveSettings(global);
#include <cstdint>

class CFEGameLink;
class CGlobal;
class CIniManager;

// Settings of data\gamevars.ini held by the main module rather than the project data.
struct TModuleSettings {
  float GravityX = 0.0f;
  float GravityY = 0.0f;
  float GravityZ = 0.0f;
  std::int32_t flushDemoFileAfterFrame = 0;  // flush the demo file after every recorded frame
  std::int32_t skipFrames = 1;               // render only every skipFrames-th pass
};
TModuleSettings& moduleSettings();
// Test fixtures: back to the values above.
void resetModuleSettings();

constexpr const char* INIT_INI_PATH = "data\\init.ini";
constexpr const char* GAMEVARS_INI_PATH = "data\\gamevars.ini";

void registerInitSettings(CIniManager& ini, CGlobal& global, CFEGameLink& link);
// False (reported as "init.ini missing") when the file cannot be read; defaults stand.
bool loadInitSettings(CIniManager& ini);

// After loadInitSettings: a pack mode outside 0 .. 2 (AutoPack and UseCompositeLevelPack
// outside 0 .. 1) is reported with the file and key and read as 0, loose files. Taken as
// it stands, a damaged value would start an automatic pack run that ends the program.
void refuseOutOfRangePackSettings(CFEGameLink& link);

// After link.ReadLanguages(global.Language): a language init.ini does not give (the file
// missing or damaged, or a name data\languages.txt does not list) would send every
// language path to a folder that is not there; the link's stand-in (the list's first
// language) is taken instead, and the log says so.
void adoptListedLanguage(CGlobal& global, const CFEGameLink& link);

// Binds every gamevars.ini key with its default, and clears the demo file name.
void registerGameVarsSettings(CIniManager& ini, CGlobal& global, CFEGameLink& link);
// False (reported with the file's name) when the file cannot be read; defaults stand.
bool loadGameVarsSettings(CIniManager& ini);

// After the load: no variable update while a demo records or plays, the display type and
// aspect code from MonitorType and AspectRatio, a ScreenDepth other than 16, 24 or 32
// becomes 16.
void deriveSettings(CGlobal& global);

// Aspect code of an AspectRatio text (0 to 5), or -1 for a text outside the list.
std::int32_t aspectCodeOf(const char* aspectRatio);
