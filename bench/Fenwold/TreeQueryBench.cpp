// forEachObjectNear per query (radius 50 and 300 on a 6400-unit map of 400-unit tiles
// holding 5000 objects) beside two anchors doing the same work per object (position, bound,
// distance test, then squared distance, direction and the callback for a hit):
//   a uniform grid of 100-unit cells, objects filed by centre, visiting the cells that the
//   query box widened by the largest bound covers (the usual alternative to a quadtree);
//   a scan of all objects (the floor any index must beat).
// A query box that straddles a quadrant line starts at a large leaf and walks all of it, so
// wide radii gain less. Before timing, the program checks that every object is filed and that
// the three sides find the same objects for every query; otherwise it fails without ratios.
#include "Fenwold/landscape/Tree.h"
#include "Fenwold/landscape/TreeObjectsFixture.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

// What the query hands the callback for an object at offset (dx, dy, dz), as the leaf walk does.
void reportHit(CGameObject* o, float dx, float dy, float dz, std::uint64_t* found) {
  const float lengthSq = dx * dx + dy * dy + dz * dz;
  Vector3 direction;
  if (lengthSq > 0.0f) {
    const float inv = fastInvSqrt(lengthSq);
    direction = Vector3(dx * inv, dy * inv, dz * inv);
  }
  count(o->getResourceHandle(), static_cast<std::int32_t>(lengthSq), direction, found);
}

// Tests one object as the leaf walk does: its position and bound through the object.
void testObject(CGameObject* o, const CGameObject* self, const Vector3& p, float radius, std::uint64_t* found) {
  if (o == self || !o->d_pCollisionObject) return;
  Vector3 q;
  if (!o->GetCurrentPosition(q)) return;
  float bound = 0.0f;
  o->d_pCollisionObject->getBoundingRadius(&bound);
  const float r = bound + radius, dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
  if (dx * dx + dy * dy + dz * dz <= r * r) reportHit(o, dx, dy, dz, found);
}

// Objects found per query: the same on every side.
void perQuery(benchmark::State& state, std::uint64_t found) {
  state.counters["found"] =
      static_cast<double>(found) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

struct UniformGrid {
  static constexpr float CELL = 100.0f;
  static constexpr int SIDE = 64;  // 6400 units
  std::vector<std::vector<CGameObject*>> cells = std::vector<std::vector<CGameObject*>>(SIDE * SIDE);
  float largestBound = 0.0f;

  static int cellOf(float v) { return std::clamp(static_cast<int>(std::floor(v / CELL)), 0, SIDE - 1); }
  void add(SphereObject* o) {
    cells[cellOf(o->position.y) * SIDE + cellOf(o->position.x)].push_back(o);
    largestBound = std::max(largestBound, o->sphere.radius);
  }
  void query(const CGameObject* self, const Vector3& p, float radius, std::uint64_t* found) const {
    const float reach = radius + largestBound;
    const int x0 = cellOf(p.x - reach), x1 = cellOf(p.x + reach), y0 = cellOf(p.y - reach), y1 = cellOf(p.y + reach);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (CGameObject* o : cells[y * SIDE + x]) testObject(o, self, p, radius, found);
  }
};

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
  perQuery(state, found);
}

void BM_UniformGrid(benchmark::State& state) {
  const auto radius = static_cast<float>(state.range(0));
  Scene scene;
  UniformGrid grid;
  for (auto& o : scene.world.objects) grid.add(o.get());
  std::uint64_t found = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    SphereObject* self = scene.world.objects[i++ % scene.world.objects.size()].get();
    Vector3 p;
    if (self->GetCurrentPosition(p)) grid.query(self, p, radius, &found);
  }
  benchmark::DoNotOptimize(found);
  perQuery(state, found);
}

void BM_ScanAllObjects(benchmark::State& state) {
  const auto radius = static_cast<float>(state.range(0));
  Scene scene;
  std::uint64_t found = 0;
  std::size_t i = 0;
  auto& objects = scene.world.objects;
  for (auto _ : state) {
    SphereObject* self = objects[i++ % objects.size()].get();
    Vector3 p;
    if (!self->GetCurrentPosition(p)) continue;
    for (auto& o : objects) testObject(o.get(), self, p, radius, &found);
  }
  benchmark::DoNotOptimize(found);
  perQuery(state, found);
}

BENCHMARK(BM_ForEachObjectNear)->Arg(50)->Arg(300);
BENCHMARK(BM_UniformGrid)->Arg(50)->Arg(300);
BENCHMARK(BM_ScanAllObjects)->Arg(50)->Arg(300);

}  // namespace

// The three sides must give the same answers for their times to be compared: every object
// filed, and for every object as the query and both radii the same number found by each.
bool sidesAgree() {
  Scene scene;
  UniformGrid grid;
  for (auto& o : scene.world.objects) grid.add(o.get());
  std::size_t unfiled = 0;
  for (auto& o : scene.world.objects) unfiled += o->d_leafIndex == 0xFFFF;
  if (unfiled != 0) {
    std::fprintf(stderr, "tree_query_bench: %zu of %d objects are not filed in the tree\n", unfiled, NUM_OBJECTS);
    return false;
  }
  for (const float radius : {50.0f, 300.0f}) {
    std::uint64_t tree = 0, gridFound = 0, scan = 0;
    for (auto& self : scene.world.objects) {
      Vector3 p;
      if (!self->GetCurrentPosition(p)) continue;
      scene.tree.forEachObjectNear(scene.world.manager.get(), self.get(), radius, count, &tree);
      grid.query(self.get(), p, radius, &gridFound);
      for (auto& o : scene.world.objects) testObject(o.get(), self.get(), p, radius, &scan);
    }
    std::printf("radius %.0f: found %llu (tree), %llu (grid), %llu (scan) over %d queries\n",
                static_cast<double>(radius), static_cast<unsigned long long>(tree),
                static_cast<unsigned long long>(gridFound), static_cast<unsigned long long>(scan), NUM_OBJECTS);
    if (tree != scan || gridFound != scan) {
      std::fprintf(stderr, "tree_query_bench: the sides found different objects; no ratio is printed\n");
      return false;
    }
  }
  return true;
}

int main(int argc, char** argv) {
  if (!sidesAgree()) return 1;
  for (const char* r : {"50", "300"}) {
    bench_support::addRatio(std::string("BM_ForEachObjectNear/") + r, std::string("BM_UniformGrid/") + r, 0.8);
    bench_support::addRatio(std::string("BM_ForEachObjectNear/") + r, std::string("BM_ScanAllObjects/") + r, 1.0);
  }
  return bench_support::runWithRatios(argc, argv);
}
