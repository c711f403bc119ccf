// The transformations and the plane's flight states on a full main machine, driven by
// scripted controls on the input map and the animation events of the motion object.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadFlightStates.h"
#include "Fenwold/vadad/VadadParticles.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/VadadTransformStates.h"
#include "CountingWeaponSet.h"
#include "support/TraceCapture.h"
#include "utility/LList.h"
#include "VadadMotionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <vector>

namespace vadad_plane_states_test {

namespace {

// Kept as float so the expected angles are worked out in the same precision as the body's float
// angles.
constexpr float PI = std::numbers::pi_v<float>;

// Where the landing state goes: it takes the machine from the walker transformation (motion
// state 8) and hands it to the walker states on the next update.
class CLandingFake : public CFState {
 public:
  // The pointer is borrowed: the actuator belongs to the fixture and must outlive the state
  // machine that holds this state.
  explicit CLandingFake(CVadadMotionActuator* a) : actuator(a) {}
  // Setting the next step type and returning false lets the machine run that step within the same
  // update; returning true ends the update. This is why one update can end the walker
  // transformation and already have the landing as its current state.
  bool begin(CFStateData* d) override {
    actuator->actuationState = CVadadMotionActuator::LANDING;
    d->type = CFStateData::DURING;
    return false;
  }
  bool during(CFStateData* d) override {
    // The first during step holds the state for the rest of that update, so a test can see id 9.
    // The second resets the counter for a later landing and moves on to the end step.
    if (updates++ == 0) return true;
    updates = 0;
    d->type = CFStateData::END;
    return false;
  }
  bool end(CFStateData* d) override {
    actuator->actuationState = CVadadMotionActuator::IDLE;
    d->type = CFStateData::SELECT;
    return false;
  }
  // Only the walker transformation's motion state admits the landing. begin() overwrites that
  // motion state and end() leaves IDLE, so once it has run the landing does not qualify again by
  // itself.
  bool test(CFStateData*) override { return actuator->actuationState == CVadadMotionActuator::TRANSFORM_TO_WALKER; }
  std::int32_t getId() override { return 9; }
  CVadadMotionActuator* actuator;
  int updates = 0;
};

// Each name is a separate bit, so controls can be joined with | into one mask. The highest is bit
// 22, inside the 31 bits that controls() fills with analog values.
constexpr std::uint32_t FWD = 0x1, BACK = 0x2, STRAFE = 0x4, JUMP = 0x40, XFORM = 0x80, FIRE_1 = 0x100,
                        CYCLE = 0x200, PLANE_TURN_L = 0x400, PLANE_TURN_R = 0x800, PLANE_UP = 0x1000,
                        PLANE_DOWN = 0x2000, MAN = 0x4000, MAN_L = 0x8000, MAN_R = 0x10000, MAN_U = 0x20000,
                        MAN_D = 0x40000, PLANE_FIRE_1 = 0x80000, PLANE_FIRE_2 = 0x100000, PLANE_CYCLE = 0x200000,
                        SELECT_2 = 0x400000;

// Holds a brain, actuator, input map and state machine wired together by hand. A test sets
// controls, sends animation events, calls main->update() once per frame and then reads the body,
// actuator, brain and step. SetUp can be run again through restart(), so it has to bring back each
// member that a test changes.
class VadadPlaneStatesTest : public VadadMotionTest {
 protected:
  void SetUp() override {
    // Fresh for each run of SetUp: some tables run a new machine per row.
    brain.~CVadadBrain();
    // Built again at the same address, because aim and weapons were constructed with &brain and
    // are not constructed again here.
    new (&brain) CVadadBrain(&brainBody);
    // The assignment also clears the actuator's pointers, so brain and motion have to be connected
    // again further down.
    actuator = CVadadMotionActuator{};
    weapons.resetCounts();
    aim.d_state = CVadadTorsoActuator::FOLLOW_BODY;
    aim.d_aimDistance = 0;
    step = CFStateData{};
    planeRumble = mechRumble = jumpRumble = CRumbleEffect{};
    VadadMotionTest::SetUp();
    // The pool outlives a single SetUp, so the guard keeps a restart or a later test from
    // initialising it a second time.
    if (!pElementMem) initListElementPool();
    main = std::make_unique<CFStateMgr>(true);
    CMechData& r = motion->record;
    // The tests compare against these numbers directly: a jump speed of 6 is the vertical speed
    // expected at take-off, and a transformation gravity of 2 differs from the walker's 9.8, so a
    // switch either way is visible. Changing one here means changing the expectations that use it.
    r.WalkingSpeedMps = 4.0f;
    r.TransformationGravity = 2.0f;
    r.WalkingTransformJumpSpeed = 6.0f;
    r.TransformationRollTime = 0.1f;
    r.FlyingSpeed = 30.0f;
    r.FlyingPitchSpeed = 1.5f;
    r.FlyingYawSpeed = 2.0f;
    r.FlyingStrafeSpeed = 10.0f;
    r.FlyingStrafeDuration = 0.3f;
    r.FlyingSelfRightRollTime = 0.1f;
    r.TwinStickPitchSpeed = 2.5f;
    // With inertia this small, turn and strafe speeds reach their demand within an update or two,
    // so the tests can compare them with exact products instead of waiting for a gradual build-up.
    r.FlyingYawTurnAccnInertia = r.FlyingPitchTurnAccnInertia = r.FlyingStrafeAccnInertia = 0.001f;
    r.FlyingYawTurnDccnInertia = r.FlyingPitchTurnDccnInertia = r.FlyingStrafeDccnInertia = 0.001f;
    r.FlyingClimbTime = r.FlyingDiveTime = 0.2f;
    r.FlyingClimbRollTime = r.FlyingDiveRollTime = 0.1f;
    r.FlyingClimbDelayRollTime = r.FlyingDiveDelayRollTime = 0.05f;
    r.FlyingClimbDelayClimbTime = r.FlyingDiveDelayDiveTime = 0.02f;
    r.FlyingClimbHoldCameraTime = r.FlyingDiveHoldCameraTime = 0.1f;
    actuator.brain = &brain;
    actuator.motion = motion;
    brain.d_pActuator = &actuator;
    brain.d_inputMap = &map;
    brain.d_pTorsoActuator = &aim;
    brain.d_pWeaponSet = &weapons;
    // The effects start out idle. Tests then look at left.elapsed, where 0 after an update shows
    // that the effect was started.
    for (auto* e : {&planeRumble, &mechRumble, &jumpRumble}) e->left.makeIdle();
    brain.transformToPlaneRumble = &planeRumble;
    brain.transformToMechRumble = &mechRumble;
    brain.jumpRumble = &jumpRumble;
    // The link without its animation control: the flags are set by the motion object's events.
    motion->animLink->destroy();
    std::uint32_t* m = brain.d_controls.mask;
    m[VC_MOVE_FORWARD] = FWD, m[VC_MOVE_BACKWARD] = BACK, m[VC_STRAFE] = STRAFE, m[VC_JUMP] = JUMP;
    m[VC_TRANSFORM] = XFORM, m[VC_FIRE_PRIMARY] = FIRE_1, m[VC_CYCLE_WEAPON] = CYCLE;
    m[VC_PLANE_TURN_LEFT] = PLANE_TURN_L, m[VC_PLANE_TURN_RIGHT] = PLANE_TURN_R;
    m[VC_PLANE_AIM_UP] = PLANE_UP, m[VC_PLANE_AIM_DOWN] = PLANE_DOWN, m[VC_MANOEUVRE] = MAN;
    m[VC_MANOEUVRE_LEFT] = MAN_L, m[VC_MANOEUVRE_RIGHT] = MAN_R, m[VC_MANOEUVRE_UP] = MAN_U;
    m[VC_MANOEUVRE_DOWN] = MAN_D, m[VC_PLANE_FIRE_PRIMARY] = PLANE_FIRE_1;
    m[VC_PLANE_FIRE_SECONDARY] = PLANE_FIRE_2, m[VC_PLANE_CYCLE_WEAPON] = PLANE_CYCLE;
    m[VC_SELECT_WEAPON_2] = SELECT_2;
    // The machine works on the fixture's own step record, which is why tests can read step.type
    // after an update to see which step the state stopped in.
    main->d_pStateData = &step;
    main->addState(new CVadadWalkState(&brain), false);
    main->addState(new CVadadStrafeState(&brain), false);
    main->addState(new CVadadIdleState(&brain), false);
    main->addState(new CVadadTransformToPlaneState(&brain), false);
    main->addState(new CVadadTransformToWalkerState(&brain), false);
    main->addState(new CLandingFake(&actuator), false);
    main->addState(new CVadadRollLeftState(&brain), false);
    main->addState(new CVadadRollRightState(&brain), false);
    main->addState(new CVadadClimbState(&brain), false);
    main->addState(new CVadadDiveState(&brain), false);
    main->addState(new CVadadFlyingState(&brain), true);
    main->addState(new CVadadSelfRightState(&brain), false);
    main->addState(new CVadadDeathState(&brain), false);
  }

  // Held controls at the strength (pressed ones too); the rest released.
  void controls(std::uint32_t held, std::uint32_t pressed = 0, float strength = 500.0f) {
    map.reset();
    // The masks are written after the reset and replace it, so nothing carries over from an
    // earlier call. A control given only as pressed does not count as held, although its analog
    // value is set.
    map.m_held0 = held;
    map.m_pressed0 = pressed;
    for (std::uint32_t bit = 0; bit < 31; ++bit) {
      map.m_analog0[bit] = ((held | pressed) & (1u << bit)) ? strength : 0.0f;
    }
  }
  // The value -1 stands for a machine that has no current state yet.
  std::int32_t current() const { return main->d_pCurrent ? main->d_pCurrent->getId() : -1; }
  CBehaveBody& body() { return motion->inertiaMovement; }
  // A new machine for the next row of a table.
  void restart() {
    TearDown();
    SetUp();
  }
  void TearDown() override {
    // The states reach the motion object through the brain and actuator, so the machine goes
    // first, before the base fixture takes its objects down.
    main.reset();
    VadadMotionTest::TearDown();
  }

  // A plane flying at a height, its flight state chosen.
  void flyAt(float height) {
    // The move mode is forced to plane without any transformation, and one update with no controls
    // lets the machine choose flying. The fatal check at the end leaves only this helper; the
    // calling test carries on after it.
    standAt(Vector3{20000.0f, 20000.0f, height});
    brain.setMoveMode(CVadadMotion::MOVE_PLANE);
    controls(0);
    main->update();
    ASSERT_EQ(current(), CVadadState::FLYING);
  }

  CVadadMotionActuator actuator;
  CInputMap map;
  CFStateData step;
  std::unique_ptr<CFStateMgr> main;
  CVadadTorsoActuator aim{&brain};
  CountingWeaponSet weapons{&brain};
  CRumbleEffect planeRumble, mechRumble, jumpRumble;
};

// ---- transformations ----

TEST_F(VadadPlaneStatesTest, PlaneTransformOnTheGroundWaitsForTakeOff) {
  struct Row {
    const char* what;
    std::int32_t event;  // animation event before the update, 0 none
    std::uint32_t pressed;
    std::int32_t state, stepType, motionState, moveMode, phase;
    float gravity;  // of the record after the update
  };
  // The rows are one continuous run on a single machine, each starting from what the row before
  // left behind, so their order matters. The move mode goes 0, 1, 3 while the phase stays 1 until
  // flying takes over and the walker's gravity returns.
  const std::vector<Row> script = {
      {"a walker standing", 0, 0, CVadadState::IDLE, CFStateData::DURING, 1, 0, 0, 9.8f},
      {"transform pressed: the take-off jump winds up", 0, XFORM, CVadadState::TRANSFORM_TO_PLANE,
       CFStateData::BEGIN, 3, 0, 1, 2.0f},
      {"no take-off event yet: begin again", 0, 0, CVadadState::TRANSFORM_TO_PLANE, CFStateData::BEGIN, 3, 0, 1, 2.0f},
      {"still waiting", 0, 0, CVadadState::TRANSFORM_TO_PLANE, CFStateData::BEGIN, 3, 0, 1, 2.0f},
      {"take-off: airborne, and straight into the take-off motion", 1, 0, CVadadState::TRANSFORM_TO_PLANE,
       CFStateData::DURING, 7, 0, 1, 2.0f},
      {"plane transformation started", 0x80, 0, CVadadState::TRANSFORM_TO_PLANE, CFStateData::DURING, 7, 1, 1, 2.0f},
      {"plane transformation finished: the plane flies", 0x82, 0, CVadadState::FLYING, CFStateData::DURING, 9, 3, 0,
       9.8f},
  };
  standAt(Vector3{20000.0f, 20000.0f, 0.0f});
  for (const Row& row : script) {
    SCOPED_TRACE(row.what);
    // The event is delivered before the update, so the state sees its result in this same frame.
    if (row.event) motion->onAnimEvent(row.event);
    // 500 is a marker: starting the effect brings it back to 0, and if it is still 500 after the
    // update the effect was left alone.
    planeRumble.left.elapsed = 500;
    controls(0, row.pressed);
    main->update();
    EXPECT_EQ(current(), row.state);
    EXPECT_EQ(step.type, row.stepType);
    EXPECT_EQ(actuator.actuationState, row.motionState);
    EXPECT_EQ(brain.moveMode, row.moveMode);
    EXPECT_EQ(brain.transformPhase, row.phase);
    EXPECT_FLOAT_EQ(motion->record.Gravity, row.gravity);
    // Every repetition of the begin rumbles again; nothing else does.
    const bool inBegin = row.stepType == CFStateData::BEGIN || row.event == 1;
    EXPECT_EQ(planeRumble.left.elapsed, inBegin ? 0 : 500);
    if (row.event == 1) {
      EXPECT_FLOAT_EQ(body().m_verticalSpeed, 6.0f);
      EXPECT_EQ(jumpRumble.left.elapsed, 0);
    }
  }
  EXPECT_EQ(weapons.handMode, CVadadWeaponSet::HAND_PLANE);
}

TEST_F(VadadPlaneStatesTest, PlaneTransformInTheAirSkipsTheTakeOff) {
  struct Row {
    const char* what;
    std::int32_t moveMode, motionState;
    std::int32_t stepType, motionAfter;
  };
  // Every row stands at height 0, so the motion state alone decides. Jump, walker transformation
  // and landing count as airborne and go straight to the take-off motion, while idle has to wind
  // up a jump and stays in begin.
  const Row rows[] = {
      {"from a jump", 0, CVadadMotionActuator::JUMP, CFStateData::DURING, CVadadMotionActuator::TAKE_OFF},
      {"from the walker transformation", 2, CVadadMotionActuator::TRANSFORM_TO_WALKER, CFStateData::DURING,
       CVadadMotionActuator::TAKE_OFF},
      {"from a landing", 0, CVadadMotionActuator::LANDING, CFStateData::DURING, CVadadMotionActuator::TAKE_OFF},
      {"standing", 0, CVadadMotionActuator::IDLE, CFStateData::BEGIN, CVadadMotionActuator::JUMP},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    restart();
    standAt(Vector3{20000.0f, 20000.0f, 0.0f});
    brain.setMoveMode(row.moveMode);
    // Set after restart(), which puts a default actuator in place.
    actuator.actuationState = row.motionState;
    controls(0, XFORM);
    main->update();
    EXPECT_EQ(current(), CVadadState::TRANSFORM_TO_PLANE);
    EXPECT_EQ(step.type, row.stepType);
    EXPECT_EQ(actuator.actuationState, row.motionAfter);
    EXPECT_FLOAT_EQ(body().m_verticalSpeed, 0.0f);  // no take-off jump either way
  }
}

TEST_F(VadadPlaneStatesTest, WalkerGravityIsSavedOnceAndComesBack) {
  // Waiting long on the ground must not save the transformation's gravity as the walker's.
  standAt(Vector3{20000.0f, 20000.0f, 0.0f});
  controls(0, XFORM);
  main->update();
  controls(0);
  // Each of these updates repeats the begin step with the record's gravity already at 2.0. If
  // gravity were saved on every pass, 2.0 would replace the stored 9.8 and the plane would end up
  // with it.
  for (int i = 0; i < 5; ++i) main->update();
  motion->onAnimEvent(1);
  main->update();
  // The finishing event comes without the starting one before it, and is enough on its own to hand
  // over to flying.
  motion->onAnimEvent(0x82);
  main->update();
  EXPECT_EQ(current(), CVadadState::FLYING);
  EXPECT_FLOAT_EQ(motion->record.Gravity, 9.8f);
}

TEST_F(VadadPlaneStatesTest, WalkerTransformLowersLevelsAndLands) {
  flyAt(3000.0f);
  body().setRoll(0.6f);
  body().setPitch(-0.4f);
  // The angles were set directly, so the direction vectors are refreshed before the machine moves
  // by them.
  body().updateVectors();
  body().m_forwardSpeed = 30.0f;
  motion->approachedSpeed = 30.0f;
  const Vector3 before = body().getPosition();
  controls(0, XFORM);
  main->update();
  ASSERT_EQ(current(), CVadadState::TRANSFORM_TO_WALKER);
  EXPECT_EQ(brain.moveMode, CVadadMotion::MOVE_TO_WALKER);
  EXPECT_EQ(brain.transformPhase, 2);
  EXPECT_EQ(mechRumble.left.elapsed, 0);
  // The update that starts the transformation shifts the machine by 45 in one go. Only the
  // distance is compared, and its tolerance leaves no room for a frame of flight at speed 30,
  // which would add about 1.
  EXPECT_NEAR((before - body().getPosition()).length(), 45.0f, 1e-3f);
  EXPECT_EQ(weapons.planeEffectStops, 1u);
  // The torso levels over TransformationRollTime while the speed falls off.
  EXPECT_LT(std::fabs(body().getRoll()), 0.6f);
  EXPECT_LT(body().m_forwardSpeed, 30.0f);

  controls(0);
  // Four more steps of 33 ms bring the total past the 0.1 s ramp, so roll and pitch are level. The
  // state still holds, because it also waits for the animation to finish.
  for (int i = 0; i < 4; ++i) main->update();
  EXPECT_EQ(current(), CVadadState::TRANSFORM_TO_WALKER);
  EXPECT_FLOAT_EQ(body().getRoll(), 0.0f);
  EXPECT_FLOAT_EQ(body().getPitch(), 0.0f);

  motion->onAnimEvent(0x83);
  main->update();
  EXPECT_EQ(current(), 9);  // the landing takes the machine down
  EXPECT_EQ(brain.moveMode, CVadadMotion::MOVE_WALKER);
  EXPECT_EQ(brain.transformPhase, 0);
  EXPECT_FLOAT_EQ(body().getYaw(), 0.0f);  // upright: no correction
  // Still rolling on from the flight faster than 1.0: the walk takes over (and, the stick
  // released, brings the machine to a stop).
  main->update();
  EXPECT_EQ(current(), CVadadState::WALK);
}

TEST_F(VadadPlaneStatesTest, WalkerTransformEndingUpsideDownWaitsForBothRampsThenTurnsOver) {
  flyAt(3000.0f);
  body().setYaw(0.5f);
  body().setPitch(3.0f);
  body().setRoll(0.25f);
  aim.d_aimDistance = 100;
  controls(0, XFORM);
  main->update();
  ASSERT_EQ(current(), CVadadState::TRANSFORM_TO_WALKER);
  // The animation reports its end before the ramps are done, so the state has to remember the
  // event and keep going until both ramps have arrived.
  motion->onAnimEvent(0x83);
  controls(0);
  // Something keeps the machine on its back between the updates (here, the test).
  int updates = 0;
  while (current() == CVadadState::TRANSFORM_TO_WALKER && updates < 20) {
    // The ramps would level the body, and it would then finish upright with nothing to turn over.
    // Writing the angles back before each update keeps the pitch beyond a quarter turn when the
    // state ends.
    body().setPitch(3.0f);
    body().setRoll(0.25f);
    // Read before the update, because the state may leave only in an update that begins with both
    // ramps already finished.
    const bool rampsDone = actuator.torsoRampDone() && actuator.pitchRamp.done;
    main->update();
    ++updates;
    if (!rampsDone) {
      EXPECT_EQ(current(), CVadadState::TRANSFORM_TO_WALKER) << "update " << updates;
    }
  }
  // 0.1 s of ramps in 33 ms steps arrive one step early: the press ran the first step,
  // two more finish them and the third update ends the state.
  EXPECT_EQ(updates, 3);
  // Turning over mirrors the pitch about a quarter turn and moves yaw and roll by half a turn. A
  // pitch of 3.0 becomes pi - 3.0, about 0.142, yaw 0.5 becomes about 3.642 and roll 0.25 becomes
  // about -2.892.
  EXPECT_NEAR(body().getPitch(), -(3.0f + PI) + 2.0f * PI, 1e-5f);
  EXPECT_NEAR(body().getYaw(), 0.5f + PI, 1e-5f);
  EXPECT_NEAR(body().getRoll(), 0.25f - PI, 1e-5f);
  // The free aim body has to receive the same correction, otherwise the aim would stay at the old
  // pitch after the main body turned over.
  EXPECT_FLOAT_EQ(motion->freeAimMovement.getPitch(), body().getPitch());
  EXPECT_EQ(brain.moveMode, CVadadMotion::MOVE_WALKER);
}

TEST_F(VadadPlaneStatesTest, WalkerTransformBouncesBackOffObstacles) {
  flyAt(3000.0f);
  body().m_forwardSpeed = 30.0f;
  controls(0, XFORM);
  main->update();
  // The flag is raised between two updates, as a collision in the frame before would do. The
  // machine then moves backward at 20, even though the press update had already begun to slow it
  // from 30.
  motion->stopFlag = 1;
  controls(0);
  main->update();
  EXPECT_FLOAT_EQ(body().m_forwardSpeed, -20.0f);
}

TEST_F(VadadPlaneStatesTest, WeaponsWhileTransformingToPlane) {
  struct Row {
    const char* what;
    std::int32_t rawStyle;  // the player's Player%dControlStyle setting
    std::uint32_t pressed;
    std::uint32_t cycles, selections;
  };
  const Row rows[] = {
      {"cycle and select", 0, CYCLE | SELECT_2, 1, 1},
      {"style 4 cycles from the plane controls only", 4, CYCLE | SELECT_2, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    restart();
    resetFELink();
    // The link is global, so it is reset before each row and once more after the loop, which keeps
    // style 4 from reaching later tests.
    feLink().PlayerControlStyle[0] = row.rawStyle;
    standAt(Vector3{20000.0f, 20000.0f, 0.0f});
    actuator.actuationState = CVadadMotionActuator::JUMP;  // in the air: straight to during
    controls(0, XFORM);
    main->update();
    ASSERT_EQ(current(), CVadadState::TRANSFORM_TO_PLANE);
    // The weapon controls come one update after the transform press, when the state is already in
    // its during step.
    controls(0, row.pressed);
    main->update();
    EXPECT_EQ(weapons.cycles, row.cycles);
    EXPECT_EQ(weapons.selections, row.selections);
  }
  resetFELink();
}

// ---- flight ----

TEST_F(VadadPlaneStatesTest, PlaneAxesReachFullDeflectionAt380) {
  struct Row {
    float value, axis;
  };
  // (value x 1.3157895 x 0.002)^2 x 500, capped at 500.
  const Row rows[] = {{0.0f, 0.0f}, {190.0f, 125.0f}, {380.0f, 500.0f}, {500.0f, 500.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // Both axes get the same strength at once, right on one and up on the other, so one row checks
    // the curve and both signs. No update is needed, since the control record reads the map
    // directly.
    controls(PLANE_TURN_R | PLANE_UP, 0, row.value);
    const CVadadControlRecord& c = brain.d_controls;
    EXPECT_NEAR(c.stickAxis14(map), row.axis, 0.01f);
    EXPECT_NEAR(c.stickAxis12(map), -row.axis, 0.01f);  // up is negative
  }
}

TEST_F(VadadPlaneStatesTest, ManoeuvreControlsChooseTheFlightState) {
  struct Row {
    const char* what;
    std::int32_t invert;
    std::uint32_t held;
    float strength, height;
    std::int32_t state, motionState;
  };
  const float low = 3000.0f, high = 5000.0f;  // MaxCeiling 4000
  // Invert values 0 and 1 keep up as climb and down as dive, while 2 and 3 swap them. The row at
  // 400 puts the needed deflection above 400, which the default strength of 500 meets.
  const Row rows[] = {
      {"no input flies", 0, 0, 500.0f, low, CVadadState::FLYING, CVadadMotionActuator::FLYING},
      {"left", 0, MAN | MAN_L, 500.0f, low, CVadadState::ROLL_LEFT, CVadadMotionActuator::ROLL},
      {"right", 0, MAN | MAN_R, 500.0f, low, CVadadState::ROLL_RIGHT, CVadadMotionActuator::ROLL},
      {"up climbs", 0, MAN | MAN_U, 500.0f, low, CVadadState::CLIMB, CVadadMotionActuator::CLIMB},
      {"down dives", 0, MAN | MAN_D, 500.0f, low, CVadadState::DIVE, CVadadMotionActuator::DIVE},
      {"invert 1 keeps up and down", 1, MAN | MAN_U, 500.0f, low, CVadadState::CLIMB, CVadadMotionActuator::CLIMB},
      {"invert 2: up dives", 2, MAN | MAN_U, 500.0f, low, CVadadState::DIVE, CVadadMotionActuator::DIVE},
      {"invert 3: down climbs", 3, MAN | MAN_D, 500.0f, low, CVadadState::CLIMB, CVadadMotionActuator::CLIMB},
      {"above the ceiling up keeps flying", 0, MAN | MAN_U, 500.0f, high, CVadadState::FLYING,
       CVadadMotionActuator::FLYING},
      // Flying does not give way to up above the ceiling, whatever the up control means.
      {"above the ceiling with invert 2 up keeps flying", 2, MAN | MAN_U, 500.0f, high, CVadadState::FLYING,
       CVadadMotionActuator::FLYING},
      {"above the ceiling with invert 2 down cannot climb", 2, MAN | MAN_D, 500.0f, high, CVadadState::FLYING,
       CVadadMotionActuator::FLYING},
      {"direction without the manoeuvre control", 0, MAN_U, 500.0f, low, CVadadState::FLYING,
       CVadadMotionActuator::FLYING},
      {"direction at 400 is not enough", 0, MAN | MAN_L, 400.0f, low, CVadadState::FLYING,
       CVadadMotionActuator::FLYING},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    restart();
    // The setting goes in after restart(), because that builds a new brain.
    brain.d_invertAim = row.invert;
    flyAt(row.height);
    controls(row.held, 0, row.strength);
    main->update();
    EXPECT_EQ(current(), row.state);
    EXPECT_EQ(actuator.actuationState, row.motionState);
  }
}

TEST_F(VadadPlaneStatesTest, BarrelRollTurnsExactlyOnceInItsDuration) {
  struct Row {
    const char* what;
    std::uint32_t direction;
    std::int32_t state;
    float duration;
    float sign;
    int steps;  // updates of 33 ms that fit the duration
  };
  // A duration of 0.3 s at 33 ms is 9.09 steps, so the tenth step would go past the full turn and
  // has to be cut short. 0.33 s is exactly ten steps, where rounding may leave a tiny remainder
  // for an eleventh; hence the range of one extra update below.
  const Row rows[] = {
      {"left, steps overshooting the turn", MAN_L, CVadadState::ROLL_LEFT, 0.3f, -1.0f, 10},
      {"right, steps overshooting the turn", MAN_R, CVadadState::ROLL_RIGHT, 0.3f, 1.0f, 10},
      {"right, steps adding to the turn", MAN_R, CVadadState::ROLL_RIGHT, 0.33f, 1.0f, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    restart();
    motion->record.FlyingStrafeDuration = row.duration;
    flyAt(3000.0f);
    body().setRoll(0.2f);
    controls(MAN | row.direction);
    main->update();
    // The controls are released after one update, so the roll must play out by itself.
    controls(0);
    // Flying banks the plane as soon as it takes over: the roll is read while rolling.
    int turning = 1;
    float roll = body().getRoll();
    for (int i = 0; i < 40; ++i) {
      main->update();
      // Leaves before the roll is read, so the last value kept is the one from the roll state and
      // not from flying.
      if (current() != row.state) break;
      roll = body().getRoll();
      ++turning;
    }
    EXPECT_EQ(current(), CVadadState::FLYING);
    EXPECT_GE(turning, row.steps);
    EXPECT_LE(turning, row.steps + 1);
    // The angle is not wrapped while rolling: from 0.2 it ends near 6.483 to the right or -6.083
    // to the left, so a missing or second turn would show.
    EXPECT_NEAR(roll, 0.2f + row.sign * 2.0f * PI, 1e-4f);
  }
}

TEST_F(VadadPlaneStatesTest, RollSlidesTowardItsSide) {
  flyAt(3000.0f);
  controls(MAN | MAN_R);
  main->update();
  ASSERT_EQ(current(), CVadadState::ROLL_RIGHT);
  // The full strafe speed is there after one update because of the tiny strafe inertia. Right is
  // positive and left negative.
  EXPECT_FLOAT_EQ(body().m_sideSpeed, 10.0f);
  restart();
  flyAt(3000.0f);
  controls(MAN | MAN_L);
  main->update();
  ASSERT_EQ(current(), CVadadState::ROLL_LEFT);
  EXPECT_FLOAT_EQ(body().m_sideSpeed, -10.0f);
}

TEST_F(VadadPlaneStatesTest, ClimbAndDiveTurnTheHeadingRound) {
  struct Row {
    const char* what;
    std::uint32_t held;
    std::int32_t state;
    bool clearsBank;
  };
  // Only the dive is expected to level the bank. For the climb the test asks just that the bank is
  // not zero, not that it keeps its starting 0.3.
  const Row rows[] = {{"climb", MAN | MAN_U, CVadadState::CLIMB, false}, {"dive", MAN | MAN_D, CVadadState::DIVE, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    restart();
    flyAt(3000.0f);
    body().setPitch(-0.2f);
    body().setYaw(0.5f);
    motion->bankAngle = 0.3f;
    controls(row.held);
    main->update();
    ASSERT_EQ(current(), row.state);
    controls(0);
    bool pitchedOver = false;
    int updates = 1;
    while (current() == row.state && updates < 60) {
      main->update();
      ++updates;
      // The start and end pitch differ by only 0.4, so the end values alone could not tell a loop
      // from a jump to the result. Being more than 2.0 away from the start at some point proves
      // that the nose went over.
      if (std::fabs(body().getPitch() + 0.2f) > 2.0f) pitchedOver = true;
    }
    EXPECT_TRUE(pitchedOver);
    EXPECT_EQ(current(), CVadadState::FLYING);
    // Pitch -0.2 becomes 0.2 while the heading turns by pi, so the plane flies back along the line
    // it came from.
    EXPECT_NEAR(body().getPitch(), 0.2f, 1e-5f);
    EXPECT_NEAR(body().getYaw(), 0.5f + PI, 1e-5f);
    EXPECT_NEAR(motion->freeAimMovement.getYaw(), 0.5f + PI, 1e-5f);
    if (row.clearsBank) {
      EXPECT_FLOAT_EQ(motion->bankAngle, 0.0f);
    } else {
      EXPECT_NE(motion->bankAngle, 0.0f);
    }
  }
}

TEST_F(VadadPlaneStatesTest, LoopTimesThatRunOutExactlyStayFiniteAndFinish) {
  // Step lengths that use up the times exactly: no step may divide by a zero time left, and
  // a time left at exactly 0 still finishes the manoeuvre.
  struct Row {
    const char* what;
    std::uint32_t held;
    std::int32_t state;
  };
  const Row rows[] = {{"climb", MAN | MAN_U, CVadadState::CLIMB}, {"dive", MAN | MAN_D, CVadadState::DIVE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    restart();
    getProjData()->setFrameTime(50);
    CMechData& r = motion->record;
    // With 50 ms frames the loop time of 0.1 s is exactly two steps and the roll time of 0.05 s
    // exactly one, and the delays and camera hold start out at zero.
    r.FlyingClimbTime = r.FlyingDiveTime = 0.1f;
    r.FlyingClimbRollTime = r.FlyingDiveRollTime = 0.05f;
    r.FlyingClimbDelayRollTime = r.FlyingClimbDelayClimbTime = 0.0f;
    r.FlyingDiveDelayRollTime = r.FlyingDiveDelayDiveTime = 0.0f;
    r.FlyingClimbHoldCameraTime = r.FlyingDiveHoldCameraTime = 0.0f;
    flyAt(3000.0f);
    controls(row.held);
    main->update();
    ASSERT_EQ(current(), row.state);
    controls(0);
    for (int i = 0; i < 10; ++i) {
      main->update();
      // A division of zero by zero would give NaN, which spreads through later angles, so the test
      // stops at the first update that shows it.
      ASSERT_TRUE(std::isfinite(body().getPitch())) << "update " << i;
      ASSERT_TRUE(std::isfinite(body().getRoll())) << "update " << i;
    }
    EXPECT_EQ(current(), CVadadState::FLYING);
  }
}

TEST_F(VadadPlaneStatesTest, FlyingPitchFollowsTheInvertSettingAndStyle) {
  struct Row {
    const char* what;
    std::int32_t style, invert;
    std::uint32_t manoeuvre;  // 0 flying, else the roll it makes
    float expected;           // pitch rate of the main body for the stick pulled down fully
  };
  // Full plane stick: 500; times 0.002 and FlyingPitchSpeed 1.5. The mouse pushed fully up
  // answers 1, taken back to a stick deflection by 500 / TwinStickPitchSpeed. Rates are
  // stored negated by the body.
  const float stick = 500.0f * 0.002f * 1.5f;
  const float mouse = 1.0f / 2.5f * 500.0f * 0.002f * 1.5f;
  const Row rows[] = {
      {"twin stick, invert 0", VADAD_STYLE_TWIN_STICK, 0, 0, stick},
      {"twin stick, invert 2", VADAD_STYLE_TWIN_STICK, 2, 0, -stick},
      {"mouse, invert 0", VADAD_STYLE_KEYBOARD_MOUSE, 0, 0, -mouse},
      {"mouse, invert 2 is the same in flight", VADAD_STYLE_KEYBOARD_MOUSE, 2, 0, -mouse},
      {"mouse, invert 0, rolling", VADAD_STYLE_KEYBOARD_MOUSE, 0, MAN_R, -mouse},
      {"mouse, invert 2, rolling reverses", VADAD_STYLE_KEYBOARD_MOUSE, 2, MAN_R, mouse},
      {"twin stick, invert 2, rolling", VADAD_STYLE_TWIN_STICK, 2, MAN_R, -stick},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    restart();
    brain.d_controlStyle = row.style;
    brain.d_invertAim = row.invert;
    flyAt(3000.0f);
    // The stick is pulled down and the mouse pushed up in every row, and the control style picks
    // between them. Their opposite directions explain why the two devices have opposite signs at
    // invert 0.
    controls(PLANE_DOWN | (row.manoeuvre ? MAN | row.manoeuvre : 0));
    // Written after controls(), which begins by resetting the map.
    map.m_mouseY = -10000.0f;  // beyond the top of any screen
    main->update();
    main->update();  // a reversed demand lets the old one go first
    EXPECT_NEAR(body().m_pitchRate, row.expected, 1e-3f);
  }
}

TEST_F(VadadPlaneStatesTest, FlyingYawTurnsTheOtherWayUpsideDown) {
  motion->record.FlyingSelfRightTimeout = 5.0f;  // no self-right within the test
  // Runs after the record is changed, so that the actuator is set up with the longer timeout.
  actuator.setupFromMechData();
  flyAt(3000.0f);
  controls(PLANE_TURN_R);
  main->update();
  const float upright = body().m_yawRate;
  // Full right is 500 x 0.002 x 2.0 = 2.0, and the body stores it negated.
  EXPECT_NEAR(upright, -500.0f * 0.002f * 2.0f, 1e-4f);
  // 2.5 is past a quarter turn, about 1.571, so the plane is upside down and the same stick has to
  // give +2.0.
  body().setPitch(2.5f);
  main->update();  // the reversed demand lets the old one go first
  main->update();
  EXPECT_NEAR(body().m_yawRate, -upright, 1e-4f);
}

TEST_F(VadadPlaneStatesTest, SelfRightRollsOverThenReadsUpright) {
  flyAt(3000.0f);
  body().setPitch(2.8f);
  body().setRoll(0.5f);
  body().setYaw(1.0f);
  // The timer is marked as expired by hand, so the test need not fly upside down until it runs
  // out.
  actuator.selfRightTimer.expired = 1;
  main->update();
  ASSERT_EQ(current(), CVadadState::SELF_RIGHT);
  EXPECT_EQ(actuator.actuationState, CVadadMotionActuator::SELF_RIGHT);
  actuator.selfRightTimer.expired = 0;  // the flight step's flag is read only by the choice
  int updates = 1;
  while (current() == CVadadState::SELF_RIGHT && updates < 20) {
    main->update();
    ++updates;
  }
  // The roll reached pi and the machine reads the right way up, facing the other way.
  EXPECT_NEAR(body().getRoll(), 0.0f, 1e-5f);
  EXPECT_NEAR(body().getPitch(), -(2.8f + PI) + 2.0f * PI, 1e-5f);
  EXPECT_NEAR(body().getYaw(), 1.0f + PI, 1e-5f);
  EXPECT_FLOAT_EQ(motion->freeAimMovement.getPitch(), body().getPitch());
  EXPECT_FLOAT_EQ(motion->freeAimMovement.getYaw(), body().getYaw());
  EXPECT_EQ(current(), CVadadState::FLYING);
  EXPECT_LE(updates, 4);  // 0.1 s of roll ramp
}

TEST_F(VadadPlaneStatesTest, SelfRightNeedsTheAirAndGivesWayToTransform) {
  flyAt(3000.0f);
  actuator.selfRightTimer.expired = 1;
  // Self-right and the transformation are both possible in this update, and the press has to win.
  controls(0, XFORM);
  main->update();
  EXPECT_EQ(current(), CVadadState::TRANSFORM_TO_WALKER);

  restart();
  flyAt(3.0f);  // within WalkingAboveGroundThreshold of the ground
  actuator.selfRightTimer.expired = 1;
  // The expired flag stays set for both updates, so it is the height that keeps self-right out.
  // Which other state the machine takes is left open.
  main->update();
  main->update();
  EXPECT_NE(current(), CVadadState::SELF_RIGHT);
}

TEST_F(VadadPlaneStatesTest, PlaneWeaponControls) {
  struct Row {
    const char* what;
    std::uint32_t held, pressed;
    std::uint32_t primary, secondary, cycles, selections;
  };
  const Row rows[] = {
      {"plane fire held", PLANE_FIRE_1 | PLANE_FIRE_2, 0, 1, 1, 0, 0},
      {"plane cycle pressed, select", 0, PLANE_CYCLE | SELECT_2, 0, 0, 1, 1},
      {"plane cycle held does not cycle", PLANE_CYCLE, 0, 0, 0, 0, 0},
      {"walker controls do nothing in the plane", FIRE_1, CYCLE, 0, 0, 0, 0},
  };
  // One plane flies through all the rows without a restart, so only the counters are cleared
  // between them. Held fire gives one shot of each kind in a row's single update, while cycling
  // needs the press.
  flyAt(3000.0f);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    weapons.resetCounts();
    controls(row.held, row.pressed);
    main->update();
    EXPECT_EQ(current(), CVadadState::FLYING);
    EXPECT_EQ(weapons.primaryShots, row.primary);
    EXPECT_EQ(weapons.secondaryShots, row.secondary);
    EXPECT_EQ(weapons.cycles, row.cycles);
    EXPECT_EQ(weapons.selections, row.selections);
  }
}

TEST_F(VadadPlaneStatesTest, DeathTakesThePlaneFromEveryFlightState) {
  // The masks start from plain flight, a roll, a climb and a dive.
  for (std::uint32_t held : {0u, MAN | MAN_L, MAN | MAN_U, MAN | MAN_D}) {
    SCOPED_TRACE(held);
    restart();
    flyAt(3000.0f);
    controls(held);
    main->update();
    // A manoeuvre plays out; the next choice takes the death state.
    brain.d_dead = 1;
    // The manoeuvre control stays held here, so when the manoeuvre ends, death has to be chosen
    // ahead of starting it again. Thirty updates of 33 ms are about a second, longer than any of
    // these manoeuvres lasts.
    for (int i = 0; i < 30 && current() != CVadadState::DEATH; ++i) main->update();
    EXPECT_EQ(current(), CVadadState::DEATH);
    EXPECT_EQ(actuator.actuationState, CVadadMotionActuator::DEATH);
  }
}

TEST_F(VadadPlaneStatesTest, TraceShowsStatesAndMoveModesInOrder) {
  standAt(Vector3{20000.0f, 20000.0f, 0.0f});
  // Created after the machine is placed, so the text starts with the first state choice.
  testing_support::TraceCapture capture;
  controls(0);
  main->update();
  controls(0, XFORM);
  main->update();
  controls(0);
  main->update();  // waiting in begin: no second entry line
  motion->onAnimEvent(1);
  main->update();
  // Both events arrive before one update, so modes 1 and 3 are traced ahead of the flying state.
  motion->onAnimEvent(0x80);
  motion->onAnimEvent(0x82);
  main->update();
  controls(MAN | MAN_R);
  main->update();
  controls(0, XFORM);
  // The press is repeated on every update because the roll does not give way until its 0.3 s have
  // passed. Twelve updates cover its ten or eleven steps.
  for (int i = 0; i < 12 && current() != CVadadState::TRANSFORM_TO_WALKER; ++i) main->update();
  motion->onAnimEvent(0x83);
  controls(0);
  main->update();
  // The order shows who changes the move mode. Modes 1, 3 and 0 come from animation events,
  // whereas mode 2 is set by the walker transformation itself and so follows its state line. The
  // landing state used here writes no line.
  EXPECT_EQ(capture.lines(),
            "trace: state idle\n"
            "trace: state transform to plane\n"
            "trace: move mode 1\n"
            "trace: move mode 3\n"
            "trace: state flying\n"
            "trace: state roll right\n"
            "trace: state transform to walker\n"
            "trace: move mode 2\n"
            "trace: move mode 0\n");
}

}  // namespace

}  // namespace vadad_plane_states_test
