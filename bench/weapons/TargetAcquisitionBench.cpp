// A player weapon's candidate refresh over a radar list of 200 objects, 50 of them inside the
// detection wedge, with the line tests of all 50 (the object, the terrain and the height above
// ground) in the same frame; beside a plain loop that makes the same 50 ray tests against the
// same spheres and terrain, without the radar filter, the sorted list or the object lookups.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "global/WorldObjectBuffer.h"
#include "support/NullTree.h"
#include "support/RatioReport.h"
#include "support/SphereTarget.h"
#include "utility/LList.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/ElementTargeting.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponsCreator.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int RADAR = 200;
constexpr int ON_LINE = 50;
const Vector3 LAUNCH(200.0f, 3200.0f, 300.0f);

// The targets: spheres of team 0.
using Sphere = SphereTarget<0, false>;

// The ground of the AI map, as the landscape answers it.
class Ground : public testing_support::NullTree {
 public:
  float getGroundOffset(const Vector3* point, Vector3* normal) override {
    return getWorldMgr()->getAIMap()->getGroundHeight(point->x, point->y, normal) - point->z;
  }
};

struct World {
  CGameObjectManager* objects = nullptr;
  Ground ground;
  std::vector<Sphere*> spheres;
  CWorldObjectBuffer radar;
  WeaponDesc* weapon = nullptr;

  World() {
    getProjData()->setTree(&ground);
    auto map = std::make_unique<CAIMap>(64);
    for (std::uint32_t y = 0; y < 64; ++y)
      for (std::uint32_t x = 0; x < 64; ++x) map->setCell(x, y, static_cast<std::uint16_t>(100 + (x * 7 + y * 3) % 40));
    getWorldMgr()->setAIMap(std::move(map));
    objects = new CGameObjectManager;
    objects->registerResourceManager(new CSampleObjectResourceManager);
    objects->registerResourceManager(new CPhysicsObjectResourceManager);
    objects->registerResourceManager(new CCollisionObjectResourceManager);
    auto* bodies = new CTestResourceManager(0x02000000, RADAR + 16, false);
    bodies->addKind("body", 4, Sphere::factory);
    objects->registerResourceManager(bodies);
    objects->initialiseResourceManagers();
    stopWeaponSystem();
    startWeaponSystem();
    for (int i = 0; i < RADAR; ++i) {
      std::uint32_t handle = 0;
      CResource* r = nullptr;
      if (!objects->instantiateByTypeId(0x02000000, 0x02000004, &handle) || !objects->acquireResource(handle, &r))
        continue;
      auto* s = static_cast<Sphere*>(r);
      // Every fourth object lies on the line of aim; the rest are off to the side or behind.
      if (i % 4 == 0)
        s->position = Vector3(400.0f + 100.0f * static_cast<float>(i / 4), 3200.0f, 300.0f);
      else
        s->position = Vector3(100.0f + 30.0f * static_cast<float>(i), i % 2 ? 200.0f : 6000.0f, 300.0f);
      spheres.push_back(s);
      radar.addEntry({handle, static_cast<std::int32_t>((s->position - LAUNCH).lengthSquared())});
    }
    weapon = new (allocateWeaponDesc(sizeof(WeaponDesc))) WeaponDesc;
    auto* e = new Element_PROJECTILE;
    auto* c = new LinearController;
    c->targeting = new SetDirectionTargeting;
    c->targeting->setMaxRange(20000.0f);
    c->targeting->setTargetPosition(Vector3(6000.0f, 3200.0f, 300.0f));
    e->controller = c;
    weapon->elements[0] = e;
    weapon->launchPosition = LAUNCH;
  }
  ~World() {
    weapon->~WeaponDesc();
    freeWeaponDesc(weapon);
    objects->releaseAllObjects();
    delete objects;
    stopWeaponSystem();
    getProjData()->setTree(nullptr);
  }
};

World* g_world = nullptr;

void BM_AcquisitionRefresh(benchmark::State& state) {
  WeaponDesc* w = g_world->weapon;
  for (auto _ : state) {
    // A frame longer than the interval: every call refreshes the list, then tests the line.
    benchmark::DoNotOptimize(w->acquireTarget(0, 1000, &g_world->radar, false, 0, 2));
    benchmark::ClobberMemory();
  }
  if (w->candidates.count != ON_LINE) state.SkipWithError("the wedge did not hold the objects on the line");
  state.SetItemsProcessed(state.iterations() * RADAR);
}
BENCHMARK(BM_AcquisitionRefresh)->Unit(benchmark::kMicrosecond);

// The anchor: the 50 objects on the line tested with the same ray and the same terrain walk.
void BM_BruteForceRayTests(benchmark::State& state) {
  std::vector<Sphere*> line;
  for (Sphere* s : g_world->spheres)
    if (s->position.y == 3200.0f) line.push_back(s);
  Vector3 start = LAUNCH, direction(1.0f, 0.0f, 0.0f);
  CCollisionRay* ray = g_world->weapon->ray;
  const Vector3 aim(6000.0f, 3200.0f, 300.0f);
  CAIMap* map = getWorldMgr()->getAIMap();
  for (auto _ : state) {
    std::uint32_t found = 0;
    for (Sphere* s : line) {
      const float length = (aim - start).length() * 1.01f;
      *ray->position = start;
      *ray->direction = direction;
      ray->length = length;
      Vector3 point, normal;
      std::int32_t cut = 0;
      if (s->sphere.intersect(ray, &point, &normal, nullptr) &&
          !map->intersectRay(start, direction, static_cast<std::int32_t>(length), &point, &normal, &cut))
        found = s->getResourceHandle();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * RADAR);
}
BENCHMARK(BM_BruteForceRayTests)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  initListElementPool();
  getProjData();
  g_world = new World;
  // The line tests dominate both; the refresh adds the radar filter, the wedge and the sort.
  bench_support::addRatio("BM_AcquisitionRefresh", "BM_BruteForceRayTests", 0.7);
  const int result = bench_support::runWithRatios(argc, argv);
  delete g_world;
  resetProjData();
  return result;
}
