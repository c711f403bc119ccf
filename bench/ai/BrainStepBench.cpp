// One object-manager step of 10, 100 and 1000 thinking land vehicles (their brains switch on,
// sense, run their behaviour states and drive through the actuator; past the animal table's
// 512 the bodies are made outside it and stepped by hand), beside a bare loop of the same
// ground-vehicle motion steps driven straight. Also reports the time per step of 512 units.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "Physics/VehiclePhysics.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/Brain.h"
#include "ai/Herd.h"
#include "ai/Motion.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "UnitBenchLevel.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t STEP_MS = 33;

// Both the thinking units and the bare bodies take their physics from here, so a change moves both
// sides of the ratio. The corners run round a 120 by 80 rectangle centred on the origin.
void defineVehicle(TVehicleDefinition& v) {
  v.topspeed = 12.0f;
  v.maxacceleration = 1.5f;
  v.maxdeceleration = 2.5f;
  v.hoverheight = 20.0f;
  v.skidfactor = 0.5f;
  v.maxangularvelocity = 0.06f;
  v.maxangularacceleration = 0.01f;
  v.maxpitch = 0.2f;
  v.maxpitchchange = 0.02f;
  v.pitchaccelerationfactor = 0.05f;
  v.pitchvelocityfactor = 0.01f;
  v.maxroll = 0.25f;
  v.maxrollchange = 0.03f;
  v.rollfactor = 2.0f;
  v.corners[0] = Vector3(60, 40, 0);
  v.corners[1] = Vector3(60, -40, 0);
  v.corners[2] = Vector3(-60, -40, 0);
  v.corners[3] = Vector3(-60, 40, 0);
}

// Rows of 32, 400 apart: index 70 gives column 6 and row 2, so (2400, 800, 0). The anchor uses the
// same places.
Vector3 placeOf(std::size_t i) {
  return Vector3(static_cast<float>(i % 32) * 400.0f, static_cast<float>(i / 32) * 400.0f, 0.0f);
}

// Builds a whole world for one benchmark run and takes it down again, so each size starts from
// fresh project data, managers and units. The constructor sets up the managers and slot 0's
// definition before it makes the first unit, and step() advances everything by one frame.
struct Level {
  explicit Level(std::size_t n) {
    // The list element pool is made only if none exists, and the destructor leaves it in place for
    // later runs.
    if (!pElementMem) initListElementPool();
    resetProjData();
    getProjData()->setFrameTime(STEP_MS);
    getProjData()->gameTime = 1000;
    // A fixed seed starts the random sequence at the same point for each level.
    crt::srand(7);
    objects = new CGameObjectManager;
    // The three resource managers are registered before the call that initialises them all.
    objects->registerResourceManager(new CAnimalResourceManager);
    objects->registerResourceManager(new CHerdResourceManager);
    objects->registerResourceManager(new CCollisionObjectResourceManager);
    objects->initialiseResourceManagers();
    CAnimalMgr* mgr = getWorldMgr()->d_pAnimalMgr = new CAnimalMgr;
    TAnimalDefSlot& slot = mgr->d_def.d_animalDef[0];
    slot.active = 1;
    slot.typeId = ANIMAL_LANDVEHICLE_EF;
    slot.controller = MOTION_GROUND_VEHICLE;
    slot.aiDef.d_runSpeed = 360;
    slot.aiDef.d_walkSpeed = 120;
    slot.aiDef.d_turnOnSpotSpeed = 90.0f;
    slot.aiDef.d_sightRange = 1500.0f;
    slot.aiDef.d_hearRange = 800.0f;
    slot.aiDef.d_minSeparationOwnKind = 150.0f;
    slot.aiDef.d_maxSeparationOwnKind = 600.0f;
    slot.aiDef.d_collSeparation = 200.0f;
    slot.aiDef.d_drawDistance = 100000.0f;
    // The physics definition is held by pointer, so it has to be allocated before defineVehicle
    // can write through it.
    slot.aiDef.d_pVehiclePhysicsDef = std::make_unique<TVehicleDefinition>();
    defineVehicle(*slot.aiDef.d_pVehiclePhysicsDef);
    static const float angles[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < n; ++i) {
      TAnimalCreationRecord record;
      record.controllerIdx = MOTION_GROUND_VEHICLE;
      record.position = placeOf(i);
      record.orientation = angles;
      // Indices below the table's limit go through the object manager, the rest are made directly.
      // With 1000 units and a limit of 512, 488 end up in the outside list.
      if (i < CAnimalResourceManager::MAX_ANIMALS) {
        std::uint32_t handle = 0;
        CResource* resource = nullptr;
        // Creation yields a handle, which is then turned into a pointer. The && keeps the lookup
        // from running on a handle that was never filled in.
        if (objects->createObjectOfTypeWithHandle(&handle, ANIMAL_LANDVEHICLE_EF, 0, &record) &&
            objects->acquireResource(handle, &resource))
          if (auto* unit = dynamic_cast<CAnimal*>(resource)) unit->postLoad();
      } else {
        std::unique_ptr<CAnimal> unit(CAnimalResourceManager::createAnimal(ANIMAL_LANDVEHICLE_EF));
        unit_bench::initialiseUnit(unit.get(), &record);
        unit->postLoad();
        // The object manager does not know these units, so this list owns them and step() must
        // update and animate them itself.
        outside.push_back(std::move(unit));
      }
    }
  }
  // Units go before what they were built on: first the outside ones, then the object manager's,
  // then the animal manager, and the project data last.
  ~Level() {
    outside.clear();
    objects->releaseAllObjects();
    getWorldMgr()->releaseAnimalMgrAndAIMap();
    delete objects;
    resetProjData();
  }
  void step() {
    // The clock moves once, ahead of both groups, so managed and outside units see the same game
    // time within a step.
    getProjData()->gameTime += STEP_MS;
    objects->update();
    for (auto& unit : outside) {
      unit->update(STEP_MS);
      unit->animate(STEP_MS);
    }
  }
  CGameObjectManager* objects = nullptr;
  std::vector<std::unique_ptr<CAnimal>> outside;
};

void BM_ThinkingUnitsStep(benchmark::State& state) {
  Level level(static_cast<std::size_t>(state.range(0)));
  // These steps run before the timed loop, which therefore starts with the game time at 1000 + 5 *
  // 33 = 1165.
  for (int i = 0; i < 5; ++i) level.step();  // brains on, first senses
  for (auto _ : state) level.step();
  benchmark::DoNotOptimize(CAnimalMgr::s_numActiveBrains);
}
BENCHMARK(BM_ThinkingUnitsStep)->Arg(10)->Arg(100)->Arg(512)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Anchor: the same ground-vehicle motion steps, driven straight with no brain, senses or
// object manager.
void BM_BareMotionStep(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  resetProjData();
  getProjData()->setFrameTime(STEP_MS);
  TVehicleDefinition def;
  defineVehicle(def);
  std::vector<std::unique_ptr<CGroundVehicleMotion>> bodies;
  for (std::size_t i = 0; i < n; ++i) {
    auto body = std::make_unique<CGroundVehicleMotion>();
    body->d_pVehiclePhysics->setDefinition(def);
    body->d_pVehiclePhysics->reset();
    body->place(placeOf(i), Vector3(), Vector3(1, 1, 1));
    bodies.push_back(std::move(body));
  }
  const Vector3 heading(1, 0, 0);
  for (auto _ : state) {
    getProjData()->gameTime += STEP_MS;
    for (auto& body : bodies) {
      // The speed asked for is half the definition's top speed of 12, and the heading never
      // changes, so no turning is requested.
      body->steer(heading, 6.0f);
      body->update();
    }
  }
  benchmark::DoNotOptimize(bodies.front()->d_physical.position);
  // The bodies are destroyed before the project data is reset, the same order as in Level's
  // destructor.
  bodies.clear();
  resetProjData();
}
BENCHMARK(BM_BareMotionStep)->Arg(10)->Arg(100)->Arg(512)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // These sizes must match the Arg values registered above, since the library names each run by
  // function, slash and argument, as in BM_BareMotionStep/512.
  for (const char* n : {"10", "100", "512", "1000"})
    bench_support::addRatio(std::string("BM_ThinkingUnitsStep/") + n, std::string("BM_BareMotionStep/") + n, 0.05);
  return bench_support::runWithRatios(argc, argv);
}
