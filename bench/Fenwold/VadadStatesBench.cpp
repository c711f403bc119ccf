// One logic step of the player machine's behaviour-state machines for 4 machines beside its
// anchor:
//   each machine's main machine (walk, strafe, jump, leap attack, idle, hover, landing,
//   death) and aim machine (free aim, aim idle) update once, the controls cycling through
//   walk, strafe and standing still so that states hand over
//   vs  the same number of updates of a state machine of trivial states
// and the same for 4 planes, the controls cycling through flying, a barrel roll and a climb.
// The aim is a budget: under 10 us per machine a step (addTiming prints it).
#include "support/BrainBody.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadJumpStates.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadFlightStates.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/VadadTransformStates.h"
// The weapon set only counts what the states ask, as in the states' tests.
#include "../../tests/Fenwold/vadad/CountingWeaponSet.h"
#include "GameObjects/PhysicsObject.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Each Machine wires a brain, its motion, actuators, weapon counter and input map to two state
// managers, one for the main behaviour and one for aiming. A benchmark step writes one scripted
// control mask into every machine's input map and then updates the main manager before the aim
// manager. The anchor updates the same number of managers filled with TrivialState, so the ratios
// registered in main compare the cost of the real states with that of the bare state machinery.
// setUpWorld has to run before a Machine or a manager is built.
constexpr int MACHINES = 4;
// Each mask is a single bit, and its bit index is also the analogue slot that controls() fills:
// FWD is slot 0 and FIRE (0x2000) is slot 13.
constexpr std::uint32_t FWD = 0x1, STRAFE = 0x4, STRAFE_R = 0x10, FIRE = 0x2000;
constexpr std::uint32_t MAN = 0x4000, MAN_R = 0x8000, MAN_U = 0x10000, PLANE_TURN_R = 0x20000;

// The parts hold raw pointers to one another, so a Machine must stay at one address for its whole
// life. The benchmarks keep each one behind a unique_ptr, so growth of the vector does not move
// it.
struct Machine {
  Machine() {
    // Built in the body because it needs the addresses of the particle and the brain. The brain is
    // then pointed back at it, before any state is created.
    motion = std::make_unique<CVadadMotion>(nullptr, nullptr, &particle, &brain);
    brain.motion = motion.get();
    // The particle shares the motion's own position vector, so a write to worldPos() is seen by
    // both without a copy.
    particle.position = &motion->worldPos();
    CMechData& r = motion->record;
    r.WalkingSpeedMps = 4.0f;
    r.WalkingStrafeSpeed = 5.0f;
    r.WalkingTurnSpeed = 2.0f;
    r.TwinStickYawSpeed = 3.0f;
    r.TwinStickPitchSpeed = 1.5f;
    actuator.brain = &brain;
    brain.d_pActuator = &actuator;
    brain.d_pTorsoActuator = &aim;
    brain.d_pWeaponSet = &weapons;
    brain.d_inputMap = &map;
    brain.d_controls.mask[VC_MOVE_FORWARD] = FWD;
    brain.d_controls.mask[VC_STRAFE] = STRAFE;
    brain.d_controls.mask[VC_STRAFE_RIGHT] = STRAFE_R;
    brain.d_controls.mask[VC_FIRE_PRIMARY] = FIRE;
    brain.d_controls.mask[VC_MANOEUVRE] = MAN;
    brain.d_controls.mask[VC_MANOEUVRE_RIGHT] = MAN_R;
    brain.d_controls.mask[VC_MANOEUVRE_UP] = MAN_U;
    brain.d_controls.mask[VC_PLANE_TURN_RIGHT] = PLANE_TURN_R;
    actuator.motion = motion.get();
    r.FlyingSpeed = 30.0f;
    r.FlyingYawSpeed = 2.0f;
    r.FlyingPitchSpeed = 1.5f;
    r.FlyingStrafeSpeed = 10.0f;
    r.FlyingStrafeDuration = 0.25f;
    r.FlyingClimbTime = 0.2f;
    r.FlyingClimbRollTime = 0.1f;
    r.MaxCeiling = 4000.0f;
    mainMachine.d_pStateData = &mainStep;
    // The second argument marks a default state. Among these 16 states the idle state and the
    // flying state both carry it, one for standing and one for flight.
    mainMachine.addState(new CVadadWalkState(&brain), false);
    mainMachine.addState(new CVadadStrafeState(&brain), false);
    mainMachine.addState(new CVadadJumpState(&brain), false);
    mainMachine.addState(new CVadadLeapAttackState(&brain), false);
    mainMachine.addState(new CVadadIdleState(&brain), true);
    mainMachine.addState(new CVadadJetPackHoverState(&brain), false);
    mainMachine.addState(new CVadadLandingState(&brain), false);
    mainMachine.addState(new CVadadTransformToPlaneState(&brain), false);
    mainMachine.addState(new CVadadTransformToWalkerState(&brain), false);
    mainMachine.addState(new CVadadRollLeftState(&brain), false);
    mainMachine.addState(new CVadadRollRightState(&brain), false);
    mainMachine.addState(new CVadadClimbState(&brain), false);
    mainMachine.addState(new CVadadDiveState(&brain), false);
    mainMachine.addState(new CVadadFlyingState(&brain), true);
    mainMachine.addState(new CVadadSelfRightState(&brain), false);
    mainMachine.addState(new CVadadDeathState(&brain), false);
    aimMachine.d_pStateData = &aimStep;
    aimMachine.addState(new CVadadFreeAimState(&brain), false);
    aimMachine.addState(new CVadadAimIdleState(&brain), true);
  }
  // Replaces the whole input, so a control held in the last step is released unless it is in the
  // new mask. For FWD | FIRE (0x2001), analogue slots 0 and 13 get 500 and the others 0. The loop
  // covers bits 0 to 30, so a new control mask has to stay below bit 31.
  void controls(std::uint32_t held) {
    map.reset();
    map.m_held0 = held;
    for (std::uint32_t bit = 0; bit < 31; ++bit) map.m_analog0[bit] = (held & (1u << bit)) ? 500.0f : 0.0f;
  }

  // Declared before the brain, whose initialiser takes its address. The brain in turn comes before
  // the motion, aim and weapons that point to it, so it is destroyed after them.
  CBrainBody brainBody;

  CVadadBrain brain{&brainBody};
  CPhysicsParticle particle;
  std::unique_ptr<CVadadMotion> motion;
  CVadadMotionActuator actuator;
  CVadadTorsoActuator aim{&brain};
  CountingWeaponSet weapons{&brain};
  CInputMap map;
  CFStateData mainStep, aimStep;
  CFStateMgr mainMachine{true};
  CFStateMgr aimMachine{true};
};

// Each benchmark calls this, so the element pool is created only if none exists yet. The fixed
// frame time gives every update the same time step, however fast the host runs.
void setUpWorld() {
  if (!pElementMem) initListElementPool();
  getProjData()->setFrameTime(33);
}

void BM_StateUpdates4Machines(benchmark::State& state) {
  setUpWorld();
  std::vector<std::unique_ptr<Machine>> machines;
  for (int i = 0; i < MACHINES; ++i) machines.push_back(std::make_unique<Machine>());
  const std::uint32_t script[] = {FWD | FIRE, FWD, STRAFE | STRAFE_R, 0};
  std::uint32_t step = 0;
  for (auto _ : state) {
    // Each script entry is held for 8 steps, so a full cycle takes 32: steps 0 to 7 walk and fire,
    // 8 to 15 walk, 16 to 23 strafe right, 24 to 31 hold nothing, and step 32 walks and fires
    // again.
    const std::uint32_t held = script[(step++ / 8) % 4];
    for (auto& m : machines) {
      m->controls(held);
      // Cleared before both updates so that forward speed left by one step does not carry into the
      // next.
      m->motion->inertiaMovement.m_forwardSpeed = 0.0f;
      m->mainMachine.update();
      m->aimMachine.update();
      benchmark::DoNotOptimize(m->actuator.forwardDemand);
    }
  }
}
BENCHMARK(BM_StateUpdates4Machines);

void BM_FlightStateUpdates4Machines(benchmark::State& state) {
  setUpWorld();
  std::vector<std::unique_ptr<Machine>> machines;
  for (int i = 0; i < MACHINES; ++i) {
    auto m = std::make_unique<Machine>();
    // Starts the plane at a height of 3000, under the MaxCeiling of 4000 set in the constructor.
    m->motion->worldPos() = Vector3{20000.0f, 20000.0f, 3000.0f};
    m->brain.setMoveMode(CVadadMotion::MOVE_PLANE);
    machines.push_back(std::move(m));
  }
  const std::uint32_t script[] = {PLANE_TURN_R | FIRE, MAN | MAN_R, 0, MAN | MAN_U};
  std::uint32_t step = 0;
  for (auto _ : state) {
    // Entries last 12 steps here. Step 30 gives 30 / 12 = 2, the empty entry that separates the
    // roll from the climb.
    const std::uint32_t held = script[(step++ / 12) % 4];
    for (auto& m : machines) {
      m->controls(held);
      m->mainMachine.update();
      m->aimMachine.update();
      benchmark::DoNotOptimize(m->motion->inertiaMovement.m_pitchRate);
    }
  }
}
BENCHMARK(BM_FlightStateUpdates4Machines);

// Trivial states: a test that refuses, and a default that stays.
class TrivialState : public CFState {
 public:
  explicit TrivialState(bool stays) : d_stays(stays) {}
  // A state reports its next phase through the shared data: begin moves it on to DURING, and end
  // hands it back to SELECT.
  bool begin(CFStateData* d) override {
    d->type = CFStateData::DURING;
    return false;
  }
  bool during(CFStateData*) override { return d_stays; }
  bool end(CFStateData* d) override {
    d->type = CFStateData::SELECT;
    return false;
  }
  bool test(CFStateData*) override { return false; }
  std::int32_t getId() override { return 0; }
  bool d_stays;
};

void BM_TrivialStateUpdates4(benchmark::State& state) {
  setUpWorld();
  struct Trivial {
    CFStateData data;
    CFStateMgr machine{true};
  };
  std::vector<std::unique_ptr<Trivial>> machines;
  // Eight managers match the main and aim managers of four machines, so both sides make eight
  // update calls per iteration.
  for (int i = 0; i < 2 * MACHINES; ++i) {
    auto t = std::make_unique<Trivial>();
    t->machine.d_pStateData = &t->data;
    // Three states whose test refuses, then the default, give each manager candidates to turn
    // down.
    for (int k = 0; k < 3; ++k) t->machine.addState(new TrivialState(true), false);
    t->machine.addState(new TrivialState(true), true);
    machines.push_back(std::move(t));
  }
  for (auto _ : state) {
    for (auto& t : machines) {
      t->machine.update();
      benchmark::DoNotOptimize(t->data.type);
    }
  }
}
BENCHMARK(BM_TrivialStateUpdates4);

}  // namespace

int main(int argc, char** argv) {
  // The states read the controls and steer through the bodies' smoothed inputs each update:
  // far more than a trivial state's return.
  bench_support::addRatio("BM_StateUpdates4Machines", "BM_TrivialStateUpdates4", 0.02);
  // An iteration updates all four machines, so the budget of 10 us each becomes 40 us.
  bench_support::addTiming("BM_StateUpdates4Machines", "budget: under 40 us for the 4 machines");
  bench_support::addRatio("BM_FlightStateUpdates4Machines", "BM_TrivialStateUpdates4", 0.02);
  bench_support::addTiming("BM_FlightStateUpdates4Machines", "budget: under 40 us for the 4 planes");
  return bench_support::runWithRatios(argc, argv);
}
