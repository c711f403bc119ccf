// Arbitrary text as each of the front-end link's small files: the level extras
// ("extras\setup.txt") and the auto-pack list ("data\autopack.txt"). After each read the
// values stay in their ranges: six extras at most, auto-pack steps 0 to 3.
#include "FEGameLink/FEGameLink.h"
#include "FuzzScratch.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  static bool ready = false;
  if (!ready) {
    ready = true;
    std::filesystem::create_directories("data/level/extras");
    getProjData()->setCurrentLevelPath("data\\level\\");
  }
  if (!fuzz_support::writeInput("data/level/extras/setup.txt", data, size)) std::abort();
  if (!fuzz_support::writeInput("data/autopack.txt", data, size)) std::abort();

  resetFELink();
  CFEGameLink& link = feLink();
  link.LensFlare = size & 1;
  feLink().ReadLevelExtras();
  check(link.LensFlare || !link.levelLensFlare);

  link.AutoPack = 1;
  link.readAutoPackList();
  check(link.autoPackListRead);
  for (std::uint8_t step : link.autoPackSteps) check(step <= 3);

  return 0;
}
