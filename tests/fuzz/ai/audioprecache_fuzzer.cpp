// Arbitrary text as "samples\audioprecache.txt" through CAudioCache::load with a folder, on
// the silent audio back end. Every sample precached is released once, and the pack add
// callback is gone afterwards.
#include "FuzzScratch.h"
#include "Audio/AudioManager.h"
#include "ai/AudioCache.h"
#include "global/ProjectData.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CAudioManager* audio = nullptr;
  if (!audio) {
    fuzz_support::enterScratchFolder();
    std::filesystem::create_directories("data/samples");
    audio = new CAudioManager();
    audio->init();
    getProjData()->setAudioManager(audio);
  }
  if (!fuzz_support::writeInput("data/samples/audioprecache.txt", data, size)) return 0;
  CAudioCache::load("data\\samples\\audioprecache.txt", "data\\coms\\samples\\%s%d%n");
  CAudioCache::releaseAll();
  if (CAudioCache::getCount() != 0) std::abort();
  return 0;
}
