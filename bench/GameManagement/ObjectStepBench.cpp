// One object-manager step (updates, contact pairs through the landscape's leaf lists,
// movement and filing) over 200, 2000 and 20,000 moving spheres, beside a brute-force
// pass over all pairs of the same scene (distance test per pair) as the anchor.
#include "Fenwold/Tree.h"
#include "Fenwold/TreeObjectsFixture.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectServicesStandIn.h"
#include "support/RatioReport.h"
#include "global/ProjectDataStandIn.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

using tree_objects_test::SphereObject;

class Mover : public SphereObject {
 public:
  explicit Mover(std::uint32_t typeId) : SphereObject(typeId, Vector3(), 10.0f, false) {}
  const char* getTypeName() const override { return "Mover"; }
  void onContact(CGameObject*) override { ++s_contacts; }
  // Wanders back and forth so that some objects change leaves every step.
  bool animate(std::uint32_t) override {
    phase = -phase;
    position = Vector3(position.x + phase, position.y, position.z);
    return true;
  }
  float phase = 3.0f;
  static std::uint64_t s_contacts;
};
std::uint64_t Mover::s_contacts = 0;

CResource* makeMover(std::uint32_t typeId) { return new (std::nothrow) Mover(typeId); }

constexpr float TILE = 400.0f;  // 16 x 16 tiles of 400 units: a 6400-unit square map

struct Scene {
  explicit Scene(int count) {
    if (!pElementMem) initListElementPool();
    resetProjData();
    manager = std::make_unique<CGameObjectManager>();
    auto* kinds = new CStandInResourceManager(0x82000000, static_cast<std::uint32_t>(count) + 1, false);
    kinds->addKind("Mover", 1, makeMover);
    manager->registerResourceManager(kinds);
    manager->initialiseResourceManagers();
    std::vector<CLeaf> leaves;
    tree_objects_test::buildLeaves(leaves, 16, 5);
    tree_objects_test::installLeaves(tree, leaves, TILE);
    getProjData()->setTree(&tree);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(50.0f, 6350.0f), radius(5.0f, 30.0f), speed(0.0f, 2.0f);
    for (int i = 0; i < count; ++i) {
      std::uint32_t handle = 0;
      if (!manager->createObjectOfTypeWithHandle(&handle, 0x82000001, 0)) break;
      CResource* resource = nullptr;
      manager->acquireResource(handle, &resource);
      auto* m = static_cast<Mover*>(resource);
      m->position = Vector3(pos(rng), pos(rng), 0.0f);
      m->sphere.radius = radius(rng);
      m->speed = speed(rng);
      movers.push_back(m);
    }
    manager->update();
    manager->update();
  }
  ~Scene() {
    manager->releaseAllObjects();
    manager.reset();
    getProjData()->setTree(nullptr);
    resetProjData();
  }
  std::unique_ptr<CGameObjectManager> manager;
  CTree tree;
  std::vector<Mover*> movers;
};

void BM_UpdateStep(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.manager->update();
  benchmark::DoNotOptimize(Mover::s_contacts);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BruteForcePairs(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  std::uint64_t contacts = 0;
  const std::size_t n = scene.movers.size();
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      const Mover* a = scene.movers[i];
      for (std::size_t j = i + 1; j < n; ++j) {
        const Mover* b = scene.movers[j];
        const float dx = a->position.x - b->position.x, dy = a->position.y - b->position.y;
        const float r = a->sphere.radius + b->sphere.radius;
        contacts += dx * dx + dy * dy <= r * r;
      }
    }
    benchmark::DoNotOptimize(contacts);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_UpdateStep)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForcePairs)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (const char* n : {"200", "2000", "20000"})
    bench_support::addRatio(std::string("BM_UpdateStep/") + n, std::string("BM_BruteForcePairs/") + n, 1.0);
  return bench_support::runWithRatios(argc, argv);
}
