// Arbitrary bytes as a clump file. The models it may name are small node-only model files
// written at start (no device is needed for them), the ground is a flat AI map and there is
// no object manager or audio. A load either succeeds or fails; either way, after free the
// model manager holds nothing and every weapon made was freed.
#include "FuzzScratch.h"
#include "NodeModel.h"
#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "ai/WorldMgr.h"
#include "utility/LList.h"
#include "GameManagement/GameMemoryManager.h"
#include "global/ProjectData.h"
#include "weapons/WeaponMemory.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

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
  static bool ready = false;
  if (!ready) {
    fuzz_support::enterScratchFolder();
    initListElementPool();
    std::filesystem::create_directories("data/models");
    for (const char* name : {"data/models/mesh105.rsm", "data/models/mesh103.rsm", "data/models/m.rsm"})
      check(fuzz_support::writeInput(name, fuzz_support::kNodeModel, sizeof fuzz_support::kNodeModel));
    check(ModelClassManager::Init());
    check(ModelManager::Init());
    auto map = std::make_unique<CAIMap>(20);
    for (std::uint32_t y = 0; y < 20; ++y)
      for (std::uint32_t x = 0; x < 20; ++x) map->setCell(x, y, 250, false, static_cast<std::uint16_t>(x * 10));
    getWorldMgr()->setAIMap(std::move(map));
    getProjData();  // the game logic starts the weapon system: fire weapons come from its pools
    ready = true;
  }
  // Model names become file names: keep them away from device and process files.
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("fuzz.cgn", data, size)) return 0;
  const std::uint32_t weaponSlots = WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
  {
    CClumpManager manager;
    manager.load("fuzz.cgn");
    for (std::uint32_t t = 0; t < manager.getNumClumpTypes(); ++t) {
      CClumpType* type = manager.getClumpType(t);
      for (std::uint32_t c = 0; type->pClumpList && c < type->numClumps; ++c) {
        CClump& clump = type->pClumpList[c];
        for (std::uint32_t e = 0; clump.d_pClump && e < clump.d_numInstances; ++e)
          check(clump.getElementState(e) < MAX_CLUMP_ELEMENT_STATES);
      }
    }
    manager.update();
    manager.free();
  }
  check(ModelManager::GetNumModels() == 0 && ModelManager::GetNumElements() == 0 &&
        ModelManager::GetNumInstances() == 0);
  // Every weapon made is freed.
  check(WeaponSystemMemoryManager::ElementManagedMemory->getNumFree() == weaponSlots);
  check(ModelClassManager::ReleaseClasses());
  return 0;
}
