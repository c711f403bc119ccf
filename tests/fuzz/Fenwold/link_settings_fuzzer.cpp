// The front-end link's reading of the settings block: any data\gameconfig.txt must
// load and be read (video values, level paths, weapon blocks) without a crash, and the level
// texts stay terminated.
#include "FuzzScratch.h"
#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size > 64 * 1024 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("gameconfig.txt", data, size)) return 0;

  resetProjData();
  createProjData();
  CGlobal& global = *getProjData();
  CFEGameLink link;
  global.FELink = &link;
  if (loadFirstBlock("gameconfig.txt", &link.FELinkBlock, 64) && link.FELinkBlock) {
    global.readLevelSettings(link.FELinkBlock);
    link.ReadSettings(link.FELinkBlock, 0);
    link.WriteResolutionIdx(0);
  }
  for (const char* text : {global.currentlevelpath, global.currentworldpath})
    if (!std::memchr(text, '\0', sizeof global.currentlevelpath)) std::abort();
  if (!std::memchr(global.currentmissionext, '\0', sizeof global.currentmissionext)) std::abort();
  if (link.BitDepthIdx < 0 || link.BitDepthIdx > 1) std::abort();
  // User values that index tables or feed the audio stay in their ranges.
  if (link.AntialiasingIdx < 0 || link.AntialiasingIdx > 16 || link.ResolutionIdx < -1) std::abort();
  for (std::int32_t volume : {link.MusicVolume, link.EffectsVolume, link.SpeechVolume})
    if (volume < -1 || volume > 10) std::abort();
  for (std::int32_t pad : link.PlayerController)
    if (pad < -1 || pad > 3) std::abort();
  global.FELink = nullptr;

  // The same text as the user's settings file: it loads, or it is put aside as persist2.bad.
  std::filesystem::create_directories("data");
  if (!fuzz_support::writeInput("data/persist2.txt", data, size)) return 0;
  std::filesystem::remove("data/persist2.bad");
  CFEGameLink user;
  global.FELink = &user;
  user.LoadSettingsFiles(0);
  if (!user.FELinkBlock && (std::filesystem::exists("data/persist2.txt") || !std::filesystem::exists("data/persist2.bad")))
    std::abort();
  global.FELink = nullptr;
  destroyProjData();
  return 0;
}
