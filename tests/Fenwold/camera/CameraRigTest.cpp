// The camera rig: its eye placement and ground clearance, the history rings' 300 ms and
// 100 ms lags (against numpy.interp), the view direction and the chase and free-fly modes.
#include "Fenwold/camera/CameraRig.h"
#include "Fenwold/flow/InputMap.h"
#include "global/ProjectData.h"
#include "support/NullTree.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace camera_rig_test {

namespace {

// Ground at a fixed height: the offset query gives ground minus the probe's z.
class FlatGround : public testing_support::NullTree {
 public:
  explicit FlatGround(float height) : m_height(height) {}
  // A positive result means the probe is below the ground. With the ground at 115, a probe at z
  // 105 gets 10.
  float getGroundOffset(const Vector3* point, Vector3*) override { return m_height - point->z; }

 private:
  float m_height;
};

class CameraRigTest : public ::testing::Test {
 protected:
  // The project data is shared by the whole process, and tests here change its tree and its
  // front-end switch, so it is reset on both sides of each test.
  void SetUp() override { resetProjData(); }
  void TearDown() override { resetProjData(); }

  // One chase step as the game logic makes it.
  static void chaseStep(CCameraRig& rig, CStateChainRunner& runner, CInputMap& map, const Vector3& a, const Vector3& b) {
    rig.setAnchorPoints(a, b);
    rig.m_step = 33;
    runner.update(reinterpret_cast<std::intptr_t>(&map));
  }
};

// The base direction runs from the second anchor to the first, here +x. The eye is therefore at 10
// - 300 = -290 along x, and at 5 + 100 = 105 in height.
TEST_F(CameraRigTest, OffsetPlacesTheEyeAlongAndAboveTheBaseAndClearsTheGround) {
  CCameraRig rig;
  rig.setOffsetVector(Vector3(-300, 0, 100));
  rig.setAnchorPoints(Vector3(110, 20, 5), Vector3(10, 20, 5));
  rig.advance();
  EXPECT_NEAR(rig.m_eye.x, -290.0f, 1e-3f);
  EXPECT_NEAR(rig.m_eye.y, 20.0f, 1e-3f);
  EXPECT_NEAR(rig.m_eye.z, 105.0f, 1e-3f);

  // An eye 10 below the ground goes to 30 above it.
  FlatGround ground(115.0f);
  getProjData()->setTree(&ground);
  // The eye's 105 is under the ground's 115, so the clearance rule puts it at 115 + 30 = 145.
  rig.advance();
  EXPECT_NEAR(rig.m_eye.z, 145.0f, 1e-3f);
  // The ground is a local object that is gone before TearDown runs, so the project data must let
  // go of its address here.
  getProjData()->setTree(nullptr);
}

TEST_F(CameraRigTest, CoincidentAnchorsKeepThePreviousDirection) {
  CCameraRig rig;
  rig.setAnchorPoints(Vector3(0, 10, 0), Vector3(0, 0, 0));
  // Two equal anchors give a zero-length difference, and normalizing that would divide by zero.
  // The +y direction from the call before has to survive.
  rig.setAnchorPoints(Vector3(5, 5, 5), Vector3(5, 5, 5));
  EXPECT_FALSE(std::isnan(rig.m_direction.x));
  EXPECT_NEAR(rig.m_direction.y, 1.0f, 1e-6f);
}

TEST_F(CameraRigTest, ViewDirectionIsAlongXWhenEyeAndLookPointNearlyMeet) {
  CCameraRig rig;
  rig.m_eye.set(1, 1, 1);
  // The points are about 0.00001 apart, too close for a usable direction, so the exact fallback
  // (1, 0, 0) is expected.
  rig.m_lookPoint.set(1, 1, 1.00001f);
  Vector3 d;
  rig.getViewDirection(&d);
  EXPECT_EQ(d.x, 1.0f);
  EXPECT_EQ(d.z, 0.0f);
  // The difference is now (0, 3, 4) with length 5, which normalizes to (0, 0.6, 0.8).
  rig.m_lookPoint.set(1, 4, 5);
  rig.getViewDirection(&d);
  EXPECT_NEAR(d.y, 0.6f, 1e-6f);
  EXPECT_NEAR(d.z, 0.8f, 1e-6f);
}

TEST_F(CameraRigTest, TheFirstHundredAndFortyNinePushesHoldTheFirstSamples) {
  CCameraRig rig;
  CStateChainRunner runner;
  CInputMap map;
  runner.start(rig.getChaseMode(), reinterpret_cast<std::intptr_t>(&rig));
  // Both anchors move 1 along x per step, yet the body has to stay at exactly 0, the x of the
  // first base sample, for i = 0 to 148.
  for (int i = 0; i < 149; ++i) {
    chaseStep(rig, runner, map, Vector3(100.0f + i, 0, 0), Vector3(static_cast<float>(i), 0, 0));
    EXPECT_EQ(rig.m_body.getPosition().x, 0.0f) << i;
  }
  // The 150th push carries on the same sequence with i = 149 and is the first that lets the body
  // move.
  chaseStep(rig, runner, map, Vector3(249, 0, 0), Vector3(149, 0, 0));
  EXPECT_GT(rig.m_body.getPosition().x, 0.0f);
}

#ifdef QUARNEL_KINEMATICS_ORACLE
TEST_F(CameraRigTest, EyeAndLookPointTrailByThreeHundredAndOneHundredMilliseconds) {
  testing_support::ScratchDir dir;
  std::ostringstream script;
  // Nine significant digits are enough to restore a 32-bit float exactly, so the model works on
  // the same anchors as the rig.
  script.precision(9);
  script << "step 33\nrig -300 40 120\n";
  CCameraRig rig;
  rig.setOffsetVector(Vector3(-300, 40, 120));
  CStateChainRunner runner;
  CInputMap map;
  runner.start(rig.getChaseMode(), reinterpret_cast<std::intptr_t>(&rig));
  std::vector<std::vector<double>> got;
  // Past the ring's 300 samples, so the indexes wrap.
  for (int i = 0; i < 420; ++i) {
    const float t = static_cast<float>(i);
    const Vector3 b(1000.0f * std::cos(t * 0.02f), 800.0f * std::sin(t * 0.03f), 50.0f + 10.0f * std::sin(t * 0.1f));
    const Vector3 a = b + Vector3(200.0f * std::cos(t * 0.05f), 200.0f * std::sin(t * 0.05f), 30.0f);
    script << "anchor " << a.x << ' ' << a.y << ' ' << a.z << ' ' << b.x << ' ' << b.y << ' ' << b.z << '\n';
    chaseStep(rig, runner, map, a, b);
    const Vector3 p = rig.m_body.getPosition();
    // The column order, position and then yaw and pitch, must match the five numbers read back
    // from each line of the model's output.
    got.push_back({p.x, p.y, p.z, rig.m_body.getYaw(), rig.m_body.getPitch()});
  }
  // The script is written out before the command starts, since the child process reads it from
  // disk.
  dir.writeFile("script.txt", script.str());
  const std::string command = std::string(QUARNEL_KINEMATICS_PYTHON) + " " + QUARNEL_KINEMATICS_ORACLE + " " + dir.path() + "/script.txt";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  for (std::size_t row = 0; row < got.size(); ++row) {
    double want[5];
    // A short or malformed line has to end the test here, as the comparisons below would otherwise
    // read unset values.
    ASSERT_EQ(std::fscanf(pipe, "%lf %lf %lf %lf %lf", &want[0], &want[1], &want[2], &want[3], &want[4]), 5) << row;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[row][k], want[k], 2e-2) << "row " << row << " axis " << k;
    for (int k = 3; k < 5; ++k) EXPECT_NEAR(got[row][k], want[k], 1e-4) << "row " << row << " angle " << k;
  }
  // The exit status is checked too, so a model that prints every row and then fails still fails
  // the test.
  EXPECT_EQ(pclose(pipe), 0);
}
#endif

TEST_F(CameraRigTest, DebugKeysSwitchBetweenChaseAndFreeFlyOnTheNextUpdate) {
  getProjData()->DisableInGameFrontEnd = 1;
  CCameraRig rig;
  CStateChainRunner runner;
  CInputMap map;
  runner.start(rig.getChaseMode(), reinterpret_cast<std::intptr_t>(&rig));
  rig.getFreeFlyMode()->m_savedPosition.set(15000, 15000, 4000);
  // A key only requests the change of mode. The update that sees it finishes in the old mode, and
  // the following update runs the new one.
  map.setPressedBits(0x200);
  chaseStep(rig, runner, map, Vector3(10, 0, 0), Vector3(0, 0, 0));
  EXPECT_EQ(runner.getCurrent(), rig.getChaseMode());  // this step still chased
  EXPECT_EQ(rig.m_timeCounter, 33u);
  // The key is released so that the next update shows the earlier request taking effect and not a
  // new one.
  map.setPressedBits(0);
  chaseStep(rig, runner, map, Vector3(10, 0, 0), Vector3(0, 0, 0));
  EXPECT_EQ(runner.getCurrent(), rig.getFreeFlyMode());
  EXPECT_EQ(rig.m_timeCounter, 33u);  // the free flight does not advance the rig clock
  EXPECT_EQ(rig.m_body.getPosition().x, 15000.0f);
  map.setPressedBits(0x100);
  chaseStep(rig, runner, map, Vector3(10, 0, 0), Vector3(0, 0, 0));
  map.setPressedBits(0);
  chaseStep(rig, runner, map, Vector3(10, 0, 0), Vector3(0, 0, 0));
  EXPECT_EQ(runner.getCurrent(), rig.getChaseMode());

  // Without the switch the keys do nothing.
  getProjData()->DisableInGameFrontEnd = 0;
  map.setPressedBits(0x200);
  // Two steps are needed, because a change of mode would only show on the second.
  chaseStep(rig, runner, map, Vector3(10, 0, 0), Vector3(0, 0, 0));
  chaseStep(rig, runner, map, Vector3(10, 0, 0), Vector3(0, 0, 0));
  EXPECT_EQ(runner.getCurrent(), rig.getChaseMode());
}

TEST_F(CameraRigTest, FreeFlyMovesByTheLastHeldKeyAndADoublePressStopsIt) {
  CCameraRig rig;
  CRigFreeFlyMode* fly = rig.getFreeFlyMode();
  CStateChainRunner runner;
  runner.start(fly, reinterpret_cast<std::intptr_t>(&rig));
  fly->m_savedPosition.set(0, 0, 100);
  CInputMap map;
  struct Case {
    std::uint32_t held;
    Vector3 move;
  } cases[] = {
      {0x01 | 0x10, {15, 0, 0}},  // the later test wins: 15, not 55
      {0x01, {55, 0, 0}},
      {0x02, {-55, 0, 0}},
      {0x04, {-15, 0, 0}},
      {0x20 | 0x40, {0, 0, 20}},  // climbing wins
      {0x40, {0, 0, -20}},
  };
  for (const Case& c : cases) {
    // Each case is measured from the saved position just before its own update, so the result does
    // not depend on where the previous case ended.
    const Vector3 before = fly->m_savedPosition;
    map.m_held0 = c.held;
    runner.update(reinterpret_cast<std::intptr_t>(&map));
    const Vector3 moved = rig.m_body.getPosition() - before;
    EXPECT_NEAR(moved.x, c.move.x, 1e-4f) << std::hex << c.held;
    EXPECT_NEAR(moved.y, c.move.y, 1e-4f) << std::hex << c.held;
    EXPECT_NEAR(moved.z, c.move.z, 1e-4f) << std::hex << c.held;
  }

  // A double press of 0x40 stops movement and turning; the next one starts them again.
  map.m_held0 = 0x01;
  map.m_x = 100.0f;
  // The same bit means descend among the held keys. Here it is set among the double presses, where
  // it toggles the stop.
  map.m_doubleTap0 = 0x40;
  const Vector3 stopped = rig.m_body.getPosition();
  const float yaw = rig.m_body.getYaw();
  runner.update(reinterpret_cast<std::intptr_t>(&map));
  // Left set, the double press would toggle again on the next update and end the stop. The forward
  // key and the stick stay active, so the second update shows that the stop lasts.
  map.m_doubleTap0 = 0;
  runner.update(reinterpret_cast<std::intptr_t>(&map));
  EXPECT_EQ(rig.m_body.getPosition().x, stopped.x);
  EXPECT_EQ(rig.m_body.getYaw(), yaw);
  map.m_doubleTap0 = 0x40;
  runner.update(reinterpret_cast<std::intptr_t>(&map));
  // The toggle acts within the update that sees it, so this single update already turns the body
  // by one step, 0.2 * 0.033 = 0.0066 rad.
  EXPECT_NE(rig.m_body.getYaw(), yaw);
  // Stick X 100 turns by -0.2 rad/s (the rate setter negates), 33 ms a step.
  EXPECT_NEAR(rig.m_body.getYaw(), yaw - 0.2f * 0.033f, 1e-6f);
}

}  // namespace

}  // namespace camera_rig_test
