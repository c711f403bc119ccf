// The front-end link stand-in's reading of the settings block: any data\gameconfig.txt must
// load and be read (video values, level paths, weapon blocks) without a crash, and the level
// texts stay terminated.
#include "FuzzScratch.h"
#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
  global.FELink = nullptr;
  destroyProjData();
  return 0;
}
