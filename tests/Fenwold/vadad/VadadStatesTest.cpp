// The walker's ground states on a main machine, driven by scripted controls on the input map.
#include "Fenwold/flow/InputMap.h"
#include "ai/Brain.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "CountingWeaponSet.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "support/TraceCapture.h"
#include "utility/LList.h"
#include "VadadMotionFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vadad_states_test {

namespace {

// What runs when no walker state accepts (the plane's flying state in the game); it gives
// way on the next update, as the flying state does once its test fails.
class CFallbackState : public CFState {
 public:
  bool begin(CFStateData* d) override {
    d->type = CFStateData::DURING;
    return false;
  }
  bool during(CFStateData* d) override {
    d->type = CFStateData::END;
    return true;
  }
  bool end(CFStateData* d) override {
    d->type = CFStateData::SELECT;
    return false;
  }
  bool test(CFStateData*) override { return false; }
  std::int32_t getId() override { return 14; }
};

constexpr std::uint32_t FWD = 0x1, BACK = 0x2, STRAFE = 0x4, STRAFE_L = 0x8, STRAFE_R = 0x10, JUMP = 0x40,
                        XFORM = 0x80, TURN_L = 0x100, TURN_R = 0x200, AIM_U = 0x400, AIM_D = 0x800,
                        FREE_AIM = 0x1000, FIRE_1 = 0x2000, FIRE_2 = 0x4000, CYCLE = 0x8000, SELECT_3 = 0x10000;

class VadadStatesTest : public VadadMotionTest {
 protected:
  void SetUp() override {
    VadadMotionTest::SetUp();
    if (!pElementMem) initListElementPool();  // the machine's state list
    CMechData& r = motion->record;
    r.WalkingSpeedMps = 4.0f;
    r.WalkingTurnSpeed = 2.0f;
    r.TwinStickYawSpeed = 3.0f;
    r.TwinStickPitchSpeed = 1.5f;
    r.TwinStickYawAcceleration = 1.0f;
    r.TwinStickYawMaxSpeed = 10.0f;
    actuator.brain = &brain;
    actuator.motion = motion;
    brain.d_pActuator = &actuator;
    brain.d_inputMap = &map;
    brain.d_pTorsoActuator = &aim;
    brain.d_pWeaponSet = &weapons;
    r.FreeAimAllowWalkThreshold = 0.5f;
    r.FreeAimAllowStrafeThreshold = 0.5f;
    r.FreeAimYawSpeed = 1.0f;
    r.FreeAimPitchSpeed = 1.0f;
    std::uint32_t* m = brain.d_controls.mask;
    m[VC_MOVE_FORWARD] = FWD, m[VC_MOVE_BACKWARD] = BACK, m[VC_STRAFE] = STRAFE;
    m[VC_STRAFE_LEFT] = STRAFE_L, m[VC_STRAFE_RIGHT] = STRAFE_R, m[VC_JUMP] = JUMP, m[VC_TRANSFORM] = XFORM;
    m[VC_TURN_LEFT] = TURN_L, m[VC_TURN_RIGHT] = TURN_R, m[VC_AIM_UP] = AIM_U, m[VC_AIM_DOWN] = AIM_D;
    m[VC_FREE_AIM] = FREE_AIM, m[VC_FIRE_PRIMARY] = FIRE_1, m[VC_FIRE_SECONDARY] = FIRE_2;
    m[VC_CYCLE_WEAPON] = CYCLE, m[VC_SELECT_WEAPON_3] = SELECT_3;
    aimMachine.d_pStateData = &aimStep;
    aimMachine.addState(new CVadadFreeAimState(&brain), false);
    aimMachine.addState(new CVadadAimIdleState(&brain), true);
    main.d_pStateData = &step;
    main.addState(new CVadadWalkState(&brain), false);
    main.addState(new CVadadStrafeState(&brain), false);
    main.addState(new CVadadIdleState(&brain), false);
    main.addState(new CVadadDeathState(&brain), false);
    main.addState(new CFallbackState, true);
  }

  // Held controls at full strength (pressed ones too); the rest released.
  void controls(std::uint32_t held, std::uint32_t pressed = 0, float strength = 500.0f) {
    map.reset();
    map.m_held0 = held;
    map.m_pressed0 = pressed;
    for (std::uint32_t bit = 0; bit < 31; ++bit) {
      map.m_analog0[bit] = ((held | pressed) & (1u << bit)) ? strength : 0.0f;
    }
  }
  std::int32_t current() const { return main.d_pCurrent ? main.d_pCurrent->getId() : -1; }
  std::int32_t currentAim() const { return aimMachine.d_pCurrent ? aimMachine.d_pCurrent->getId() : -1; }
  // One logic step of the brain: main machine, then aim machine.
  void update() {
    main.update();
    aimMachine.update();
  }

  CVadadMotionActuator actuator;
  CInputMap map;
  CFStateData step;
  CFStateMgr main{true};
  CVadadTorsoActuator aim{&brain};
  CountingWeaponSet weapons{&brain};
  CFStateData aimStep;
  CFStateMgr aimMachine{true};
};

TEST_F(VadadStatesTest, ScriptedControlsWalkStrafeAndIdle) {
  struct Row {
    const char* what;
    std::uint32_t held, pressed;
    float forwardSpeed;  // of the main body before the update
    std::int32_t state, motionState;
  };
  const std::vector<Row> script = {
      {"nothing to do: idle by its test", 0, 0, 0.0f, CVadadState::IDLE, 1},
      {"stick forward with a transform press: walk ignores the press", FWD, XFORM, 0.0f, CVadadState::WALK, 2},
      {"stick forward", FWD, 0, 0.0f, CVadadState::WALK, 2},
      {"stick released while still faster than 1.0", 0, 0, 3.0f, CVadadState::WALK, 2},
      {"slowed to 1.0: idle", 0, 0, 1.0f, CVadadState::IDLE, 1},
      {"strafe held to the right", STRAFE | STRAFE_R, 0, 0.0f, CVadadState::STRAFE, 4},
      {"strafe held with the stick forward stays strafing", STRAFE | FWD, 0, 0.0f, CVadadState::STRAFE, 4},
      {"strafe released, stick forward: walk", FWD, 0, 0.0f, CVadadState::WALK, 2},
      {"a transform press leaves the walker states", FWD, XFORM, 0.0f, 14, 2},
  };
  for (const Row& row : script) {
    SCOPED_TRACE(row.what);
    motion->inertiaMovement.m_forwardSpeed = row.forwardSpeed;
    controls(row.held, row.pressed);
    main.update();
    EXPECT_EQ(current(), row.state);
    EXPECT_EQ(actuator.actuationState, row.motionState);
  }
}

// The hand weapon's third blow swings the legs as well: an idle walker stands it out whatever
// the controls ask, and goes where they ask once it is over.
TEST_F(VadadStatesTest, IdleStandsOutTheHandWeaponsThirdBlow) {
  controls(0);
  main.update();
  ASSERT_EQ(current(), CVadadState::IDLE);
  weapons.thirdBlow = true;
  struct Row {
    const char* what;
    std::uint32_t held, pressed;
  };
  const Row during[] = {
      {"stick forward", FWD, 0},
      {"strafe held", STRAFE | STRAFE_R, 0},
      {"jump pressed", 0, JUMP},
      {"transform pressed", 0, XFORM},
  };
  for (const Row& row : during) {
    SCOPED_TRACE(row.what);
    for (int i = 0; i < 3; ++i) {
      controls(row.held, row.pressed);
      main.update();
      EXPECT_EQ(current(), CVadadState::IDLE);
      EXPECT_EQ(actuator.actuationState, 1);
    }
  }
  weapons.thirdBlow = false;
  controls(FWD);
  main.update();
  EXPECT_EQ(current(), CVadadState::WALK);
}

TEST_F(VadadStatesTest, DemandsFollowTheAxes) {
  controls(FWD);
  main.update();
  ASSERT_EQ(current(), CVadadState::WALK);
  // Forward is negative on the axis: the demand is the full walking speed forward.
  EXPECT_FLOAT_EQ(actuator.forwardDemand, 4.0f);
  EXPECT_FLOAT_EQ(actuator.strafeDemand, 0.0f);

  controls(STRAFE | STRAFE_L | BACK, 0, 250.0f);
  main.update();
  ASSERT_EQ(current(), CVadadState::STRAFE);
  EXPECT_FLOAT_EQ(actuator.strafeDemand, -250.0f * 0.002f * 5.0f);
  EXPECT_FLOAT_EQ(actuator.forwardDemand, 250.0f * 4.0f * -0.002f);
}

TEST_F(VadadStatesTest, SingleStickTurnsThroughTheActuatorAndStrafesWithoutTurning) {
  brain.d_controlStyle = VADAD_STYLE_SINGLE_STICK;
  controls(FWD | TURN_R);
  main.update();
  ASSERT_EQ(current(), CVadadState::WALK);
  // Squared response of a full stick is 500; times the walking turn speed and 0.002.
  EXPECT_FLOAT_EQ(actuator.turnDemand, 500.0f * 2.0f * 0.002f);

  controls(STRAFE | TURN_R);
  main.update();
  ASSERT_EQ(current(), CVadadState::STRAFE);
  EXPECT_FLOAT_EQ(actuator.turnDemand, 0.0f);
}

TEST_F(VadadStatesTest, TwinStickYawSpeedsUpOnlyOutsideTheBand) {
  brain.d_controlStyle = VADAD_STYLE_TWIN_STICK;
  const float base = 500.0f * 3.0f * 0.002f;
  controls(FWD | TURN_R);
  main.update();
  const float first = actuator.turnDemand;
  main.update();
  EXPECT_GT(first, base);
  EXPECT_GT(actuator.turnDemand, first);
  // Inside the band the bias is cleared and the rate is the stick's alone.
  controls(FWD | TURN_R, 0, 300.0f);
  main.update();
  const float squared = (300.0f * 0.002f) * (300.0f * 0.002f) * 500.0f;
  EXPECT_FLOAT_EQ(actuator.turnDemand, squared * 3.0f * 0.002f);
  EXPECT_EQ(brain.twinStickYawBias, 0.0f);
}

// In the keyboard-and-mouse style the walker turns by the mouse, not by the turn actions;
// while the rim warden's direct walk drives, its turn actions must steer.
TEST_F(VadadStatesTest, KeyboardAndMouseTurnsByTheMouseUnlessTheDirectWalkDrives) {
  brain.d_controlStyle = VADAD_STYLE_KEYBOARD_MOUSE;
  brain.d_autoAimEnabled = 1;
  motion->record.MouseYawTurnMaxSpeed = 1.5f;
  for (std::uint8_t directWalk : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(directWalk));
    brain.directWalkFlag = directWalk;
    controls(FWD | TURN_R);
    map.m_mouseX = 0.0f;  // the mouse at the screen's centre
    main.update();
    ASSERT_EQ(current(), CVadadState::WALK);
    EXPECT_FLOAT_EQ(actuator.turnDemand, directWalk ? 500.0f * 1.5f * 0.002f : 0.0f);
  }
}

TEST_F(VadadStatesTest, IdleAimPitchOnlyWithoutAutoAim) {
  brain.d_controlStyle = VADAD_STYLE_TWIN_STICK;
  for (std::uint8_t autoAim : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(autoAim));
    brain.d_autoAimEnabled = autoAim;
    motion->freeAimMovement.setPitch(0.0f);
    motion->freeAimMovement.m_pitchRate = 0.0f;
    controls(AIM_U);
    main.update();
    ASSERT_EQ(current(), CVadadState::IDLE);
    if (autoAim) {
      EXPECT_EQ(motion->freeAimMovement.m_pitchRate, 0.0f);
    } else {
      EXPECT_NE(motion->freeAimMovement.m_pitchRate, 0.0f);
    }
  }
}

TEST_F(VadadStatesTest, JumpAndWalkLatches) {
  // A walker holding jump on the ground stands idle (in the air it does not start idle: the
  // held jump is the jet pack's); walking with jump held from before does not refuse until
  // jump was let go once.
  standAt(Vector3(10000.0f, 10000.0f, 200.0f));
  controls(JUMP);
  main.update();
  EXPECT_EQ(current(), 14);
  standAt(Vector3(10000.0f, 10000.0f, 0.0f));
  main.update();
  EXPECT_EQ(current(), CVadadState::IDLE);
  controls(FWD | JUMP);
  main.update();
  EXPECT_EQ(current(), CVadadState::WALK);
  controls(FWD);
  main.update();
  EXPECT_EQ(current(), CVadadState::WALK);
  controls(FWD | JUMP);
  main.update();
  EXPECT_NE(current(), CVadadState::WALK);
}

TEST_F(VadadStatesTest, HoveringMachinesLeaveTheWalkerStates) {
  controls(FWD);
  main.update();
  ASSERT_EQ(current(), CVadadState::WALK);
  actuator.actuationState = CVadadMotionActuator::HOVER;
  main.update();
  EXPECT_EQ(current(), 14);
  controls(0);
  main.update();
  main.update();
  EXPECT_EQ(current(), 14);
}

TEST_F(VadadStatesTest, WeaponControlsInEveryWalkerState) {
  struct Row {
    const char* what;
    std::uint32_t move, held, pressed;
    std::int32_t state;
    std::uint32_t primary, secondary, cycles, selections;
  };
  // Fire is active when pressed or held; cycle acts on the press only, select also on a
  // held control pushed beyond 450.
  const Row rows[] = {
      {"idle, fire held", 0, FIRE_1 | FIRE_2, 0, CVadadState::IDLE, 1, 1, 0, 0},
      {"walk, cycle and select pressed", FWD, 0, CYCLE | SELECT_3, CVadadState::WALK, 0, 0, 1, 1},
      {"walk, cycle and select held", FWD, CYCLE | SELECT_3, 0, CVadadState::WALK, 0, 0, 0, 1},
      {"strafe, fire pressed", STRAFE, 0, FIRE_1 | FIRE_2, CVadadState::STRAFE, 1, 1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    weapons.resetCounts();
    controls(row.move | row.held, row.pressed);
    update();
    EXPECT_EQ(current(), row.state);
    EXPECT_EQ(weapons.primaryShots, row.primary);
    EXPECT_EQ(weapons.secondaryShots, row.secondary);
    EXPECT_EQ(weapons.cycles, row.cycles);
    EXPECT_EQ(weapons.selections, row.selections);
  }
}

TEST_F(VadadStatesTest, FreeAimFreezesTheWalkAndHandsBackToTracking) {
  brain.d_controlStyle = VADAD_STYLE_SINGLE_STICK;
  controls(0);
  update();
  EXPECT_EQ(currentAim(), CVadadState::AIM_IDLE);
  EXPECT_EQ(aim.GetCurrentState(), 2);

  // Walking fast when free aim starts: the walk is kept, cut to the walking speed; a strafe
  // below half the strafe speed is dropped.
  motion->inertiaMovement.m_forwardSpeed = 6.0f;
  motion->inertiaMovement.m_sideSpeed = 2.0f;
  // The idle state's zero demand lets the walk run down slowly, so it is still fast.
  CSmoothedInput& forward = motion->inertiaMovement.m_inputs[CBehaveBody::INPUT_FORWARD];
  forward.m_lastInput = forward.m_output = 6.0f;
  forward.m_level = 1.0f;
  forward.m_fallTime = 10.0f;
  controls(FREE_AIM, 0, 100.0f);
  update();
  EXPECT_EQ(currentAim(), CVadadState::FREE_AIM);
  EXPECT_EQ(aim.GetCurrentState(), 1);
  EXPECT_FLOAT_EQ(actuator.forwardDemand, 4.0f);
  EXPECT_FLOAT_EQ(actuator.strafeDemand, 0.0f);

  controls(0);
  update();
  EXPECT_EQ(currentAim(), CVadadState::AIM_IDLE);
  EXPECT_EQ(aim.GetCurrentState(), 2);
}

TEST_F(VadadStatesTest, FreeAimNeedsItsControlAboveTheThresholdAndEnabled) {
  struct Row {
    const char* what;
    float value;
    std::uint8_t disabled;  // set every update in the twin-stick style
    std::int32_t moveMode, state;
  };
  const Row rows[] = {
      {"held firmly", 100.0f, 0, 0, CVadadState::FREE_AIM},
      {"held lightly", 51.0f, 0, 0, CVadadState::AIM_IDLE},
      {"twin stick", 100.0f, 1, 0, CVadadState::AIM_IDLE},
      {"plane", 100.0f, 0, 3, CVadadState::AIM_IDLE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    brain.d_controls.freeAimDisabled = row.disabled;
    brain.moveMode = row.moveMode;
    controls(FREE_AIM, 0, row.value);
    aimMachine.update();
    aimMachine.update();
    EXPECT_EQ(currentAim(), row.state);
    controls(0);
    aimMachine.update();
  }
}

TEST_F(VadadStatesTest, TraceNamesEachStateEntryAndWeaponControl) {
  testing_support::TraceCapture capture;
  controls(0);
  update();
  controls(FWD | FIRE_1);
  update();
  EXPECT_EQ(capture.lines(),
            "trace: state idle\n"
            "trace: state aim idle\n"
            "trace: state walk\n"
            "trace: weapon firePrimary\n");
}

// The trace is the player's: a machine the AI drives walks, fires and transforms in silence.
TEST_F(VadadStatesTest, AMachineTheAIDrivesLeavesNoTrace) {
  brain.pMechAIBrain = new CBrain(nullptr);  // the brain owns it
  testing_support::TraceCapture capture;
  controls(0);
  update();
  controls(FWD | FIRE_1);
  update();
  brain.setMoveMode(CVadadMotion::MOVE_PLANE);
  EXPECT_EQ(capture.lines(), "");
  EXPECT_EQ(brain.moveMode, CVadadMotion::MOVE_PLANE);
}

struct DeathCase {
  const char* what;
  std::uint32_t held;
  std::int32_t before;
  float z = 0.0f;  // the machine's height above the ground
};

class VadadDeathTest : public VadadStatesTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(VadadDeathTest, PlaysOnceThenRests) {
  CMechData& r = motion->record;
  r.MechDeathDuration = 100;
  r.MechDeathModelRemoveDelay = 50;
  standAt(Vector3(10000.0f, 10000.0f, GetParam().z));
  controls(GetParam().held);
  update();
  ASSERT_EQ(current(), GetParam().before);

  brain.d_dead = 1;
  // Steps of 33 ms: 33 and 66 and 99 play the death, 132 is past its duration.
  const std::uint8_t hidden[] = {0, 1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    update();
    EXPECT_EQ(current(), CVadadState::DEATH);
    EXPECT_EQ(brain.hideModel, hidden[i]) << "update " << i;
    EXPECT_EQ(brain.deathSequenceOver, i == 3 ? 1 : 0) << "update " << i;
  }
  EXPECT_EQ(actuator.actuationState, CVadadMotionActuator::DEATH);
  EXPECT_EQ(brain.playerTargetable, 0);
  EXPECT_EQ(brain.hudFadedOut, 1);
  EXPECT_EQ(weapons.deathWeaponShots, 1u);
  EXPECT_EQ(weapons.deathWeaponUpdates, 3u);
  // Chosen again, it stays without replaying anything.
  for (int i = 0; i < 5; ++i) update();
  EXPECT_EQ(current(), CVadadState::DEATH);
  EXPECT_EQ(weapons.deathWeaponShots, 1u);
  EXPECT_EQ(weapons.deathWeaponUpdates, 3u);
}

INSTANTIATE_TEST_SUITE_P(FromEveryState, VadadDeathTest,
                         ::testing::Values(DeathCase{"idle", 0, CVadadState::IDLE},
                                           DeathCase{"walk", FWD, CVadadState::WALK},
                                           DeathCase{"strafe", STRAFE, CVadadState::STRAFE},
                                           DeathCase{"noWalkerState", JUMP, 14, 200.0f}),
                         [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.what); });

}  // namespace

}  // namespace vadad_states_test
