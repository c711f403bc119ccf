// One step of a machine-following game camera (update, contacts, animate: placement, blend,
// smoothing, pull-in and its occluder tests) with 0, 10 and 100 occluders beside the same
// sphere and probe-cylinder tests against those occluders in a plain loop. What the step adds
// on top of the tests is the placement and bookkeeping, the same for any number of occluders.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/CameraManager.h"
#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/InertGameObject.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "support/BareVadad.h"
#include "support/RatioReport.h"
#include "utility/Assert.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

class Occluder : public CInertGameObject {
 public:
  Occluder() : CInertGameObject(0x01000001) {}
  const char* getTypeName() const override { return "Occluder"; }
  Vector3 at;
};

struct Rig {
  // Sized at construction: an occluder is a game object, which cannot move.
  explicit Rig(int occluders) : walls(occluders) {
    if (!pElementMem) initListElementPool();
    setAssertionsFatal(false);
    getProjData()->setFrameTime(33);
    getWorldMgr();
    objects = std::make_unique<CGameObjectManager>();
    collisions = new CCollisionObjectResourceManager;
    cameras = new CCameraManager;
    if (!objects->registerResourceManager(collisions) || !objects->registerResourceManager(cameras)) std::abort();
    objects->initialiseResourceManagers();
    giveBareBrain(&machine);
    motion = machine.brain()->motion;
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!cameras->instantiateResource(CCameraManager::GAME_CAMERA, &handle, 1) || !cameras->acquireResource(handle, &resource))
      std::abort();
    camera = static_cast<CGameCamera*>(resource);
    camera->m_pMyVadad = &machine;
    // Spheres round the camera's way, none touching it, and last one on the camera itself:
    // the camera stays pulled in, so every wall meets both the sphere and the probe.
    for (int i = 0; i < occluders; ++i) {
      std::uint32_t sphereHandle = 0;
      if (!collisions->instantiateResource(CCollisionObject::COLLISION_SPHERE, &sphereHandle, 1) ||
          !collisions->acquireResource(sphereHandle, &resource))
        std::abort();
      auto* sphere = static_cast<CCollisionSphere*>(resource);
      walls[i].at = Vector3(3000.0f + 40.0f * i, 2500.0f + (i % 2 ? 300.0f : -300.0f), 150.0f);
      sphere->position = i + 1 == occluders ? &camera->m_position : &walls[i].at;
      sphere->radius = 30.0f;
      walls[i].d_pCollisionObject = sphere;
    }
    motion->d_physical.position = Vector3(3000.0f, 2500.0f, 100.0f);
    motion->inertiaMovement.setPosition(Vector3(3000.0f, 2500.0f, 160.0f));
    motion->freeAimMovement.setPosition(Vector3(3000.0f, 2500.0f, 160.0f));  // the look target
    for (int i = 0; i < 60; ++i) step();  // past the start and its blend: steady walker follow
  }
  ~Rig() {
    for (Occluder& w : walls) w.d_pCollisionObject = nullptr;
    objects.reset();
  }
  void step() {
    camera->update(33);
    for (Occluder& w : walls) camera->onContact(&w);
    camera->contactsDone();
    camera->animate(33);
  }

  std::unique_ptr<CGameObjectManager> objects;
  CCollisionObjectResourceManager* collisions = nullptr;
  CCameraManager* cameras = nullptr;
  AnimalVadad machine;
  CVadadMotion* motion = nullptr;  // the machine's brain's
  CGameCamera* camera = nullptr;
  std::vector<Occluder> walls;
};

void BM_CameraStep(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  for (auto _ : state) rig.step();
  benchmark::DoNotOptimize(rig.camera->m_position);
}

// The same sphere and probe tests over the same occluders, with the probe pulled in.
void BM_PlainContactTests(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  std::uint64_t hits = 0;
  Vector3 point, normal;
  for (auto _ : state) {
    rig.camera->m_pCollisionSphere->frameStamp = 0xFFFFFFFF;
    rig.camera->m_pProbeCylinder->frameStamp = 0xFFFFFFFF;
    for (Occluder& w : rig.walls) {
      if (rig.camera->m_pCollisionSphere->intersect(w.d_pCollisionObject, &point, &normal, nullptr)) ++hits;
      if (rig.camera->m_pProbeCylinder->intersect(w.d_pCollisionObject, &point, &normal, nullptr)) ++hits;
    }
  }
  benchmark::DoNotOptimize(hits);
}

BENCHMARK(BM_CameraStep)->Arg(0)->Arg(10)->Arg(100);
BENCHMARK(BM_PlainContactTests)->Arg(0)->Arg(10)->Arg(100);

}  // namespace

int main(int argc, char** argv) {
  // The placement, blends and pull-in cost a fixed few microseconds beside the tests; with
  // 100 occluders the step is the tests plus that. The ratio is the tests' time over the
  // step's: the aims allow the step 4 and 1.5 times the tests.
  bench_support::addRatio("BM_CameraStep/10", "BM_PlainContactTests/10", 0.25);
  bench_support::addRatio("BM_CameraStep/100", "BM_PlainContactTests/100", 1.0 / 1.5);
  return bench_support::runWithRatios(argc, argv);
}
