// Arbitrary text as a level's wreck precache script, read by the wreck manager: every value of
// its first block becomes a model definition (the model manager here takes any name), at most
// one per value.
#include "FuzzLevel.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  std::filesystem::create_directories("data/levels/fuzz");
  if (!fuzz_support::writeInput("data/levels/fuzz/wreckcache.txt", data, size)) return 0;
  fuzz_level::Level level;
  // The factory's start-up adds the bullet model; the script adds at most one model per value.
  const std::uint32_t before = level.models->getNumDefinitions();
  CWreckMgr::Instance()->readCacheFile("data\\levels\\fuzz\\wreckcache.txt");
  if (level.models->getNumDefinitions() - before > size) std::abort();
  if (CWreckMgr::Instance()->isCacheWriting()) std::abort();
  return 0;
}
