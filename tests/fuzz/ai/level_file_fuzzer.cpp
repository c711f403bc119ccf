// Arbitrary text as a level: the part before a line "%%" is the level file, read through
// every binding of load part 1; the rest is the instantiation script, scanned for paths,
// spawn points and pickup points. Every bound text stays terminated inside its field, the
// mist's count is clamped when its models load, and the scan always leaves spawn points.
#include "FuzzLevel.h"
#include "Fenwold/flow/GameLogic.h"
#include "ai/WorldMgr.h"
#include "global/MultiplayerInfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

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
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n%%\n");
  std::ofstream("level.scr", std::ios::binary) << input.substr(0, split);
  std::ofstream("script.txt", std::ios::binary) << (split == std::string::npos ? "" : input.substr(split + 4));

  fuzz_level::Level level;
  CWorldMgr* world = getProjData()->createWorldMgr();
  world->createLevelManagers();
  if (!world->bindAndReadLevelFile("level.scr")) std::abort();  // the file exists
  for (const char* text : {world->d_levelName, world->d_fezFile, world->d_rsmFile, world->d_fezFileHi,
                           world->d_rsmFileHi, world->d_aiMapDirectory})
    if (std::strlen(text) >= LEVEL_TEXT_SIZE) std::abort();
  checkTerminated(world->d_sky.d_skyDomeFileName);
  checkTerminated(world->d_trees.scriptfilehi);
  for (const auto& record : world->d_pAmbientMgr->d_records) checkTerminated(record.sample);
  // No model names load here: the clamp is what matters.
  for (auto& m : world->d_mist.d_models) m.name[0] = '\0';
  world->d_mist.d_mistMatName[0] = '\0';
  world->d_mist.load();
  if (world->d_mist.d_numModels > static_cast<std::int32_t>(MAX_MIST_MODELS)) std::abort();
  world->d_mist.free();

  CMultiplayerInfo& rules = getProjData()->getGameLogic()->multiplayerInfo;
  rules.pickupSwitches[0] = size % 2 == 0;
  if (world->readInstantiationScript("script.txt", true) && rules.getNumSpawnPoints() == 0) std::abort();
  rules.clear();
  world->getPathMgr()->release();
  resetWorldMgr();
  return 0;
}
