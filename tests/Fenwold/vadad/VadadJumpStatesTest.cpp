// The walker's airborne states on a main machine with the ground states beside them, driven
// by scripted controls on the input map and by the height the machine is put at.
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadJumpStates.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "CountingWeaponSet.h"
#include "VadadMotionFixture.h"
#include "utility/Assert.h"
#include "support/TraceCapture.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace vadad_jump_states_test {

namespace {

constexpr float PI_F = std::numbers::pi_v<float>;

// Stands for the plane's flying state: entered when nothing else accepts, gone next update.
class CFallbackState : public CFState {
 public:
  bool begin(CFStateData* d) override {
    ++entries;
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
  std::int32_t getId() override { return FALLBACK; }
  static constexpr std::int32_t FALLBACK = 14;
  int entries = 0;
};

// Controls on bits the hover does not read raw (0x2, 0x20 and 0x40 are its own).
constexpr std::uint32_t FWD = 0x1, STRAFE = 0x4, STRAFE_R = 0x10, JUMP = 0x80, XFORM = 0x100, FIRE_2 = 0x200,
                        BACK = 0x400, FREE_AIM = 0x800, TURN_R = 0x1000, AIM_U = 0x2000;
constexpr std::uint32_t THRUST = CVadadJetPackHoverState::BIT_THRUST, KEEP_PITCH = CVadadJetPackHoverState::BIT_KEEP_PITCH,
                        BURN = CVadadJetPackHoverState::BIT_BURN;
constexpr std::int32_t FALLBACK = CFallbackState::FALLBACK;
constexpr float AIRBORNE = 200.0f;  // well above the 8 units that count as near the ground

// Reports about mech data times, apart from whatever else the animation link asserts.
std::uint64_t g_dataReports = 0;
void countDataReports(const char* message, const char*, const char*, int) {
  if (message && std::string(message).find("Mech data") != std::string::npos) ++g_dataReports;
}
struct DataReportCounter {
  DataReportCounter() {
    g_dataReports = 0;
    setAssertObserver(&countDataReports);
  }
  ~DataReportCounter() { setAssertObserver(nullptr); }
  std::uint64_t count() const { return g_dataReports; }
};

class VadadJumpStatesTest : public VadadMotionTest {
 protected:
  void SetUp() override {
    VadadMotionTest::SetUp();
    if (!pElementMem) initListElementPool();
    CMechData& r = motion->record;
    r.WalkingSpeedMps = 4.0f;
    r.WalkingTurnSpeed = 2.0f;
    r.TwinStickYawSpeed = 3.0f;
    r.TwinStickPitchSpeed = 1.5f;
    r.TwinStickYawMaxSpeed = 10.0f;
    r.WalkingJumpSpeed = 12.0f;
    r.WalkingJumpBoostSpeed = 15.0f;
    r.WalkingJumpBoostDuration = 0.1f;
    r.HoveringJetAccn = 2.0f;
    r.HoveringJetMaxPitch = 0.5f;
    r.HoveringStrafeAccn = 3.0f;
    r.HoveringTurnSpeed = 1.0f;
    r.FlyingSpeed = 10.0f;
    r.LandingRunVelocityThreshold = 1.0f;
    r.LandingMinLockoutSpeed = 10.0f;
    r.LandingMaxLockoutSpeed = 40.0f;
    r.LandingMaxTimoutDuration = 1000;
    r.CrashingFallingVelocityDamageThreshold = 2.0f;
    r.CrashingFallingVelocityDamageModifier = 1.5f;
    r.MeleeJumpAttackDelay = 50;
    r.MeleeJumpAttackDuration = 100;
    r.MeleeJumpAttackHoldPoseDuration = 100;
    r.MeleeJumpAttackVelocity = 30.0f;
    actuator.brain = &brain;
    actuator.motion = motion;
    brain.d_pActuator = &actuator;
    brain.d_inputMap = &map;
    brain.d_pTorsoActuator = &aim;
    brain.d_pWeaponSet = &weapons;
    brain.jumpRumble = &jumpRumble;
    brain.landRumble = &landRumble;
    std::uint32_t* m = brain.d_controls.mask;
    m[VC_MOVE_FORWARD] = FWD, m[VC_MOVE_BACKWARD] = BACK, m[VC_STRAFE] = STRAFE, m[VC_STRAFE_RIGHT] = STRAFE_R;
    m[VC_JUMP] = JUMP, m[VC_TRANSFORM] = XFORM, m[VC_FIRE_SECONDARY] = FIRE_2, m[VC_FREE_AIM] = FREE_AIM;
    m[VC_TURN_RIGHT] = TURN_R, m[VC_AIM_UP] = AIM_U;
    // The landing flag comes from the animation's event 5, fired by the cases.
    ASSERT_NE(motion->animLink, nullptr);
    main.d_pStateData = &step;
    main.addState(new CVadadWalkState(&brain), false);
    main.addState(new CVadadStrafeState(&brain), false);
    jump = new CVadadJumpState(&brain);
    main.addState(jump, false);
    main.addState(new CVadadLeapAttackState(&brain), false);
    main.addState(new CVadadIdleState(&brain), false);
    main.addState(new CVadadJetPackHoverState(&brain), false);
    landingState = new CVadadLandingState(&brain);
    main.addState(landingState, false);
    fallback = new CFallbackState;
    main.addState(fallback, true);
    main.addState(new CVadadDeathState(&brain), false);
    standAt(Vector3{10000.0f, 10000.0f, 0.0f});
  }

  void controls(std::uint32_t held, std::uint32_t pressed = 0) {
    map.reset();
    map.m_held0 = held;
    map.m_pressed0 = pressed;
    for (std::uint32_t bit = 0; bit < 31; ++bit) map.m_analog0[bit] = ((held | pressed) & (1u << bit)) ? 500.0f : 0.0f;
  }
  void height(float z) {
    Vector3 p = motion->worldPos();
    p.z = z;
    standAt(p);
  }
  std::int32_t current() const { return main.d_pCurrent ? main.d_pCurrent->getId() : -1; }
  // A transform press that nothing takes: the machine ends up in the fallback, so the next
  // update chooses afresh.
  void startOver() {
    height(0.0f);
    actuator.actuationState = 0;
    motion->inertiaMovement.m_forwardSpeed = motion->inertiaMovement.m_sideSpeed = 0.0f;
    controls(0);
    main.update();
    main.update();
    controls(0, XFORM);
    main.update();
    ASSERT_EQ(current(), FALLBACK);
  }
  static bool started(const CRumbleEffect& e) { return e.left.elapsed == 0; }

  // Up from a standing idle: jump pressed, held through the 300 ms wind-up (10 steps of
  // 33 ms), launched; the machine is then put in the air.
  void launch() {
    controls(0);
    main.update();
    controls(0, JUMP);
    main.update();
    controls(JUMP);
    for (int i = 0; i < 9; ++i) main.update();
    ASSERT_EQ(jump->jumpInProgress, 1);
    height(AIRBORNE);
  }

  CVadadMotionActuator actuator;
  CInputMap map;
  CFStateData step;
  CFStateMgr main{true};
  CVadadTorsoActuator aim{&brain};
  CountingWeaponSet weapons{&brain};
  CRumbleEffect jumpRumble, landRumble;
  CVadadJumpState* jump = nullptr;
  CVadadLandingState* landingState = nullptr;
  CFallbackState* fallback = nullptr;
  DataReportCounter reports;
};

TEST_F(VadadJumpStatesTest, ScriptedControlsFromIdleThroughAJumpAndAHoverBackToIdle) {
  motion->record.EnableJetPack = 1.0f;
  struct Row {
    const char* what;
    std::uint32_t held, pressed;
    float z;
    std::int32_t animEvent;  // fired before the update, -1 none
    int updates;
    std::int32_t state, motionState;
    float fall = 0.0f;  // the particle's downward speed set before the row, 0 left alone
  };
  const std::vector<Row> script = {
      {"nothing to do", 0, 0, 0.0f, -1, 1, CVadadState::IDLE, 1},
      {"stick forward, transform pressed on walk's first update", FWD, XFORM, 0.0f, -1, 1, CVadadState::WALK, 2},
      {"strafe held", STRAFE | STRAFE_R, 0, 0.0f, -1, 1, CVadadState::STRAFE, 4},
      {"jump pressed: the wind-up begins", 0, JUMP, 0.0f, -1, 1, CVadadState::JUMP, 3},
      {"jump held through the wind-up", JUMP, 0, 0.0f, -1, 9, CVadadState::JUMP, 3},
      {"in the air, jump let go", 0, 0, AIRBORNE, -1, 3, CVadadState::JUMP, 3},
      {"back on the ground, landing animation playing", 0, 0, 0.0f, -1, 2, CVadadState::JUMP, 3},
      {"landing animation done", 0, 0, 0.0f, 5, 1, CVadadState::IDLE, 1},
      {"jump pressed again", 0, JUMP, 0.0f, -1, 1, CVadadState::JUMP, 3},
      {"held through the wind-up", JUMP, 0, 0.0f, -1, 9, CVadadState::JUMP, 3},
      {"jump let go in the air", 0, 0, AIRBORNE, -1, 1, CVadadState::JUMP, 3},
      {"jump held again in the air: the jet pack's, the hover takes over at once", JUMP | THRUST, 0, AIRBORNE, -1, 1,
       CVadadState::JET_PACK_HOVER, 6},
      {"hovering", THRUST, 0, AIRBORNE, -1, 4, CVadadState::JET_PACK_HOVER, 6},
      // The hover took its velocity from the body; it comes down at 5 m/s: a lock-out of 1000 ms.
      {"down on the ground: the landing", 0, 0, 0.0f, -1, 1, CVadadState::LANDING, 17, 40.0f},
      {"held by its lock-out whatever the stick says", FWD, 0, 0.0f, -1, 30, CVadadState::LANDING, 17},
      {"lock-out over", 0, 0, 0.0f, -1, 1, CVadadState::IDLE, 1},
  };
  for (const Row& row : script) {
    SCOPED_TRACE(row.what);
    if (row.fall != 0.0f) particle.velocity = Vector3{0.0f, 0.0f, -row.fall};
    for (int i = 0; i < row.updates; ++i) {
      height(row.z);
      if (row.animEvent >= 0) motion->onAnimEvent(row.animEvent);
      controls(row.held, row.pressed);
      main.update();
    }
    EXPECT_EQ(current(), row.state);
    EXPECT_EQ(actuator.actuationState, row.motionState);
  }
}

TEST_F(VadadJumpStatesTest, WindUpIs300MillisecondsWhateverTheStepLength) {
  struct Row {
    std::uint32_t stepMs;
    int updatesToLaunch;
  };
  const Row rows[] = {{33, 10}, {50, 6}, {100, 3}, {7, 43}, {300, 1}, {1000, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stepMs);
    getProjData()->setFrameTime(row.stepMs);
    controls(0);
    main.update();
    ASSERT_EQ(current(), CVadadState::IDLE);
    jumpRumble = CRumbleEffect{};
    motion->inertiaMovement.m_verticalSpeed = 0.0f;
    int updates = 0;
    for (; updates < 100 && motion->inertiaMovement.m_verticalSpeed == 0.0f; ++updates) {
      controls(updates == 0 ? 0 : JUMP, updates == 0 ? JUMP : 0);
      main.update();
      ASSERT_EQ(current(), CVadadState::JUMP);
    }
    EXPECT_EQ(updates, row.updatesToLaunch);
    // Launched: up at the jump speed (or already boosting), the flags and the rumble on.
    EXPECT_GE(motion->inertiaMovement.m_verticalSpeed, 12.0f);
    EXPECT_EQ(motion->jumpFlag, 1);
    EXPECT_TRUE(started(jumpRumble));
    // Down and done: the next jump winds up afresh.
    motion->onAnimEvent(5);
    controls(0);
    main.update();
    main.update();
    EXPECT_EQ(motion->jumpFlag, 0);
  }
}

TEST_F(VadadJumpStatesTest, BoostLastsOnlyWhileJumpIsHeldAndForTheBoostDuration) {
  struct Row {
    const char* what;
    float boostSeconds;
    int heldUpdates;  // after the launch update
    int boostedUpdates;
  };
  // Steps of 33 ms: a boost of 100 ms covers the launch update and three more.
  const Row rows[] = {
      {"held throughout", 0.1f, 20, 4},
      {"let go early", 0.1f, 1, 2},
      {"no boost time", 0.0f, 20, 0},
      {"a boost time beyond the timer's range is held to it", 1e12f, 5, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    motion->record.WalkingJumpBoostDuration = row.boostSeconds;
    launch();
    // The launch update: marked with a speed of its own when not boosted.
    int boosted = motion->inertiaMovement.m_verticalSpeed == 15.0f ? 1 : 0;
    for (int i = 0; i < 20; ++i) {
      motion->inertiaMovement.m_verticalSpeed = 1.0f;
      controls(i < row.heldUpdates ? JUMP : 0);
      main.update();
      ASSERT_EQ(current(), CVadadState::JUMP);
      if (motion->inertiaMovement.m_verticalSpeed == 15.0f) ++boosted;
    }
    EXPECT_EQ(boosted, row.boostedUpdates);
    height(0.0f);
    motion->onAnimEvent(5);
    controls(0);
    main.update();
    ASSERT_EQ(current(), CVadadState::IDLE);
  }
}

TEST_F(VadadJumpStatesTest, TransformPressLeavesTheJumpAtOnce) {
  launch();
  controls(0, XFORM);
  main.update();
  EXPECT_EQ(current(), FALLBACK);
  EXPECT_EQ(motion->jumpFlag, 0);
  EXPECT_EQ((*jump).jumpInProgress, 0);
}

TEST_F(VadadJumpStatesTest, LeapAttackOnlyFromAJumpInTheAirWithTheHandWeapon) {
  struct Row {
    const char* what;
    std::int32_t weaponMode;
    bool jumpFirst;
    std::int32_t expected;  // after the fire
  };
  const Row rows[] = {
      {"hand weapon, in the air out of a jump", CVadadWeaponSet::HAND_MELEE, true, CVadadState::LEAP_ATTACK},
      {"other weapon in the air", CVadadWeaponSet::HAND_GUNS, true, CVadadState::JUMP},
      {"hand weapon on the ground", CVadadWeaponSet::HAND_MELEE, false, CVadadState::IDLE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    weapons.handMode = row.weaponMode;
    height(0.0f);
    controls(0);
    main.update();
    if (row.jumpFirst) launch();
    controls(FIRE_2);
    main.update();
    motion->onAnimEvent(5);  // the jump, refusing for the attack, plays its landing out
    main.update();
    EXPECT_EQ(current(), row.expected);
    if (row.expected != CVadadState::LEAP_ATTACK) {
      height(0.0f);
      motion->onAnimEvent(5);
      controls(0);
      main.update();
      continue;
    }
    EXPECT_EQ(actuator.actuationState, CVadadMotionActuator::LEAP_ATTACK);
  }
}

TEST_F(VadadJumpStatesTest, LeapAttackHangsLungesAndEndsOnReachingTheGround) {
  weapons.handMode = CVadadWeaponSet::HAND_MELEE;
  launch();
  CBehaveBody& body = motion->inertiaMovement;
  body.m_axisDamping = Vector3{1.0f, 1.0f, 1.0f};
  controls(FIRE_2);
  main.update();
  motion->onAnimEvent(5);
  main.update();
  ASSERT_EQ(current(), CVadadState::LEAP_ATTACK);
  // 33 ms in: still within the 50 ms delay, hanging with gravity halved.
  EXPECT_FLOAT_EQ(body.m_axisDamping.z, 0.5f);
  controls(0);
  body.m_axisDamping = Vector3{1.0f, 1.0f, 1.0f};  // as the air step leaves it
  main.update();                                  // 66 ms: the lunge
  EXPECT_FLOAT_EQ(body.m_forwardSpeed, 30.0f);
  EXPECT_FLOAT_EQ(actuator.forwardDemand, 30.0f);
  height(0.0f);
  main.update();
  EXPECT_EQ(current(), CVadadState::WALK);  // down, still moving from the lunge
  // Gravity is back to what it was before the attack.
  EXPECT_FLOAT_EQ(body.m_axisDamping.z, 1.0f);
}

TEST_F(VadadJumpStatesTest, HoverReadsTheRawBitsAndTheStick) {
  CMechData& r = motion->record;
  r.EnableJetPack = 1.0f;
  struct Row {
    const char* what;
    std::uint32_t held;
    float stickX, stickY, fuel;
    float turn, pitchTarget, thrust, strafe;
    std::uint8_t burning;
  };
  const float jet = 2.0f * 8.0f;  // HoveringJetAccn x WorldUnitsPerMeter
  const Row rows[] = {
      {"thrust, stick forward and right", THRUST, 250.0f, -250.0f, 100.0f, 0.5f, 0.25f - PI_F / 2, jet, 0.0f, 0},
      {"stick centred, no thrust", 0, 0.0f, 0.0f, 100.0f, 0.0f, -PI_F / 2, 0.0f, 0.0f, 0},
      {"pitch kept, stick back", KEEP_PITCH, 0.0f, 500.0f, 100.0f, 0.0f, -PI_F / 2, 0.0f, 0.0f, 0},
      {"burn with fuel strafes", BURN | KEEP_PITCH, 500.0f, 0.0f, 100.0f, 0.0f, -PI_F / 2, jet, -3.0f, 1},
      {"burn without fuel strafes, no thrust", BURN | KEEP_PITCH, 500.0f, 0.0f, 0.0f, 0.0f, -PI_F / 2, 0.0f, -3.0f, 0},
  };
  // Out of a jump whose jump is held again: idle refuses while jump is held.
  startOver();
  height(AIRBORNE);
  controls(JUMP | THRUST);
  main.update();
  ASSERT_EQ(current(), CVadadState::JET_PACK_HOVER);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    controls(row.held);
    map.m_x = row.stickX;
    map.m_y = row.stickY;
    motion->jetBody.m_fuel.m_value = row.fuel;
    main.update();
    ASSERT_EQ(current(), CVadadState::JET_PACK_HOVER);
    EXPECT_FLOAT_EQ(actuator.hoverTurn, row.turn);
    EXPECT_FLOAT_EQ(actuator.hoverPitchTarget, row.pitchTarget);
    EXPECT_FLOAT_EQ(actuator.hoverThrust, row.thrust);
    EXPECT_FLOAT_EQ(actuator.hoverStrafe, row.strafe);
    EXPECT_EQ(motion->jetBody.m_burning, row.burning);
  }
}

// The hover turns by the input map's stick X: a pad's left stick in the pad styles (whatever
// the cursor does); the keyboard and mouse sample no stick, and there the cursor's place gives
// it as it turns the walker (nothing within the middle dead zone, then the square of its share
// of the band), so that a cursor held aside turns the hover, or strafes it while burning, at
// the rate the data gives.
TEST_F(VadadJumpStatesTest, TheHoverTurnsByTheStickXOfEachControlStyle) {
  CMechData& r = motion->record;
  r.EnableJetPack = 1.0f;
  r.HoveringTurnSpeed = 1.4f;
  r.MouseYawTurnThreshold = 0.46f;
  r.MechMouseMaxYawTurnThreshold = 0;
  // 310 of the window's 320 pixels right of its middle; the dead zone is the middle 0.08.
  const float aside = 310.0f / 320.0f;
  const float share = (aside - 0.08f) / 0.92f;
  const float cursorTurn = 500.0f * share * share;
  struct Row {
    const char* what;
    std::int32_t style;
    float stickX, cursorX;
    std::uint32_t held;
    float turn, strafe;
  };
  const Row rows[] = {
      {"one stick, pushed right", VADAD_STYLE_SINGLE_STICK, 250.0f, 0.0f, 0, 250.0f * 1.4f * 0.002f, 0.0f},
      {"two sticks, pushed left, the cursor aside", VADAD_STYLE_TWIN_STICK, -500.0f, aside, 0, -500.0f * 1.4f * 0.002f,
       0.0f},
      {"keyboard and mouse, the cursor right", VADAD_STYLE_KEYBOARD_MOUSE, 0.0f, aside, 0,
       cursorTurn * 1.4f * 0.002f, 0.0f},
      {"keyboard and mouse, the cursor left", VADAD_STYLE_KEYBOARD_MOUSE, 0.0f, -aside, 0,
       -cursorTurn * 1.4f * 0.002f, 0.0f},
      {"keyboard and mouse, the cursor in the dead zone", VADAD_STYLE_KEYBOARD_MOUSE, 0.0f, 0.05f, 0, 0.0f, 0.0f},
      {"keyboard and mouse, burning with the cursor right", VADAD_STYLE_KEYBOARD_MOUSE, 0.0f, aside, BURN, 0.0f,
       cursorTurn * -0.002f * 3.0f},
  };
  startOver();
  height(AIRBORNE);
  controls(JUMP | THRUST);
  main.update();
  ASSERT_EQ(current(), CVadadState::JET_PACK_HOVER);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    brain.d_controlStyle = row.style;
    controls(row.held);
    map.m_x = row.stickX;
    map.m_mouseX = row.cursorX;
    motion->jetBody.m_fuel.m_value = 100.0f;
    main.update();
    ASSERT_EQ(current(), CVadadState::JET_PACK_HOVER);
    EXPECT_NEAR(actuator.hoverTurn, row.turn, 1e-4f);
    EXPECT_NEAR(actuator.hoverStrafe, row.strafe, 1e-3f);
  }
}

// The jump key alone (a bit the hover does not read raw), held from a standing idle: the
// jump, its boost, then the jet pack's hover with its thrust for as long as the key is held,
// and the jet's flying state (the fallback) never. Tapped and then held in the air, the same;
// without a jet pack the jump comes down and the walker stands with the key held.
TEST_F(VadadJumpStatesTest, AHeldJumpKeyGoesOnToTheJetPackAndNeverToTheFlyingState) {
  struct Row {
    const char* what;
    float enable;
    int releasedInTheAir;  // updates let go after the launch, before the key is held again
    std::int32_t inTheAir;
  };
  const Row rows[] = {
      {"held on", 1.0f, 0, CVadadState::JET_PACK_HOVER},
      {"tapped, then held in the air", 1.0f, 3, CVadadState::JET_PACK_HOVER},
      {"held on without a jet pack", 0.0f, 0, CVadadState::JUMP},
  };
  const float thrust = 2.0f * 8.0f;  // HoveringJetAccn x WorldUnitsPerMeter
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    startOver();
    motion->record.EnableJetPack = row.enable;
    fallback->entries = 0;
    launch();
    for (int i = 0; i < row.releasedInTheAir; ++i) {
      controls(0);
      main.update();
      ASSERT_EQ(current(), CVadadState::JUMP);
    }
    // Held in the air well past the boost (100 ms).
    for (int i = 0; i < 30; ++i) {
      height(AIRBORNE);
      controls(JUMP);
      main.update();
    }
    EXPECT_EQ(current(), row.inTheAir);
    if (row.inTheAir == CVadadState::JET_PACK_HOVER) {
      EXPECT_FLOAT_EQ(actuator.hoverThrust, thrust);
    }
    // Down on the ground with the key still held: a hover lands, a jump plays its landing,
    // and then the walker stands.
    for (int i = 0; i < 90; ++i) {
      height(0.0f);
      if (i == 2) motion->onAnimEvent(5);
      controls(JUMP);
      main.update();
    }
    EXPECT_EQ(current(), CVadadState::IDLE);
    EXPECT_EQ(fallback->entries, 0);
  }
}

TEST_F(VadadJumpStatesTest, HoverNeedsTheJetPackAndTheAir) {
  struct Row {
    const char* what;
    float enable, z;
    std::uint32_t held, pressed;
    std::int32_t state;
  };
  const Row rows[] = {
      {"thrust held in the air", 1.0f, AIRBORNE, JUMP | THRUST, 0, CVadadState::JET_PACK_HOVER},
      {"thrust pressed in the air", 1.0f, AIRBORNE, JUMP, THRUST, CVadadState::JET_PACK_HOVER},
      {"free aim in the air", 1.0f, AIRBORNE, JUMP | FREE_AIM, 0, CVadadState::JET_PACK_HOVER},
      {"no jet pack", 0.0f, AIRBORNE, JUMP | THRUST, 0, FALLBACK},
      // A held jump on the ground, which nothing else takes, leaves the walker standing.
      {"on the ground", 1.0f, 0.0f, JUMP | THRUST, 0, CVadadState::IDLE},
      {"transform pressed", 1.0f, AIRBORNE, JUMP | THRUST, XFORM, FALLBACK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    startOver();
    motion->record.EnableJetPack = row.enable;
    height(row.z);
    controls(row.held, row.pressed);
    main.update();
    EXPECT_EQ(current(), row.state);
  }
}

// Lands the machine out of a hover at the given particle velocity (world units).
class VadadLandingTest : public VadadJumpStatesTest {
 protected:
  void hoverDown(const Vector3& velocity, float fallSpeed) {
    motion->record.EnableJetPack = 1.0f;
    startOver();
    height(AIRBORNE);
    controls(JUMP | THRUST);
    main.update();
    ASSERT_EQ(current(), CVadadState::JET_PACK_HOVER);
    particle.velocity = velocity;
    motion->d_physical.currentSpeed = fallSpeed;
    motion->d_physical.moveDirection = Vector3{0.0f, 0.0f, -1.0f};
    height(0.0f);
    controls(0);
    main.update();
    ASSERT_EQ(current(), CVadadState::LANDING);
  }
  CVadadLandingState& landing() { return (*landingState); }
  int updatesUntilLanded() {
    int n = 0;
    while (current() == CVadadState::LANDING && n < 1000) {
      main.update();
      ++n;
    }
    return n;
  }
};

TEST_F(VadadLandingTest, LockOutFromAHoverFollowsTheSpeedAgainstTheFlyingSpeed) {
  struct Row {
    const char* what;
    float flyingSpeed;
    Vector3 velocity;  // world units: 8 to the metre
    std::int32_t timerMs;
    float runSpeed;
    std::uint64_t reports;
  };
  const Row rows[] = {
      {"at the flying speed, running on", 10.0f, {80.0f, 0.0f, 0.0f}, 2000, 10.0f, 0},
      {"half of it, straight down", 10.0f, {0.0f, 0.0f, -40.0f}, 1000, 0.0f, 0},
      {"slow sideways drift below the run threshold", 10.0f, {4.1f, 0.0f, 0.0f}, 102, 0.0f, 0},
      {"no flying speed: no lock-out, reported", 0.0f, {80.0f, 0.0f, 0.0f}, 0, 10.0f, 1},
      {"a lock-out too long for the timer is held to it, reported", 1e-30f, {80.0f, 0.0f, 0.0f},
       std::numeric_limits<std::int32_t>::max(), 10.0f, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    motion->record.FlyingSpeed = row.flyingSpeed;
    const std::uint64_t before = reports.count();
    hoverDown(row.velocity, 0.0f);
    EXPECT_EQ(landing().timerMs, row.timerMs);
    EXPECT_FLOAT_EQ(motion->inertiaMovement.m_forwardSpeed, row.runSpeed);
    EXPECT_EQ(reports.count() - before, row.reports);
    if (row.timerMs <= 2000) {
      // The timer counts down by 33 ms and the state ends once it has gone below 0.
      EXPECT_EQ(updatesUntilLanded(), row.timerMs / 33 + 1);
    }
  }
}

TEST_F(VadadLandingTest, LockOutAfterTheChangeToWalkerFollowsTheHeldSpeedRange) {
  struct Row {
    const char* what;
    float forwardSpeed;
    float minSpeed, maxSpeed;
    std::int32_t timerMs;
    std::uint64_t reports;
  };
  // Duration 1000 ms at the top of the range 10..40.
  const Row rows[] = {
      {"in the range", 20.0f, 10.0f, 40.0f, 500, 0},
      {"below it", 2.0f, 10.0f, 40.0f, 250, 0},
      {"above it", 90.0f, 10.0f, 40.0f, 1000, 0},
      {"bounds the wrong way round", 20.0f, 40.0f, 10.0f, 1000, 0},
      {"no top speed: no lock-out, reported", 20.0f, 0.0f, 0.0f, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CMechData& r = motion->record;
    r.LandingMinLockoutSpeed = row.minSpeed;
    r.LandingMaxLockoutSpeed = row.maxSpeed;
    const std::uint64_t before = reports.count();
    startOver();
    height(AIRBORNE);
    controls(0);
    actuator.actuationState = CVadadMotionActuator::TRANSFORM_TO_WALKER;
    main.update();
    ASSERT_EQ(current(), CVadadState::LANDING);
    EXPECT_EQ(landing().fromHover, 0);
    motion->inertiaMovement.m_forwardSpeed = row.forwardSpeed;
    height(0.0f);
    main.update();
    EXPECT_EQ(landing().timerMs, row.timerMs);
    EXPECT_EQ(reports.count() - before, row.reports);
    landing().timerMs = -1;
    main.update();
    EXPECT_NE(current(), CVadadState::LANDING);
  }
}

TEST_F(VadadLandingTest, FallDamageOnceAboveTheThresholdWithTheLandedFlagOnTouchdown) {
  getProjData()->setFrameTime(20);
  struct Row {
    const char* what;
    float fallSpeed;  // world units per second; the threshold is 2 m/s x 8
    float damage;     // 1.5 per metre per second, truncated
  };
  const Row rows[] = {{"hard landing", 40.0f, 7.0f}, {"just past the threshold", 16.5f, 3.0f},
                      {"just below it", 15.5f, 0.0f}, {"soft", 4.0f, 0.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The motion record holds the distance of the last step.
    hoverDown(Vector3{8.0f, 0.0f, 0.0f}, row.fallSpeed * 0.02f);
    int dealt = 0, landed = 0;
    auto observe = [&] {
      if (motion->justLanded) {
        ++landed;
        EXPECT_TRUE(landing().touchedDown);
        EXPECT_FLOAT_EQ(motion->landingAllowance, 3.0f);  // a fall at the threshold
      }
      if (motion->pendingFallDamage != 0.0f) {
        ++dealt;
        EXPECT_FLOAT_EQ(motion->pendingFallDamage, row.damage);
      }
      motion->pendingFallDamage = 0.0f;  // taken by the machine's damage each update
    };
    observe();  // the update that began the landing touched down already
    for (int i = 0; i < 5; ++i) {
      main.update();
      ASSERT_EQ(current(), CVadadState::LANDING);
      observe();
    }
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(dealt, row.damage != 0.0f ? 1 : 0);
    landing().timerMs = -1;
    main.update();
    EXPECT_EQ(motion->justLanded, 0);
  }
}

TEST_F(VadadLandingTest, TransformPressedBeforeTouchdownLeavesTheLanding) {
  motion->record.EnableJetPack = 1.0f;
  startOver();
  height(AIRBORNE);
  controls(JUMP | THRUST);
  main.update();
  ASSERT_EQ(current(), CVadadState::JET_PACK_HOVER);
  controls(0, XFORM);
  main.update();  // the hover ends on the press; the landing's test accepts, its check refuses
  EXPECT_EQ(current(), FALLBACK);
  EXPECT_TRUE(started(landRumble));
}

TEST_F(VadadLandingTest, UpsideDownMachineIsTurnedOverAtTheEnd) {
  struct Row {
    const char* what;
    float pitch;
    std::uint8_t rampDone;
    bool turned;
  };
  const Row rows[] = {
      {"upside down, ramp finished", 2.5f, 1, true},
      {"upside down, ramp still running", 2.5f, 0, false},
      {"upright", 1.0f, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    hoverDown(Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
    CBehaveBody& body = motion->inertiaMovement;
    body.setPitch(row.pitch);
    body.setYaw(0.5f);
    body.setRoll(0.25f);
    actuator.rollRamp.done = row.rampDone;
    landing().timerMs = -1;
    main.update();
    ASSERT_EQ(current(), CVadadState::IDLE);
    // Idle's walking set-up levels the body after the end; the yaw stays, and the free aim
    // keeps the attitude it was brought to.
    if (row.turned) {
      EXPECT_NEAR(body.getYaw(), 0.5f + PI_F, 1e-5f);
      EXPECT_NEAR(motion->freeAimMovement.getPitch(), -(row.pitch + PI_F) + 2.0f * PI_F, 1e-5f);
      EXPECT_NEAR(motion->freeAimMovement.getRoll(), 0.25f - PI_F, 1e-5f);
    } else {
      EXPECT_NEAR(body.getYaw(), 0.5f, 1e-6f);
    }
    actuator.rollRamp.done = 1;
  }
}

struct AirborneDeathCase {
  const char* what;
  std::int32_t before;
};

class VadadAirborneDeathTest : public VadadLandingTest, public ::testing::WithParamInterface<AirborneDeathCase> {};

TEST_P(VadadAirborneDeathTest, DeathTakesOverFromEveryAirborneState) {
  motion->record.MechDeathDuration = 50;
  weapons.handMode = CVadadWeaponSet::HAND_MELEE;
  switch (GetParam().before) {
    case CVadadState::JUMP: launch(); break;
    case CVadadState::LEAP_ATTACK:
      launch();
      controls(FIRE_2);
      main.update();
      motion->onAnimEvent(5);
      main.update();
      break;
    case CVadadState::JET_PACK_HOVER:
      motion->record.EnableJetPack = 1.0f;
      startOver();
      height(AIRBORNE);
      controls(JUMP | THRUST);
      main.update();
      break;
    default: hoverDown(Vector3{80.0f, 0.0f, 0.0f}, 0.0f); break;
  }
  ASSERT_EQ(current(), GetParam().before);
  brain.d_dead = 1;
  // The leap attack plays out its 250 ms before it gives way; the rest give way at once.
  for (int i = 0; i < 12; ++i) {
    motion->onAnimEvent(5);
    main.update();
  }
  EXPECT_EQ(current(), CVadadState::DEATH);
  EXPECT_EQ(brain.deathSequenceOver, 1);
}

INSTANTIATE_TEST_SUITE_P(FromEveryAirborneState, VadadAirborneDeathTest,
                         ::testing::Values(AirborneDeathCase{"jump", CVadadState::JUMP},
                                           AirborneDeathCase{"leapAttack", CVadadState::LEAP_ATTACK},
                                           AirborneDeathCase{"hover", CVadadState::JET_PACK_HOVER},
                                           AirborneDeathCase{"landing", CVadadState::LANDING}),
                         [](const ::testing::TestParamInfo<AirborneDeathCase>& info) {
                           return std::string(info.param.what);
                         });

TEST_F(VadadJumpStatesTest, TraceNamesEachEntryOnceThoughTheWindUpRepeats) {
  testing_support::TraceCapture capture;
  launch();
  EXPECT_EQ(capture.lines(), "trace: state idle\ntrace: state jump\n");
}

TEST(VadadDataTimes, MillisecondsAreHeldToTheTimersRange) {
  DataReportCounter reports;
  struct Row {
    double ms;
    std::int32_t expected;
    std::uint64_t reports;
  };
  const Row rows[] = {
      {150.9, 150, 0},
      {0.0, 0, 0},
      {2147483647.0, 2147483647, 0},
      {2147483648.0, 2147483647, 1},
      {1e300, 2147483647, 1},
      {-1.0, 0, 1},
      {std::numeric_limits<double>::quiet_NaN(), 0, 1},
      {std::numeric_limits<double>::infinity(), 2147483647, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ms);
    const std::uint64_t before = reports.count();
    EXPECT_EQ(vadadMillisecondsFromData(row.ms, "test"), row.expected);
    EXPECT_EQ(reports.count() - before, row.reports);
  }
}

}  // namespace

}  // namespace vadad_jump_states_test
