// Arbitrary text as the multiplayer rules' inputs: the part before a line "%%" is
// data\pickups.txt (every pickup switch on), the next part a spawn-points block and the rest
// a pickup-points block. Whatever is read, the types stay within their table with terminated
// names, a refused file or block leaves nothing behind, and a spawn point is always chosen.
#include "FuzzLevel.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/MultiplayerInfo.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

template <std::size_t N>
void checkTerminated(const char (&text)[N]) {
  if (!std::memchr(text, '\0', N)) std::abort();
}

std::unique_ptr<CBlock> parse(std::string text) {
  char* cursor = text.data();
  CBlock* block = nullptr;
  if (!parseBlock(&cursor, &block, 0, 16)) {
    delete block;
    return nullptr;
  }
  return std::unique_ptr<CBlock>(block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find("\n%%\n");
  const std::size_t second = first == std::string::npos ? std::string::npos : input.find("\n%%\n", first + 4);
  std::filesystem::create_directories("data");
  std::ofstream("data/pickups.txt", std::ios::binary) << input.substr(0, first);
  const std::string spawnText =
      first == std::string::npos ? "" : input.substr(first + 4, second == std::string::npos ? std::string::npos : second - first - 4);
  const std::string pointsText = second == std::string::npos ? "" : input.substr(second + 4);

  fuzz_level::Level level;
  CSampleObjectResourceManager::setConstructor(CMultiplayerInfo::PICKUP_TYPE_ID, sizeof(fuzz_level::Mover),
                                               fuzz_level::constructMover);
  CGameLogic* logic = getProjData()->getGameLogic();
  CMultiplayerInfo& rules = logic->multiplayerInfo;
  rules = CMultiplayerInfo{};
  rules.d_varsRegistered = 1;
  for (std::int32_t& on : rules.pickupSwitches) on = 1;
  const bool typesLoaded = rules.loadPickupTypes();
  if (rules.getNumPickupTypes() > CMultiplayerInfo::MAX_PICKUP_TYPES) std::abort();
  if (!typesLoaded && rules.getNumPickupTypes() != 0) std::abort();
  for (std::uint32_t i = 0; i < rules.getNumPickupTypes(); ++i) {
    const TPickupType* type = rules.getPickupType(i);
    if (!type) std::abort();
    checkTerminated(type->weaponName);
    checkTerminated(type->animName);
    checkTerminated(type->modelName);
  }

  if (auto spawns = parse(spawnText)) {
    if (!rules.LoadSpawnPoints(spawns.get()) && rules.getNumSpawnPoints() != 0) std::abort();
  }
  if (rules.getNumSpawnPoints() == 0) rules.CreateDefaultSpawnPoints();
  rules.ShuffleSpawnPoints();
  logic->numPlayers = 1 + static_cast<std::uint32_t>(size % 4);
  for (int i = 0; i < 6; ++i) rules.chooseSpawnPoint();
  if (rules.nextSpawn >= rules.getNumSpawnPoints()) std::abort();

  if (auto points = parse(pointsText)) rules.LoadPickupPoints(points.get());
  rules.clear();
  return 0;
}
