// The land vehicles' step (actuator request plus the ground-vehicle motion on an AI height
// map) for 10, 100 and 1000 vehicles beside a bare loop moving positions along a heading, and
// the AI weapon's element choice beside a plain loop over the same five range bands.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "ai/AIMap.h"
#include "ai/AIWeapon.h"
#include "ai/Animal.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/LandVehicleAI.h"
#include "ai/LandVehicleActuator.h"
#include "ai/Motion.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "UnitBenchLevel.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/ElementTargeting.h"
#include "weapons/Weapon.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// The level, the clock and the length of each move order all use this step, so one edit here keeps
// them in agreement.
constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t MAP_WIDTH = 64;

// Installed as CBrain::s_giveParts. It fills only the slots that are still null, so parts a brain
// already has are kept. The world state must come before the senses, whose constructor takes it.
void giveParts(CBrain* brain) {
  if (!brain->d_pMotion) brain->d_pMotion = new CGroundVehicleMotion;
  if (!brain->d_pWorldState) brain->d_pWorldState = new CLandVehicleWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CLandVehicleAI(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) brain->d_pActuator = new CLandVehicleActuator(brain);
}

// Builds the level first, because the animal definitions are reached through its world manager,
// then describes one land vehicle in slot 0. The parts hook it leaves in place is static; the
// destructors of Vehicles and Armed reset it.
void makeLevel() {
  unit_bench::makeRollingLevel(STEP_MS, MAP_WIDTH);
  TAnimalDefSlot& slot = getWorldMgr()->d_pAnimalMgr->d_def.d_animalDef[0];
  slot.active = 1;
  slot.typeId = ANIMAL_LANDVEHICLE_EF;
  slot.controller = MOTION_GROUND_VEHICLE;
  TVehicleDefinition& v = *slot.aiDef.d_pVehiclePhysicsDef;
  v.topspeed = 12.0f;
  v.maxacceleration = 1.5f;
  v.maxdeceleration = 2.5f;
  v.hoverheight = 20.0f;
  v.skidfactor = 0.5f;
  v.maxangularvelocity = 0.06f;
  v.maxangularacceleration = 0.01f;
  // The corners run round a rectangle 120 long and 80 wide, centred on the vehicle's origin.
  v.corners[0] = Vector3(60, 40, 0);
  v.corners[1] = Vector3(60, -40, 0);
  v.corners[2] = Vector3(-60, -40, 0);
  v.corners[3] = Vector3(-60, 40, 0);
  std::snprintf(slot.aiDef.d_modelFile, sizeof slot.aiDef.d_modelFile, "%s", "data\\models\\tank.mdl");
  CBrain::s_giveParts = giveParts;
}

struct Vehicles {
  explicit Vehicles(std::size_t n) {
    makeLevel();
    for (std::size_t i = 0; i < n; ++i) {
      auto unit = unit_bench::placeUnit(ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE, 0, i, 500.0f, 120.0f, 300.0f);
      // The cast is unchecked. It relies on giveParts, which puts a CLandVehicleActuator into an
      // empty actuator slot.
      auto* actuator = static_cast<CLandVehicleActuator*>(unit->getBrain()->d_pActuator);
      // The same 12 as the definition's topspeed and the speed handed to the anchor's
      // bareHeadingSteps.
      actuator->d_runSpeed = 12.0f;
      units.push_back(std::move(unit));
    }
  }
  // The units are destroyed while the hook is still set. Left to the member's own destruction,
  // they would go after this body, with the hook already null.
  ~Vehicles() {
    units.clear();
    CBrain::s_giveParts = nullptr;
  }
  std::vector<std::unique_ptr<CAnimal>> units;
};

void BM_LandVehicleStep(benchmark::State& state) {
  Vehicles level(static_cast<std::size_t>(state.range(0)));
  std::uint32_t step = 0;
  for (auto _ : state) {
    getProjData()->gameTime += STEP_MS;
    // Every vehicle drives a circle-ish route: a new timed move every 30 steps.
    const bool order = step++ % 30 == 0;
    // step has already been incremented, so orders fall at step 1, 31, 61 and so on, each turned
    // 0.3 radians from the last: about 21 orders make a full circle. The heading is worked out
    // every step but read only when an order is due.
    const Vector3 heading(std::cos(step * 0.01f), std::sin(step * 0.01f), 0.0f);
    for (auto& unit : level.units) {
      auto* actuator = static_cast<CLandVehicleActuator*>(unit->getBrain()->d_pActuator);
      // An order lasts 30 * 33 = 990 ms, just the time until the next one, so the vehicles are
      // kept under orders throughout.
      if (order) actuator->moveTo(heading, 30 * STEP_MS, 0);
      // The actuator's request goes in before the motion update, so that update can act on it
      // within the same step.
      actuator->actuate();
      unit->getBrain()->getMotionController()->update();
    }
  }
  // Reading one final position gives the loop a visible result; front() needs at least one unit,
  // which the registered counts guarantee.
  Vector3 at;
  level.units.front()->GetCurrentPosition(at);
  benchmark::DoNotOptimize(at);
}
BENCHMARK(BM_LandVehicleStep)->Arg(10)->Arg(100)->Arg(1000);

// Anchor: per vehicle, a position moved at its speed along a unit heading.
void BM_BareHeadingStep(benchmark::State& state) { unit_bench::bareHeadingSteps(state, 12.0f); }
BENCHMARK(BM_BareHeadingStep)->Arg(10)->Arg(100)->Arg(1000);

// --- element choice ---

struct Armed {
  // Builds a target, held through entry's handle, and a weapon whose elements have separate range
  // bands. The resource managers are registered and initialised before the target is created
  // through them.
  Armed() {
    if (!pElementMem) initListElementPool();
    makeLevel();
    objects = new CGameObjectManager;
    objects->registerResourceManager(new CAnimalResourceManager);
    objects->registerResourceManager(new CCollisionObjectResourceManager);
    objects->initialiseResourceManagers();
    // The library may run a benchmark function several times, building a new Armed each time;
    // stopping first gives each one a newly started weapon system.
    stopWeaponSystem();
    startWeaponSystem();
    // Replaces the ground-vehicle controller that makeLevel put in slot 0; it has to happen before
    // the target of that type is created.
    getWorldMgr()->d_pAnimalMgr->d_def.d_animalDef[0].controller = MOTION_NONE;
    TAnimalCreationRecord record;
    static const float angles[3] = {0.0f, 0.0f, 0.0f};
    record.orientation = angles;
    objects->createObjectOfTypeWithHandle(&entry.d_handle, ANIMAL_LANDVEHICLE_EF, 0, &record);
    weapon = new (allocateWeapon(sizeof(Weapon))) Weapon;
    for (std::int32_t i = 0; i < MAX_WEAPON_ELEMENTS; ++i) {
      auto* e = new Element_PROJECTILE;
      auto* controller = new LinearController;
      controller->targeting = new SetDirectionTargeting;
      e->controller = controller;
      e->TotalMagazines = e->spareMagazines = 3;
      e->shotsLeft = 10;
      // Element i covers 1000 * i to 1000 * i + 400: 0 to 400, 1000 to 1400, and so on, leaving
      // holes 600 wide where no band matches.
      controller->targeting->setMinRange(static_cast<float>(1000 * i));
      controller->targeting->setMaxRange(static_cast<float>(1000 * i + 400));
      weapon->elements[i] = e;
      bands[i][0] = 1000.0f * i;
      bands[i][1] = 1000.0f * i + 400.0f;
    }
    weapon->infiniteAmmo = 1;
  }
  ~Armed() {
    // The weapon was built by placement new in memory from allocateWeapon, so it is destroyed by
    // hand and handed to freeWeapon; a plain delete would not match that allocation.
    weapon->~Weapon();
    freeWeapon(weapon);
    objects->releaseAllObjects();
    delete objects;
    CBrain::s_giveParts = nullptr;
  }
  CGameObjectManager* objects = nullptr;
  Weapon* weapon = nullptr;
  TSensedObject entry;
  float bands[MAX_WEAPON_ELEMENTS][2];
};

void BM_ChooseElement(benchmark::State& state) {
  Armed armed;
  std::uint32_t gap = 0;
  std::int64_t sum = 0;
  for (auto _ : state) {
    // 137 and 5000 share no factor, so the gap takes every value from 0 to 4999 before repeating,
    // inside bands and between them. The anchor walks the same sequence.
    gap = (gap + 137) % 5000;
    // The entry holds the squared gap; the largest, 4999 squared, is 24,990,001 and fits 32 bits.
    armed.entry.d_gapSq = gap * gap;
    sum += chooseElement(&armed.entry, nullptr, false, nullptr, armed.weapon);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ChooseElement);

// Anchor: the first band holding the gap, else the nearest one, over plain numbers.
void BM_PlainBandLoop(benchmark::State& state) {
  float bands[MAX_WEAPON_ELEMENTS][2];
  for (int i = 0; i < MAX_WEAPON_ELEMENTS; ++i) bands[i][0] = 1000.0f * i, bands[i][1] = 1000.0f * i + 400.0f;
  std::uint32_t gap = 0;
  std::int64_t sum = 0;
  for (auto _ : state) {
    gap = (gap + 137) % 5000;
    const float g = static_cast<float>(gap) * static_cast<float>(gap);
    int best = -1;
    float bestMiss = 0.0f;
    for (int i = 0; i < MAX_WEAPON_ELEMENTS; ++i) {
      const float mn = bands[i][0], mx = bands[i][1];
      // Compares squares, so a root is needed only on a miss. Both ends are inclusive, and a match
      // overrides an earlier miss: a gap of 1200 first records band 0, then settles on band 1.
      if (mn * mn <= g && g <= mx * mx) {
        best = i;
        break;
      }
      // A gap of 700 misses bands 0 and 1 by 300 each, and the strict comparison below keeps band
      // 0; at 701 the misses are 301 and 299, so band 1 wins. The first miss is taken whatever its
      // size, so best never stays -1.
      const float miss = g > mx * mx ? std::sqrt(g) - mx : mn - std::sqrt(g);
      if (best < 0 || miss < bestMiss) best = i, bestMiss = miss;
    }
    sum += best;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PlainBandLoop);

}  // namespace

// The ratio names must match the registered ones with their argument, such as
// BM_LandVehicleStep/100; each vehicle count is paired with the anchor run of the same count.
int main(int argc, char** argv) {
  // The vehicle step runs the vehicle physics' ground fit; the anchor only moves a point, so
  // the aim is about a thousandth.
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_LandVehicleStep/") + n, std::string("BM_BareHeadingStep/") + n, 0.0005);
  bench_support::addRatio("BM_ChooseElement", "BM_PlainBandLoop", 0.02);
  return bench_support::runWithRatios(argc, argv);
}
