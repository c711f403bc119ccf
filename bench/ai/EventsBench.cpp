// The per-step check of a full table of 1000 records, each with a polled process of 15
// recipients that fires every step (15,000 deliveries a step), beside a plain loop over the
// same records that asks the same tests and calls the same handlers through pointers
// resolved beforehand.
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "ai/Events.h"
#include "global/ProjectData.h"
#include "utility/LList.h"
#include "utility/Log.h"
#include "utility/blockFile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t NUM_RECORDS = 1000;
constexpr std::uint32_t MANAGER_ID = 0x01000000;

class Listener : public CInertGameObject {
 public:
  explicit Listener(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "Listener"; }
  std::uintptr_t received = 0;
};

void onEvent(void* value, CGameObject* recipient) {
  static_cast<Listener*>(recipient)->received += reinterpret_cast<std::uintptr_t>(value) + 1;
}
bool always(CGameObject*) { return true; }

std::string nameOf(std::uint32_t i) { return "listener_" + std::to_string(i); }

// 1000 objects, each owning a record whose polled process reaches the next 15 objects.
struct Level {
  Level() {
    if (!pElementMem) initListElementPool();
    keepLogInMemory(true);  // the last record of a full table is reported
    resetProjData();
    manager = new CGameObjectManager;
    auto* kinds = new CTestResourceManager(MANAGER_ID, NUM_RECORDS + 1, false);
    kinds->addKind("Listener", 1, [](std::uint32_t typeId) -> CResource* { return new Listener(typeId); });
    manager->registerResourceManager(kinds);
    manager->initialiseResourceManagers();
    CEvents::clearAll();
    CEvents::initialise(NUM_RECORDS);
    for (std::uint32_t i = 0; i < NUM_RECORDS; ++i) {
      CBlock block("Listener");
      block.addString("instancename", nameOf(i).c_str());
      manager->createObjectOfTypeFromBlock(MANAGER_ID | 1, &block, 0);
    }
    for (std::uint32_t i = 0; i < NUM_RECORDS; ++i) {
      std::uint32_t handle = MANAGER_ID | i;
      CResource* resource = nullptr;
      manager->acquireResource(handle, &resource);
      auto* object = static_cast<Listener*>(resource);
      objects.push_back(object);
      CEvents* events = CEvents::allocate(handle);
      object->d_pEvents = events;
      events->addInProcess(CEvents::ON_CONTAINS, &onEvent);
      events->addTimedOutProcess(CEvents::ON_CONTAINS, &always, 0, nullptr, false);
      for (std::uint32_t r = 1; r <= CEvents::MAX_RECIPIENTS; ++r)
        events->addTimedOutRecipient(CEvents::ON_CONTAINS, nameOf((i + r) % NUM_RECORDS).c_str());
    }
  }
  ~Level() {
    manager->releaseAllObjects();
    delete manager;
    CEvents::clearAll();
    resetProjData();
  }
  CGameObjectManager* manager;
  std::vector<Listener*> objects;
};

void BM_UpdateTimed(benchmark::State& state) {
  Level level;
  std::uint32_t now = 0;
  getProjData()->setTime(++now);
  CEvents::updateTimed();  // the first step resolves every name
  for (auto _ : state) {
    getProjData()->setTime(++now);
    CEvents::updateTimed();
  }
  state.SetItemsProcessed(state.iterations() * NUM_RECORDS * CEvents::MAX_RECIPIENTS);
  if (level.objects[0]->received == 0) state.SkipWithError("nothing was delivered");
}
BENCHMARK(BM_UpdateTimed);

// The same records, tests and handlers with everything resolved to pointers.
void BM_PlainRecordLoop(benchmark::State& state) {
  Level level;
  struct Plain {
    CGameObject* owner;
    EventShouldTrigger test;
    CGameObject* recipients[CEvents::MAX_RECIPIENTS];
    EventInHandler handlers[CEvents::MAX_RECIPIENTS];
  };
  std::vector<Plain> records;
  for (std::uint32_t i = 0; i < NUM_RECORDS; ++i) {
    Plain p{level.objects[i], &always, {}, {}};
    for (std::uint32_t r = 0; r < CEvents::MAX_RECIPIENTS; ++r) {
      CGameObject* to = level.objects[(i + r + 1) % NUM_RECORDS];
      p.recipients[r] = to;
      p.handlers[r] = to->getMssgHandler()->getInProcess(CEvents::ON_CONTAINS)->handler;
    }
    records.push_back(p);
  }
  for (auto _ : state) {
    for (const Plain& p : records) {
      if (!p.test(p.owner)) continue;
      for (std::uint32_t r = 0; r < CEvents::MAX_RECIPIENTS; ++r) p.handlers[r](nullptr, p.recipients[r]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * NUM_RECORDS * CEvents::MAX_RECIPIENTS);
}
BENCHMARK(BM_PlainRecordLoop);

}  // namespace
