// A sensing pass of the default senses for 10, 100 and 1000 bodies, each with 52 objects in
// its sight range, beside a brute-force distance loop over the same objects; and a clear-line
// test over the AI height map beside a plain cell-by-cell walk of the same line.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionSphere.h"
#include "support/TestResourceManager.h"
#include "ai/AIMap.h"
#include "ai/DefaultAI.h"
#include "ai/Brain.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "GameObjects/InertGameObject.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include "../../tests/support/NullTree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// This has to equal the base 0x7E000000 plus kind number 1 that Scene registers, since make
// instantiates critters by it.
constexpr std::uint32_t CRITTER = 0x7E000001;
constexpr int PER_BODY = 52;

class Critter : public CInertGameObject {
 public:
  // The sphere refers to this object's own position, so assigning position moves it too. It is a
  // member and not a separate allocation, so the destructor clears the base's pointer before the
  // base destructor runs.
  Critter() : CInertGameObject(CRITTER), sphere(&position, 10.0f) { d_pCollisionObject = &sphere; }
  ~Critter() override { d_pCollisionObject = nullptr; }
  const char* getTypeName() const override { return "Critter"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  Vector3 position{0, 0, 0};
  // BM_BruteForceDistances uses this as an index into an array of four, so it must stay within 0
  // to 3.
  std::uint32_t category = 3;
  CCollisionSphere sphere;
};
CResource* makeCritter(std::uint32_t) { return new Critter; }

class BenchSenses : public CDefaultAI {
 public:
  using CDefaultAI::CDefaultAI;
  // Turns the handle back into an object and registers it under its own category. A handle that
  // cannot be acquired is skipped, yet the result is still true. The cast holds because
  // ClusterTree reports only critters.
  bool notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) override {
    CResource* resource = nullptr;
    std::uint32_t h = handle;
    if (theObjectManager->acquireResource(h, &resource)) {
      auto* c = static_cast<Critter*>(static_cast<CGameObject*>(resource));
      registerObject(c, squaredDistance, *direction, c->category);
    }
    return true;
  }
};

// Each body's neighbourhood is its own list of objects: the query reports them as the
// landscape's leaf walk would, distances from the body's centre.
class ClusterTree : public testing_support::NullTree {
 public:
  void forEachObjectNearObject(CGameObjectManager*, CGameObject* object, float radius, CSensesBase* senses) override {
    const Vector3 c = static_cast<Critter*>(object)->position;
    // Indexing the map adds an empty list for an object that has none, so a query for an unknown
    // object reports nothing.
    for (Critter* o : clusters[object]) {
      const Vector3 d = o->position - c;
      const float d2 = d.lengthSquared();
      // Compared in squares, so the root is taken only for objects in range. The direction passed
      // on points from the body to the object.
      if (d2 > radius * radius) continue;
      const Vector3 unit = d * (1.0f / std::sqrt(d2));
      senses->notice(o->getResourceHandle(), static_cast<std::uint32_t>(d2), &unit);
    }
  }
  // Keyed by body. The lists only refer to the critters and do not own them; the brute-force loop
  // walks the same map.
  std::map<CGameObject*, std::vector<Critter*>> clusters;
};

struct Scene {
  Scene() {
    if (!pElementMem) initListElementPool();
    manager = std::make_unique<CGameObjectManager>();
    critters = new CTestResourceManager(0x7E000000, 60000, false);
    critters->addKind("Critter", 1, makeCritter);
    manager->registerResourceManager(critters);
    manager->initialiseResourceManagers();
    getProjData()->setTree(&tree);
  }
  // The brains go first, while the manager, the critters and the tree still exist. The tree is a
  // member, so the project data must drop its pointer before the members are destroyed.
  ~Scene() {
    bodies.clear();
    getProjData()->setTree(nullptr);
  }
  // Creates a critter through the resource manager and then fetches the object by its new handle.
  // The handle is stored on the object because the tree passes getResourceHandle() to notice,
  // which looks the object up again.
  Critter* make(const Vector3& at, std::uint32_t category) {
    std::uint32_t handle = 0;
    critters->instantiateResource(CRITTER, &handle, 1);
    CResource* r = nullptr;
    critters->acquireResource(handle, &r);
    auto* c = static_cast<Critter*>(r);
    c->setResourceHandle(handle);
    c->position = at;
    c->category = category;
    return c;
  }
  void build(int n) {
    // A fixed seed gives each Scene the same draws, so both benchmarks see the same layout. The
    // multiplication wraps at 32 bits, and the shift drops the low bits, which repeat quickly in
    // such a generator.
    std::uint32_t seed = 1;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int b = 0; b < n; ++b) {
      Critter* body = make(Vector3(b * 5000.0f, 0, 0), 2);
      body->d_leafIndex = 1;
      auto brain = std::make_unique<CBrain>(body);
      // The brain and its senses share this one world state, so it must exist before the senses
      // are built.
      brain->d_pWorldState = new CWorldState;
      auto* senses = new BenchSenses(brain.get(), brain->d_pWorldState);
      // Offsets reach at most 1000 on each axis, so the farthest object is about 1414 away and all
      // 52 fit within 1500.
      senses->d_sightRange = 1500;
      brain->d_pSenses = senses;
      for (int i = 0; i < PER_BODY; ++i)
        tree.clusters[body].push_back(make(body->position + Vector3(float(next() % 2000) - 1000.0f,
                                                                     float(next() % 2000) - 1000.0f, 0.0f),
                                           next() % 4));
      bodies.push_back(std::move(brain));
    }
  }
  std::unique_ptr<CGameObjectManager> manager;
  CTestResourceManager* critters = nullptr;
  ClusterTree tree;
  std::vector<std::unique_ptr<CBrain>> bodies;
};

void BM_SensingPass(benchmark::State& state) {
  Scene scene;
  scene.build(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (auto& brain : scene.bodies) brain->getSenses()->sense();
  benchmark::DoNotOptimize(scene.bodies.front()->d_pWorldState->d_numEnemies);
}
BENCHMARK(BM_SensingPass)->Arg(10)->Arg(100)->Arg(1000);

// Anchor: for each body, the squared distance to each of its objects and the nearest of each
// category, from raw pointers.
void BM_BruteForceDistances(benchmark::State& state) {
  Scene scene;
  scene.build(static_cast<int>(state.range(0)));
  float sum = 0.0f;
  for (auto _ : state) {
    for (auto& [body, cluster] : scene.tree.clusters) {
      const Vector3 c = static_cast<Critter*>(body)->position;
      // A category with no object keeps 1e30, which still adds up without overflowing a float.
      float nearest[4] = {1e30f, 1e30f, 1e30f, 1e30f};
      for (Critter* o : cluster) {
        const float d2 = (o->position - c).lengthSquared();
        if (d2 < nearest[o->category]) nearest[o->category] = d2;
      }
      sum += nearest[0] + nearest[1] + nearest[2] + nearest[3];
    }
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BruteForceDistances)->Arg(10)->Arg(100)->Arg(1000);

constexpr std::uint32_t W = 256;
constexpr float T = 100.0f;

// The heights written lie between 50 and 350, below the 400 at which both line tests run. The
// world manager takes ownership, so the returned pointer is good only until the map is replaced.
CAIMap* installMap() {
  auto map = std::make_unique<CAIMap>(W);
  for (std::uint32_t y = 0; y < W; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      map->setCell(x, y, static_cast<std::uint16_t>(200.0f + 150.0f * std::sin(x * 0.21f) * std::cos(y * 0.13f)), false);
  CAIMap* raw = map.get();
  getWorldMgr()->setAIMap(std::move(map));
  return raw;
}

void BM_IsLineClear(benchmark::State& state) {
  Scene scene;
  scene.build(1);
  installMap();
  CBrain& brain = *scene.bodies.front();
  static_cast<Critter*>(brain.getOurGameObject())->position = Vector3(2000.0f, 2000.0f, 400.0f);
  TSensedObject target;
  // A unit vector, as 0.64 + 0.36 = 1. With a distance of 6000 the line runs from (2000, 2000) to
  // (6800, 5600), the same line that BM_PlainDDA walks.
  target.d_direction = Vector3(0.8f, 0.6f, 0.0f);
  target.d_distanceSq = 6000u * 6000u;
  target.d_handle = 0x7E00FFFF;
  CGameObject* blocker = nullptr;
  int clear = 0;
  for (auto _ : state) clear += brain.getSenses()->isLineClear(&target, true, &blocker);
  benchmark::DoNotOptimize(clear);
  // The map is global state, so it is removed here to keep it from reaching the next benchmark.
  getWorldMgr()->setAIMap(nullptr);
}
BENCHMARK(BM_IsLineClear);

// Anchor: a plain digital differential analyser over the same cells, comparing each cell's
// height with the line's.
void BM_PlainDDA(benchmark::State& state) {
  CAIMap* map = installMap();
  int blocked = 0;
  for (auto _ : state) {
    // Everything horizontal is in cells: the start is (20, 20) and the length 60. Only z stays in
    // height units.
    const float sx = 2000.0f / T, sy = 2000.0f / T, dx = 0.8f, dy = 0.6f, z = 400.0f;
    int cx = static_cast<int>(sx), cy = static_cast<int>(sy);
    const int stepX = 1, stepY = 1;
    // Distances along the line to the next cell border on each axis: 1 / 0.8 = 1.25 in x and 1 /
    // 0.6 = 1.67 in y, so the first step is in x and the second in y. Both directions are
    // positive, hence the fixed steps of +1.
    float tMaxX = (cx + 1 - sx) / dx, tMaxY = (cy + 1 - sy) / dy;
    const float tDeltaX = 1.0f / dx, tDeltaY = 1.0f / dy, tEnd = 6000.0f / T;
    bool hit = false;
    while (!hit) {
      if (map->getCellHeight(cx, cy) > z) hit = true;
      if (tMaxX < tMaxY) {
        // The walk ends once the nearer border lies beyond the line's end, after about 48 steps in
        // x and 36 in y, near cell (68, 56) and well inside the map.
        if (tMaxX > tEnd) break;
        tMaxX += tDeltaX, cx += stepX;
      } else {
        if (tMaxY > tEnd) break;
        tMaxY += tDeltaY, cy += stepY;
      }
    }
    blocked += hit;
  }
  benchmark::DoNotOptimize(blocked);
  getWorldMgr()->setAIMap(nullptr);
}
BENCHMARK(BM_PlainDDA);

}  // namespace

// The line benchmarks take no argument, so their names carry no suffix, unlike the sensing pairs.
int main(int argc, char** argv) {
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_SensingPass/") + n, std::string("BM_BruteForceDistances/") + n, 0.1);
  bench_support::addRatio("BM_IsLineClear", "BM_PlainDDA", 0.3);
  return bench_support::runWithRatios(argc, argv);
}
