// STAND-IN: see FrontEndOpsStandIn.h.
#include "Fenwold/FrontEndOpsStandIn.h"

#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/Relaunch.h"
#include "Fenwold/LevelLoad.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "winfile/BaseFile.h"

#include <cstdio>

namespace {
FrontEndScript g_script;
bool g_moviePlaying = false;
DWORD g_movieStart = 0;

void note(const char* what) { g_script.trace.emplace_back(what); }

// Each call uses up one scripted answer, in order. Once the queue is empty, the fallback is
// returned and nothing changes.
template <typename T>
T take(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T value = queue.front();
  queue.pop_front();
  return value;
}
}  // namespace

FrontEndScript& frontEndScript() { return g_script; }
// g_movieStart can keep its old value, because it is read only while a movie is playing.
void resetFrontEndScript() {
  g_script = FrontEndScript{};
  g_moviePlaying = false;
}

void doorsGotoMovieScreen() { note("doorsGotoMovieScreen"); }
void doorsCloseContinue() { note("doorsCloseContinue"); }
void doorsSetContinue(std::int32_t) { note("doorsSetContinue"); }

std::uint32_t startFrontendVideo(const char* name, std::uint32_t cutMs) {
  g_script.trace.push_back(std::string("startFrontendVideo ") + name);
  g_moviePlaying = true;
  g_movieStart = timeGetTime();
  // The cut is taken off the reported length only: 3000 with a cut of 500 gives 2500. A cut as
  // long as the movie gives 0, where the unsigned subtraction could wrap.
  return g_script.movieLengthMs > cutMs ? g_script.movieLengthMs - cutMs : 0;
}
void setFrontendVideoVolume(std::int32_t) {}
bool updateFrontendVideo() {
  // Nothing else ends a movie by time, so the playing flag stays set until this is called.
  // Afterwards the position reads 0 again.
  if (g_moviePlaying && getFrontendVideoPosition() >= g_script.movieLengthMs) g_moviePlaying = false;
  return g_moviePlaying;
}
// The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to 0x100
// is 0x200, or 512 ms.
std::uint32_t getFrontendVideoPosition() { return g_moviePlaying ? timeGetTime() - g_movieStart : 0; }
void stopFrontendVideo() {
  note("stopFrontendVideo");
  g_moviePlaying = false;
}
void initLoadingFrontend() { note("initLoadingFrontend"); }
std::int32_t updateLoadingFrontend(bool) { return take<std::int32_t>(g_script.loading, 2); }
void unloadLoadingFrontend() { note("unloadLoadingFrontend"); }
void destroyFrontendLight() {}
void loadIngameFrontend() { note("loadIngameFrontend"); }
void resetIngameFrontendElements() {}
bool updateIngameFrontend(bool levelEnded) { return take(g_script.ingameFrontend, levelEnded); }
std::int32_t updateIngameState() {
  const std::int32_t result = take<std::int32_t>(g_script.ingameState, 5);
  // The link's return code is in place before the caller sees 5 or 10, so it can be read as soon
  // as either result arrives.
  if (result == 5 || result == 10) feLink().FrontEndReturnCode = g_script.returnCodeOnLeave;
  return result;
}
bool openIngameMenu() { return g_script.ingameMenuOpens; }
std::int32_t returnToMainFrontend() {
  note("returnToMainFrontend");
  // The bypass is tested first, so such a run neither relaunches nor unloads the level here.
  if (getProjData()->BypassFrontEnd) return 0;
  if (feLink().Reboot) {
    // The return code rides across the relaunch in the settings file.
    feLink().SaveSettings();
    // Set only after the settings are saved, because the relaunched program reads the return code
    // from them.
    RelaunchRequested = true;
    return 7;
  }
  // The front end takes the level down before its own screens come back.
  UnloadLevel();
  return 2;
}
void releaseAllModelClasses() {}
