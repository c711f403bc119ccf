// Arbitrary text as an instance script's spawner block, against a level whose definitions 0 to
// 2 are in use and which has two paths: the record count stays within the five records, the
// spawner runs updates awake and asleep, is destroyed, and every unit record goes back to the
// shared pool when the level is cleared.
#include "AnimalFuzzLevel.h"
#include "ai/ComponentResourceManager.h"
#include "ai/Events.h"
#include "ai/PathMgr.h"
#include "ai/Spawner.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"
#include "ai/Component.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One path, "r0", of two waypoints 100 apart on the first axis. Both have Can_Spawn_air and
// Can_Spawn_ground at 1, and Can_fire and Stop_to_spawn at 0.
const char kPaths[] =
    "class_super_path\n{\nr0\n{\ninstancename\tr0\nPosition_Parent\tSYS_NONE\nPosition\t0, 0, 0\n"
    "Orientation\t0, 0, 0\nGround_Relative_Waypoints\t0\nPositive_steps\t1\nPath_params\t0\nStop_moving\t0\n"
    "Stop_turning\t0\nFull_death\t0\nWaypoints\n{\nnum_array_items\t2\nWaypoints0\n{\nPosition\t0, 0, 0\n"
    "Orientation\t0, 0, 0\nRadius\t10\nCan_fire\t0\nSlave_all_guns\t0\nFollow_only\t0\nCan_Spawn_air\t1\n"
    "Can_Spawn_ground\t1\nStop_to_spawn\t0\nSpeed\t0\n}\nWaypoints1\n{\nPosition\t100, 0, 0\nOrientation\t0, 0, 0\n"
    "Radius\t10\nCan_fire\t0\nSlave_all_guns\t0\nFollow_only\t0\nCan_Spawn_air\t1\nCan_Spawn_ground\t1\n"
    "Stop_to_spawn\t0\nSpeed\t0\n}\n}\n}\n}\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  animal_fuzz::Level level;
  // Done at the first input alone: the component manager, the event handlers and the path are set
  // up once, and later inputs reuse the same manager pointer.
  static auto* components = [&level] {
    auto* manager = new CComponentResourceManager;
    level.manager->registerResourceManager(manager);
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    std::string paths(kPaths);
    char* cursor = paths.data();
    CBlock* block = nullptr;
    if (parseBlock(&cursor, &block, 0, 16) && block) getWorldMgr()->getPathMgr()->loadPaths(block);
    delete block;
    return manager;
  }();
  // The position in this table is the definition index a block can refer to: 0 is a bloke, 1 an
  // air vehicle and 2 a steg. All three share one model name.
  const std::uint32_t types[3] = {ANIMAL_BLOKE_EF, ANIMAL_AIRVEHICLE_EF, ANIMAL_STEG};
  for (std::uint32_t i = 0; i < 3; ++i) {
    TAnimalDefSlot& slot = level.animals->d_def.d_animalDef[i];
    slot.active = 1;
    slot.typeId = types[i];
    std::strcpy(slot.aiDef.d_modelFile, "unit.mdl");
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  char* cursor = text.data();
  CBlock* block = nullptr;
  if (!parseBlock(&cursor, &block, 0, 16) || !block) return 0;
  if (level.manager->createObjectOfTypeFromBlock(CComponent::COMPONENT_SPAWNER, block, 0)) {
    for (std::uint32_t slot = 0; slot < CComponentResourceManager::MAX_COMPONENTS; ++slot) {
      CResource* resource = nullptr;
      if (!components->acquireResource(CComponentResourceManager::MANAGER_ID | slot, &resource)) continue;
      // The cast gives null for a component of another class, so anything but a spawner in the
      // table stops the run.
      auto* spawner = dynamic_cast<CSpawner*>(static_cast<CGameObject*>(resource));
      if (!spawner) std::abort();
      if (spawner->d_totalResources < 0 || spawner->d_totalResources > CSpawner::MAX_RESOURCES) std::abort();
      spawner->postLoad();
      getWorldMgr()->d_updateCount = 10;
      // Six steps of 700 cover 4200 of game time while the update count stays at 10. The spawner
      // is put to sleep before the update of step 3, so three updates run before that call and
      // three after it.
      for (int i = 0; i < 6; ++i) {
        getProjData()->setTime(getProjData()->getGameTime() + 700);
        // The qualified name calls CComponent's own version, whatever CSpawner may declare under
        // that name.
        if (i == 3) spawner->CComponent::goToSleep(true);
        spawner->update(33);
        spawner->animate(33);
        spawner->isBusy();
      }
      // One more update follows destroy, so a destroyed spawner must still accept updates until
      // releaseAllObjects below.
      spawner->destroy(false);
      spawner->update(33);
    }
  }
  delete block;
  level.manager->releaseAllObjects();
  // The pool is shared by all spawners, so it can be expected full again after releaseAllObjects
  // and not before. A count below UNIT_POOL_SIZE means a record was kept, one above it that a
  // record came back twice.
  if (CSpawner::freeUnitRecords() != CSpawner::UNIT_POOL_SIZE) std::abort();
  return 0;
}
