// Arbitrary bytes as a tree clump's saved state: each line "key value" becomes one entry of
// the parameter block handed to loadState, for a clump of three trees read from trees.cgn
// (clump_writer.py trees: near models only, so node-only model files and no device do). Whatever the entries hold, every element ends in a state with
// a model slot and no more than full hit points, and a restart puts every element back.
#include "FuzzScratch.h"
#include "NodeModel.h"
#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/GameClump.h"
#include "support/TestResourceManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelManager.h"
#include "ai/WorldMgr.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

void check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}


bool initialiseWith(CGameClump* object, ...) {
  std::va_list args;
  va_start(args, object);
  const bool done = object->initialise(0, &args);
  va_end(args);
  return done;
}

CClumpManager* manager = nullptr;
std::vector<char> clumpFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  std::ifstream in(QUARNEL_CLUMP_SEED, std::ios::binary);
  clumpFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!manager) {
    fuzz_support::enterScratchFolder();
    initListElementPool();
    std::filesystem::create_directories("data/models");
    check(fuzz_support::writeInput("data/models/mesh103.rsm", fuzz_support::kNodeModel, sizeof fuzz_support::kNodeModel));
    check(fuzz_support::writeInput("trees.cgn", reinterpret_cast<const std::uint8_t*>(clumpFile.data()),
                                   clumpFile.size()));
    check(ModelClassManager::Init());
    check(ModelManager::Init());
    getWorldMgr()->setAIMap(std::make_unique<CAIMap>(20));
    manager = new CClumpManager;
    check(manager->load("trees.cgn"));
    check(manager->getClumpType(0)->objectType == 0);
  }

  CBlock block;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) continue;
    block.addString(line.substr(0, space).c_str(), line.substr(space + 1).c_str());
  }

  CClump* clump = &manager->getClumpType(0)->pClumpList[0];
  CGameClump object;
  check(initialiseWith(&object, clump));
  check(object.d_pElements != nullptr);
  object.loadState(&block);
  const std::int32_t full = static_cast<std::int32_t>(manager->getClumpType(0)->hitPoints);
  for (std::uint32_t i = 0; i < clump->d_numInstances; ++i) {
    check(clump->getElementState(i) < MAX_CLUMP_ELEMENT_STATES);
    check(object.d_pElements[i].hitPoints <= full);
  }
  delete object.saveState();
  object.resetClump();
  for (std::uint32_t i = 0; i < clump->d_numInstances; ++i) {
    check(clump->getElementState(i) == static_cast<std::uint32_t>(getWorldMgr()->d_trees.normalstate));
    check(object.d_pElements[i].hitPoints == full);
  }
  return 0;
}
