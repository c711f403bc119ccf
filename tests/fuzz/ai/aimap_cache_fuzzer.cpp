// Arbitrary bytes as an AI height-map cache for a 16-cell landscape, loaded without a land
// tree as the level load does. A load fills every cell exactly when both widths are 16, all
// cells are there and the level's sun follows them (bytes after it are ignored), else it
// refuses the file; the queries then stay on the grid.
#include "FuzzScratch.h"
#include "Fenwold/landscape/LandValidate.h"
#include "ai/AIMapImporter.h"
#include "ai/WorldMgr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The sun a level without a SUN block lights with, as the cache records it.
bool madeUnderTheLevelsSun(const std::uint8_t* sun) {
  Vector3 level;
  getWorldMgr()->getSunDirection(&level);
  const float axes[3] = {level.x, level.y, level.z};
  return std::memcmp(sun, axes, sizeof axes) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = false;
  if (!ready) {
    fuzz_support::enterScratchFolder();
    std::filesystem::create_directories("data/levels/fuzz");
    ready = true;
  }
  if (!fuzz_support::writeInput("data/levels/fuzz/heightmap.dat", data, size)) return 0;
  CLandValidate valid;
  valid.numTiles = 16;
  CAIMapImporter importer(&valid, nullptr);
  const bool loaded = importer.init("data\\levels\\fuzz", false);
  constexpr std::size_t CELLS_END = 8 + 4 * 16 * 16;
  if (loaded != (size >= CELLS_END + CAIMapImporter::SUN_BYTES && data[0] == 16 && data[4] == 16 && !data[1] &&
                 !data[2] && !data[3] && !data[5] && !data[6] && !data[7] && madeUnderTheLevelsSun(data + CELLS_END)))
    std::abort();
  const auto map = importer.takeMap();
  if (!map) return 0;
  Vector3 point, normal;
  std::int32_t distance = 0;
  map->getGroundHeight(750.0f, 420.0f, &normal);
  map->intersectRay(Vector3(-50.0f, 30.0f, 40000.0f), Vector3(0.6f, 0.6f, -0.52915f), 60000, &point, &normal, &distance);
  map->intersectLineCoarse(Vector3(1500.0f, 10.0f, 500.0f), Vector3(-0.8f, 0.6f, 0.0f), 2000, &point, &distance);
  return 0;
}
