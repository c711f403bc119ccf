// The start-up settings: any data\gamevars.ini must load and derive without a crash, keep
// every text setting terminated, and leave the derived codes in their ranges.
#include "FuzzScratch.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/SettingsFiles.h"
#include "global/ProjectData.h"
#include "utility/iniManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// N is deduced from the array itself, so the search covers exactly the field's own storage. A
// pointer would not compile here.
template <std::size_t N>
void checkTerminated(const char (&text)[N]) {
  if (!std::memchr(text, '\0', N)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  // For libFuzzer, -1 keeps the input out of the corpus, while 0 would allow it in. 64 * 1024 is
  // 65536, so an input of 65537 bytes is the first one rejected.
  if (size > 64 * 1024) return -1;
  std::filesystem::create_directories("data");
  if (!fuzz_support::writeInput("data/gamevars.ini", data, size)) return 0;

  // The project data is built anew for each input and destroyed at the end. The early returns
  // above come before this point, so they have nothing to destroy.
  resetProjData();
  resetModuleSettings();
  createProjData();
  CGlobal& global = *getProjData();
  CFEGameLink link;
  global.FELink = &link;
  CIniManager& ini = *global.getIniManager();
  registerGameVarsSettings(ini, global, link);
  loadGameVarsSettings(ini);
  deriveSettings(global);

  if (global.aspectCode < 0 || global.aspectCode > 6) std::abort();
  if (global.displayType != 0 && global.displayType != 1) std::abort();
  if (global.ScreenDepth != 16 && global.ScreenDepth != 24 && global.ScreenDepth != 32) std::abort();
  if ((global.recordDemo || global.playDemo) && global.variableUpdate) std::abort();
  checkTerminated(global.SessionName);
  checkTerminated(global.FrontEndMusic);
  checkTerminated(global.FrontEndMusic2);
  checkTerminated(global.AspectRatio);
  checkTerminated(global.MonitorType);
  checkTerminated(global.currentlevelpath);
  checkTerminated(global.currentworldpath);
  checkTerminated(global.currentmissionext);
  checkTerminated(global.ComsDataPath);
  // The link is a local of this function, so the pointer is cleared while it is still alive and
  // before the project data is torn down.
  global.FELink = nullptr;
  destroyProjData();
  return 0;
}
