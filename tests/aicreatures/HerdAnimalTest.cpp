// The herd animal's senses (herd mates, carcasses and player machines; hits) and its
// actuator: the steering band against the numpy reference, moves that wait for their
// animation, gestures that last until they hold, the feeding sound, stop and death.
#include "CreatureFixture.h"

#include "Audio/AudioManager.h"
#include "ai/UnitHitEffect.h"
#include "global/DebugText.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <fstream>

namespace {

struct StartedHitEffect {
  std::int32_t type;
  Vector3 position, direction;
};
std::vector<StartedHitEffect> g_startedHitEffects;

}  // namespace

// Stands in for the wreck manager's effect start: the hit effects this program's units ask for.
bool startHitEffect(std::int32_t effectTypeId, const Vector3& position, const Vector3& direction) {
  g_startedHitEffects.push_back({effectTypeId, position, direction});
  return effectTypeId != -1;
}

namespace creature_fixture::herd_animal_test {
namespace {

using testing_support::AssertCapture;
using vehicle_fixture::HittingElement;

class HerdAnimalTest : public CreatureWorld {
 protected:
  CAnimal* grazer(const Vector3& at = Vector3()) {
    CAnimal* unit = make(STEG_SLOT, at);
    EXPECT_TRUE(unit && steg(unit) && anim(unit));
    if (!unit) return nullptr;
    CStegActuator* a = steg(unit);
    a->d_walkSpeed = 60.0f;
    a->d_runSpeed = 200.0f;
    a->d_turnSpeed = 90.0f;
    return unit;
  }
  static CStegAI* senses(CAnimal* unit) { return dynamic_cast<CStegAI*>(unit->getBrain()->d_pSenses); }
};

TEST_F(HerdAnimalTest, HerdMatesAreOwnKindUntilTheyDieAndMachinesAreEnemies) {
  CAnimal* me = grazer();
  CAnimal* mate = grazer(Vector3(300, 0, 0));
  CAnimal* carcass = grazer(Vector3(400, 0, 0));
  CAnimal* player = machine(Vector3(500, 0, 0));
  CAnimal* soldier = make(BLOKE_SLOT, Vector3(600, 0, 0));
  CAnimal* car = make(CAR_SLOT, Vector3(700, 0, 0));
  ASSERT_TRUE(me && mate && carcass && player && soldier && car);
  world(carcass)->d_amDead = true;
  CStegAI* s = senses(me);
  s->d_sightRange = s->d_hearRange = 1000;
  const Vector3 east(1, 0, 0);
  struct {
    CAnimal* object;
    std::uint32_t distance;
    bool queryGoesOn;
    std::uint32_t enemies, ownKind, neutral;
  } const table[] = {
      {mate, 300, true, 0, 1, 0},
      {soldier, 600, true, 0, 1, 1},
      {car, 700, true, 0, 1, 2},
      {carcass, 400, false, 1, 1, 2},   // a new enemy close by stops the query
      {player, 500, false, 2, 1, 2},
      {player, 1200, true, 3, 1, 2},   // beyond the larger range the query goes on
  };
  for (const auto& row : table) {
    const bool goesOn = s->notice(row.object->getResourceHandle(), row.distance * row.distance, &east);
    EXPECT_EQ(goesOn, row.queryGoesOn) << row.distance;
    EXPECT_EQ(world(me)->d_numEnemies, row.enemies) << row.distance;
    EXPECT_EQ(world(me)->d_numOwnKind, row.ownKind) << row.distance;
    EXPECT_EQ(world(me)->d_numObjects, row.neutral) << row.distance;
  }
  // A unit that has left its machine does not break off.
  me->getBrain()->d_leaveMech = true;
  EXPECT_TRUE(s->notice(player->getResourceHandle(), 100, &east));
  EXPECT_EXIT(s->notice(0xDEAD, 100, &east), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "cannot be found");
}

TEST_F(HerdAnimalTest, HitsCostHealthAndTheKillIsReportedOnce) {
  CAnimal* me = grazer();
  CAnimal* hunter = machine(Vector3(500, 0, 0));
  ASSERT_TRUE(me && hunter);
  CStegAI* s = senses(me);
  HittingElement shot(60);
  shot.d_ownerHandle = hunter->getResourceHandle();

  getWorldMgr()->setDamageEnabled(false);
  s->onHit(&shot, 0, 0);
  EXPECT_EQ(me->d_health, 100);
  EXPECT_FALSE(world(me)->d_amDead);
  EXPECT_FALSE(world(me)->d_touched);

  getWorldMgr()->setDamageEnabled(true);
  s->onHit(&shot, 0, 0);
  EXPECT_EQ(me->d_health, 40);
  EXPECT_FALSE(world(me)->d_amDead);
  s->onHit(&shot, 0, 0);
  EXPECT_LE(me->d_health, 0);
  EXPECT_TRUE(world(me)->d_amDead);
  s->onHit(&shot, 0, 0);
  EXPECT_EQ(shot.kills, 1);

  // Anything else only touches it.
  s->onHit(hunter, 0, 0);
  EXPECT_TRUE(world(me)->d_touched);
  EXPECT_EXIT(s->onHit(nullptr, 0, 0), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "hit by nothing");
}

// A shot in flight at a place, going one way.
class FlyingShot : public HittingElement {
 public:
  FlyingShot(const Vector3& at, const Vector3& velocity) : HittingElement(10), d_at(at), d_velocity(velocity) {}
  bool GetCurrentPosition(Vector3& out) override {
    out = d_at;
    return true;
  }
  bool GetCurrentVelocity(Vector3& out) override {
    out = d_velocity;
    return true;
  }
  Vector3 d_at, d_velocity;
};

TEST_F(HerdAnimalTest, AShotStartsThePainEffectWhereItStrikesAlongItsFlight) {
  CAnimal* me = grazer();
  CAnimal* hunter = machine(Vector3(500, 0, 0));
  ASSERT_TRUE(me && hunter && me->d_pDef);
  me->d_pDef->aiDef.d_painEffectId = 7;
  FlyingShot shot(Vector3(10, 20, 30), Vector3(0, -300, 0));
  g_startedHitEffects.clear();
  getWorldMgr()->setDamageEnabled(true);
  senses(me)->onHit(&shot, 0, 0);
  ASSERT_EQ(g_startedHitEffects.size(), 1u);
  const StartedHitEffect& e = g_startedHitEffects[0];
  EXPECT_EQ(e.type, 7);
  EXPECT_EQ(e.position.x, 10.0f);
  EXPECT_EQ(e.position.z, 30.0f);
  EXPECT_FLOAT_EQ(e.direction.y, -1.0f);  // the flight's direction, as a unit vector
  EXPECT_EQ(me->d_health, 90);
  // A body that only bumps into it shows no pain.
  senses(me)->onHit(hunter, 0, 0);
  EXPECT_EQ(g_startedHitEffects.size(), 1u);
  me->d_pDef->aiDef.d_painEffectId = -1;
}

TEST_F(HerdAnimalTest, SteeringBandMatchesTheReference) {
  const auto cases = referenceCases("steer", scratch.path());
#ifndef QUARNEL_AICREATURES_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#endif
  ASSERT_FALSE(cases.empty());
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  for (const auto& c : cases) {
    const double angle = c[0];
    face(unit, turnedFromX(angle));
    a->d_heading = Vector3(1, 0, 0);
    a->d_moving = c[1] != 0.0;
    a->d_newOrder = true;
    const float result = a->steerTowardsHeading();
    EXPECT_EQ(result == 1.0f, c[2] != 0.0) << angle << " turning " << c[1];
    EXPECT_EQ(a->d_moving, c[3] != 0.0) << angle << " turning " << c[1];
    const float yaw = body(unit)->d_physical.yawRate;
    EXPECT_EQ(yaw > 0.0f ? 1 : yaw < 0.0f ? -1 : 0, static_cast<int>(c[4])) << angle;
    if (c[4] != 0.0) {
      EXPECT_EQ(a->d_turnSide, static_cast<int>(c[4])) << angle;
      EXPECT_FALSE(a->d_newOrder);
    }
  }
}

TEST_F(HerdAnimalTest, SwingingPastTheHeadingStopsTheTurnAtOnce) {
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  a->d_heading = Vector3(1, 0, 0);
  a->d_moving = true;
  a->d_newOrder = true;
  face(unit, turnedFromX(40.0));  // heading on the right: turning clockwise
  EXPECT_NEAR(a->steerTowardsHeading(), std::cos(40.0 * M_PI / 180.0), 1e-4);
  EXPECT_EQ(a->d_turnSide, 1);
  face(unit, turnedFromX(-40.0));  // swung past: now on the left
  EXPECT_EQ(a->steerTowardsHeading(), 1.0f);
  EXPECT_EQ(body(unit)->d_physical.yawRate, 0.0f);
  EXPECT_TRUE(a->d_moving);  // the turning flag stays
  // The heading's height is dropped for good.
  a->d_heading = Vector3(0.6f, 0.0f, 0.8f);
  a->steerTowardsHeading();
  EXPECT_EQ(a->d_heading.z, 0.0f);
}

TEST_F(HerdAnimalTest, TurnToFaceEndsAtOnceInsideTheBandAndTurnsIntoItOutside) {
  const auto cases = referenceCases("face", scratch.path());
#ifndef QUARNEL_AICREATURES_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#endif
  ASSERT_FALSE(cases.empty());
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  CObjAnimInstance* m = body(unit);
  for (const auto& c : cases) {
    face(unit, turnedFromX(c[0]));
    a->d_moving = false;
    const Vector3 east(1, 0, 0);
    a->turnToFace(&east);
    EXPECT_EQ(anim(unit)->requests.back(), "loop 9");
    m->d_physical.lastUpdateTime = getProjData()->gameTime;
    int frames = 0;
    while (a->d_state == ACT_TURN_TO_FACE && frames < 200) {
      ++frames;
      a->actuate();
      step();
      m->update();
    }
    EXPECT_EQ(frames, static_cast<int>(c[1])) << c[0];
    const double left = std::acos(std::min(1.0f, m->d_physical.forward.x)) * 180.0 / M_PI;
    EXPECT_NEAR(left, c[2], 0.05) << c[0];
    EXPECT_EQ(m->d_physical.yawRate, 0.0f) << c[0];
  }
}

TEST_F(HerdAnimalTest, AMoveTurnsFirstThenWalksStraightUntilItsTimeRunsOut) {
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  CObjAnimInstance* m = body(unit);
  face(unit, turnedFromX(0.0));
  m->d_physical.lastUpdateTime = getProjData()->gameTime;
  const Vector3 north(0, 1, 0);
  a->moveTo(north, 3000, 1);
  EXPECT_EQ(anim(unit)->requests.back(), "loop 0");
  EXPECT_TRUE(a->d_moving);

  // The first frame turns on the spot (alignment 0, below the walking factor).
  a->actuate();
  EXPECT_EQ(anim(unit)->requests.back(), "loop 9");
  EXPECT_GT(m->d_physical.yawRate, -91.0f);
  EXPECT_LT(m->d_physical.yawRate, 0.0f);  // counter-clockwise, towards the left
  EXPECT_EQ(m->d_physical.demandedSpeed, 0.0f);
  int frames = 0;
  while (!a->d_turnDone && frames < 100) {
    ++frames;
    step();
    m->update();
    a->actuate();
  }
  ASSERT_TRUE(a->d_turnDone);
  EXPECT_GT(m->d_physical.forward.y, 0.95f);
  // Walking now, and straight on even when pushed off the heading.
  step();
  m->update();
  a->actuate();
  EXPECT_EQ(anim(unit)->requests.back(), "loop 0");
  EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f);
  face(unit, turnedFromX(30.0));
  a->actuate();
  EXPECT_EQ(m->d_physical.yawRate, 0.0f);
  EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f);

  // The frame the time runs out: NONE, the body still going for a request that follows; the
  // next frame, with none, stops it.
  m->d_physical.currentSpeed = 60.0f;
  getProjData()->gameTime += 3000;
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f);
  EXPECT_EQ(m->d_physical.currentSpeed, 60.0f);
  a->actuate();
  EXPECT_EQ(m->d_physical.demandedSpeed, 0.0f);
  EXPECT_EQ(m->d_physical.currentSpeed, 0.0f);
}

// The path follower hands out half-second moves, the next one in the step after the last ran
// out. An upright body gains its speed a tenth of the gap per step: a stop between two moves
// threw it away each time, and the body covered half the ground its walking speed gives.
TEST_F(HerdAnimalTest, HalfSecondMovesOneAfterAnotherKeepTheWalkingPace) {
  constexpr std::uint32_t UPRIGHT_SLOT = 6;
  define(UPRIGHT_SLOT, ANIMAL_STEG, MOTION_UPRIGHT);
  CAnimal* unit = make(UPRIGHT_SLOT);
  ASSERT_TRUE(unit && steg(unit));
  CStegActuator* a = steg(unit);
  a->d_walkSpeed = 60.0f;
  a->d_turnSpeed = 90.0f;
  CObjAnimInstance* m = body(unit);
  face(unit, turnedFromX(0.0));
  m->d_physical.lastUpdateTime = getProjData()->gameTime;
  const Vector3 east(1, 0, 0);
  const float startX = m->d_physical.position.x;
  constexpr int STEPS = 300;  // ten seconds
  for (int i = 0; i < STEPS; ++i) {
    // The behaviour state runs before the body's step: a move that ran out is followed at once.
    if (a->d_state != ACT_MOVE) a->moveTo(east, 500, 1);
    step();
    a->actuate();
    m->update();
  }
  const float walked = m->d_physical.position.x - startX;
  const float paced = 60.0f * STEPS * STEP_MS / 1000.0f;
  // All but the first steps' gain of speed from standing.
  EXPECT_GT(walked, 0.95f * paced) << walked << " of " << paced;
  EXPECT_LE(walked, paced * 1.001f);
}

// The contacts sweep a unit over its motion of one step: a walking body's speed is per
// second, and swept as one step it reached a machine hundreds of units off and was crushed.
TEST_F(HerdAnimalTest, ItsVelocityIsItsMotionOfOneStep) {
  CAnimal* unit = grazer();
  CObjAnimInstance* m = body(unit);
  face(unit, turnedFromX(90.0));
  getProjData()->variableUpdate = 1;
  getProjData()->variableUpdateTime = 40;
  m->d_physical.currentSpeed = 300.0f;
  Vector3 v;
  ASSERT_TRUE(unit->GetCurrentVelocity(v));
  const float perStep = 12.0f;  // 300 a second over a 40 ms step
  EXPECT_NEAR(v.x, 0.0f, 1e-4f);
  EXPECT_NEAR(v.y, perStep, 1e-4f);
  float speed = 0.0f;
  ASSERT_TRUE(unit->GetCurrentSpeed(speed));
  EXPECT_NEAR(v.length(), speed, 1e-4f);
  // A knock-back (already per step) adds to it.
  float push[3] = {v.x + 5.0f, v.y, v.z};
  unit->setVelocity(push);
  ASSERT_TRUE(unit->GetCurrentVelocity(v));
  EXPECT_NEAR(v.x, 5.0f, 1e-4f);
  EXPECT_NEAR(v.y, perStep, 1e-4f);
}

// The avoiding state renews its move every step: the aligned body walks. Once, a renewed
// move only ever aligned anew and the heading step never set a speed.
TEST_F(HerdAnimalTest, AMoveRenewedEveryStepWalksOnceAligned) {
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  CObjAnimInstance* m = body(unit);
  face(unit, turnedFromX(10.0));
  for (int frame = 0; frame < 5; ++frame) {
    a->moveTo(Vector3(1, 0, 0), 1500, 2);
    a->actuate();
    EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f) << frame;
    EXPECT_EQ(m->d_physical.yawRate, 0.0f) << frame;
  }
}

// A behaviour state redirects its running move every step. The aligned body must walk on,
// and turn only when the heading leaves its tracking band.
TEST_F(HerdAnimalTest, AMoveRedirectedEveryStepWalksAndTurnsOnlyBeyondItsTrackingBand) {
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  CObjAnimInstance* m = body(unit);
  const Vector3 east(1, 0, 0);
  face(unit, turnedFromX(0.0));
  a->moveTo(east, 3000, 1);
  for (int frame = 0; frame < 5; ++frame) {
    a->redirect(east, Vector3());
    a->actuate();
  }
  EXPECT_TRUE(a->d_turnDone);
  EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f);
  EXPECT_EQ(m->d_physical.yawRate, 0.0f);

  // {body's angle off the new heading, turns again, walks on while it turns}
  const double cases[][3] = {{5.0, 0, 1}, {30.0, 1, 1}, {-30.0, 1, 1}, {60.0, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    face(unit, turnedFromX(c[0]));
    a->d_turnDone = true;
    a->d_moving = false;
    m->d_physical.yawRate = 0.0f;
    m->d_physical.demandedSpeed = 60.0f;
    a->redirect(east, Vector3());
    EXPECT_EQ(a->d_turnDone, c[1] == 0);
    a->actuate();
    EXPECT_EQ(m->d_physical.yawRate != 0.0f, c[1] != 0);
    // A heading far off is turned to on the spot (the turn animation first); a near one on
    // the way, at the walking speed.
    EXPECT_EQ(anim(unit)->requests.back(), c[2] != 0 ? "loop 0" : "loop 9");
    if (c[2] != 0) {
      EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f);
    }
  }
}

TEST_F(HerdAnimalTest, MovesWaitForTheirAnimationAndRunAtTheRunSpeed) {
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  CObjAnimInstance* m = body(unit);
  ScriptedAnim* look = anim(unit);
  look->followRequests = false;
  look->holdCurrent(CStegActuator::FEED_ANIM);
  face(unit, turnedFromX(0.0));
  a->moveTo(Vector3(1, 0, 0), 1000, 0);
  EXPECT_TRUE(a->d_run);
  // Still blending out of the feed gesture: nothing moves, and the closing step stops it.
  m->d_physical.demandedSpeed = 5.0f;
  a->actuate();
  EXPECT_EQ(m->d_physical.demandedSpeed, 0.0f);
  EXPECT_FALSE(a->d_turnDone);
  // The walk is current: the aligned body asks for the run (not yet current: no speed).
  look->d_animationParam.currentAnimId = CStegActuator::WALK_ANIM;
  look->d_animationParam.currentAnimState = 3;
  a->actuate();  // turned: a MOVE starts in the turning state, aligned at once
  EXPECT_TRUE(a->d_turnDone);
  a->actuate();
  EXPECT_EQ(look->requests.back(), "loop 1");
  EXPECT_EQ(m->d_physical.demandedSpeed, 0.0f);
  look->d_animationParam.currentAnimId = CStegActuator::RUN_ANIM;
  a->actuate();
  EXPECT_EQ(m->d_physical.demandedSpeed, 200.0f);
  // Pace 2 keeps the run; an unknown pace stops the program.
  a->moveTo(Vector3(1, 0, 0), 1000, 2);
  EXPECT_TRUE(a->d_run);
  EXPECT_EXIT(a->moveTo(Vector3(1, 0, 0), 1000, 3), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "unknown pace");
}

TEST_F(HerdAnimalTest, ADirectMoveKeepsWalkingInsideTheBandAndStandsAtTheGoal) {
  CAnimal* unit = grazer(Vector3(1000, 1000, 0));
  CStegActuator* a = steg(unit);
  CObjAnimInstance* m = body(unit);
  face(unit, turnedFromX(0.0));
  const Vector3 start = m->d_physical.position;
  a->moveDirect(Vector3(start.x + 2000.0f, start.y + 1000.0f, start.z), 0);  // about 26.6 degrees left
  EXPECT_EQ(a->d_state, ACT_MOVE_DIRECT);
  a->actuate();  // begins turning (the request set the flag)
  EXPECT_LT(m->d_physical.yawRate, 0.0f);
  EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f);  // alignment above the walking factor
  a->d_moving = false;  // stopped turning: 26.6 degrees is inside the band
  a->actuate();
  EXPECT_EQ(m->d_physical.yawRate, 0.0f);
  EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f);
  // 60 degrees off is outside it: turning again, on the spot.
  face(unit, turnedFromX(-34.0));
  a->actuate();
  EXPECT_TRUE(a->d_moving);
  EXPECT_LT(m->d_physical.yawRate, 0.0f);
  EXPECT_EQ(anim(unit)->requests.back(), "loop 9");
  // Within 100 of the goal: stand.
  m->d_physical.position = Vector3(start.x + 1950.0f, start.y + 1000.0f, start.z);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_WAIT);
  EXPECT_EQ(anim(unit)->requests.back(), "loop 4");
  EXPECT_EQ(m->d_physical.demandedSpeed, 0.0f);
  EXPECT_TRUE(a->isIdle());
}

TEST_F(HerdAnimalTest, GesturesLastUntilTheyHoldAndFeedingSoundsOncePerRequest) {
  CAudioManager audio;
  ASSERT_TRUE(audio.init());
  getProjData()->setAudioManager(&audio);
  const std::string file = scratch.path() + "/munch.wav";
  {
    std::ofstream out(file, std::ios::binary);
    const std::uint32_t rate = 22050, count = rate;
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + count * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(count * 2);
    for (std::uint32_t i = 0; i < count; ++i) u16(static_cast<std::uint16_t>(i * 37));
  }
  mgr->d_def.d_animalDef[STEG_SLOT].aiDef.d_samples[CAnimalDefReader::SAMPLE_FEEDING] =
      audio.loadSample3D(file.c_str(), 1);
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  ScriptedAnim* look = anim(unit);
  look->followRequests = false;
  CObjAnimInstance* m = body(unit);

  for (std::int32_t gesture : {CStegActuator::FEED_ANIM, CStegActuator::LOOK_ANIM}) {
    const bool feeding = gesture == CStegActuator::FEED_ANIM;
    look->d_animationParam.currentAnimId = CStegActuator::WALK_ANIM;
    look->d_animationParam.currentAnimState = 3;
    if (feeding) a->feed();
    else a->look();
    EXPECT_EQ(look->requests.back(), "once " + std::to_string(gesture));
    EXPECT_FALSE(a->d_run);
    // Walking on while the gesture has not begun: the state waits.
    m->d_physical.demandedSpeed = 60.0f;
    a->actuate();
    EXPECT_EQ(a->d_state, feeding ? ACT_FEED : ACT_LOOK);
    EXPECT_EQ(m->d_physical.demandedSpeed, 60.0f);
    // Blending into it: stopped.
    look->d_animationParam.blending = 1;
    a->actuate();
    EXPECT_EQ(m->d_physical.demandedSpeed, 0.0f);
    // Playing, then holding its last frame: done.
    look->d_animationParam.blending = 0;
    look->d_animationParam.currentAnimId = gesture;
    look->d_animationParam.currentAnimState = 4;
    a->actuate();
    EXPECT_EQ(a->d_state, feeding ? ACT_FEED : ACT_LOOK);
    look->d_animationParam.currentAnimState = 2;
    a->actuate();
    EXPECT_EQ(a->d_state, ACT_NONE);
  }
  // One sound for the feed request above, none for the look or the frames; the next feed
  // starts a second.
  EXPECT_FALSE(audio.isEffectFinished(1));
  EXPECT_TRUE(audio.isEffectFinished(2));
  a->feed();
  a->actuate();
  a->actuate();
  EXPECT_FALSE(audio.isEffectFinished(2));
  EXPECT_TRUE(audio.isEffectFinished(3));
  getProjData()->setAudioManager(nullptr);
}

TEST_F(HerdAnimalTest, StopStandsTheBodyAndAttackOrStandFastAreRefused) {
  CAnimal* unit = grazer();
  CStegActuator* a = steg(unit);
  ScriptedAnim* look = anim(unit);
  look->followRequests = false;
  a->moveTo(Vector3(1, 0, 0), 1000, 1);
  const TSensedObject target = vehicle_fixture::VehicleWorld::entryFor(unit, 100);
  EXPECT_FALSE(a->attack(&target));
  EXPECT_EQ(a->d_state, ACT_MOVE);
  {
    AssertCapture asserts;
    a->standFast(500);
    EXPECT_TRUE(asserts.sawExpression("0"));
    EXPECT_EQ(a->d_state, ACT_MOVE);
  }
  a->stop();
  EXPECT_EQ(a->d_state, ACT_WAIT);
  EXPECT_EQ(look->requests.back(), "loop 4");
  EXPECT_FALSE(a->isIdle());
  // Idle once the stand animation is current, whatever the body's speed.
  look->d_animationParam.currentAnimId = CStegActuator::WAIT_ANIM;
  body(unit)->d_physical.currentSpeed = 30.0f;
  EXPECT_TRUE(a->isIdle());
  a->reset();
  EXPECT_TRUE(a->isIdle());

  // States the herd animal never enters stop the program (once an animation has begun).
  look->d_animationParam.currentAnimState = 3;
  for (std::int32_t state : {std::int32_t{ACT_ATTACK}, std::int32_t{ACT_STAND_FAST}, std::int32_t{ACT_ALARM}, 42}) {
    a->d_state = state;
    EXPECT_EXIT(a->actuate(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "does not use") << state;
  }
  // The debug text has no name for standing fast.
  a->d_state = ACT_STAND_FAST;
  EXPECT_EQ(a->drawDebug(5, 40), 60);
  ASSERT_FALSE(drawnDebugText().empty());
  EXPECT_EQ(drawnDebugText().back().text, "current state=FUCKED");
}

TEST_F(HerdAnimalTest, DeathPlaysAtOnceFiresTheVolleyAndEndsWhenTheAnimationHolds) {
  CAnimal* unit = grazer(Vector3(100, 200, 0));
  CStegActuator* a = steg(unit);
  ScriptedAnim* look = anim(unit);
  look->followRequests = false;
  look->d_animationParam.currentAnimId = CStegActuator::WALK_ANIM;
  look->d_animationParam.currentAnimState = 3;
  Weapon* volley = makeWeapon();
  volley->elements[0] = element(0, 100);
  volley->elements[1] = element(0, 100);
  unit->d_pDeathWeapon = volley;
  face(unit, Vector3(0, 1, 0));
  a->die();
  EXPECT_EQ(look->requests.back(), "now 3");
  EXPECT_EQ(a->d_state, ACT_DIE);
  ASSERT_EQ(fired().size(), 2u);
  for (const auto& shot : fired()) {
    EXPECT_NEAR(shot.launch.x, 100.0f, 1e-3f);
    EXPECT_NEAR(shot.direction.y, 1.0f, 1e-5f);
  }
  // Blending in stops the body; the animation's first run alone does not end the state.
  CObjAnimInstance* m = body(unit);
  m->d_physical.demandedSpeed = 60.0f;
  look->d_animationParam.desiredAnimId = CStegActuator::DEATH_ANIM;
  look->d_animationParam.blending = 1;
  a->actuate();
  EXPECT_EQ(m->d_physical.demandedSpeed, 0.0f);
  look->holdCurrent(CStegActuator::DEATH_ANIM, 0);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_DIE);
  look->holdCurrent(CStegActuator::DEATH_ANIM, 1);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
}

}  // namespace
}  // namespace creature_fixture::herd_animal_test
