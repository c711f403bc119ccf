// The air vehicles' step (actuator request plus the hovering motion on an AI height map) for
// 10, 100 and 1000 vehicles flying to goal points, beside a bare loop moving positions along
// a heading.
#include "ai/AIMap.h"
#include "ai/AirVehicleAI.h"
#include "ai/AirVehicleActuator.h"
#include "ai/Animal.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/Motion.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "UnitBenchLevel.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t MAP_WIDTH = 64;

void giveParts(CBrain* brain) {
  if (!brain->d_pMotion) brain->d_pMotion = new CHoverVehicleMotion;
  if (!brain->d_pWorldState) brain->d_pWorldState = new CAirVehicleWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CAirVehicleAI(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) brain->d_pActuator = new CAirVehicleActuator(brain);
}

void makeLevel() {
  unit_bench::makeRollingLevel(STEP_MS, MAP_WIDTH);
  TAnimalDefSlot& slot = getWorldMgr()->d_pAnimalMgr->d_def.d_animalDef[0];
  slot.active = 1;
  slot.typeId = ANIMAL_AIRVEHICLE_EF;
  slot.controller = MOTION_HOVER_VEHICLE;
  slot.aiDef.d_maxVerticalSpeed = 6.0f;
  slot.aiDef.d_maxVerticalAcceleration = 0.5f;
  TVehicleDefinition& v = *slot.aiDef.d_pVehiclePhysicsDef;
  v.topspeed = 15.0f;
  v.maxacceleration = 1.0f;
  v.maxdeceleration = 2.0f;
  v.hoverheight = 300.0f;
  v.skidfactor = 0.8f;
  v.maxangularvelocity = 0.05f;
  v.maxangularacceleration = 0.01f;
  v.corners[0] = Vector3(80, 50, 0);
  v.corners[1] = Vector3(80, -50, 0);
  v.corners[2] = Vector3(-80, -50, 0);
  v.corners[3] = Vector3(-80, 50, 0);
  std::snprintf(slot.aiDef.d_modelFile, sizeof slot.aiDef.d_modelFile, "%s", "data\\models\\gunship.mdl");
  CBrain::s_giveParts = giveParts;
}

struct Vehicles {
  explicit Vehicles(std::size_t n) {
    makeLevel();
    for (std::size_t i = 0; i < n; ++i) {
      // Far enough in that the circles they fly never leave the positive quarter.
      auto unit = unit_bench::placeUnit(ANIMAL_AIRVEHICLE_EF, MOTION_HOVER_VEHICLE, 0, i, 4000.0f, 150.0f, 600.0f);
      auto* actuator = static_cast<CAirVehicleActuator*>(unit->getBrain()->d_pActuator);
      actuator->d_runSpeed = 15.0f;
      units.push_back(std::move(unit));
    }
  }
  ~Vehicles() {
    units.clear();
    CBrain::s_giveParts = nullptr;
  }
  std::vector<std::unique_ptr<CAnimal>> units;
};

void BM_AirVehicleStep(benchmark::State& state) {
  Vehicles level(static_cast<std::size_t>(state.range(0)));
  std::uint32_t step = 0;
  for (auto _ : state) {
    getProjData()->gameTime += STEP_MS;
    // Every 30 steps each vehicle is sent to a new goal point ahead of it.
    const bool order = step++ % 30 == 0;
    const Vector3 heading(std::cos(step * 0.01f), std::sin(step * 0.01f), 0.0f);
    for (auto& unit : level.units) {
      CObjAnimInstance* motion = unit->getBrain()->getMotionController();
      auto* actuator = static_cast<CAirVehicleActuator*>(unit->getBrain()->d_pActuator);
      if (order) actuator->moveTo(heading, 30 * STEP_MS, 0, motion->d_physical.position + heading * 2000.0f);
      actuator->actuate();
      motion->update();
    }
  }
  Vector3 at;
  level.units.front()->GetCurrentPosition(at);
  benchmark::DoNotOptimize(at);
}
BENCHMARK(BM_AirVehicleStep)->Arg(10)->Arg(100)->Arg(1000);

// Anchor: per vehicle, a position moved at its speed along a unit heading.
void BM_BareHeadingStep(benchmark::State& state) { unit_bench::bareHeadingSteps(state, 15.0f); }
BENCHMARK(BM_BareHeadingStep)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  // The vehicle step runs the hover physics and its height fit; the anchor only moves a point.
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_AirVehicleStep/") + n, std::string("BM_BareHeadingStep/") + n, 0.0005);
  return bench_support::runWithRatios(argc, argv);
}
