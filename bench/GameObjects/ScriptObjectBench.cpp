// The event tick of a level's 600 script objects (300 running timers and 300 active
// counters, each polled every 500 ms, none due) at 100 ms steps, beside a plain loop over
// the same 600 records doing the same poll arithmetic: the period check, then the timer's
// or counter's test on fields held beside it.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/ScriptFlowObjects.h"
#include "GameObjects/ScriptObjectResourceManager.h"
#include "ai/Events.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "utility/Log.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t NUM_OBJECTS = CScriptObjectResourceManager::MAX_SCRIPT_OBJECTS;
constexpr std::uint32_t STEP_MS = 100;

void addOutput(CBlock& block, const char* name, const char* recipient) {
  auto* output = new CBlock(name);
  output->addInt("num_array_items", 1);
  output->addString((std::string(name) + "0").c_str(), recipient);
  block.addParameter(output);
}

// Timers switched on with a limit never reached, counters short of their count; every
// object's Finished output names the first timer.
struct Level {
  Level() {
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    CEvents::clearAll();
    CEvents::initialise(NUM_OBJECTS + 20);
    manager = new CGameObjectManager;
    manager->registerResourceManager(new CScriptObjectResourceManager);
    manager->initialiseResourceManagers();
    for (std::uint32_t i = 0; i < NUM_OBJECTS; ++i) {
      const bool timer = i % 2 == 0;
      CBlock block(timer ? "Timer_Obj" : "Counter_Obj");
      std::string name = std::to_string(i);
      name.insert(name.begin(), 's');  // not "s" + ...: GCC 12 warns falsely on that insert
      block.addString("instancename", name.c_str());
      if (timer) block.addInt("Time", 1 << 30);
      else block.addInt("Count", 5);
      block.addInt("Input_OnOn", 1);
      block.addInt("Input_OnOff", 0);
      block.addInt("Input_OnReset", 0);
      if (!timer) block.addInt("Input_Default", 1);
      addOutput(block, "OnFinished", "s0");
      manager->createObjectByName(block.getName(), &block, 0);
    }
    for (LListElement* e = manager->scriptObjects->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      objects.push_back(object);
      if (auto* timer = dynamic_cast<CScriptTimer*>(object)) timer->handleOnOn(nullptr);
    }
  }
  ~Level() {
    manager->releaseAllObjects();
    delete manager;
    CEvents::clearAll();
    resetProjData();
    resetWorldMgr();
  }
  CGameObjectManager* manager;
  std::vector<CGameObject*> objects;
};

void BM_ScriptObjectTick(benchmark::State& state) {
  Level level;
  std::uint32_t now = 0;
  for (auto _ : state) {
    now += STEP_MS;
    getProjData()->setTime(now);
    CEvents::updateTimed();
  }
  state.SetItemsProcessed(state.iterations() * NUM_OBJECTS);
  if (level.objects.size() != NUM_OBJECTS) state.SkipWithError("the level is not full");
}
BENCHMARK(BM_ScriptObjectTick);

// The same polls over plain records.
void BM_PlainPollLoop(benchmark::State& state) {
  Level level;
  struct Plain {
    std::uint32_t lastPoll, period;
    bool timer;
    std::uint8_t active, fired;
    std::uint32_t start, limit, count, target;
  };
  std::vector<Plain> records;
  for (CGameObject* o : level.objects) {
    if (auto* t = dynamic_cast<CScriptTimer*>(o))
      records.push_back({0, 500, true, t->d_active, t->d_fired, t->d_startTime, t->d_timeLimit, 0, 0});
    else if (auto* c = dynamic_cast<CScriptCounter*>(o))
      records.push_back({0, 500, false, c->d_active, c->d_fired, 0, 0, c->d_count, c->d_target});
  }
  std::uint32_t now = 0, fires = 0;
  for (auto _ : state) {
    now += STEP_MS;
    for (Plain& p : records) {
      if (now - p.lastPoll <= p.period) continue;
      p.lastPoll = now;
      const bool due = p.timer ? p.active && !p.fired && now - p.start > p.limit
                               : p.active && !p.fired && p.count == p.target;
      fires += due;
    }
    benchmark::DoNotOptimize(fires);
  }
  state.SetItemsProcessed(state.iterations() * NUM_OBJECTS);
}
BENCHMARK(BM_PlainPollLoop);

}  // namespace

int main(int argc, char** argv) {
  keepLogInMemory(true);
  // Each record acquires its owner through the object manager every step (it may have died);
  // the anchor holds its fields in place.
  bench_support::addRatio("BM_ScriptObjectTick", "BM_PlainPollLoop", 0.05);
  return bench_support::runWithRatios(argc, argv);
}
