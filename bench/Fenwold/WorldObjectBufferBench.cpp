// The world-object buffer's rebuild through the landscape tree with 1000 objects in range
// (of 5000 on a 6400-unit map), beside a brute-force scan of all objects that makes the same
// distance, activity and health tests. Counter: entries per rebuild.
#include "Fenwold/landscape/Tree.h"
#include "Fenwold/landscape/TreeObjectsFixture.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "global/ProjectData.h"
#include "global/WorldObjectBuffer.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using tree_objects_test::SphereObject;
using tree_objects_test::TreeWorld;

constexpr float TILE = 400.0f;
constexpr int NUM_OBJECTS = 5000;
const Vector3 CENTRE(3200.0f, 3200.0f, 0.0f);

struct Scene {
  Scene() {
    std::vector<CLeaf> leaves;
    tree_objects_test::buildLeaves(leaves, 16, 5);
    tree_objects_test::installLeaves(tree, leaves, TILE);
    // The buffer acquires what the tree reports: the objects come from a manager of the world's.
    auto* kinds = new CTestResourceManager(0x01000000, NUM_OBJECTS + 8, false);
    kinds->addKind("sphere", 1, [](std::uint32_t t) -> CResource* { return new SphereObject(t, Vector3(), 10.0f, false); });
    world.manager->registerResourceManager(kinds);
    world.manager->initialiseResourceManagers();
    std::mt19937 rng(81);
    std::uniform_real_distribution<float> pos(50.0f, 6350.0f), near(-1000.0f, 1000.0f);
    owner = make(CENTRE, false);
    tree.updateDynamicObject(world.manager.get(), owner);
    for (int i = 0; i < NUM_OBJECTS; ++i) {
      // A fifth close by (all within the 1500-unit range), the rest anywhere.
      Vector3 at = i % 5 == 0 ? CENTRE + Vector3(near(rng), near(rng), 0.0f) : Vector3(pos(rng), pos(rng), 0.0f);
      SphereObject* o = make(at, i % 4 == 0);
      o->d_health = i % 13 == 0 ? 0 : 10;
      if (o->staticObject) {
        if (!tree.addStaticObject(world.manager.get(), o)) tree.addStaticObjectToRoot(world.manager.get(), o);
      } else {
        tree.updateDynamicObject(world.manager.get(), o);
      }
    }
    getProjData()->setTree(&tree);
    theObjectManager = world.manager.get();
    buffer.setOwner(owner->getResourceHandle());
    buffer.setRange(1500);
  }
  ~Scene() {
    getProjData()->setTree(nullptr);
    world.manager->releaseAllObjects();
  }
  SphereObject* make(const Vector3& at, bool isStatic) {
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    world.manager->instantiateByTypeId(0x01000000, 0x01000001, &handle);
    world.manager->acquireResource(handle, &r);
    auto* o = static_cast<SphereObject*>(r);
    o->position = at;
    o->staticObject = isStatic;
    o->d_health = 10;
    all.push_back(o);
    return o;
  }
  std::vector<SphereObject*> all;
  TreeWorld world;
  CTree tree;
  SphereObject* owner = nullptr;
  CWorldObjectBuffer buffer;
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_BufferRebuild(benchmark::State& state) {
  Scene& s = scene();
  std::int64_t entries = 0;
  for (auto _ : state) {
    s.buffer.update();
    entries += s.buffer.getCount();
  }
  state.counters["entries"] = static_cast<double>(entries) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_BruteForceScan(benchmark::State& state) {
  Scene& s = scene();
  std::vector<TWorldObjectEntry> out;
  out.reserve(CWorldObjectBuffer::MAX_ENTRIES);
  for (auto _ : state) {
    out.clear();
    for (SphereObject* o : s.all) {
      if (o == s.owner) continue;
      const Vector3 d = o->position - CENTRE;
      const float r = 1500.0f + o->sphere.radius;
      const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
      if (sq > r * r || !o->d_enabled || o->d_health <= 0) continue;
      if (out.size() < static_cast<std::size_t>(CWorldObjectBuffer::MAX_ENTRIES))
        out.push_back({o->getResourceHandle(), static_cast<std::int32_t>(sq)});
    }
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_BufferRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The tree visits only the leaves near the machine but acquires every object it takes.
  bench_support::addRatio("BM_BufferRebuild", "BM_BruteForceScan", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
