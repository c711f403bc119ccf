// The player machine's aiming over a world-object buffer of 1000 spheres: the auto-aim
// tracker's target choice with and without its terrain line of sight, and the torso
// actuator's aim ray; each beside a plain loop making the same tests over the same spheres
// (and terrain), without the handle look-ups and filters.
#include "Fenwold/vadad/weapons/AutoAimTracker.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "support/BrainBody.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "global/WorldObjectBuffer.h"
#include "support/RatioReport.h"
#include "support/SphereTarget.h"
#include "utility/LList.h"
#include "weapons/WeaponDesc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int OBJECTS = 1000;
const Vector3 FROM(3200.0f, 3200.0f, 400.0f);

// The targets: spheres of team 3.
using Sphere = SphereTarget<3, true>;

struct World {
  CGameObjectManager* objects = nullptr;
  std::vector<Sphere*> spheres;
  CWorldObjectBuffer buffer;
  CAutoAimTracker tracker{2};
  CBrainBody body;
  CVadadBrain brain{&body};
  CVadadTorsoActuator torso{&brain};

  World() {
    auto map = std::make_unique<CAIMap>(64);
    for (std::uint32_t y = 0; y < 64; ++y)
      for (std::uint32_t x = 0; x < 64; ++x) map->setCell(x, y, static_cast<std::uint16_t>(100 + (x * 7 + y * 3) % 40));
    getWorldMgr()->setAIMap(std::move(map));
    objects = new CGameObjectManager;
    objects->registerResourceManager(new CCollisionObjectResourceManager);
    auto* bodies = new CTestResourceManager(0x02000000, OBJECTS + 16, false);
    bodies->addKind("body", 4, Sphere::factory);
    objects->registerResourceManager(bodies);
    objects->initialiseResourceManagers();
    for (int i = 0; i < OBJECTS; ++i) {
      std::uint32_t handle = 0;
      CResource* r = nullptr;
      if (!objects->instantiateByTypeId(0x02000000, 0x02000004, &handle) || !objects->acquireResource(handle, &r))
        continue;
      auto* s = static_cast<Sphere*>(r);
      // A spiral around the machine: some ahead within the cones, most to the sides or behind.
      const float a = 0.37f * static_cast<float>(i), d = 150.0f + 2.8f * static_cast<float>(i);
      s->position = FROM + Vector3(d * std::cos(a), d * std::sin(a), static_cast<float>(i % 7) * 30.0f - 90.0f);
      spheres.push_back(s);
      buffer.addEntry({handle, static_cast<std::int32_t>((s->position - FROM).lengthSquared())});
    }
    TAutoAim a;
    a.horizontalThreshold = 0.6f;
    a.verticalThreshold = 0.5f;
    a.minDistance = 100.0f;
    a.maxDistance = 3000.0f;
    tracker.setSettings(a, 10000.0f);
    tracker.setHeading(0.0f);
  }
  ~World() {
    objects->releaseAllObjects();
    delete objects;
  }
};

World* g_world = nullptr;

void choose(benchmark::State& state, bool lineOfSight) {
  CAutoAimTracker& t = g_world->tracker;
  t.doLineOfSight = lineOfSight ? 1 : 0;
  // The spiral puts targets inside the cones: a choice that finds none measures nothing.
  std::uint32_t held = 0;
  Vector3 centre;
  if (t.chooseTarget(FROM, &centre, &held, &g_world->buffer, 1, 0) != CAutoAimTracker::FOUND)
    state.SkipWithError("no target among the spheres");
  for (auto _ : state) {
    std::uint32_t target = 0;
    benchmark::DoNotOptimize(t.chooseTarget(FROM, &centre, &target, &g_world->buffer, 1, 0));
    benchmark::DoNotOptimize(target);
  }
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
void BM_ChooseTarget(benchmark::State& state) { choose(state, false); }
void BM_ChooseTargetWithSight(benchmark::State& state) { choose(state, true); }
BENCHMARK(BM_ChooseTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChooseTargetWithSight)->Unit(benchmark::kMicrosecond);

// The anchors: the same scores (and terrain walks) over the spheres held in a plain array.
void plainScores(benchmark::State& state, bool lineOfSight) {
  const CAutoAimTracker& t = g_world->tracker;
  CAIMap* map = getWorldMgr()->getAIMap();
  for (auto _ : state) {
    float best = t.maxDistance;
    Sphere* pick = nullptr;
    for (Sphere* s : g_world->spheres) {
      const float score = t.scoreTarget(s->position, FROM, s->sphere.radius);
      if (score <= 0.0f) continue;
      if (lineOfSight) {
        const Vector3 d = s->position - FROM;
        const float distance = d.length();
        Vector3 hit;
        std::int32_t at = -1;
        if (map->intersectLineCoarse(FROM, d * (1.0f / distance), static_cast<std::int32_t>(distance), &hit, &at) &&
            static_cast<float>(at) <= distance)
          continue;
      }
      if (score < best) best = score, pick = s;
    }
    benchmark::DoNotOptimize(pick);
  }
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
void BM_PlainScores(benchmark::State& state) { plainScores(state, false); }
void BM_PlainScoresWithSight(benchmark::State& state) { plainScores(state, true); }
BENCHMARK(BM_PlainScores)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainScoresWithSight)->Unit(benchmark::kMicrosecond);

void BM_AimRay(benchmark::State& state) {
  const Vector3 direction(1.0f, 0.0f, 0.0f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        g_world->torso.castAimRay(FROM, direction, 10000.0f, 0.0f, &g_world->buffer, FROM + direction * 10000.0f));
  }
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_AimRay)->Unit(benchmark::kMicrosecond);

// The anchor: the same ray against every sphere, and the terrain when none is hit.
void BM_PlainRayTests(benchmark::State& state) {
  Vector3 start = FROM, direction(1.0f, 0.0f, 0.0f);
  CCollisionRay ray(&start, &direction, 10000.0f);
  CAIMap* map = getWorldMgr()->getAIMap();
  for (auto _ : state) {
    float best = 10000.0f;
    Vector3 aim = FROM + direction * 10000.0f;
    for (Sphere* s : g_world->spheres) {
      Vector3 point, normal;
      if (!s->sphere.intersect(&ray, &point, &normal, nullptr)) continue;
      const float t = (point - start).length();
      if (t < best) best = t, aim = point;
    }
    if (best == 10000.0f) {
      Vector3 normal;
      std::int32_t cut = 0;
      map->intersectRay(start, direction, 10000, &aim, &normal, &cut);
    }
    benchmark::DoNotOptimize(aim);
  }
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_PlainRayTests)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  initListElementPool();
  getProjData();
  g_world = new World;
  // Both sides make the same geometric tests; the subjects add two handle look-ups and the
  // filters per object.
  bench_support::addRatio("BM_ChooseTarget", "BM_PlainScores", 0.1);
  bench_support::addRatio("BM_ChooseTargetWithSight", "BM_PlainScoresWithSight", 0.25);
  bench_support::addRatio("BM_AimRay", "BM_PlainRayTests", 0.2);
  const int result = bench_support::runWithRatios(argc, argv);
  delete g_world;
  resetWorldMgr();
  resetProjData();
  return result;
}
