// The orientation record, the kinematic body, its smoothed inputs, the timed ramp and the
// meter: the documented cases, and scripted runs against the numpy/scipy reference model.
#include "Fenwold/kinematics/BehaveBody.h"
#include "MatCore8/HWBaseObject.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace kinematics_test {

namespace {

// Checks the orientation, the driven body, the smoothed input, the ramp, the meter and the
// combining of transforms against values worked out by hand. The body and the smoothed input take
// their step from the project data, which by default gives 33 ms, so the fixture resets that data
// around each test. When the reference model is configured, two more tests write their inputs to a
// script as they drive the real classes. compareWithOracle then runs the model on that script and
// matches the output number by number.
constexpr float kPi = 3.1415927f;

class KinematicsTest : public ::testing::Test {
 protected:
  // Reset on both sides, as a test may change the frame time: the driven-body test ends with it at
  // 20 ms.
  void SetUp() override { resetProjData(); }
  void TearDown() override { resetProjData(); }
};

TEST_F(KinematicsTest, PitchIsFoldedIntoPlusMinusPiAndYawAndRollAreKept) {
  // Folding takes off whole turns: 7 - 2 pi = 0.7168 and 20 - 6 pi = 1.1504. Both pi and -pi are
  // left as they are.
  struct Case {
    float in, expected;
  } cases[] = {{7.0f, 0.7168147f}, {4.0f, -2.2831853f}, {-3.5f, 2.7831853f}, {kPi, kPi}, {-kPi, -kPi}, {20.0f, 1.1504440f}};
  for (const Case& c : cases) {
    COrientation o;
    o.setPitch(c.in);
    EXPECT_NEAR(o.getPitch(), c.expected, 1e-5f) << c.in;
  }
  COrientation o;
  // Compared exactly, since yaw and roll must come back unfolded. The front vector is right all
  // the same, because sine and cosine repeat each turn.
  o.setYaw(10.0f);
  o.setRoll(-9.0f);
  EXPECT_EQ(o.getYaw(), 10.0f);
  EXPECT_EQ(o.getRoll(), -9.0f);
  o.updateVectors();
  EXPECT_NEAR(o.getFront().x, std::cos(10.0f), 1e-6f);
  EXPECT_NEAR(o.getFront().y, std::sin(10.0f), 1e-6f);
  EXPECT_NEAR(o.getFront().z, 0.0f, 1e-6f);
}

// Before the first updateVectors side is +x, the direction that front takes at yaw 0. The refresh
// derives it from the angles and gives +y, so code that needs the real side must refresh first.
TEST_F(KinematicsTest, ResetLeavesSideAlongXUntilTheFirstRefresh) {
  COrientation o;
  EXPECT_EQ(o.getSide().x, 1.0f);
  EXPECT_EQ(o.getSide().y, 0.0f);
  o.updateVectors();
  EXPECT_NEAR(o.getSide().x, 0.0f, 1e-7f);
  EXPECT_NEAR(o.getSide().y, 1.0f, 1e-7f);
}

TEST_F(KinematicsTest, SetFrontAndSetUpNormaliseTheCallersVectorAndKeepAZeroOne) {
  COrientation o;
  Vector3 front(0.0f, 3.0f, 4.0f);
  // Changes the caller's vector in place: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
  o.setFront(front);
  EXPECT_NEAR(front.y, 0.6f, 1e-6f);
  // Equals the x of +z crossed with the new front, with no scaling to unit length.
  EXPECT_NEAR(o.getSide().x, -0.6f, 1e-6f);
  Vector3 zero;
  // A zero vector has no direction, so it is stored as it is; dividing by its length would give
  // NaN and fail the next check.
  o.setUp(zero);
  EXPECT_EQ(o.getUp().lengthSquared(), 0.0f);
}

// The two functions agree on pitch, where looking up is negative, but their yaws add up to a full
// turn: toward +y lookAt gives pi / 2 and the other 3 pi / 2. They meet at 0 and pi. A yaw from
// the second function therefore can't be passed to setYaw as it stands.
TEST_F(KinematicsTest, LookAtAndYawPitchBetweenPointsUseMirroredYaws) {
  struct Case {
    Vector3 to;
    float lookYaw, lookPitch, pairYaw, pairPitch;
  } cases[] = {
      {{0, -1, 0}, 3 * kPi / 2, 0.0f, kPi / 2, 0.0f},
      {{0, 1, 0}, kPi / 2, 0.0f, 3 * kPi / 2, 0.0f},
      {{1, 0, 1}, 0.0f, -kPi / 4, 0.0f, -kPi / 4},
      {{-1, 0, -1}, kPi, kPi / 4, kPi, kPi / 4},
  };
  for (const Case& c : cases) {
    COrientation o;
    o.lookAt(Vector3(0, 0, 0), c.to);
    EXPECT_NEAR(o.getYaw(), c.lookYaw, 1e-5f);
    EXPECT_NEAR(o.getPitch(), c.lookPitch, 1e-5f);
    // The front vector must be the unit direction to the target, which ties lookAt's yaw to the
    // vectors as well as to the table.
    const Vector3 d = c.to * (1.0f / std::sqrt(c.to.lengthSquared()));
    EXPECT_NEAR(o.getFront().x, d.x, 1e-5f);
    EXPECT_NEAR(o.getFront().y, d.y, 1e-5f);
    EXPECT_NEAR(o.getFront().z, d.z, 1e-5f);
    float pitch = 0, yaw = 0;
    computeYawPitchBetweenPoints(Vector3(0, 0, 0), c.to, &pitch, &yaw);
    EXPECT_NEAR(yaw, c.pairYaw, 1e-5f);
    EXPECT_NEAR(pitch, c.pairPitch, 1e-5f);
  }
  // Both start at 1 so that the checks prove they were written. Straight up has no heading, and
  // here the yaw becomes 0.
  float pitch = 1, yaw = 1;
  computeYawPitchBetweenPoints(Vector3(0, 0, 0), Vector3(0, 0, 5), &pitch, &yaw);
  EXPECT_EQ(yaw, 0.0f);
  EXPECT_NEAR(pitch, -kPi / 2, 1e-6f);
}

// A vertical line of sight has no heading, so lookAt keeps the yaw it had, unlike
// computeYawPitchBetweenPoints, which writes 0.
TEST_F(KinematicsTest, LookAtStraightUpOrDownKeepsTheYawAndGivesNoNaN) {
  for (float dz : {5.0f, -5.0f}) {
    COrientation o;
    o.setYaw(1.25f);
    o.lookAt(Vector3(3, 4, 0), Vector3(3, 4, dz));
    EXPECT_EQ(o.getYaw(), 1.25f);
    EXPECT_NEAR(o.getPitch(), dz > 0 ? -kPi / 2 : kPi / 2, 1e-6f);
    EXPECT_FALSE(std::isnan(o.getFront().x));
    EXPECT_FALSE(std::isnan(o.getUp().z));
  }
  // With equal points there is no direction at all; the pitch just has to be a number.
  COrientation same;
  same.setYaw(0.5f);
  same.lookAt(Vector3(1, 1, 1), Vector3(1, 1, 1));
  EXPECT_EQ(same.getYaw(), 0.5f);
  EXPECT_FALSE(std::isnan(same.getPitch()));
}

TEST_F(KinematicsTest, SmoothedInputRisesAtOnceAndDecaysOverTheFallTime) {
  CSmoothedInput input;
  EXPECT_FLOAT_EQ(input.update(1.0f), 1.0f);
  EXPECT_EQ(input.m_level, 1.0f);
  // One step of 33 ms takes 0.66 off the level, leaving 0.34. The next would reach -0.32 and is
  // stopped at 0.
  EXPECT_NEAR(input.update(0.0f), 0.34f, 1e-6f);
  EXPECT_EQ(input.update(0.0f), 0.0f);
  EXPECT_EQ(input.m_level, 0.0f);

  // A reversed demand lets the old one decay first, then rises the other way.
  CSmoothedInput reverse;
  reverse.update(1.0f);
  std::vector<float> outputs;
  // The old direction needs two steps to run out, 0.34 and then 0, so the new demand first shows
  // in the third output.
  for (int i = 0; i < 4; ++i) outputs.push_back(reverse.update(-1.0f));
  EXPECT_NEAR(outputs[0], 0.34f, 1e-6f);
  EXPECT_EQ(outputs[1], 0.0f);
  EXPECT_EQ(outputs[2], -1.0f);
  EXPECT_EQ(outputs[3], -1.0f);

  CSmoothedInput level;
  // The level is a share from 0 to 1 and is clamped at both ends.
  level.setLevel(3.0f);
  EXPECT_EQ(level.m_level, 1.0f);
  level.setLevel(-1.0f);
  EXPECT_EQ(level.m_level, 0.0f);
}

TEST_F(KinematicsTest, DriveYawNegatesTheRateAndOneStepTurnsByItsShare) {
  CBehaveBody body;
  body.driveYaw(0.5f);
  EXPECT_FLOAT_EQ(body.m_yawRate, -0.5f);
  // The ground lies far below, so that landing plays no part. The turn is -0.5 x 0.033 = -0.0165.
  body.update(-1000.0f);
  EXPECT_NEAR(body.getYaw(), -0.0165f, 1e-7f);
}

TEST_F(KinematicsTest, LandingKeepsAHoverBelowOneTenthAndPutsASinkingBodyOnTheGround) {
  // Less than 0.1 above the ground counts as landed, so 10.05 gets no gravity. Sinking at 3 takes
  // 0.099 off in a step, which gives 9.951, below the ground, and so the body is put at 10. In the
  // last case the height stays at 20 because the body moves with its old speed before gravity
  // changes it.
  struct Case {
    float z, verticalSpeed, ground, expectedZ, expectedSpeed;
  } cases[] = {
      {10.05f, 0.0f, 10.0f, 10.05f, 0.0f},   // resting just above: landed, keeps its height
      {10.05f, -3.0f, 10.0f, 10.0f, 0.0f},   // falls below during the step: onto the ground
      {5.0f, 0.0f, 10.0f, 10.0f, 0.0f},      // under the ground: lifted to it
      {20.0f, 0.0f, 10.0f, 20.0f, -0.033f},  // airborne: gravity (drift.z 1) for one step
  };
  for (const Case& c : cases) {
    CBehaveBody body;
    body.setPosition(Vector3(0, 0, c.z));
    body.setVerticalSpeed(c.verticalSpeed);
    body.update(c.ground);
    EXPECT_NEAR(body.getPosition().z, c.expectedZ, 1e-5f) << c.z << " " << c.verticalSpeed;
    EXPECT_NEAR(body.m_verticalSpeed, c.expectedSpeed, 1e-6f) << c.z << " " << c.verticalSpeed;
  }
}

TEST_F(KinematicsTest, AnInvalidForwardSpeedAssertsAndIsStored) {
  // Has to exist before the bad value is set, so that the assert is caught and the test goes on.
  testing_support::AssertCapture capture;
  CBehaveBody body;
  body.setForwardSpeed(std::numeric_limits<float>::infinity());
  EXPECT_TRUE(capture.sawExpression("isValidFloat( vel)"));
  EXPECT_TRUE(std::isinf(body.m_forwardSpeed));
  // The velocity is refreshed by the setter itself, without an update. At yaw 0 the body faces +x,
  // so x equals the speed.
  EXPECT_EQ(body.getVelocity().x, body.m_forwardSpeed);
}

TEST_F(KinematicsTest, TimedRampAndMeter) {
  CTimedRamp ramp;
  // A rate of -2 per second with an end value of -1: 400 ms give -0.8, and 700 ms would give -1.4
  // but stop at -1.
  ramp.init(-2.0f, -1.0f);
  EXPECT_NEAR(ramp.advance(400), -0.8f, 1e-6f);
  EXPECT_EQ(ramp.advance(300), -1.0f);
  ramp.restart();
  EXPECT_NEAR(ramp.advance(100), -0.2f, 1e-6f);

  CMeter meter;
  // Runs from 0 to 1000, gains 5 per second and starts its clock at 1000 ms.
  meter.init(0.0f, 1000.0f, 5.0f, 1000);
  EXPECT_EQ(meter.m_value, 1000.0f);
  EXPECT_EQ(meter.m_range, 1000.0f);
  meter.drain(500.0f);
  // Two seconds have passed since 1000 ms, so 10 is added to the 500 that were left.
  meter.replenish(3000);
  EXPECT_FLOAT_EQ(meter.m_value, 510.0f);
  meter.replenish(2000);  // earlier: nothing added, but the time moves
  EXPECT_FLOAT_EQ(meter.m_value, 510.0f);
  EXPECT_EQ(meter.m_lastTime, 2000u);
  meter.add(10000.0f);
  EXPECT_EQ(meter.m_value, 1000.0f);
  meter.drain(5000.0f);
  EXPECT_EQ(meter.m_value, 0.0f);
  meter.m_value = 100.0f;
  // Takes 10 per second over the 2 s since m_lastTime, so 100 becomes 80. The clock isn't moved,
  // in contrast to replenish.
  meter.drainOverTime(10.0f, 4000);
  EXPECT_FLOAT_EQ(meter.m_value, 80.0f);
  EXPECT_EQ(meter.m_lastTime, 2000u);
}

TEST_F(KinematicsTest, CombinedTransformsAreTheChildThenTheParent) {
  TCascadedNode child, parent;
  child.rotation.setRotationZ(0.3f);
  child.translation = Vector3(1, 2, 3);
  child.scale = Vector3(2, 3, 4);
  Matrix3x3 tilt;
  tilt.setRotationX(-0.7f);
  parent.rotation.setRotationZ(1.1f);
  // Turning about two axes makes the order of the rotations matter, so a swapped product would
  // show.
  parent.rotation = parent.rotation.multiply(tilt);
  parent.translation = Vector3(-5, 7, 11);
  // Kept uniform because a non-uniform scale over a rotated child gives a shear, which one
  // rotation and one scale per axis can't hold.
  parent.scale = Vector3(1.5f, 1.5f, 1.5f);
  // With a uniform parent scale the combination is the product of the world matrices: a
  // point through the child's then the parent's matrix lands where the combination puts it.
  TCascadedNode combined;
  combineTransforms(child, parent, &combined);
  const Matrix4x4 c = WorldMatrixFromTransform(child), p = WorldMatrixFromTransform(parent),
                  both = WorldMatrixFromTransform(combined);
  // Treats the point as a row vector, so the translation sits in M[12] to M[14].
  auto apply = [](const Matrix4x4& m, const Vector3& v) {
    return Vector3(v.x * m.M[0] + v.y * m.M[4] + v.z * m.M[8] + m.M[12], v.x * m.M[1] + v.y * m.M[5] + v.z * m.M[9] + m.M[13],
                   v.x * m.M[2] + v.y * m.M[6] + v.z * m.M[10] + m.M[14]);
  };
  // The origin tests the translation alone; the other points bring in rotation and scale.
  for (const Vector3& v : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0.5f, -2, 3)}) {
    const Vector3 expected = apply(p, apply(c, v)), got = apply(both, v);
    EXPECT_NEAR(got.x, expected.x, 1e-4f);
    EXPECT_NEAR(got.y, expected.y, 1e-4f);
    EXPECT_NEAR(got.z, expected.z, 1e-4f);
  }
  // A non-uniform parent scale scales the child's position along the parent's own axes,
  // before its rotation; scales multiply per axis. out may be the child itself.
  TCascadedNode quarter;
  quarter.rotation.setRotationZ(kPi / 2);  // +x toward -y
  quarter.scale = Vector3(2, 3, 4);
  quarter.translation = Vector3(100, 0, 0);
  TCascadedNode point;
  point.translation = Vector3(1, 1, 1);
  point.scale = Vector3(0.5f, 2, 1);
  combineTransforms(point, quarter, &point);
  const Vector3 expected = quarter.rotation.transformRowVector(Vector3(2, 3, 4)) + Vector3(100, 0, 0);
  EXPECT_NEAR(point.translation.x, expected.x, 1e-5f);
  EXPECT_NEAR(point.translation.y, expected.y, 1e-5f);
  EXPECT_NEAR(point.translation.z, expected.z, 1e-5f);
  // The products per axis are 0.5 x 2, 2 x 3 and 1 x 4.
  EXPECT_EQ(point.scale.x, 1.0f);
  EXPECT_EQ(point.scale.y, 6.0f);
  EXPECT_EQ(point.scale.z, 4.0f);
}

#ifdef QUARNEL_KINEMATICS_ORACLE
// Runs the reference model on the same script and compares every number it prints.
void compareWithOracle(const std::string& script, const std::vector<std::vector<double>>& got, double tolerance) {
  testing_support::ScratchDir dir;
  dir.writeFile("script.txt", script);
  const std::string command = std::string(QUARNEL_KINEMATICS_PYTHON) + " " + QUARNEL_KINEMATICS_ORACLE + " " + dir.path() + "/script.txt";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string expected;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) expected.append(buffer, n);
  // Closing the pipe gives the model's exit status, so a model that failed can't pass with partial
  // output.
  ASSERT_EQ(pclose(pipe), 0);
  std::istringstream lines(expected);
  std::size_t row = 0;
  for (std::string line; std::getline(lines, line); ++row) {
    // Stops before reading past the collected rows; the check after the loop catches a model that
    // printed too few.
    ASSERT_LT(row, got.size());
    std::istringstream numbers(line);
    std::size_t column = 0;
    for (double want; numbers >> want; ++column) {
      ASSERT_LT(column, got[row].size());
      // The margin grows with the value: with a tolerance of 2e-4 it is 2e-4 around 0 and about
      // 0.2 around 1000.
      EXPECT_NEAR(got[row][column], want, tolerance * (1.0 + std::fabs(want))) << "row " << row << " column " << column;
    }
    EXPECT_EQ(column, got[row].size()) << "row " << row;
  }
  EXPECT_EQ(row, got.size());
}

TEST_F(KinematicsTest, EulerBasisMatchesScipyRotations) {
  std::ostringstream script;
  // Nine significant digits are enough to give a float back exactly, so both sides work from the
  // same inputs.
  script.precision(9);
  std::vector<std::vector<double>> got;
  // Pitches of 7 and -3.5 lie outside the kept range, but folding by whole turns must not change
  // the basis. A pitch of pi / 2 looks straight along the vertical.
  const float angles[][3] = {{0, 0, 0}, {0.3f, 0.2f, 0.1f}, {-2.0f, 1.2f, 0.7f}, {5.5f, -0.9f, -2.5f},
                             {1.0f, 7.0f, 0.0f}, {kPi / 2, kPi / 2, 0.4f}, {3.0f, -3.5f, 3.0f}};
  for (const auto& a : angles) {
    script << "orient " << a[0] << ' ' << a[1] << ' ' << a[2] << '\n';
    COrientation o;
    o.setYaw(a[0]);
    o.setPitch(a[1]);
    o.setRoll(a[2]);
    o.updateVectors();
    // A row holds the nine matrix elements, then front, up and side. The model has to print its
    // numbers in this order.
    std::vector<double> row(o.getRotation().M, o.getRotation().M + 9);
    for (const Vector3& v : {o.getFront(), o.getUp(), o.getSide()}) row.insert(row.end(), {v.x, v.y, v.z});
    got.push_back(row);
  }
  compareWithOracle(script.str(), got, 2e-6);
}

TEST_F(KinematicsTest, DrivenBodyFollowsTheReferenceModel) {
  std::ostringstream script;
  script.precision(9);
  std::vector<std::vector<double>> got;
  for (std::uint32_t ms : {33u, 20u}) {
    getProjData()->setFrameTime(ms);
    // Repeats the settings given to the body below: time scale, damping, the three drifts and the
    // x and y axis damping. A change to one has to be made to both.
    script << "step " << ms << "\nbody 1.5 0.98 2 -1 9.8 0.95 0.9\n";
    CBehaveBody body;
    body.m_timeScale = 1.5f;
    body.m_damping = 0.98f;
    body.m_drift.set(2.0f, -1.0f, 9.8f);
    body.m_axisDamping.set(0.95f, 0.9f, 1.0f);
    for (int i = 0; i < 120; ++i) {
      // Demands that rise, reverse, drop and change size, and a jump that lands.
      const float f = i < 40 ? 300.0f : (i < 70 ? -150.0f : (i < 90 ? 80.0f : 0.0f));
      // Changes sign every 15 steps: -25 for steps 0 to 14, then 40 for 15 to 29.
      const float s = (i / 15) % 2 ? 40.0f : -25.0f;
      const float v = i == 10 ? 60.0f : 0.0f;
      const float yaw = std::sin(i * 0.1f) * 0.8f;
      const float pitch = i < 60 ? 0.3f : -0.5f;
      const float roll = (i % 20) < 10 ? 0.2f : 0.0f;
      // The ground rises by 2 at step 100, so the run also covers a body that finds itself below
      // it.
      const float ground = i < 100 ? 0.0f : 2.0f;
      script << "drive " << f << ' ' << s << ' ' << v << ' ' << yaw << ' ' << pitch << ' ' << roll << ' ' << ground << '\n';
      body.driveForward(f);
      body.driveSideways(s);
      body.driveVertical(v);
      body.driveYaw(yaw);
      body.drivePitch(pitch);
      body.driveRoll(roll);
      // Runs after all six demands are set, and the row is read after it, so each drive line of
      // the script matches one row: 240 over both step lengths.
      body.update(ground);
      const Vector3 p = body.getPosition();
      got.push_back({p.x, p.y, p.z, body.getYaw(), body.getPitch(), body.getRoll(), body.m_forwardSpeed,
                     body.m_sideSpeed, body.m_verticalSpeed});
    }
  }
  // Looser than for the basis, as float rounding builds up over 120 steps.
  compareWithOracle(script.str(), got, 2e-4);
}
#endif

}  // namespace

}  // namespace kinematics_test
