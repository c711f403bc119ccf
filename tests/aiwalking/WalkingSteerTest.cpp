// The walking kinds' turning decision: the infantry's band between starting and stopping a
// turn, the walker's single threshold, the side of the turn and the swing past the wanted
// direction, through both actuators against a numpy model of the rules.
#include "WalkingFixture.h"

#include "ai/WalkingSteer.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace walking_fixture::walking_steer_test {
namespace {

TEST(WalkingSteer, TheBandLiesBetweenTheStartAndStopThresholds) {
  const float start = INFANTRY_STEER.startAtOrBelow;
  const float stop = INFANTRY_STEER.stopAbove;
  const float justAboveStart = std::nextafter(start, 1.0f);
  const float justAboveStop = std::nextafter(stop, 1.0f);
  // (thresholds, turning before, a, result, turning after)
  struct {
    TSteerThresholds t;
    bool turning;
    float a;
    float result;
    bool turningAfter;
  } const table[] = {
      {INFANTRY_STEER, false, justAboveStart, 1.0f, false}, {INFANTRY_STEER, false, start, start, true},
      {INFANTRY_STEER, true, justAboveStart, justAboveStart, true}, {INFANTRY_STEER, true, stop, stop, true},
      {INFANTRY_STEER, true, justAboveStop, 1.0f, false},
      // No band: back inside the starting angle ends the walker's turn.
      {WALKER_STEER, false, justAboveStart, 1.0f, false},  {WALKER_STEER, false, start, start, true},
      {WALKER_STEER, true, justAboveStart, 1.0f, false},   {WALKER_STEER, true, start, start, true},
  };
  for (const auto& row : table) {
    bool turning = row.turning, newOrder = true;
    std::int32_t side = 0;
    const TSteerTurn turn = decideTurn(row.a, 0.5f, row.t, &turning, &newOrder, &side);
    EXPECT_EQ(turn.result, row.result) << row.turning << " " << row.a;
    EXPECT_EQ(turning, row.turningAfter) << row.turning << " " << row.a;
    EXPECT_EQ(turn.side, turn.result == 1.0f ? 0 : 1);
  }
  EXPECT_NEAR(std::acos(start) * 180.0 / M_PI, 9.94, 0.01);
  EXPECT_NEAR(std::acos(stop) * 180.0 / M_PI, 5.73, 0.01);
}

class WalkingSteerTest : public WalkingWorld {};

// One case of the reference: the body faces +x, the wanted direction at angle degrees.
struct TSteerCase {
  int kind = 0, turning = 0, newOrder = 0, stored = 0;
  float angle = 0.0f;
  float result = 0.0f, yaw = 0.0f;
  int turningAfter = 0, storedAfter = 0, newOrderAfter = 0;
};

TEST_F(WalkingSteerTest, BothActuatorsFollowTheReferenceModel) {
#ifndef QUARNEL_AIWALKING_PYTHON
  GTEST_SKIP() << "Python with numpy not found";
#else
  const std::string command =
      std::string(QUARNEL_AIWALKING_PYTHON) + " " + QUARNEL_AIWALKING_TEST_DIR + "/steer_reference.py";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  ASSERT_EQ(pclose(pipe), 0);

  CAnimal* infantryUnit = make(ISC_SLOT);
  g_mechParts = true;
  CAnimal* walkerUnit = make(EF_SLOT);
  CBlokeActuator* infantry = actuator(infantryUnit);
  CMechActuator* mech = actuator<CMechActuator>(walkerUnit);
  ASSERT_TRUE(infantry && mech);
  walker(infantryUnit)->face(0.0f);
  walker(walkerUnit)->face(0.0f);

  std::istringstream lines(text);
  TSteerCase c;
  int cases = 0;
  while (lines >> c.kind >> c.turning >> c.newOrder >> c.stored >> c.angle >> c.result >> c.yaw >> c.turningAfter >>
         c.storedAfter >> c.newOrderAfter) {
    ++cases;
    CWalkingActuator* a = c.kind == 0 ? static_cast<CWalkingActuator*>(infantry) : mech;
    a->d_moving = c.turning != 0;
    a->d_newOrder = c.newOrder != 0;
    a->d_turnSide = c.stored;
    a->d_heading = c.angle == 180.0f ? Vector3(-1, 0, 0) : groundDirection(c.angle);
    walker(infantryUnit)->d_physical.yawRate = 12345.0f;  // cleared by every steering call
    mech->d_inputMap.reset();
    const float result = a->steerTowards(nullptr);
    const float yaw = c.kind == 0 ? walker(infantryUnit)->d_physical.yawRate : mech->d_inputMap.m_x;
    const std::string where = std::to_string(c.kind) + " turning " + std::to_string(c.turning) + " new " +
                              std::to_string(c.newOrder) + " side " + std::to_string(c.stored) + " at " +
                              std::to_string(c.angle);
    EXPECT_NEAR(result, c.result, 1e-5f) << where;
    EXPECT_EQ(yaw, c.yaw) << where;
    EXPECT_EQ(a->d_moving, c.turningAfter != 0) << where;
    EXPECT_EQ(a->d_turnSide, c.storedAfter) << where;
    EXPECT_EQ(a->d_newOrder, c.newOrderAfter != 0) << where;
  }
  EXPECT_EQ(cases, 192);
#endif
}

TEST_F(WalkingSteerTest, TheInfantryFlattensItsHeadingAndTheWalkerDoesNot) {
  CAnimal* infantryUnit = make(ISC_SLOT);
  g_mechParts = true;
  CAnimal* walkerUnit = make(EF_SLOT);
  CBlokeActuator* infantry = actuator(infantryUnit);
  CMechActuator* mech = actuator<CMechActuator>(walkerUnit);
  ASSERT_TRUE(infantry && mech);
  // Both bodies pitched up and asked along that very direction: the walker compares in three
  // dimensions and is aligned; the infantry flattens its heading (keeping it flattened, not
  // made unit again) and measures 0.36 on the ground, so it turns.
  for (CWalkingActuator* a : {static_cast<CWalkingActuator*>(infantry), static_cast<CWalkingActuator*>(mech)}) {
    a->d_moving = false;
    a->d_newOrder = true;
    a->d_heading = Vector3(0.6f, 0.0f, 0.8f);
  }
  walker(infantryUnit)->d_physical.forward = Vector3(0.6f, 0.0f, 0.8f);
  walker(walkerUnit)->d_physical.forward = Vector3(0.6f, 0.0f, 0.8f);
  EXPECT_EQ(mech->steerTowards(nullptr), 1.0f);
  EXPECT_EQ(mech->d_heading.z, 0.8f);
  EXPECT_EQ(mech->d_inputMap.m_x, 0.0f);
  EXPECT_NEAR(infantry->steerTowards(nullptr), 0.36f, 1e-5f);
  EXPECT_EQ(infantry->d_heading.z, 0.0f);
  EXPECT_EQ(infantry->d_heading.x, 0.6f);
  // Straight ahead lies on neither side: it counts as the left one.
  EXPECT_EQ(walker(infantryUnit)->d_physical.yawRate, -90.0f);
  walker(infantryUnit)->face(0.0f);

  // Towards a point both normalise the way there: 8 degrees off walks on, 10 starts a turn.
  for (const float angle : {8.0f, 10.0f}) {
    infantry->d_moving = false;
    infantry->d_newOrder = true;
    const Vector3 point = walker(infantryUnit)->d_physical.position + groundDirection(-angle) * 1000.0f;
    const float result = infantry->steerTowards(&point);
    if (angle < 9.0f) {
      EXPECT_EQ(result, 1.0f);
    } else {
      EXPECT_LT(result, 0.985f);
      EXPECT_EQ(walker(infantryUnit)->d_physical.yawRate, 90.0f);  // to the right: clockwise
      EXPECT_EQ(infantry->d_turnSide, 1);
    }
  }
}

}  // namespace
}  // namespace walking_fixture::walking_steer_test
