// The computer-driven walker's actuator: it drives by writing a cleared input map each step
// (stick X to turn, stick Y to go, the fire button for one step) and never touches the
// controller's turn rates.
#include "WalkingFixture.h"

#include "Fenwold/vadad/VadadBrain.h"
#include "global/DebugText.h"

namespace walking_fixture::walker_actuator_test {
namespace {

using testing_support::AssertCapture;

class WalkerActuatorTest : public WalkingWorld {
 protected:
  void SetUp() override {
    WalkingWorld::SetUp();
    g_mechParts = true;
    unit = make(EF_SLOT);
    ASSERT_TRUE(unit);
    a = actuator<CMechActuator>(unit);
    body = walker(unit);
    ASSERT_TRUE(a && body);
    body->face(0.0f);
  }
  float x() const { return a->d_inputMap.m_x; }
  float y() const { return a->d_inputMap.m_y; }

  CAnimal* unit = nullptr;
  CMechActuator* a = nullptr;
  Walker* body = nullptr;
};

TEST_F(WalkerActuatorTest, AMovePushesTheStickToTurnThenForwardByPace) {
  // (pace, heading in degrees: stick X and Y after the first step, then Y once aligned)
  struct {
    std::int32_t pace;
    float heading;
    float turnX, turnY, walkY;
  } const table[] = {
      {1, -90.0f, 500.0f, 0.0f, -500.0f},  // right: clockwise, no forward while turning hard
      {0, 90.0f, -500.0f, 0.0f, -200.0f},  // left, running
      {1, -30.0f, 500.0f, -500.0f, -500.0f},  // 30 degrees off: turning and walking (a >= 0.75)
  };
  for (const auto& row : table) {
    body->face(0.0f);
    a->moveTo(groundDirection(row.heading), 5000, row.pace);
    a->actuate();
    EXPECT_EQ(x(), row.turnX) << row.heading;
    EXPECT_EQ(y(), row.turnY) << row.heading;
    EXPECT_EQ(body->d_physical.yawRate, 0.0f);
    body->face(row.heading);
    a->actuate();  // aligned: the turn is done and the stick goes forward in the same step
    EXPECT_TRUE(a->d_turnDone) << row.heading;
    EXPECT_EQ(x(), 0.0f);
    EXPECT_EQ(y(), row.walkY) << row.heading;
    a->actuate();
    EXPECT_EQ(y(), row.walkY) << row.heading;
    // A move renewed every step (as avoiding renews it) still walks once aligned.
    a->moveTo(groundDirection(row.heading), 5000, row.pace);
    a->actuate();
    EXPECT_EQ(x(), 0.0f);
    EXPECT_EQ(y(), row.walkY) << row.heading;
  }
  step(5001);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_EQ(y(), 0.0f);
}

TEST_F(WalkerActuatorTest, ADirectMoveEndsWaitingWithinReach) {
  a->moveDirect(Vector3(1000, 0, 0), 1);
  a->actuate();
  EXPECT_EQ(y(), -200.0f);
  EXPECT_EQ(a->d_state, ACT_MOVE_DIRECT);
  body->d_physical.position = Vector3(950, 0, 0);
  body->d_physical.currentSpeed = 100.0f;
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_WAIT);
  EXPECT_EQ(y(), 0.0f);
  // The machine stops by its input: the controller is left alone.
  EXPECT_EQ(body->d_physical.currentSpeed, 100.0f);
  EXPECT_FALSE(a->isIdle());
}

TEST_F(WalkerActuatorTest, TheFireButtonIsPressedForExactlyOneStep) {
  CAnimal* target = make(ISC_SLOT, Vector3(400, 0, 0));
  ASSERT_TRUE(target);
  walker(target)->d_physical.position = Vector3(400, 0, 0);
  Element_PROJECTILE* gun = element(0, 5000);
  gun->AICheckLineOfSight = false;
  gun->RecoilTime = 300;
  a->d_pWeapon = aiWeapon({gun});
  a->d_pWeapon->d_fireRangeDrawn = 1;
  a->d_pWeapon->d_fireRangeOffset = 5000;
  const TSensedObject entry = entryFor(target, 400 * 400);

  // The walker must face within about 9.9 degrees.
  body->face(12.0f);
  ASSERT_TRUE(a->attack(&entry));
  EXPECT_EQ(a->d_state, ACT_TURN_TO_FACE);
  body->face(9.0f);
  ASSERT_TRUE(a->attack(&entry));
  ASSERT_EQ(a->d_state, ACT_ATTACK);

  const std::uint32_t fire = a->d_inputMap.getButtonBitTable()[CMechActuator::FIRE_BUTTON];
  ASSERT_NE(fire, 0u);
  std::uint32_t pressed = 0, held = 0;
  a->actuate();
  a->d_inputMap.getActionBits(&pressed, &held);
  EXPECT_EQ(pressed, fire);
  EXPECT_TRUE(a->d_fired);
  EXPECT_GT(a->d_heading.x, 0.99f);
  EXPECT_TRUE(fired().empty());  // the machine's own controls fire, not the actuator
  // The gun is still ready (nothing fired it here): the request ends, nothing pressed.
  a->actuate();
  a->d_inputMap.getActionBits(&pressed, &held);
  EXPECT_EQ(pressed, 0u);
  EXPECT_EQ(a->d_state, ACT_NONE);

  // A recoiling gun keeps the request without pressing again.
  ASSERT_TRUE(a->attack(&entry));
  a->actuate();
  gun->shotsLeft = gun->ShotsPerMagazine - 1;
  gun->recoilTimer = 0;
  a->actuate();
  a->d_inputMap.getActionBits(&pressed, &held);
  EXPECT_EQ(pressed, 0u);
  EXPECT_EQ(a->d_state, ACT_ATTACK);
}

TEST_F(WalkerActuatorTest, ShortRequestsEndOnTheNextStep) {
  a->look();
  EXPECT_EQ(a->d_state, ACT_LOOK);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);

  {
    AssertCapture asserts;
    a->die();
    EXPECT_EQ(a->d_state, ACT_DIE);
    step(19999);
    a->actuate();
    EXPECT_EQ(a->d_state, ACT_NONE);
    EXPECT_EQ(asserts.count(), 0u);
    a->die();
    step(20000);
    a->actuate();
    EXPECT_EQ(a->d_state, ACT_NONE);
    EXPECT_TRUE(asserts.sawExpression("(getProjData().getTime() - d_runTime)<20000"));
  }
  {
    AssertCapture asserts;
    a->d_state = ACT_WAIT;
    a->feed();
    EXPECT_TRUE(asserts.sawExpression("0"));
    EXPECT_EQ(a->d_state, ACT_WAIT);
  }
  a->d_state = ACT_MOVE;
  a->d_moving = a->d_newOrder = true;
  a->reset();
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_TRUE(a->d_moving && a->d_newOrder);  // only the state is forgotten

  resetDebugText();
  a->drawDebug(0, 0);
  ASSERT_FALSE(drawnDebugText().empty());
  EXPECT_EQ(drawnDebugText()[0].text, "Mech Actuator");
  a->d_state = ACT_ALARM;
  EXPECT_EXIT(a->actuate(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "state it does not use");
}

TEST_F(WalkerActuatorTest, OnlyAMachineOfTheSameTypeBlocksItsFire) {
  CAnimal* sameType = make(EF_SLOT);
  CAnimal* ally = make(ISC_SLOT);
  ally->d_team = unit->d_team;
  EXPECT_TRUE(isSameTypeBlocker(sameType, unit));
  EXPECT_FALSE(isSameTypeBlocker(ally, unit));
  EXPECT_FALSE(isSameTypeBlocker(nullptr, unit));
}

TEST_F(WalkerActuatorTest, TheMachineReadsWhatItsDrivingAIWrote) {
  CVadadBrain machine(unit);
  EXPECT_EQ(machine.aiInputMap(), nullptr);
  machine.pMechAIBrain = new CBrain(unit);
  EXPECT_EQ(machine.aiInputMap(), nullptr);
  auto* driver = new CMechActuator(machine.pMechAIBrain);
  machine.pMechAIBrain->d_pActuator = driver;
  machine.pMechAIBrain->restart();
  machine.pMechAIBrain->d_pMotion = new Walker;
  driver->moveTo(groundDirection(-90.0f), 1000, 1);
  driver->actuate();
  ASSERT_EQ(machine.aiInputMap(), &driver->d_inputMap);
  EXPECT_EQ(machine.aiInputMap()->m_x, 500.0f);
}

}  // namespace
}  // namespace walking_fixture::walker_actuator_test
