#include "ScriptedFrontEnd.h"

#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/Relaunch.h"
#include "Fenwold/flow/FrontEndMovies.h"
#include "Fenwold/flow/IngameFE.h"
#include "Fenwold/flow/LevelLoad.h"
#include "Fenwold/flow/LoadingFE.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"

namespace {
FrontEndScript g_script;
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
  g_moviePlaying = false;
}

std::int32_t startFrontendVideo(const char* name, bool, std::int32_t leadTime, std::int32_t) {
  g_script.trace.push_back(std::string("startFrontendVideo ") + name);
  g_moviePlaying = true;
  g_movieStart = timeGetTime();
  return g_script.movieLengthMs - leadTime;
}
void setFrontendVideoVolume(std::int32_t) {}
bool updateFrontendVideo() {
  if (g_moviePlaying && getFrontendVideoPosition() >= g_script.movieLengthMs) g_moviePlaying = false;
  return g_moviePlaying;
}
std::int32_t getFrontendVideoPosition() {
  return g_moviePlaying ? static_cast<std::int32_t>(timeGetTime() - g_movieStart) : 0;
}
void stopFrontendVideo() {
  note("stopFrontendVideo");
  g_moviePlaying = false;
}
void initLoadingFrontend() { note("initLoadingFrontend"); }
std::int32_t updateLoadingFrontend(std::int32_t) { return take<std::int32_t>(g_script.loading, 2); }
void unloadLoadingFrontend() { note("unloadLoadingFrontend"); }
void destroyFrontendLight() {}
void loadIngameFrontend() { note("loadIngameFrontend"); }
void unloadIngameFrontend() { note("unloadIngameFrontend"); }
void resetIngameFrontendElements() {}
bool updateIngameFrontend(bool* campaignFinished) {
  *campaignFinished = false;
  CWorldMgr* world = getProjData()->peekWorldMgr();
  return take(g_script.ingameFrontend, world && world->d_levelOver);
}
std::int32_t updateIngameState() {
  const std::int32_t result = take<std::int32_t>(g_script.ingameState, 5);
  if (result == 5 || result == 10) feLink().FrontEndReturnCode = g_script.returnCodeOnLeave;
  return result;
}
bool openIngameMenu() { return g_script.ingameMenuOpens; }
std::int32_t returnToMainFrontend() {
  note("returnToMainFrontend");
  if (getProjData()->BypassFrontEnd) return 0;
  if (feLink().Reboot) {
    feLink().SaveSettings();
    RelaunchRequested = true;
    return 7;
  }
  UnloadLevel();
  return 2;
}
