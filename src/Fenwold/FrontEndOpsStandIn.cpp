// STAND-IN: see FrontEndOpsStandIn.h.
#include "Fenwold/FrontEndOpsStandIn.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/LevelLoad.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "winfile/BaseFile.h"

#include <cstdio>

namespace {
FrontEndScript g_script;
PersistentRecord g_record;
std::int32_t g_disclaimerPasses = 0;
bool g_moviePlaying = false;
DWORD g_movieStart = 0;

void note(const char* what) { g_script.trace.emplace_back(what); }

template <typename T>
T take(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T value = queue.front();
  queue.pop_front();
  return value;
}
}  // namespace

FrontEndScript& frontEndScript() { return g_script; }
void resetFrontEndScript() {
  g_script = FrontEndScript{};
  g_record = PersistentRecord{};
  g_disclaimerPasses = 0;
  g_moviePlaying = false;
}

PersistentRecord& persistentRecord() { return g_record; }

bool SavePersist() {
  note("SavePersist");
  CBaseFile file;
  if (!file.Open("data\\Persist2.txt", FILE_WRITE | FILE_NOPACK)) return false;
  char text[64];
  std::snprintf(text, sizeof text, "%d %d", g_record.launchMode, g_record.controlStyle);
  file.WriteText(text, true);
  file.Close();
  return true;
}

bool LoadPersist() {
  CBaseFile file;
  if (!file.Open("data\\Persist2.txt", FILE_READ | FILE_NOPACK)) return false;
  char line[128];
  const bool got = file.ReadLine(line, sizeof line) != nullptr;
  file.Close();
  if (!got || line[0] < '0' || line[0] > '9') return false;
  g_record.launchMode = crt::atoi(line);
  const char* second = line;
  while (*second >= '0' && *second <= '9') ++second;
  while (*second == ' ') ++second;
  g_record.controlStyle = (*second >= '0' && *second <= '9') ? crt::atoi(second) : 0;
  return true;
}

void LoadDisclaimer() {
  note("LoadDisclaimer");
  g_disclaimerPasses = 0;
}
bool disclaimerFrame() { return ++g_disclaimerPasses >= g_script.disclaimerPasses; }
void ApplyBrightness(std::int32_t) {}
void LoadSettingsFiles() { note("LoadSettingsFiles"); }
void InitLoadingDoors(bool forGame) { note(forGame ? "InitLoadingDoors game" : "InitLoadingDoors main"); }
void doorsGotoStart() { note("doorsGotoStart"); }
void doorsGotoMovieScreen() { note("doorsGotoMovieScreen"); }
void doorsCloseContinue() { note("doorsCloseContinue"); }
void doorsSetContinue(std::int32_t) { note("doorsSetContinue"); }
std::int32_t UpdateUntilExitMessage() { return take<std::int32_t>(g_script.doors, 2); }

std::uint32_t startFrontendVideo(const char* name, std::uint32_t cutMs) {
  g_script.trace.push_back(std::string("startFrontendVideo ") + name);
  g_moviePlaying = true;
  g_movieStart = timeGetTime();
  return g_script.movieLengthMs > cutMs ? g_script.movieLengthMs - cutMs : 0;
}
void setFrontendVideoVolume(std::int32_t) {}
bool updateFrontendVideo() {
  if (g_moviePlaying && getFrontendVideoPosition() >= g_script.movieLengthMs) g_moviePlaying = false;
  return g_moviePlaying;
}
std::uint32_t getFrontendVideoPosition() { return g_moviePlaying ? timeGetTime() - g_movieStart : 0; }
void stopFrontendVideo() {
  note("stopFrontendVideo");
  g_moviePlaying = false;
}
bool anyKeyPressed() { return take(g_script.keys, false); }
void loadMainMenu() { note("loadMainMenu"); }
std::int32_t UpdateMainMenu() { return take<std::int32_t>(g_script.mainMenu, 1); }
void initLoadingFrontend() { note("initLoadingFrontend"); }
std::int32_t updateLoadingFrontend(bool) { return take<std::int32_t>(g_script.loading, 2); }
void unloadLoadingFrontend() { note("unloadLoadingFrontend"); }
void destroyFrontendLight() {}
void loadIngameFrontend() { note("loadIngameFrontend"); }
void resetIngameFrontendElements() {}
bool updateIngameFrontend(bool levelEnded) { return take(g_script.ingameFrontend, levelEnded); }
std::int32_t updateIngameState() {
  const std::int32_t result = take<std::int32_t>(g_script.ingameState, 5);
  if (result == 5 || result == 10) g_record.launchMode = g_script.launchModeOnLeave;
  return result;
}
bool openIngameMenu() { return g_script.ingameMenuOpens; }
std::int32_t returnToMainFrontend() {
  note("returnToMainFrontend");
  if (getProjData()->BypassFrontEnd) return 0;
  if (g_script.relaunchPending) return 7;
  // The front end takes the level down before its own screens come back.
  UnloadLevel();
  return 2;
}
void StartMusicStream() { note("StartMusicStream"); }
void StopMusicStream() { note("StopMusicStream"); }
void releaseAllModelClasses() {}
