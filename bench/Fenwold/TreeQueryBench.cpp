// forEachObjectNear per query (radius 50 and 300 on a 6400-unit map of 400-unit tiles
// holding 5000 objects) beside a scan of all objects with the same distance test as the
// anchor. A query box that straddles a quadrant line starts at a large leaf and walks all
// of it, so wide radii gain less.
#include "Fenwold/Tree.h"
#include "Fenwold/TreeObjectsFixture.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using tree_objects_test::SphereObject;
using tree_objects_test::TreeWorld;

constexpr float TILE = 400.0f;
constexpr int NUM_OBJECTS = 5000;

struct Scene {
  Scene() {
    std::vector<CLeaf> leaves;
    tree_objects_test::buildLeaves(leaves, 16, 5);
    tree_objects_test::installLeaves(tree, leaves, TILE);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(50.0f, 6350.0f), radius(5.0f, 30.0f);
    for (int i = 0; i < NUM_OBJECTS; ++i) {
      SphereObject* o = world.add(0x01000001, Vector3(pos(rng), pos(rng), 0.0f), radius(rng), i % 4 == 0);
      if (o->staticObject) {
        if (!tree.addStaticObject(world.manager.get(), o)) tree.addStaticObjectToRoot(world.manager.get(), o);
      } else {
        tree.updateDynamicObject(world.manager.get(), o);
      }
    }
  }
  TreeWorld world;
  CTree tree;
};

bool count(std::uint32_t, std::int32_t, Vector3, void* context) {
  ++*static_cast<std::uint64_t*>(context);
  return true;
}

void BM_ForEachObjectNear(benchmark::State& state) {
  const auto radius = static_cast<float>(state.range(0));
  Scene scene;
  std::uint64_t found = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    SphereObject* self = scene.world.objects[i++ % scene.world.objects.size()].get();
    scene.tree.forEachObjectNear(scene.world.manager.get(), self, radius, count, &found);
  }
  benchmark::DoNotOptimize(found);
}

void BM_ScanAllObjects(benchmark::State& state) {
  const auto radius = static_cast<float>(state.range(0));
  Scene scene;
  std::uint64_t found = 0;
  std::size_t i = 0;
  auto& objects = scene.world.objects;
  for (auto _ : state) {
    SphereObject* self = objects[i++ % objects.size()].get();
    for (auto& o : objects) {
      if (o.get() == self) continue;
      const float dx = o->position.x - self->position.x, dy = o->position.y - self->position.y;
      const float r = o->sphere.radius + radius;
      if (dx * dx + dy * dy <= r * r) count(o->getResourceHandle(), 0, Vector3(), &found);
    }
  }
  benchmark::DoNotOptimize(found);
}

BENCHMARK(BM_ForEachObjectNear)->Arg(50)->Arg(300);
BENCHMARK(BM_ScanAllObjects)->Arg(50)->Arg(300);

}  // namespace

int main(int argc, char** argv) {
  for (const char* r : {"50", "300"})
    bench_support::addRatio(std::string("BM_ForEachObjectNear/") + r, std::string("BM_ScanAllObjects/") + r, 1.0);
  return bench_support::runWithRatios(argc, argv);
}
