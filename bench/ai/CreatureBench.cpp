// The herd animals' and flying creatures' step (actuator request plus motion) for 10, 100
// and 1000 bodies, beside a bare loop moving positions along a heading. Herd animals walk
// timed moves on the ground-normal controller over an AI height map, turning in their band;
// flying creatures chase goal points on the flight controller and run the fire test's first
// steps every step.
#include "ai/AIMap.h"
#include "ai/Animal.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/FlightMotion.h"
#include "ai/FlyingCreatureAI.h"
#include "ai/FlyingCreatureActuator.h"
#include "ai/HerdAnimalAI.h"
#include "ai/HerdAnimalActuator.h"
#include "ai/Motion.h"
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
constexpr std::uint32_t STEG_SLOT = 0, DOODLEBUG_SLOT = 1;

// An animation that is current as soon as it is asked for: the actuator's animation logic
// runs on, without the flip frames' own cost.
class PromptAnim : public CAnimInstance {
 public:
  void hold() override {}
  void playOnce(std::int32_t id) override { play(id, 4); }
  void playLoop(std::int32_t id) override { play(id, 3); }
  void animate() override {}
  std::int32_t renderInstance(const TCascadedNode*) override { return 0; }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float) override {}
  void setTurnAngle(float) override {}

 private:
  void play(std::int32_t id, std::int32_t mode) {
    d_animationParam.currentAnimId = d_animationParam.desiredAnimId = id;
    d_animationParam.currentAnimState = mode;
  }
};

class PromptGroup : public CObjAnimGroup {
 public:
  // The body stands on its ground point.
  PromptGroup() { d_staticPhysical.d_numPhysicalPos = 1; }
  bool addAnimation(const char*, std::int32_t, const char*) override { return false; }
  CAnimInstance* createInstance() override {
    CAnimInstance** slot = allocInstanceSlot();
    if (!slot) return nullptr;
    auto* instance = new PromptAnim;
    instance->d_pMyGroup = this;
    *slot = instance;
    return instance;
  }
  std::int32_t findAnimation(std::int32_t) override { return 0; }
  std::int32_t renderInstance(CAnimInstance*, const TCascadedNode*) override { return 0; }
  void animateInstance(CAnimationParam*) override {}
  bool getAnimMotion(std::int32_t, float*, float*) override { return false; }
};

PromptGroup* s_group = nullptr;

void giveParts(CBrain* brain) {
  const bool flier = brain->getOurGameObject()->GetType() == ANIMAL_DOODLEBUG;
  if (!brain->d_pMotion) {
    if (flier) brain->d_pMotion = new CFlightMotion;
    else brain->d_pMotion = new CGroundNormalMotion(s_group->createInstance());
  }
  if (flier) {
    if (!brain->d_pWorldState) brain->d_pWorldState = new CDoodlebugWorldState;
    if (!brain->d_pSenses) brain->d_pSenses = new CDoodlebugAI(brain, brain->d_pWorldState);
    if (!brain->d_pActuator) brain->d_pActuator = new CDoodlebugActuator(brain);
  } else {
    if (!brain->d_pWorldState) brain->d_pWorldState = new CStegWorldState;
    if (!brain->d_pSenses) brain->d_pSenses = new CStegAI(brain, brain->d_pWorldState);
    if (!brain->d_pActuator) brain->d_pActuator = new CStegActuator(brain);
  }
}

void makeLevel() {
  unit_bench::makeRollingLevel(STEP_MS, MAP_WIDTH);
  CAnimScriptDef& def = getWorldMgr()->d_pAnimalMgr->d_def;
  def.d_animalDef[STEG_SLOT].active = 1;
  def.d_animalDef[STEG_SLOT].typeId = ANIMAL_STEG;
  def.d_animalDef[STEG_SLOT].controller = MOTION_GROUND_NORMAL;
  def.d_animalDef[DOODLEBUG_SLOT].active = 1;
  def.d_animalDef[DOODLEBUG_SLOT].index = DOODLEBUG_SLOT;
  def.d_animalDef[DOODLEBUG_SLOT].typeId = ANIMAL_DOODLEBUG;
  def.d_animalDef[DOODLEBUG_SLOT].controller = MOTION_FLIGHT;
  CBrain::s_giveParts = giveParts;
}

struct Bodies {
  Bodies(std::size_t n, std::uint32_t type) {
    makeLevel();
    const bool flier = type == ANIMAL_DOODLEBUG;
    for (std::size_t i = 0; i < n; ++i) {
      auto unit = unit_bench::placeUnit(type, flier ? MOTION_FLIGHT : MOTION_GROUND_NORMAL,
                                        flier ? DOODLEBUG_SLOT : STEG_SLOT, i, 1000.0f, 100.0f, flier ? 1500.0f : 0.0f);
      CBrain* brain = unit->getBrain();
      auto* actuator = static_cast<CActuator*>(brain->d_pActuator);
      actuator->d_walkSpeed = 60.0f;
      actuator->d_runSpeed = 200.0f;
      actuator->d_turnSpeed = 90.0f;
      units.push_back(std::move(unit));
    }
  }
  ~Bodies() {
    units.clear();
    CBrain::s_giveParts = nullptr;
  }
  std::vector<std::unique_ptr<CAnimal>> units;
};

void runSteps(benchmark::State& state, std::uint32_t type) {
  PromptGroup group;
  s_group = &group;
  {
    Bodies level(static_cast<std::size_t>(state.range(0)), type);
    std::uint32_t step = 0;
    for (auto _ : state) {
      getProjData()->gameTime += STEP_MS;
      // Every 30 steps each body is sent a new way, 60 degrees round from the last.
      const bool order = step++ % 30 == 0;
      const float angle = static_cast<float>(step / 30) * 1.0471976f;
      const Vector3 heading(std::cos(angle), std::sin(angle), 0.0f);
      for (auto& unit : level.units) {
        CBrain* brain = unit->getBrain();
        CObjAnimInstance* motion = brain->getMotionController();
        auto* actuator = static_cast<CActuator*>(brain->d_pActuator);
        if (order) actuator->moveTo(heading, 30 * STEP_MS, 1, motion->d_physical.position + heading * 2000.0f);
        actuator->actuate();
        motion->update();
      }
    }
    Vector3 at;
    level.units.front()->GetCurrentPosition(at);
    benchmark::DoNotOptimize(at);
  }
  s_group = nullptr;
}

void BM_HerdAnimalStep(benchmark::State& state) { runSteps(state, ANIMAL_STEG); }
BENCHMARK(BM_HerdAnimalStep)->Arg(10)->Arg(100)->Arg(1000);

void BM_FlyingCreatureStep(benchmark::State& state) { runSteps(state, ANIMAL_DOODLEBUG); }
BENCHMARK(BM_FlyingCreatureStep)->Arg(10)->Arg(100)->Arg(1000);

// Anchor: per body, a position moved at its speed along a unit heading.
void BM_BareHeadingStep(benchmark::State& state) { unit_bench::bareHeadingSteps(state, 60.0f); }
BENCHMARK(BM_BareHeadingStep)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  // A herd animal steers, picks its animation and fits the ground; a flying creature flies its
  // goal-point course. The anchor only moves a point.
  for (const char* n : {"10", "100", "1000"}) {
    bench_support::addRatio(std::string("BM_HerdAnimalStep/") + n, std::string("BM_BareHeadingStep/") + n, 0.003);
    bench_support::addRatio(std::string("BM_FlyingCreatureStep/") + n, std::string("BM_BareHeadingStep/") + n, 0.0008);
  }
  return bench_support::runWithRatios(argc, argv);
}
