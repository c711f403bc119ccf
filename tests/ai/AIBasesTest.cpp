// The brain, actuator and senses bases: who owns what, the request defaults and the
// random ranges the senses start with.
#include "ai/AIBase.h"
#include "ai/Actuator.h"
#include "ai/ObjAnim.h"
#include "ai/Senses.h"
#include "platform/crt/Crt.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ai_bases_test {

using testing_support::AssertCapture;

namespace {

// Raised by the destructors below. They outlive a single test, so SetUp puts them back to zero.
int g_motionsDeleted = 0;
int g_actuatorsDeleted = 0;

// An inert motion controller whose only effect is to count its own deletion.
class Motion : public CObjAnimInstance {
 public:
  Motion() : CObjAnimInstance(nullptr) {}
  ~Motion() override { ++g_motionsDeleted; }
  bool setMove(std::uint8_t, float) override { return true; }
  bool setTurnRates(float, float, float) override { return true; }
  bool stop() override { return true; }
  bool update() override { return true; }
  void place(const Vector3&, const Vector3&, const Vector3&) override {}
  void render() override {}
  void* getVisual() override { return nullptr; }
};

// Records the plain moveTo it receives; every other request is inert.
class ScriptedActuator : public CActuator {
 public:
  using CActuator::CActuator;
  ~ScriptedActuator() override { ++g_actuatorsDeleted; }
  void actuate() override {}
  // Idle is read straight from d_state, so moveTo below ends it and the base's reset brings it
  // back.
  bool isIdle() override { return d_state == ACT_NONE; }
  using CActuator::moveTo;
  // Keeps the arguments for the test and leaves the idle state. The using declaration above is
  // needed because this override would otherwise hide the base's other moveTo overloads.
  void moveTo(const Vector3& target, std::uint32_t duration, std::int32_t pace) override {
    moves.push_back({target, duration, pace});
    d_state = ACT_MOVE;
  }
  void moveDirect(const Vector3&, std::uint32_t) override {}
  bool attack(const TSensedObject*) override { return false; }
  void standFast(std::uint32_t) override {}
  void die() override {}
  void look() override {}
  void feed() override {}
  void turnToFace(const Vector3*) override {}
  std::int32_t drawDebug(std::int32_t, std::int32_t y) override { return y; }

  struct Move {
    Vector3 target;
    std::uint32_t duration;
    std::int32_t pace;
  };
  std::vector<Move> moves;
};

// A brain whose init creates both parts. It has no destructor of its own, so the deletions the
// tests count come from CAIBase.
class Brain : public CAIBase {
 public:
  using CAIBase::CAIBase;
  // The constructor does not call this. A brain without init has neither part, which the first
  // test uses as its empty case.
  void init() override {
    d_pMotion = new Motion;
    d_pActuator = new ScriptedActuator(this);
  }
  void updateAI() override {}
  void actuate() override {}
  std::int32_t drawDebug(std::int32_t, std::int32_t y) override { return y; }
};

class Senses : public CSenses {
 public:
  using CSenses::CSenses;
  bool notice(std::uint32_t, std::uint32_t, const Vector3*) override { return true; }
  void sense() override {}
  void onHit(CGameObject*, std::int32_t, std::int32_t) override {}
  std::int32_t drawDebug(std::int32_t, std::int32_t y) override { return y; }
  void evaluate() override {}
  bool isLineClear(const TSensedObject*, bool, CGameObject**) override { return true; }
  // The four separation getters share one word, which is enough to give each a valid address to
  // return.
  std::uint32_t* getMinSeparationOwnKind() override { return &word; }
  std::uint32_t* getMinSeparationOwnKindSq() override { return &word; }
  std::uint32_t* getMaxSeparationOwnKindSq() override { return &word; }
  std::uint32_t* getMaxHerdSeparationSq() override { return &word; }
  std::uint32_t word = 0;
};

// Only its address is used: the bases never look inside the body.
CGameObject* someBody() {
  // A static gives the same non-null address on each call, so tests can compare the stored pointer
  // with a second call.
  static int body;
  return reinterpret_cast<CGameObject*>(&body);
}
CBrain* someBrain() {
  static int brain;
  return reinterpret_cast<CBrain*>(&brain);
}

class AIBasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_motionsDeleted = 0;
    g_actuatorsDeleted = 0;
  }
};

TEST_F(AIBasesTest, ABrainDeletesWhatItsDerivedClassCreatedAndNothingWhenItCreatedNothing) {
  AssertCapture asserts;
  {
    // The inner block ends the brain's life before the counters are read. With init never called,
    // the destructor meets null parts and must neither count a deletion nor assert.
    Brain bare(someBody());
    EXPECT_EQ(bare.getOurGameObject(), someBody());
    EXPECT_EQ(bare.getMotionController(), nullptr);
    EXPECT_EQ(bare.getWorldState(), nullptr);
    EXPECT_TRUE(bare.isOn());
  }
  EXPECT_EQ(g_motionsDeleted, 0);
  EXPECT_EQ(asserts.count(), 0u);

  {
    Brain full(someBody());
    full.init();
    EXPECT_NE(full.getActuator(), nullptr);
  }
  // Exactly one of each: zero would be a leak, and two a double deletion.
  EXPECT_EQ(g_motionsDeleted, 1);
  EXPECT_EQ(g_actuatorsDeleted, 1);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(AIBasesTest, MissingPartsAreReportedByTheirNames) {
  AssertCapture asserts;
  // Four asserts are expected in total: the null body, asking this brain for an actuator it lacks,
  // the actuator's null brain and the senses' null brain. Execution carries on after each, so one
  // test can collect them all.
  Brain noBody(nullptr);
  EXPECT_TRUE(asserts.sawExpression("d_pGameObj"));
  EXPECT_EQ(noBody.getActuator(), nullptr);
  EXPECT_TRUE(asserts.sawExpression("d_pActuator"));
  ScriptedActuator noBrain(nullptr);
  EXPECT_TRUE(asserts.sawExpression("d_pBrain"));
  Senses noSenseBrain(nullptr);
  EXPECT_EQ(asserts.count(), 4u);
}

TEST_F(AIBasesTest, AnActuatorStartsIdleAndResetForgetsTheRequest) {
  Brain brain(someBody());
  brain.init();
  auto* actuator = static_cast<ScriptedActuator*>(brain.getActuator());
  EXPECT_EQ(actuator->d_state, ACT_NONE);
  EXPECT_EQ(actuator->d_runSpeed, 0.0f);
  EXPECT_EQ(actuator->d_walkSpeed, 0.0f);
  EXPECT_EQ(actuator->d_pWeapon, nullptr);
  EXPECT_FALSE(actuator->d_attackAbandoned);
  EXPECT_TRUE(actuator->isIdle());

  // The position and heading are the motion controller's own, not copies.
  EXPECT_EQ(actuator->getMyPosition(), &brain.getMotionController()->d_physical.position);
  // Comparing addresses, not values, is what shows that a later move of the controller is seen by
  // the actuator without any copying.
  EXPECT_EQ(actuator->getMyDirection(), &brain.getMotionController()->d_physical.forward);

  // The request makes the actuator busy first; otherwise reset would have nothing to forget and
  // the check would pass by itself.
  actuator->moveTo(Vector3{1.0f, 2.0f, 3.0f}, 250u, 2);
  EXPECT_FALSE(actuator->isIdle());
  actuator->reset();
  EXPECT_EQ(actuator->d_state, ACT_NONE);
}

TEST_F(AIBasesTest, TheFourArgumentMoveToForwardsAndDropsItsLastArgument) {
  Brain brain(someBody());
  brain.init();
  auto* actuator = static_cast<ScriptedActuator*>(brain.getActuator());
  // ScriptedActuator has no four-argument moveTo, so this runs the base's version, which must come
  // back through the virtual three-argument one. A single recorded move shows that it forwards
  // once.
  CActuator* asBase = actuator;
  asBase->moveTo(Vector3{10.0f, -4.0f, 7.5f}, 1500u, 2, Vector3{99.0f, 0.0f, 0.0f});
  ASSERT_EQ(actuator->moves.size(), 1u);
  EXPECT_EQ(actuator->moves[0].target.x, 10.0f);
  EXPECT_EQ(actuator->moves[0].target.y, -4.0f);
  EXPECT_EQ(actuator->moves[0].target.z, 7.5f);
  EXPECT_EQ(actuator->moves[0].duration, 1500u);
  EXPECT_EQ(actuator->moves[0].pace, 2);
  EXPECT_EQ(actuator->d_state, ACT_MOVE);
}

TEST_F(AIBasesTest, StateNamesFollowTheFixedValues) {
  // Indexed by the state's numeric value, 0 for MOVE up to 13 for STAND_FAST. Inserting or
  // reordering a state shifts the names after it and fails here.
  const char* const names[] = {"MOVE", "MOVE_DIRECT", "MOVE_PLAN", "LOOK_AT", "LOOK", "ALARM", "ATTACK",
                               "FEED_ON", "FEED", "WAIT", "DIE", "TURN_TO_FACE", "NONE", "STAND_FAST"};
  for (std::int32_t i = 0; i <= ACT_STAND_FAST; ++i) EXPECT_STREQ(actuationStateName(i), names[i]) << i;
  // 14 is the first value past the table and -1 the last one before it; both ends must give the
  // placeholder.
  EXPECT_STREQ(actuationStateName(14), "?");
  EXPECT_STREQ(actuationStateName(-1), "?");
}

TEST_F(AIBasesTest, TwoSensesDrawTheirOwnRangesWithinTheirBands) {
  // A fixed seed gives the same draws on each run, so the checks on random values below do not
  // fail now and then.
  crt::srand(12345);
  Senses first(someBrain());
  Senses second(someBrain());
  for (const Senses* s : {&first, &second}) {
    // The sight band holds 1500 values, 1500 to 2999, and the hearing band 500 values, 500 to 999.
    // Both ends are inclusive.
    EXPECT_GE(s->d_sightRange, 1500u);
    EXPECT_LE(s->d_sightRange, 2999u);
    EXPECT_GE(s->d_hearRange, 500u);
    EXPECT_LE(s->d_hearRange, 999u);
  }
  // One range may coincide by chance, so the test fails only when both are equal.
  EXPECT_TRUE(first.d_sightRange != second.d_sightRange || first.d_hearRange != second.d_hearRange);

  // Over many bodies the random parts cover their bands, not one corner of them.
  std::uint32_t lowSight = 4000, highSight = 0, lowHear = 4000, highHear = 0;
  for (int i = 0; i < 2000; ++i) {
    Senses s(someBrain());
    lowSight = std::min(lowSight, s.d_sightRange);
    highSight = std::max(highSight, s.d_sightRange);
    lowHear = std::min(lowHear, s.d_hearRange);
    highHear = std::max(highHear, s.d_hearRange);
  }
  // The margins leave room for chance. About 20 of the 1500 sight values lie below 1520, so 2000
  // even draws should land there some 27 times; for hearing, 10 values of 500 give about 40.
  EXPECT_LT(lowSight, 1520u);
  EXPECT_GT(highSight, 2980u);
  EXPECT_LT(lowHear, 510u);
  EXPECT_GT(highHear, 990u);
}

TEST_F(AIBasesTest, SensesStartWithTheFixedDefaults) {
  Senses s(someBrain());
  EXPECT_EQ(s.d_pBrain, someBrain());
  EXPECT_EQ(s.d_viewAngle, 90);
  // The single-precision cosine of a right angle: slightly below zero, not zero.
  const float expected = -4.371139e-08f;
  // The bytes are compared, so this exact single-precision value is required. A cosine worked out
  // in double precision would give about 6.1e-17, which is positive.
  EXPECT_EQ(std::memcmp(&s.d_viewCos, &expected, sizeof(float)), 0) << s.d_viewCos;
  EXPECT_EQ(s.d_collSeparationSq, 40000u);
  EXPECT_EQ(s.d_communicateDangerDelay, -1);
  EXPECT_EQ(s.d_numTypeCategories, 0u);
  EXPECT_TRUE(s.d_senseStatic);
  EXPECT_TRUE(s.d_senseUnits);
}

}  // namespace

}  // namespace ai_bases_test
