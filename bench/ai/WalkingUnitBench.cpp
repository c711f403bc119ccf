// The walking units' step (actuator request plus the walking controller on an AI height map)
// for 10, 100 and 1000 infantry and computer-driven walkers sent on timed moves, beside a bare
// loop turning and moving positions along a heading.
#include "ai/AIMap.h"
#include "ai/Animal.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/InfantryAI.h"
#include "ai/InfantryActuator.h"
#include "ai/Motion.h"
#include "ai/WalkerActuator.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "UnitBenchLevel.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t MAP_WIDTH = 64;

// An animation that switches to what is asked on its next step, as a flip instance does once
// the running animation reaches its transition frame.
class SwitchingLook : public CAnimInstance {
 public:
  void hold() override {}
  void playOnce(std::int32_t id) override { d_animationParam.desiredAnimId = id; }
  void playLoop(std::int32_t id) override { d_animationParam.desiredAnimId = id; }
  void animate() override {
    d_animationParam.currentAnimId = d_animationParam.desiredAnimId;
    d_animationParam.currentAnimState = 3;
  }
  std::int32_t renderInstance(const TCascadedNode*) override { return -2; }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float) override {}
  void setTurnAngle(float) override {}
};

class BenchWalker : public CGroundNormalMotion {
 public:
  BenchWalker() : CGroundNormalMotion(new SwitchingLook) {}
  ~BenchWalker() override {
    delete d_pAnimInstance;
    d_pAnimInstance = nullptr;
  }
};

bool g_mech = false;

void giveParts(CBrain* brain) {
  if (!brain->d_pMotion) brain->d_pMotion = new BenchWalker;
  if (!brain->d_pWorldState) brain->d_pWorldState = new CBlokeWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CBlokeAI(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) {
    if (g_mech) brain->d_pActuator = new CMechActuator(brain);
    else brain->d_pActuator = new CBlokeActuator(brain);
  }
}

void makeLevel() {
  unit_bench::makeRollingLevel(STEP_MS, MAP_WIDTH);
  TAnimalDefSlot& slot = getWorldMgr()->d_pAnimalMgr->d_def.d_animalDef[0];
  slot.active = 1;
  slot.typeId = ANIMAL_BLOKE_ISC;
  slot.controller = MOTION_GROUND_NORMAL;
  CBrain::s_giveParts = giveParts;
}

struct Walkers {
  Walkers(std::size_t n, bool mech) {
    g_mech = mech;
    makeLevel();
    for (std::size_t i = 0; i < n; ++i) {
      auto unit = unit_bench::placeUnit(ANIMAL_BLOKE_ISC, MOTION_GROUND_NORMAL, 0, i, 4000.0f, 150.0f, 0.0f);
      auto* actuator = static_cast<CWalkingActuator*>(unit->getBrain()->d_pActuator);
      actuator->d_walkSpeed = 100.0f;
      actuator->d_runSpeed = 300.0f;
      actuator->d_turnSpeed = 90.0f;
      actuator->d_useIdleAnim = true;
      units.push_back(std::move(unit));
    }
  }
  ~Walkers() {
    units.clear();
    CBrain::s_giveParts = nullptr;
    g_mech = false;
  }
  std::vector<std::unique_ptr<CAnimal>> units;
};

void runSteps(benchmark::State& state, bool mech) {
  Walkers level(static_cast<std::size_t>(state.range(0)), mech);
  std::uint32_t step = 0;
  for (auto _ : state) {
    getProjData()->gameTime += STEP_MS;
    // Every 30 steps each unit is sent along a new heading, so it turns before it walks.
    const bool order = step++ % 30 == 0;
    const float angle = static_cast<float>(step / 30) * 2.1f;
    const Vector3 heading(std::cos(angle), std::sin(angle), 0.0f);
    for (auto& unit : level.units) {
      CObjAnimInstance* motion = unit->getBrain()->getMotionController();
      auto* actuator = static_cast<CWalkingActuator*>(unit->getBrain()->d_pActuator);
      if (order) actuator->moveTo(heading, 30 * STEP_MS, 1);
      actuator->actuate();
      motion->update();
    }
  }
  Vector3 at;
  level.units.front()->GetCurrentPosition(at);
  benchmark::DoNotOptimize(at);
}

void BM_InfantryStep(benchmark::State& state) { runSteps(state, false); }
BENCHMARK(BM_InfantryStep)->Arg(10)->Arg(100)->Arg(1000);

void BM_WalkerStep(benchmark::State& state) { runSteps(state, true); }
BENCHMARK(BM_WalkerStep)->Arg(10)->Arg(100)->Arg(1000);

// Anchor: per unit, a forward vector turned a little and a position moved along it.
void BM_BareWalkStep(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Vector3> positions(n), forwards(n, Vector3(1.0f, 0.0f, 0.0f));
  const float c = std::cos(0.05f), s = std::sin(0.05f);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      Vector3& f = forwards[i];
      f = Vector3(c * f.x - s * f.y, s * f.x + c * f.y, 0.0f);
      positions[i] += f * 3.3f;
    }
  }
  benchmark::DoNotOptimize(positions.front());
}
BENCHMARK(BM_BareWalkStep)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  // The unit step runs the actuator, the walking controller and its ground fit; the anchor
  // only turns and moves a point.
  for (const char* n : {"10", "100", "1000"}) {
    bench_support::addRatio(std::string("BM_InfantryStep/") + n, std::string("BM_BareWalkStep/") + n, 0.0005);
    bench_support::addRatio(std::string("BM_WalkerStep/") + n, std::string("BM_BareWalkStep/") + n, 0.0005);
  }
  return bench_support::runWithRatios(argc, argv);
}
