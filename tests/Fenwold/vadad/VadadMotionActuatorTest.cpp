// The player machine's motion actuator: boost, air brake, hover fuel and ramps against an
// independent Python model over a long random script; the self-right timer's inputs; the
// boost's rumble; the step the update runs and the animations it asks for by actuation state.
#include "ScriptedAnimChannel.h"
#include "VadadMotionFixture.h"

#include "Audio/AudioManager.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadAnimControl.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponMachine.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "support/SilentWave.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace vadad_motion_actuator_test {

namespace {

constexpr std::uint32_t BOOST = 0x1, BRAKE = 0x2, TURN_L = 0x4, TURN_R = 0x8, AIM_U = 0x10, AIM_D = 0x20;
constexpr float PI = std::numbers::pi_v<float>;

// A legs model the update can see; it draws nothing.
class StillLegs : public CAnimInstance {
 public:
  void hold() override {}
  void playOnce(std::int32_t) override {}
  void playLoop(std::int32_t) override {}
  void animate() override {}
  std::int32_t renderInstance(const TCascadedNode*) override { return -2; }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float) override {}
  void setTurnAngle(float) override {}
};

class VadadMotionActuatorTest : public VadadMotionTest {
 protected:
  void SetUp() override {
    VadadMotionTest::SetUp();
    CMechData& r = motion->record;
    r.FlyingBoostReplenishTime = 4.0f;
    r.FlyingBoostThreshold = 0.3f;
    r.FlyingBoostSpeedCost = 2.0f;
    r.FlyingBoostAirBrakeCost = 3.0f;
    r.FlyingSpeed = 30.0f;
    r.FlyingSpeedBoost = 50.0f;
    r.HoveringJetFuelCost = 1.5f;
    r.FlyingSelfRightTimeout = 0.1f;
    r.FlyingSelfRightRollTime = 0.25f;
    r.TransformationRollTime = 0.2f;
    std::uint32_t* m = brain.d_controls.mask;
    m[VC_BOOST] = BOOST, m[VC_BRAKE] = BRAKE, m[VC_TURN_LEFT] = TURN_L, m[VC_TURN_RIGHT] = TURN_R;
    m[VC_AIM_UP] = AIM_U, m[VC_AIM_DOWN] = AIM_D;
    brain.d_inputMap = &map;
    brain.d_pActuator = &actuator;
    actuator.brain = &brain;
    actuator.motion = motion;
    actuator.setupFromMechData();
  }
  void TearDown() override {
    motion->d_pAnimInstance = nullptr;  // the test's own, in no group
    VadadMotionTest::TearDown();
  }
  void hold(std::uint32_t bits, float value = 500.0f) {
    map.reset();
    map.m_held0 = bits;
    for (std::uint32_t bit = 0; bit < 31; ++bit) map.m_analog0[bit] = (bits & (1u << bit)) ? value : 0.0f;
  }

  CVadadMotionActuator actuator;
  CInputMap map;
};

#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_MOTION_ACTUATOR_MODEL)
TEST_F(VadadMotionActuatorTest, BoostBrakeHoverFuelAndRampsMatchTheModel) {
  testing_support::ScratchDir dir;
  const std::string path = dir.path() + "/script.txt";
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  const CMechData& r = motion->record;
  std::fprintf(out, "setup");
  for (const auto& [name, value] :
       {std::pair{"FlyingBoostReplenishTime", r.FlyingBoostReplenishTime},
        {"FlyingBoostThreshold", r.FlyingBoostThreshold}, {"FlyingBoostSpeedCost", r.FlyingBoostSpeedCost},
        {"FlyingBoostAirBrakeCost", r.FlyingBoostAirBrakeCost}, {"FlyingSpeed", r.FlyingSpeed},
        {"FlyingSpeedBoost", r.FlyingSpeedBoost}, {"FlyingBrakeSpeed", r.FlyingBrakeSpeed},
        {"FlyingAccnInertia", r.FlyingAccnInertia}, {"MaxCeiling", r.MaxCeiling},
        {"HoveringJetFuelCost", r.HoveringJetFuelCost}}) {
    std::fprintf(out, " %s %.9g", name, static_cast<double>(value));
  }
  std::fputc('\n', out);

  // Long presses and releases, so the meter runs dry, refills past the threshold and is cut
  // below 10; the jet sometimes above the ceiling nose up, sometimes below it.
  std::mt19937 rng(127);
  std::uniform_int_distribution<int> pressLength(1, 90), coin(0, 3), thrustPick(0, 5);
  std::uniform_real_distribution<float> height(3980.0f, 4020.0f), pitch(-0.5f, 0.5f);
  const float thrusts[] = {0.0f, 10.0f, 24.9f, 25.0f, 30.0f, 100.0f};
  std::uint32_t now = 0;
  std::uint32_t held = 0;
  int left = 0;
  const float dt = static_cast<float>(getProjData()->getFrameTime()) * 0.001f;
  CBehaveBody& body = motion->inertiaMovement;
  for (int step = 0; step < 3000; ++step) {
    now += getProjData()->getFrameTime();
    getProjData()->setTime(now);
    if (--left <= 0) {
      left = pressLength(rng);
      held = (coin(rng) != 0 ? BOOST : 0u) | (coin(rng) == 0 ? BRAKE : 0u);
    }
    hold(held);
    const float z = height(rng), p = pitch(rng);
    motion->worldPos().z = z;
    body.setPitch(p);
    actuator.planeControls();
    std::fprintf(out, "boost %u %.9g %d %d %.9g %.9g %.9g %d %d %d %d %.9g\n", now, static_cast<double>(dt),
                 (held & BOOST) ? 1 : 0, (held & BRAKE) ? 1 : 0, static_cast<double>(motion->getReferencePoint().z),
                 static_cast<double>(body.getPitch()), static_cast<double>(actuator.boostMeter.m_value),
                 actuator.boostAllowed, actuator.brakeAllowed, actuator.boostActive, actuator.brakeActive,
                 static_cast<double>(body.m_forwardSpeed));

    if (step % 3 == 0) {
      const float thrust = thrusts[thrustPick(rng)];
      actuator.hoverControl(0.0f, -PI * 0.5f, thrust, 0.0f);
      std::fprintf(out, "hover %u %.9g %.9g %.9g\n", now, static_cast<double>(thrust),
                   static_cast<double>(motion->jetBody.m_fuel.m_value),
                   static_cast<double>(motion->jetBody.m_thrustMagnitude));
    }
  }

  // Ramps: the self-right roll to pi from where the body is, and the transformation's from
  // the remainder modulo pi back to 0, in uneven steps.
  std::uniform_int_distribution<int> msPick(10, 60);
  for (float roll : {0.4f, -2.5f, 3.0f}) {
    body.setRoll(roll);
    actuator.enterSelfRight();
    std::fprintf(out, "rampstart %d %.9g %.9g\n", static_cast<int>(r.FlyingSelfRightRollTime * 1000.0f),
                 static_cast<double>(roll), static_cast<double>(PI));
    for (int i = 0; i < 12; ++i) {
      const int ms = msPick(rng);
      actuator.rampTorso(static_cast<std::uint32_t>(ms), CVadadMotionActuator::RAMP_ROLL);
      std::fprintf(out, "ramp %d %.9g %d\n", ms, static_cast<double>(body.getRoll()), actuator.torsoRampDone() ? 1 : 0);
    }
    body.setRoll(roll + 2.0f * PI);  // a full turn more: the ramp starts from the remainder
    actuator.enterTransformToWalker();
    std::fprintf(out, "rampstart %d %.9g %.9g\n", static_cast<int>(r.TransformationRollTime * 1000.0f),
                 static_cast<double>(std::fmod(roll + 2.0f * PI, PI)), 0.0);
    for (int i = 0; i < 8; ++i) {
      const int ms = msPick(rng);
      actuator.rampTorso(static_cast<std::uint32_t>(ms), CVadadMotionActuator::RAMP_ROLL);
      std::fprintf(out, "ramp %d %.9g %d\n", ms, static_cast<double>(body.getRoll()), actuator.torsoRampDone() ? 1 : 0);
    }
  }
  std::fclose(out);

  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_MOTION_ACTUATOR_MODEL + " " + path;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string report;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) report += buffer;
  EXPECT_EQ(pclose(pipe), 0) << report;
  EXPECT_NE(report.find(" 0 off"), std::string::npos) << report;
}
#endif

TEST_F(VadadMotionActuatorTest, ABoostCutBelowTenWaitsForTheThreshold) {
  // Spelled out beside the model: boost until the meter is cut, then it only refills.
  CBehaveBody& body = motion->inertiaMovement;
  body.setPitch(0.0f);
  std::uint32_t now = 0;
  auto step = [&](std::uint32_t bits) {
    now += 33;
    getProjData()->setTime(now);
    hold(bits);
    actuator.planeControls();
  };
  int boosted = 0;
  while (boosted < 200) {
    step(BOOST);
    if (!actuator.boostActive) break;
    ++boosted;
  }
  // 1000 at 500 a second: two seconds of boost, 61 steps of 33 ms.
  EXPECT_EQ(boosted, 61);
  EXPECT_LT(actuator.boostMeter.m_value, 10.0f);
  // Still held: refilling at 250 a second, the boost waits for 300.
  int waited = 0;
  while (!actuator.boostActive && waited < 200) {
    step(BOOST);
    ++waited;
  }
  // It started on the first step that found 300 (one 8.25 refill past the last short one)
  // and has drained that step's 16.5 since.
  const float found = actuator.boostMeter.m_value + 500.0f * 0.033f;
  EXPECT_GE(found, 300.0f - 1e-3f);
  EXPECT_LT(found, 300.0f + 250.0f * 0.033f);
  EXPECT_NEAR(waited, 37, 1);
}

TEST_F(VadadMotionActuatorTest, APressStartsTheBoostSoundOrRewindsTheOneStillPlaying) {
  // The silent back end and a registry with the boost's sound only.
  platform::VirtualClock clock{1000};
  platform::setClock(&clock);
  platform::dsound::failNextCreates(1);
  CAudioManager audio;
  ASSERT_TRUE(audio.init());
  getProjData()->setAudioManager(&audio);
  testing_support::ScratchDir dir;
  dir.writeFile("s.wav", testing_support::silentWave(2205));
  dir.writeFile("mech.txt", "Vadad\n{\n\tVadadSFX\n\t{\n\t\tJetBoost\n\t\t{\n\t\t\tSFXFilename\ts.wav\n"
                            "\t\t}\n\t}\n}\n");
  CVadadSfxRegistry sfx;
  {
    testing_support::AssertCapture missingBlocks;
    ASSERT_TRUE(sfx.readSettings("mech.txt"));
  }
  brain.sfx = &sfx;
  motion->inertiaMovement.setPitch(0.0f);
  std::uint32_t now = 0;
  auto step = [&](std::uint32_t bits) {
    now += 33;
    getProjData()->setTime(now);
    hold(bits);
    actuator.planeControls();
  };

  step(BOOST);
  const std::int32_t first = actuator.boostSound;
  EXPECT_GT(first, 0);
  step(BOOST);
  EXPECT_EQ(actuator.boostSound, first);  // held: no new sound
  step(0);
  EXPECT_EQ(actuator.boostActive, 0);
  step(BOOST);  // pressed again while it still plays: the same sound from its start
  EXPECT_EQ(actuator.boostSound, first);
  EXPECT_FALSE(audio.isEffectFinished(first));

  // Once it has played out the handle is dropped, and the next press starts a new one.
  audio.Stop(first);
  step(0);
  EXPECT_EQ(actuator.boostSound, 0);
  step(BOOST);
  EXPECT_GT(actuator.boostSound, first);

  brain.sfx = nullptr;
  sfx.release();
  getProjData()->setAudioManager(nullptr);
  audio.freeAllResources();
  platform::setClock(nullptr);
}

TEST_F(VadadMotionActuatorTest, EachNewBoostRestartsTheJetBoostRumble) {
  CRumbleEffect& rumble = brain.rumbles[CVadadBrain::JET_BOOST];
  motion->inertiaMovement.setPitch(0.0f);
  std::uint32_t now = 0;
  auto step = [&](std::uint32_t bits) {
    now += 33;
    getProjData()->setTime(now);
    hold(bits);
    actuator.planeControls();
  };
  auto playedOn = [&] { rumble.left.elapsed = rumble.right.elapsed = 400; };
  ASSERT_EQ(rumble.left.elapsed, RUMBLE_IDLE_ELAPSED);
  step(BOOST);
  EXPECT_EQ(rumble.left.elapsed, 0);
  EXPECT_EQ(rumble.right.elapsed, 0);
  playedOn();
  step(BOOST);  // held: the same boost, the envelope plays on
  EXPECT_EQ(rumble.left.elapsed, 400);
  step(0);
  step(BOOST);  // a new press: from the start again
  EXPECT_EQ(rumble.left.elapsed, 0);
  EXPECT_EQ(rumble.right.elapsed, 0);

  // A dry meter cuts the boost; held on, nothing restarts until the meter allows it again.
  actuator.boostMeter.m_value = 5.0f;
  step(BOOST);
  EXPECT_EQ(actuator.boostActive, 0);
  playedOn();
  step(BOOST);
  EXPECT_EQ(actuator.boostActive, 0);
  EXPECT_EQ(rumble.left.elapsed, 400);
}

TEST_F(VadadMotionActuatorTest, ZeroTimesAndCostsGiveNoRate) {
  // The mech data may give 0: no rate at all, never an infinite or NaN one.
  CMechData& r = motion->record;
  r.FlyingBoostReplenishTime = 0.0f;
  r.FlyingBoostSpeedCost = 0.0f;
  r.HoveringJetFuelCost = 0.0f;
  actuator.setupFromMechData();
  EXPECT_EQ(actuator.boostMeter.m_rate, 0.0f);
  getProjData()->setTime(1000);
  hold(BOOST);
  actuator.planeControls();
  EXPECT_EQ(actuator.boostMeter.m_value, 1000.0f);
  actuator.hoverControl(0.0f, 0.0f, 100.0f, 0.0f);
  EXPECT_EQ(motion->jetBody.m_fuel.m_value, 1000.0f);
  EXPECT_TRUE(std::isfinite(motion->inertiaMovement.m_forwardSpeed));
}

TEST_F(VadadMotionActuatorTest, SelfRightTimerRunsUpsideDownWithoutTurnOrAimInput) {
  CBehaveBody& body = motion->inertiaMovement;
  struct Row {
    const char* what;
    float pitch;
    std::uint32_t bits;
    float value;
    std::int32_t remaining;  // after one 33 ms step from the full 100 ms
  };
  const Row rows[] = {
      {"upside down, no input: runs", 2.0f, 0, 0.0f, 67},
      {"upright: holds", 0.5f, 0, 0.0f, 100},
      {"exactly on its side counts as upright", PI * 0.5f, 0, 0.0f, 100},
      {"turn right at any value restarts", 2.0f, TURN_R, 0.5f, 100},
      {"aim up at any value restarts", 2.0f, AIM_U, 0.5f, 100},
      {"turn left at 50 does not", 2.0f, TURN_L, 50.0f, 67},
      {"turn left past 50 restarts", 2.0f, TURN_L, 50.5f, 100},
      {"aim down at 50 does not", 2.0f, AIM_D, 50.0f, 67},
      {"aim down past 50 restarts", 2.0f, AIM_D, 51.0f, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    actuator.selfRightTimer.restart();
    body.setPitch(row.pitch);
    hold(row.bits, row.value);
    actuator.planeThrottle();
    EXPECT_EQ(actuator.selfRightTimer.remaining, row.remaining);
    EXPECT_EQ(actuator.selfRightTimer.expired, 0);
  }
  // Left alone upside down it expires on the step that uses up the 100 ms, and the flag
  // lasts only that step once an input restarts it.
  hold(0);
  body.setPitch(-2.0f);
  actuator.selfRightTimer.restart();
  int steps = 0;
  while (!actuator.selfRightTimer.expired && steps < 10) {
    actuator.planeThrottle();
    ++steps;
  }
  EXPECT_EQ(steps, 4);
  hold(TURN_R);
  actuator.planeThrottle();
  EXPECT_EQ(actuator.selfRightTimer.expired, 0);
}

TEST_F(VadadMotionActuatorTest, TheUpdateRunsTheStepOfItsStateOnlyWithAModel) {
  CBehaveBody& body = motion->inertiaMovement;
  standAt(Vector3{20000.0f, 20000.0f, 3000.0f});
  body.setForwardSpeed(30.0f);
  motion->approachedSpeed = 30.0f;

  // No model yet: nothing moves, not even the aim points.
  actuator.enterFlying();
  actuator.update();
  EXPECT_EQ(motion->worldPos().x, 20000.0f);
  EXPECT_EQ(motion->aimPointA.x, 0.0f);

  StillLegs legs;
  motion->d_pAnimInstance = &legs;
  actuator.update();
  // The flight step moved the jet and the body follows it; the aim points follow both.
  EXPECT_GT(motion->worldPos().x, 20000.0f);
  EXPECT_EQ(body.getPosition().x, motion->worldPos().x);
  EXPECT_EQ(motion->aimPointA.x, motion->worldPos().x + motion->freeAimMovement.getRotation().transformRowVector(motion->offsetA).x);

  // States 5 and 18 hold the machine where it is.
  const Vector3 held = motion->worldPos();
  actuator.actuationState = 5;
  actuator.update();
  EXPECT_EQ(motion->worldPos().x, held.x);
}

TEST_F(VadadMotionActuatorTest, TheUpdateAsksForTheAnimationsOfItsState) {
  ScriptedAnimChannel legs, torso;
  legs.show(0);
  torso.show(0);
  std::unique_ptr<CVadadAnimLink> link;
  {
    testing_support::AssertCapture noScripts;  // the channels here run no anim-state script
    link = std::make_unique<CVadadAnimLink>(motion, static_cast<CAnimAccess*>(&torso), static_cast<CAnimAccess*>(&legs),
                                            &CVadadMotion::animEventCallback);
  }
  CVadadAnimControl& control = *link->control();
  CVadadAnimLink* own = motion->animLink;  // over the motion object's empty instances
  motion->animLink = link.get();
  StillLegs model;
  motion->d_pAnimInstance = &model;
  standAt(Vector3{20000.0f, 20000.0f, 3000.0f});
  auto fresh = [&] {
    legs.calls.clear();
    torso.calls.clear();
  };

  // Standing: the idle pose.
  actuator.enterIdle();
  fresh();
  actuator.update();
  EXPECT_EQ(legs.ids("blend"), std::vector<std::int32_t>{0});

  // A third blow of the hand weapon, asked for as the weapon set asks: the torso swings it
  // (not a change into the jet), standing waits for it and the legs join in, once.
  CVadadBrainWeaponMachine weaponMachine(&brain);
  weaponMachine.requestMeleeAnimation(6, false);
  EXPECT_EQ(torso.ids("play"), std::vector<std::int32_t>{6});
  EXPECT_NE(control.requestCode, CVadadAnimControl::REQUEST_TO_PLANE);
  torso.show(6);
  fresh();
  actuator.update();
  EXPECT_EQ(legs.ids("play"), std::vector<std::int32_t>{9});
  EXPECT_TRUE(legs.ids("blend").empty());
  legs.show(9);
  fresh();
  weaponMachine.requestMeleeAnimation(6, false);  // asked again each update: it plays on
  weaponMachine.requestMeleeAnimation(7, true);   // the pause between blows asks for nothing
  actuator.update();
  EXPECT_TRUE(torso.ids("play").empty());
  EXPECT_TRUE(legs.ids("play").empty());

  // The blow over, standing takes the legs back.
  torso.show(6, 0.96f);
  fresh();
  actuator.update();
  EXPECT_EQ(legs.ids("blend"), std::vector<std::int32_t>{0});

  // The leap attack: the legs' and the torso's part, both over its animation time.
  motion->record.MeleeJumpAttackAnimationDuration = 600;
  actuator.enterLeapAttack();
  fresh();
  actuator.update();
  EXPECT_TRUE(legs.called("playtime 9 600"));
  EXPECT_TRUE(torso.called("playtime 10 600"));
  EXPECT_EQ(legs.ids("play"), std::vector<std::int32_t>{9});
  EXPECT_EQ(torso.ids("play"), std::vector<std::int32_t>{10});

  // The guard: raised on the torso.
  actuator.enterGuard();
  fresh();
  actuator.update();
  EXPECT_EQ(torso.ids("play"), std::vector<std::int32_t>{12});

  motion->animLink = own;
}

}  // namespace

}  // namespace vadad_motion_actuator_test
