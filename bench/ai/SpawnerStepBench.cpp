// The spawner's step of 10 and 100 spawners, each listing five live units of one record whose
// stock is spent (so each step is the walk over its units: acquire, health, the record's limits
// and its due test), beside a plain walk of a linked list of the same unit records reading the
// units' health through their handles in an array.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/ComponentResourceManager.h"
#include "ai/Events.h"
#include "ai/Herd.h"
#include "ai/Motion.h"
#include "ai/Spawner.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t UNIT_DEF = 1;
constexpr int UNITS_EACH = 5;

std::string spawnerText(std::size_t i) {
  std::string t = "Spawner\n{\ninstancename\tsp" + std::to_string(i) +
                  "\nPosition_Parent\tSYS_NONE\nControl_Parent\tSYS_NONE\nPosition\t" + std::to_string(300 * i) +
                  ", 0, 0\nOrientation\t0, 0, 0\nTeam\t1\nPermanently_active\t1\nInput_OnWakeup\t0\n"
                  "Input_OnGotosleep\t0\nInput_OnReset\t0\nOnWakeup\n{\nnum_array_items\t0\n}\n"
                  "OnGotosleep\n{\nnum_array_items\t0\n}\n";
  for (int r = 0; r < 4; ++r) t += "Route" + std::to_string(r) + "\tSYS_NONE\n";
  t += "Resources\n{\nnum_array_items\t1\nResources0\n{\nType\t" + std::to_string(UNIT_DEF) + "\nMax_units\t" +
       std::to_string(UNITS_EACH) +
       "\nLocal_unit_limit\t0\nNum_released\t5\nFPS_score\t1\nSpawn_rate\t0\nRelease_rate\t0\nPut_in_herd\t0\n"
       "Once_@_start\t1\nKeep_ballance\t0\n";
  for (int r = 0; r < 4; ++r)
    for (const char* use : {"Exit_route", "Enter_route", "Hand_off_route"}) t += use + std::to_string(r) + "\t0\n";
  return t + "}\n}\nKill_on_death\t0\n}\n";
}

struct Level {
  explicit Level(std::size_t n) {
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    getProjData()->setFrameTime(STEP_MS);
    getProjData()->setTime(1000);
    crt::srand(7);
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    CSpawner::resetUnitPool();
    objects = new CGameObjectManager;
    objects->registerResourceManager(new CAnimalResourceManager);
    objects->registerResourceManager(new CHerdResourceManager);
    objects->registerResourceManager(new CCollisionObjectResourceManager);
    objects->registerResourceManager(new CComponentResourceManager);
    objects->initialiseResourceManagers();
    CAnimalMgr* mgr = getWorldMgr()->d_pAnimalMgr = new CAnimalMgr;
    TAnimalDefSlot& slot = mgr->d_def.d_animalDef[UNIT_DEF];
    slot.active = 1;
    slot.index = UNIT_DEF;
    slot.typeId = ANIMAL_BLOKE_ISC;
    slot.controller = MOTION_NONE;
    slot.aiDef.d_health = 100;
    slot.aiDef.d_runSpeed = 40;
    for (std::size_t i = 0; i < n; ++i) {
      std::string text = spawnerText(i);
      char* cursor = text.data();
      CBlock* block = nullptr;
      if (!parseBlock(&cursor, &block, 0, 16)) continue;
      objects->createObjectByName("Spawner", block, 0);
      delete block;
      std::uint32_t handle = 0;
      CResource* r = nullptr;
      const std::string name = "sp" + std::to_string(i);
      if (objects->findHandleByName(name.c_str(), &handle) && objects->acquireResource(handle, &r))
        if (auto* s = dynamic_cast<CSpawner*>(static_cast<CGameObject*>(r))) spawners.push_back(s);
    }
    // Past the quiet first updates of the object manager (which switches the spawners on)
    // every spawner releases its whole stock, a unit an update.
    for (int i = 0; i < 9 + UNITS_EACH + 1; ++i) {
      getProjData()->setTime(getProjData()->getGameTime() + STEP_MS);
      ++getWorldMgr()->d_updateCount;
      objects->update();
    }
  }
  ~Level() {
    objects->releaseAllObjects();
    getWorldMgr()->releaseAnimalMgrAndAIMap();
    delete objects;
    CEvents::clearAll();
    CSpawner::resetUnitPool();
    resetWorldMgr();
    resetProjData();
  }
  CGameObjectManager* objects = nullptr;
  std::vector<CSpawner*> spawners;
};

void BM_SpawnerStep(benchmark::State& state) {
  Level level(static_cast<std::size_t>(state.range(0)));
  std::int32_t listed = 0;
  for (CSpawner* s : level.spawners) listed += s->d_resourceDef[0].liveCount();
  if (listed != UNITS_EACH * state.range(0)) {
    state.SkipWithError("the spawners did not release their stock");
    return;
  }
  for (auto _ : state) {
    getProjData()->setTime(getProjData()->getGameTime() + STEP_MS);
    ++getWorldMgr()->d_updateCount;
    for (CSpawner* s : level.spawners) s->update(STEP_MS);
  }
  benchmark::DoNotOptimize(level.spawners.front()->d_resourceDef[0].remaining);
}
BENCHMARK(BM_SpawnerStep)->Arg(10)->Arg(100);

// Anchor: the same number of unit records chained in a plain list per spawner, each walk
// reading its units' health through their handles in an array.
void BM_PlainListWalk(benchmark::State& state) {
  struct Record {
    std::uint32_t handle;
    std::int32_t route;
    Record* next;
  };
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Record> records(n * UNITS_EACH);
  std::vector<Record*> heads(n, nullptr);
  std::vector<std::int32_t> health(n * UNITS_EACH, 100);
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i] = Record{static_cast<std::uint32_t>(i), -1, heads[i / UNITS_EACH]};
    heads[i / UNITS_EACH] = &records[i];
  }
  for (auto _ : state) {
    std::int32_t alive = 0;
    for (Record* head : heads)
      for (Record* r = head; r; r = r->next) alive += health[r->handle] > 0;
    benchmark::DoNotOptimize(alive);
  }
}
BENCHMARK(BM_PlainListWalk)->Arg(10)->Arg(100);

}  // namespace

int main(int argc, char** argv) {
  for (const char* n : {"10", "100"})
    bench_support::addRatio(std::string("BM_SpawnerStep/") + n, std::string("BM_PlainListWalk/") + n, 0.05);
  return bench_support::runWithRatios(argc, argv);
}
