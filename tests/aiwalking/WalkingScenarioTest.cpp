// Three infantry on flat ground under timed and direct moves for 600 steps, actuator, walking
// controller and animation switching together, against a numpy model of the walking rules.
#include "WalkingFixture.h"

#include "platform/crt/Crt.h"

#include <cstdio>
#include <string>

namespace walking_fixture::walking_scenario_test {
namespace {

// Runs scripted orders through the whole walking chain and lets an external Python script judge
// the result. Each step advances the clock, issues the orders due, then calls actuate() and
// update() on each unit in turn and writes one trace row per unit. The test itself checks only
// arrivals and turns on the spot; headings, positions and animations are left to the script, when
// Python is configured.
class WalkingScenarioTest : public WalkingWorld {};

TEST_F(WalkingScenarioTest, InfantryHeadingsPositionsAndAnimationsFollowTheModel) {
  // Must be set before any unit gets its Walker, whose constructor picks the animation instance
  // from this flag.
  g_switchingLooks = true;
  struct {
    float x, y, facing;
  } const starts[] = {{0.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 90.0f}, {0.0f, -500.0f, 200.0f}};
  CBlokeActuator* actuators[3] = {};
  Walker* bodies[3] = {};
  for (int i = 0; i < 3; ++i) {
    CAnimal* unit = make(ISC_SLOT, Vector3(starts[i].x, starts[i].y, 0.0f));
    ASSERT_TRUE(unit);
    actuators[i] = actuator(unit);
    bodies[i] = walker(unit);
    ASSERT_TRUE(actuators[i] && bodies[i]);
    actuators[i]->d_useIdleAnim = true;
    bodies[i]->face(starts[i].facing);
    bodies[i]->d_physical.position = Vector3(starts[i].x, starts[i].y, 0.0f);
    bodies[i]->d_physical.lastUpdateTime = getProjData()->getTime();
  }
  crt::srand(7);
  const std::string tracePath = scratch.path() + "/walking_trace.txt";
  std::FILE* trace = std::fopen(tracePath.c_str(), "w");
  ASSERT_TRUE(trace);
  std::uint32_t arrivals = 0, turnsOnTheSpot = 0;
  for (int step = 0; step < 600; ++step) {
    getProjData()->gameTime += 33;
    switch (step) {
      case 0:
        actuators[0]->moveTo(groundDirection(135.0f), 4000, 1);
        actuators[1]->moveDirect(Vector3(-300.0f, 600.0f, 0.0f), 0);
        actuators[2]->moveTo(groundDirection(10.0f), 3000, 0);
        break;
      case 150: actuators[2]->moveTo(groundDirection(250.0f), 6000, 1); break;
      case 200: actuators[0]->moveDirect(Vector3(1500.0f, 800.0f, 0.0f), 1); break;
      // At 33 ms a step this 5000 ms order outlasts the loop: only 149 * 33 = 4917 ms pass by step
      // 599.
      case 450: actuators[1]->moveTo(groundDirection(-60.0f), 5000, 0); break;
      default: break;
    }
    for (int i = 0; i < 3; ++i) {
      // Taken before actuate() so that an arrival counts once, on the step that changes the state,
      // and not on every waiting step after it.
      const std::int32_t before = actuators[i]->d_state;
      actuators[i]->actuate();
      bodies[i]->update();
      if (before == ACT_MOVE_DIRECT && actuators[i]->d_state == ACT_WAIT) ++arrivals;
      const CAnimationParam& anim = bodies[i]->getAnimInst()->d_animationParam;
      if (anim.currentAnimId == BLOKE_ANIM_TURN) ++turnsOnTheSpot;
      const TPhysicalRecord& p = bodies[i]->d_physical;
      std::fprintf(trace, "%d %d %.4f %.4f %.6f %.6f %d %d\n", step, i, p.position.x, p.position.y, p.forward.x,
                   p.forward.y, anim.currentAnimId, actuators[i]->d_state);
    }
  }
  // Closing flushes the buffered rows, which the script needs complete before it opens the file.
  std::fclose(trace);
  // Both direct moves arrive, and the sharp orders are turned on the spot first.
  EXPECT_EQ(arrivals, 2u);
  EXPECT_GT(turnsOnTheSpot, 0u);

#ifdef QUARNEL_AIWALKING_PYTHON
  const std::string command = std::string(QUARNEL_AIWALKING_PYTHON) + " " + QUARNEL_AIWALKING_TEST_DIR +
                              "/walking_scenario.py " + tracePath;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  char line[512] = {};
  const bool answered = std::fgets(line, sizeof line, pipe) != nullptr;
  // Closed before the assertion on the answer, so a silent script is still waited for.
  const int status = pclose(pipe);
  ASSERT_TRUE(answered);
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(std::string(line), "ok 600\n");
#endif
}

}  // namespace
}  // namespace walking_fixture::walking_scenario_test
