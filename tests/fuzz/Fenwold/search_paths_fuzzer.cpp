// Arbitrary text as a level's search-path file ("SearchPaths.txt"), read while a level pack is
// being built and while none is: the device keeps at most its six paths, each a terminated
// string that fits its slot, and the build adds the other variant without harm.
#include "D3DCore8/D3DCore.h"
#include "Fenwold/flow/LevelSearchPaths.h"
#include "FuzzScratch.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    std::filesystem::create_directories("data/level");
  }
  if (!fuzz_support::writeInput("data/level/SearchPaths.txt", data, size)) std::abort();
  const bool building = size & 1;
  if (building) {
    PackFile::Initialise(1);
    check(PackFile::Open("data\\Level_0_0.pck", PackFile::MODE_WRITE, 16));
    CBaseFile::s_packMode = PACKMODE_BUILD;
  }
  readSearchPaths("data\\level\\", "", false);
  if (building) {
    PackFile::Close(nullptr);
    PackFile::Shutdown();
    CBaseFile::s_packMode = PACKMODE_OFF;
  }
  for (const auto& path : D3DCore.OverridePaths) check(std::memchr(path, 0, sizeof path) != nullptr);
  return 0;
}
