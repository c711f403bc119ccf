// The radar contact list's gather over 10,000 world-object buffer entries (ten buffers of
// 1000, the buffer's capacity) of mixed objects (pickups, units of both sides, components,
// players' machines, neutral scenery), each acquired through the object manager and
// filtered, beside a plain scan of the same objects through a pointer array with a bare
// health and team test. The ratio shows what the handle look-up and the kind rules cost
// per entry. Counter: contacts per buffer.
#include "Fenwold/vadad/VadadRadarList.h"

#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "ai/Component.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBuffers = 10;
constexpr int kPerBuffer = CWorldObjectBuffer::MAX_ENTRIES;

class BenchObject : public CInertGameObject {
 public:
  explicit BenchObject(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "BenchObject"; }
};
class BenchComponent : public CComponent {
 public:
  explicit BenchComponent(std::uint32_t typeId) : CComponent(typeId) {
    d_pRealNode = &transform;
    d_team = 2;
  }
  const char* getTypeName() const override { return "BenchComponent"; }
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override {
    return CGameObject::initialise(ownerHandle, args);
  }
  void destroy(bool) override {}
  bool isAvailable(std::int32_t, std::int32_t) override { return true; }
  void setStatic(bool) override {}
  TTransformRecord transform;
};

struct World {
  World() {
    if (!pElementMem) initListElementPool();
    manager = std::make_unique<CGameObjectManager>();
    auto* objects = new CTestResourceManager(0x01000000, kBuffers * kPerBuffer, false);
    auto* animals = new CTestResourceManager(0x02000000, kBuffers * kPerBuffer, false);
    auto* components = new CTestResourceManager(0x04000000, kBuffers * kPerBuffer, false);
    for (std::uint32_t n : {0x01u, 0x0Bu}) objects->addKind("O", n, [](std::uint32_t t) -> CResource* { return new BenchObject(t); });
    for (std::uint32_t n = 0; n <= 13; ++n) animals->addKind("A", n, [](std::uint32_t t) -> CResource* { return new BenchObject(t); });
    components->addKind("C", 0, [](std::uint32_t t) -> CResource* { return new BenchComponent(t); });
    managers = {objects, animals, components};
    for (CTestResourceManager* m : managers) manager->registerResourceManager(m);
    manager->initialiseResourceManagers();

    std::mt19937 rng(85);
    const std::uint32_t types[] = {0x0100000B, 0x01000001, 0x02000001, 0x02000004, 0x02000005,
                                   0x02000009, 0x0200000A, 0x04000000};
    for (int b = 0; b < kBuffers; ++b) {
      for (int i = 0; i < kPerBuffer; ++i) {
        const std::uint32_t type = types[rng() % 8];
        CTestResourceManager* m = managers[(type >> 24) == 1 ? 0 : (type >> 24) == 2 ? 1 : 2];
        std::uint32_t handle = 0;
        m->instantiateResource(type, &handle, 0);
        CResource* resource = nullptr;
        manager->acquireResource(handle, &resource);
        auto* object = dynamic_cast<CGameObject*>(resource);
        object->d_enabled = true;
        // Mostly the two sides and scenery, a few players' machines and civilians: a radar
        // that stays under its 500 contacts, as in play.
        const std::uint32_t pick = rng() % 16;
        object->d_team = pick < 4 ? 0 : pick < 8 ? 1 : pick < 13 ? 2 : pick == 13 ? 3 : 7;
        object->d_health = static_cast<std::int32_t>(rng() % 10);
        buffers[b].addEntry(TWorldObjectEntry{handle, static_cast<std::int32_t>(rng() % 100000)});
        plain.push_back(object);
      }
    }
  }
  ~World() { manager->releaseAllObjects(); }

  std::unique_ptr<CGameObjectManager> manager;
  std::array<CTestResourceManager*, 3> managers{};
  std::array<CWorldObjectBuffer, kBuffers> buffers;
  std::vector<CGameObject*> plain;
};

World& world() {
  static World w;
  return w;
}

void BM_RadarGather(benchmark::State& state) {
  World& w = world();
  std::vector<std::unique_ptr<CVadadRadarList>> radars;
  for (int b = 0; b < kBuffers; ++b) {
    radars.push_back(std::make_unique<CVadadRadarList>());
    radars.back()->readSettings(nullptr, 0, &w.buffers[b]);  // reported: no file; the buffer is kept
  }
  std::int64_t found = 0;
  for (auto _ : state) {
    for (auto& radar : radars) {
      radar->gather();
      found += radar->getCount();
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * kBuffers * kPerBuffer);
  state.counters["contacts"] = static_cast<double>(found) / static_cast<double>(state.iterations() * kBuffers);
}

void BM_PlainScan(benchmark::State& state) {
  World& w = world();
  std::int64_t found = 0;
  for (auto _ : state) {
    for (CGameObject* o : w.plain) {
      if (o->d_enabled && o->d_health > 0 && o->d_team != 2) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kBuffers * kPerBuffer);
}

BENCHMARK(BM_RadarGather);
BENCHMARK(BM_PlainScan);

}  // namespace

int main(int argc, char** argv) {
  bench_support::addRatio("BM_RadarGather", "BM_PlainScan", 0.2);
  return bench_support::runWithRatios(argc, argv);
}
