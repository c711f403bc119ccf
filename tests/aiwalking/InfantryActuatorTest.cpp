// The infantry's actuator: idle fidgets, moves that wait for their gait and turn before they
// walk, the direct move's arrival, the attack on the fire frame, gestures, death and turning
// to face, and the states and paces it refuses.
#include "WalkingFixture.h"

#include "global/DebugText.h"
#include "platform/crt/Crt.h"

#include <set>

namespace walking_fixture::infantry_actuator_test {
namespace {

using testing_support::AssertCapture;
using Call = std::pair<char, std::int32_t>;

class InfantryActuatorTest : public WalkingWorld {
 protected:
  void SetUp() override {
    WalkingWorld::SetUp();
    unit = make(ISC_SLOT);
    ASSERT_TRUE(unit);
    a = actuator(unit);
    body = walker(unit);
    ASSERT_TRUE(a && body);
    look = body->look();
    a->d_useIdleAnim = true;
    body->face(0.0f);
  }

  CAnimal* unit = nullptr;
  CBlokeActuator* a = nullptr;
  Walker* body = nullptr;
  RecordingLook* look = nullptr;
};

TEST_F(InfantryActuatorTest, StopDrawsAFidgetOrTheStandLoopAndWaits) {
  struct {
    std::int32_t firstR, lastR, anim;
  } const table[] = {{0, 0, 14}, {1, 1, 13}, {2, 2, 15}, {3, 4, 14}, {5, 9, 12}, {10, 99, BLOKE_ANIM_STAND}};
  for (const auto& row : table)
    for (std::int32_t r = row.firstR; r <= row.lastR; ++r) EXPECT_EQ(CBlokeActuator::idleAnimFor(r), row.anim) << r;

  // Through the real draw: every kind of idle turns up, each as the draw predicts; the
  // fidgets play once, the stand loops; the body is not stopped here.
  std::set<std::int32_t> seen;
  for (unsigned seed = 1; seen.size() < 5 && seed < 2000; ++seed) {
    crt::srand(seed);
    const std::int32_t expected = CBlokeActuator::idleAnimFor(crt::rand() % 100);
    crt::srand(seed);
    body->d_physical.currentSpeed = 7.0f;
    a->d_state = ACT_MOVE;
    a->stop();
    const char kind = expected == BLOKE_ANIM_STAND ? RecordingLook::LOOP : RecordingLook::ONCE;
    ASSERT_EQ(look->last(), Call(kind, expected)) << seed;
    EXPECT_EQ(a->d_state, ACT_WAIT);
    EXPECT_EQ(body->d_physical.currentSpeed, 7.0f);
    seen.insert(expected);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(InfantryActuatorTest, AMoveWaitsForItsGaitTurnsFirstThenWalksStraight) {
  a->moveTo(groundDirection(-90.0f), 2000, 1);  // to the right, walking
  EXPECT_EQ(look->last(), Call(RecordingLook::LOOP, BLOKE_ANIM_WALK));
  EXPECT_EQ(a->d_state, ACT_MOVE);

  // Before any animation has begun, and while the stand still plays, nothing moves.
  look->calls.clear();
  a->actuate();
  look->plays(BLOKE_ANIM_STAND);
  a->actuate();
  EXPECT_EQ(body->d_physical.yawRate, 0.0f);
  EXPECT_TRUE(look->calls.empty());

  // Walking now: 90 degrees off, so it turns clockwise on the spot (the turn loop asked,
  // no speed until it plays).
  look->plays(BLOKE_ANIM_WALK);
  a->actuate();
  EXPECT_EQ(body->d_physical.yawRate, 90.0f);
  EXPECT_EQ(a->d_turnSide, 1);
  EXPECT_EQ(look->last(), Call(RecordingLook::LOOP, BLOKE_ANIM_TURN));
  body->d_physical.demandedSpeed = 55.0f;
  a->actuate();
  EXPECT_EQ(body->d_physical.demandedSpeed, 55.0f);
  look->plays(BLOKE_ANIM_TURN);
  a->actuate();
  EXPECT_EQ(body->d_physical.demandedSpeed, 0.0f);

  // Within about 5.7 degrees the turn ends; the next step walks once the walk loop plays.
  body->face(-86.0f);
  a->actuate();
  EXPECT_TRUE(a->d_turnDone);
  EXPECT_EQ(body->d_physical.yawRate, 0.0f);
  a->actuate();
  EXPECT_EQ(look->last(), Call(RecordingLook::LOOP, BLOKE_ANIM_WALK));
  EXPECT_EQ(body->d_physical.demandedSpeed, 0.0f);
  look->plays(BLOKE_ANIM_WALK);
  a->actuate();
  EXPECT_EQ(body->d_physical.demandedSpeed, 100.0f);

  // Pushed off its heading, it walks on straight for the rest of the move.
  body->face(-40.0f);
  a->actuate();
  EXPECT_EQ(body->d_physical.yawRate, 0.0f);
  EXPECT_EQ(body->d_physical.demandedSpeed, 100.0f);

  // Time up: NONE without stopping the body.
  step(2001);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_EQ(body->d_physical.demandedSpeed, 100.0f);

  // Running: the run loop and the run speed.
  a->moveTo(groundDirection(0.0f), 2000, 0);
  look->plays(BLOKE_ANIM_RUN);
  a->actuate();  // aligned at once: the turn is done
  a->actuate();
  EXPECT_EQ(look->last(), Call(RecordingLook::LOOP, BLOKE_ANIM_RUN));
  EXPECT_EQ(body->d_physical.demandedSpeed, 300.0f);
}

// The path follower state redirects its move every step, and a redirected move aligns anew.
// An aligned body must walk: once, the aligning step set no speed, and a body that stood
// aligned with its route when its move began stood there for good.
TEST_F(InfantryActuatorTest, AMoveRedirectedEveryStepWalksOnceAligned) {
  const Vector3 ahead = groundDirection(0.0f);
  a->moveTo(ahead, 2000, 1);
  look->plays(BLOKE_ANIM_WALK);
  for (int frame = 0; frame < 5; ++frame) {
    a->redirect(ahead, Vector3(1000.0f, 0.0f, 0.0f));
    a->actuate();
    EXPECT_EQ(body->d_physical.demandedSpeed, 100.0f) << frame;
    EXPECT_EQ(body->d_physical.yawRate, 0.0f) << frame;
  }
}

TEST_F(InfantryActuatorTest, ADirectMoveTurnsWalksAndArrivesIdle) {
  a->moveDirect(Vector3(-1000, 0, 0), 0);  // straight behind
  EXPECT_EQ(look->last(), Call(RecordingLook::LOOP, BLOKE_ANIM_WALK));
  look->plays(BLOKE_ANIM_TURN);
  a->actuate();
  // Behind lies on neither side: counter-clockwise, at the least factor (a turn on the spot).
  EXPECT_EQ(body->d_physical.yawRate, -90.0f);
  EXPECT_EQ(body->d_physical.demandedSpeed, 0.0f);
  EXPECT_EQ(a->goalStep(), CWalkingActuator::LEAST_FACTOR);

  // Facing it within the band and close: stopped, idle, waiting.
  body->face(180.0f);
  body->d_physical.position = Vector3(-901, 0, 0);
  body->d_physical.currentSpeed = 100.0f;
  look->calls.clear();
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_WAIT);
  EXPECT_EQ(body->d_physical.currentSpeed, 0.0f);
  ASSERT_FALSE(look->calls.empty());
}

class InfantryAttackTest : public InfantryActuatorTest {
 protected:
  void SetUp() override {
    InfantryActuatorTest::SetUp();
    mgr->d_def.d_animalDef[ISC_SLOT].aiDef.d_fire1OnAnimFrame = 5;
    target = make(EF_SLOT, Vector3(400, 0, 0));
    ASSERT_TRUE(target);
    walker(target)->d_physical.position = Vector3(400, 0, 0);
    gun = element(0, 5000);
    gun->AICheckLineOfSight = false;
    gun->RecoilTime = 300;
    a->d_pWeapon = aiWeapon({gun});
    a->d_pWeapon->d_fireRangeDrawn = 1;
    a->d_pWeapon->d_fireRangeOffset = 5000;
  }

  CAnimal* target = nullptr;
  Element_PROJECTILE* gun = nullptr;
};

TEST_F(InfantryAttackTest, FacingWithinAbout37DegreesIsEnough) {
  const TSensedObject entry = entryFor(target, 400 * 400);
  // (body heading in degrees, target 0 degrees away: the state the request leaves)
  struct {
    float facing;
    std::int32_t state;
  } const table[] = {{0.0f, ACT_ATTACK}, {30.0f, ACT_ATTACK}, {-36.0f, ACT_ATTACK}, {38.0f, ACT_TURN_TO_FACE},
                     {-40.0f, ACT_TURN_TO_FACE}, {120.0f, ACT_TURN_TO_FACE}};
  for (const auto& row : table) {
    a->reset();
    body->face(row.facing);
    ASSERT_TRUE(a->attack(&entry));
    EXPECT_EQ(a->d_state, row.state) << row.facing;
  }
  // Heading towards the target lies on the ground even when the target stands higher.
  walker(target)->d_physical.position = Vector3(400, 0, 300);
  body->face(0.0f);
  ASSERT_TRUE(a->attack(&entry));
  EXPECT_EQ(a->d_heading.z, 0.0f);
  EXPECT_EQ(a->d_state, ACT_ATTACK);
}

TEST_F(InfantryAttackTest, TheShotLeavesOnTheFireFrameAndTheRequestEndsOnceTheGunIsReady) {
  const TSensedObject entry = entryFor(target, 400 * 400);
  ASSERT_TRUE(a->attack(&entry));
  ASSERT_EQ(a->d_state, ACT_ATTACK);
  // First frame: the aim check passes and starts the level attack loop; the attack animation
  // is not at the fire frame yet, the gun is ready: the request ends without a shot.
  look->plays(BLOKE_ANIM_WALK);
  look->calls.clear();
  a->actuate();
  EXPECT_EQ(look->last(), Call(RecordingLook::LOOP, 7));
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_TRUE(fired().empty());

  // Asked again while the attack animation runs at frame 4: still no shot.
  ASSERT_TRUE(a->attack(&entry));
  look->plays(7);
  look->d_animationParam.currentFrame = 4.0f;
  a->actuate();
  EXPECT_TRUE(fired().empty());
  EXPECT_EQ(a->d_state, ACT_NONE);

  // At frame 5 the shot leaves towards the target and the request lasts while the gun recoils.
  ASSERT_TRUE(a->attack(&entry));
  ASSERT_EQ(a->d_state, ACT_ATTACK);
  look->d_animationParam.currentFrame = 5.0f;
  body->d_physical.currentSpeed = 30.0f;
  a->actuate();
  EXPECT_TRUE(a->d_fired);
  EXPECT_EQ(body->d_physical.currentSpeed, 0.0f);
  EXPECT_EQ(gun->targetHandle, target->getResourceHandle());
  // The weapon lets the triggered shot leave on its own step; until then the gun counts as
  // ready, so the request ends and the next one waits for the recoil.
  EXPECT_EQ(a->d_state, ACT_NONE);
  a->d_pWeapon->d_pW->update(33);
  ASSERT_EQ(fired().size(), 1u);
  EXPECT_GT(fired()[0].direction.x, 0.99f);
  ASSERT_TRUE(a->attack(&entry));
  EXPECT_EQ(a->d_state, ACT_STAND_FAST);

  // A request whose shot has gone lasts while the gun recoils, and fires no more.
  a->d_state = ACT_ATTACK;
  a->d_aimPending = false;
  a->d_fired = true;
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_ATTACK);
  gun->recoilTimer = gun->RecoilTime;
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  a->d_pWeapon->d_pW->update(33);
  EXPECT_EQ(fired().size(), 1u);
}

TEST_F(InfantryAttackTest, TheAttackAnimationFollowsTheAimsHeight) {
  // (element, target height: the loop started)
  struct {
    std::int32_t element;
    float height;
    std::int32_t anim;
  } const table[] = {{0, 0.0f, 7}, {0, 300.0f, 6}, {0, -300.0f, 8}, {1, 0.0f, 17}, {1, 300.0f, 16}, {1, -300.0f, 18}};
  for (const auto& row : table) {
    walker(target)->d_physical.position = Vector3(400, 0, row.height);
    a->d_state = ACT_ATTACK;
    a->d_aimPending = true;
    a->d_fired = false;
    a->d_weaponElement = row.element;
    a->d_target = entryFor(target, 400 * 400);
    look->plays(BLOKE_ANIM_STAND);
    a->actuate();
    EXPECT_EQ(look->calls.front(), Call(RecordingLook::LOOP, row.anim)) << row.element << " " << row.height;
    look->calls.clear();
  }
}

TEST_F(InfantryActuatorTest, GesturesAndDeathLastUntilTheirAnimationHolds) {
  // (request, gesture)
  for (const bool feed : {false, true}) {
    const std::int32_t gesture = feed ? BLOKE_ANIM_FEED : BLOKE_ANIM_LOOK;
    a->d_run = true;
    if (feed) a->feed();
    else a->look();
    EXPECT_EQ(look->last(), Call(RecordingLook::ONCE, gesture));
    EXPECT_FALSE(a->d_run);
    look->plays(BLOKE_ANIM_WALK);
    body->d_physical.currentSpeed = 50.0f;
    a->actuate();  // the gesture not begun: the body walks on
    EXPECT_EQ(body->d_physical.currentSpeed, 50.0f);
    look->d_animationParam.desiredAnimId = gesture;
    look->d_animationParam.blending = 1;
    a->actuate();  // blending into it: stopped
    EXPECT_EQ(body->d_physical.currentSpeed, 0.0f);
    look->plays(gesture, 4);
    a->actuate();
    EXPECT_EQ(a->d_state, feed ? ACT_FEED : ACT_LOOK);
    look->plays(gesture, ANIM_STATE_HOLD);
    a->actuate();
    EXPECT_EQ(a->d_state, ACT_NONE);
  }

  a->die();
  EXPECT_EQ(look->last(), Call(RecordingLook::ONCE_NOW, BLOKE_ANIM_DEATH));
  EXPECT_EQ(a->d_state, ACT_DIE);
  look->plays(BLOKE_ANIM_DEATH, ANIM_STATE_HOLD);
  look->d_animationParam.endCount = 0;  // held before its first end: not over
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_DIE);
  look->d_animationParam.endCount = 1;
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
}

TEST_F(InfantryActuatorTest, TheDeathVolleyLeavesFromTheBodyAheadOfIt) {
  body->d_physical.position = Vector3(10, 20, 0);
  body->face(90.0f);
  Weapon* volley = makeWeapon();
  volley->elements[0] = element(0, 100);
  volley->elements[3] = element(0, 100);
  unit->d_pDeathWeapon = volley;
  look->plays(BLOKE_ANIM_RUN);
  body->d_physical.currentSpeed = 3.0f;
  a->die();
  EXPECT_EQ(look->last(), Call(RecordingLook::ONCE_NOW, BLOKE_ANIM_DEATH));
  EXPECT_EQ(a->d_orderTime, getProjData()->getTime());
  ASSERT_EQ(fired().size(), 2u);
  for (const auto& shot : fired()) {
    EXPECT_FLOAT_EQ(shot.launch.x, 10.0f);
    EXPECT_FLOAT_EQ(shot.launch.y, 20.0f);
    EXPECT_NEAR(shot.direction.y, 1.0f, 1e-5f);  // towards the aim point ahead
  }
  // A body that reports itself dead ends the request whatever the animation does.
  look->plays(BLOKE_ANIM_RUN);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_DIE);
  world(unit)->d_amDead = true;
  ASSERT_TRUE(unit->isDead());
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_EQ(body->d_physical.currentSpeed, 0.0f);
}

TEST_F(InfantryActuatorTest, WaitingRestartsTheStandAfterAFidgetAndIdleNeedsStillness) {
  a->d_state = ACT_WAIT;
  look->plays(13, ANIM_STATE_HOLD);
  body->d_physical.currentSpeed = 20.0f;
  a->actuate();
  EXPECT_EQ(look->last(), Call(RecordingLook::LOOP, BLOKE_ANIM_STAND));
  EXPECT_EQ(body->d_physical.currentSpeed, 0.0f);

  // (state, current animation, speed: idle)
  struct {
    std::int32_t state, anim;
    float speed;
    bool idle;
  } const table[] = {
      {ACT_NONE, BLOKE_ANIM_WALK, 50.0f, true},  {ACT_WAIT, BLOKE_ANIM_STAND, 0.0f, true},
      {ACT_WAIT, 15, 0.0f, true},                {ACT_WAIT, BLOKE_ANIM_STAND, 0.5f, false},
      {ACT_WAIT, BLOKE_ANIM_WALK, 0.0f, false},  {ACT_WAIT, BLOKE_ANIM_LOOK, 0.0f, false},
      {ACT_MOVE, BLOKE_ANIM_STAND, 0.0f, false},
  };
  for (const auto& row : table) {
    a->d_state = row.state;
    look->plays(row.anim);
    body->d_physical.currentSpeed = row.speed;
    EXPECT_EQ(a->isIdle(), row.idle) << row.state << " " << row.anim << " " << row.speed;
  }

  // Stand fast ends after its time, through the idle step.
  a->standFast(100);
  EXPECT_EQ(a->d_state, ACT_STAND_FAST);
  look->plays(BLOKE_ANIM_STAND);
  step(101);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
}

TEST_F(InfantryActuatorTest, TurningToFacePlaysTheTurnAndEndsAligned) {
  const Vector3 left = groundDirection(90.0f);
  a->d_moving = false;
  a->turnToFace(&left);
  EXPECT_EQ(look->last(), Call(RecordingLook::LOOP, BLOKE_ANIM_TURN));
  EXPECT_EQ(a->d_state, ACT_TURN_TO_FACE);
  look->plays(BLOKE_ANIM_WALK);
  a->actuate();  // the turn loop not playing yet
  EXPECT_EQ(body->d_physical.yawRate, 0.0f);
  look->plays(BLOKE_ANIM_TURN);
  a->actuate();
  EXPECT_EQ(body->d_physical.yawRate, -90.0f);  // to the left: counter-clockwise
  EXPECT_EQ(a->d_state, ACT_TURN_TO_FACE);
  body->face(88.0f);
  body->d_physical.currentSpeed = 3.0f;
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_EQ(body->d_physical.yawRate, 0.0f);
  EXPECT_EQ(body->d_physical.currentSpeed, 0.0f);

  // Without the idle animations it turns whatever plays, and asks for no turn loop.
  a->d_useIdleAnim = false;
  look->calls.clear();
  a->turnToFace(&left);
  body->face(0.0f);
  look->plays(BLOKE_ANIM_WALK);
  a->actuate();
  EXPECT_EQ(body->d_physical.yawRate, -90.0f);
  EXPECT_TRUE(look->calls.empty());
}

TEST_F(InfantryActuatorTest, UnusedStatesAndUnknownPacesStopTheProgram) {
  look->plays(BLOKE_ANIM_STAND);
  for (const std::int32_t state : {std::int32_t{ACT_MOVE_PLAN}, std::int32_t{ACT_LOOK_AT}, std::int32_t{ACT_ALARM}, std::int32_t{ACT_FEED_ON}, std::int32_t{14}}) {
    a->d_state = state;
    EXPECT_EXIT(a->actuate(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "state it does not use") << state;
  }
  EXPECT_EXIT(a->moveTo(groundDirection(0.0f), 100, 3), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "unknown pace");
  resetDebugText();
  a->d_state = ACT_STAND_FAST;
  EXPECT_EQ(a->drawDebug(5, 40), 60);
  a->d_state = 14;
  a->drawDebug(5, 60);
  const auto& lines = drawnDebugText();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "Bloke Actuator");
  EXPECT_EQ(lines[1].text, "current state=STAND_FAST");
  EXPECT_EQ(lines[3].text, "current state=FUCKED");
}

}  // namespace
}  // namespace walking_fixture::infantry_actuator_test
