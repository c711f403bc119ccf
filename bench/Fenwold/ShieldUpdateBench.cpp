// The energy shield's logic step with 2,000 structures within its radius, none of them a
// regenerator for the machine (so the search visits every one), beside the landscape's bare
// forEachObjectNear over the same objects with a callback that only counts. The shield's
// share on top of the query is its acquire and test of each object, the effect and the meter.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/weapons/EnergyShield.h"
#include "ai/GenericStaticObject.h"
#include "Fenwold/landscape/Tree.h"
#include "Fenwold/landscape/TreeObjectsFixture.h"
#include "support/TestResourceManager.h"
#include "global/ProjectData.h"
#include "support/FollowingSphere.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr float TILE = 400.0f;
constexpr int NUM_STRUCTURES = 2000;
constexpr float RADIUS = 2000.0f;
const Vector3 CENTRE(3200.0f, 3200.0f, 0.0f);

// A structure with the sphere the landscape files it by.
class Structure : public CGenericStaticObject {
 public:
  Structure() : sphere(&d_transform.position, 20.0f) {
    d_pCollisionObject = &sphere;
    d_enabled = true;
  }
  CFollowingSphere sphere;
};

// The machine, standing in the middle of the map.
class Machine : public AnimalVadad {
 public:
  bool GetCurrentPosition(Vector3& out) override {
    out = CENTRE;
    return true;
  }
};

struct Scene {
  Scene() {
    std::vector<CLeaf> leaves;
    tree_objects_test::buildLeaves(leaves, 16, 5);
    tree_objects_test::installLeaves(tree, leaves, TILE);
    auto* structures = new CTestResourceManager(CGenericStaticObject::TYPE_ID, NUM_STRUCTURES + 8, false);
    structures->addKind("Generic_Static_Object", 0, [](std::uint32_t) -> CResource* { return new Structure; });
    auto* machines = new CTestResourceManager(0x02000000, 8, false);
    machines->addKind("AnimalVadad", 2, [](std::uint32_t) -> CResource* { return new Machine; });
    CGameObjectManager* manager = world.manager.get();
    if (!manager->registerResourceManager(structures) || !manager->registerResourceManager(machines)) std::abort();
    manager->initialiseResourceManagers();
    std::mt19937 rng(7);
    // Within the radius of the centre, on a disc.
    std::uniform_real_distribution<float> offset(-1400.0f, 1400.0f);
    for (int i = 0; i < NUM_STRUCTURES; ++i) {
      auto* s = static_cast<Structure*>(make(CGenericStaticObject::TYPE_ID, CGenericStaticObject::TYPE_ID));
      s->d_transform.position = Vector3(CENTRE.x + offset(rng), CENTRE.y + offset(rng), 0.0f);
      s->regenerationLeft = CGenericStaticObject::FULL_REGENERATION_MS;
      if (!tree.addStaticObject(manager, s)) tree.addStaticObjectToRoot(manager, s);
    }
    machine = static_cast<Machine*>(make(0x02000000, 0x02000002));
    machine->d_team = 3;
    getProjData()->setTree(&tree);
    shield.radius = RADIUS;
    shield.alwaysReplenish = 1;
    shield.energy.init(0.0f, 500.0f, 25.0f, 0);
  }
  ~Scene() { getProjData()->setTree(nullptr); }
  CGameObject* make(std::uint32_t managerId, std::uint32_t typeId) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!world.manager->instantiateByTypeId(managerId, typeId, &handle) ||
        !world.manager->acquireResource(handle, &resource))
      std::abort();
    return dynamic_cast<CGameObject*>(resource);
  }
  tree_objects_test::TreeWorld world;
  CTree tree;
  Machine* machine = nullptr;
  CEnergyShield shield;
};

bool count(std::uint32_t, std::int32_t, Vector3, void* context) {
  ++*static_cast<std::uint64_t*>(context);
  return true;
}

void BM_ShieldUpdate(benchmark::State& state) {
  Scene scene;
  const std::uint32_t owner = scene.machine->getResourceHandle();
  std::uint64_t fed = 0;
  for (auto _ : state) fed += scene.shield.updateArmourEnergy(16, owner, CENTRE, false) ? 1 : 0;
  benchmark::DoNotOptimize(fed);
  if (fed != 0) state.SkipWithError("a structure fed the shield");
}

void BM_BareForEachObjectNear(benchmark::State& state) {
  Scene scene;
  std::uint64_t found = 0;
  for (auto _ : state)
    scene.tree.forEachObjectNear(scene.world.manager.get(), scene.machine, RADIUS, count, &found);
  benchmark::DoNotOptimize(found);
  state.counters["found"] =
      static_cast<double>(found) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

BENCHMARK(BM_ShieldUpdate);
BENCHMARK(BM_BareForEachObjectNear);

}  // namespace

int main(int argc, char** argv) {
  // The shield acquires and tests every object the query reports: a few times the query.
  bench_support::addRatio("BM_ShieldUpdate", "BM_BareForEachObjectNear", 0.25);
  return bench_support::runWithRatios(argc, argv);
}
