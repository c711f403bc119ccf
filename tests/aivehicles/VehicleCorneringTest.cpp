// A land vehicle's cornering speeds: the limits themselves, and the sample world's vehicles
// driven round a square route on flat ground, turning at each waypoint onto the next leg as
// the path follower turns them. At full speed they sweep far outside the corridor at every
// corner (and circle a waypoint inside their turning circle); braking to the limits they keep
// inside it.
#include "ai/VehicleCornering.h"

#include "Fenwold/landscape/LandTileLength.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vehicle_cornering_test {
namespace {

constexpr float DEGREE = 0.017453292f;
constexpr float CORRIDOR = 60.0f;

// The sample world's land vehicles' physics at a given top speed and skid.
TVehicleDefinition sampleVehicle(float topSpeed, float skid = 0.8f) {
  TVehicleDefinition d;
  d.topspeed = topSpeed;
  d.maxacceleration = 2.0f;
  d.maxdeceleration = 4.0f;
  d.skidfactor = skid;
  d.maxangularvelocity = 2.0f;
  d.maxangularacceleration = 0.5f;
  d.corners[0] = Vector3(60.0f, 40.0f, 0.0f);
  d.corners[1] = Vector3(60.0f, -40.0f, 0.0f);
  d.corners[2] = Vector3(-60.0f, -40.0f, 0.0f);
  d.corners[3] = Vector3(-60.0f, 40.0f, 0.0f);
  return d;
}

TEST(VehicleCorneringTest, LimitsByAngleAndDistance) {
  const TCornering c = corneringFor(sampleVehicle(40.0f), CORRIDOR);
  // A square turn at 0.5 rad/step^2 with 80 % of the slide kept: a crawl, well under the top.
  EXPECT_GT(c.turnSpeed, 8.0f);
  EXPECT_LT(c.turnSpeed, 20.0f);
  // Less slide and a wider corridor let a vehicle take its corners faster; never above its top.
  EXPECT_GT(corneringFor(sampleVehicle(40.0f, 0.5f), CORRIDOR).turnSpeed, c.turnSpeed);
  EXPECT_GT(corneringFor(sampleVehicle(40.0f), 2.0f * CORRIDOR).turnSpeed, c.turnSpeed);
  EXPECT_EQ(corneringFor(sampleVehicle(40.0f, 0.0f), 1000.0f).turnSpeed, 40.0f);

  struct {
    float degrees, limit;
  } const byAngle[] = {{0.0f, 40.0f}, {10.0f, 40.0f}, {25.0f, 0.5f * (40.0f + c.turnSpeed)}, {40.0f, c.turnSpeed},
                       {90.0f, c.turnSpeed}, {135.0f, 0.5f * c.turnSpeed}, {180.0f, 0.0f}};
  for (const auto& row : byAngle)
    EXPECT_NEAR(headingSpeedLimit(c, row.degrees * DEGREE), row.limit, 0.01f) << row.degrees;

  // Before a square corner: the corner's speed from two radii out, more the farther off (what
  // braking at the vehicle's deceleration takes off on the way), the top speed on a straight.
  EXPECT_NEAR(approachSpeedLimit(c, 90.0f * DEGREE, 2.0f * CORRIDOR), c.turnSpeed, 0.01f);
  EXPECT_NEAR(approachSpeedLimit(c, 90.0f * DEGREE, 0.0f), c.turnSpeed, 0.01f);
  const float farther = approachSpeedLimit(c, 90.0f * DEGREE, 2.0f * CORRIDOR + 100.0f);
  EXPECT_NEAR(farther * farther, c.turnSpeed * c.turnSpeed + 2.0f * 4.0f * 100.0f, 0.1f);
  EXPECT_GE(approachSpeedLimit(c, 0.0f, 0.0f), 40.0f);

  // Braking from now on (4 a step): where it comes to rest against the leg (0,0)-(1000,0).
  struct {
    Vector3 position, velocity;
    bool brake;
  } const stops[] = {
      {Vector3(500, 20, 0), Vector3(0, 10, 0), false},   // rests at 37.5 off
      {Vector3(500, 20, 0), Vector3(0, 20, 0), true},    // would rest at 80 off
      {Vector3(500, 70, 0), Vector3(0, -5, 0), false},   // already out, coming back
      {Vector3(500, 0, 0), Vector3(40, 0, 0), false},    // along the leg
      {Vector3(100, 0, 0), Vector3(-40, 0, 0), true},    // backwards, would run 120 past its start
      {Vector3(100, 0, 0), Vector3(-20, 0, 0), false},   // backwards, rests 40 before its start
  };
  for (const auto& row : stops)
    EXPECT_EQ(stopsOutsideCorridor(c, Vector3(0, 0, 0), Vector3(1000, 0, 0), row.position, row.velocity), row.brake)
        << row.position.x << ", " << row.position.y << " moving " << row.velocity.x << ", " << row.velocity.y;
  EXPECT_NEAR(flatAngleBetween(Vector3(1, 0, 5), Vector3(0, 2, -3)), 90.0f * DEGREE, 1e-4f);
  EXPECT_EQ(flatAngleBetween(Vector3(0, 0, 1), Vector3(1, 0, 0)), 0.0f);
}

struct LoopRun {
  float widest = 0.0f;  // farthest from the square, in corridor radii
  int reached = 0;      // waypoints reached
};

float distanceToSquare(const std::vector<Vector3>& corners, const Vector3& p) {
  float best = 1e30f;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vector3 a = corners[i], b = corners[(i + 1) % corners.size()];
    const Vector3 ab = b - a;
    const float t = std::clamp((p - a).dot(ab) / ab.lengthSquared(), 0.0f, 1.0f);
    Vector3 off = a + ab * t - p;
    off.z = 0.0f;
    best = std::min(best, std::sqrt(off.lengthSquared()));
  }
  return best;
}

// Drives the vehicle round the square, steering by its target waypoint and taking the next one
// once within the corridor's radius of it, for the steps given.
LoopRun driveSquare(const TVehicleDefinition& d, float side, bool cornering, int steps) {
  const std::vector<Vector3> corners = {Vector3(1000, 1000, 0), Vector3(1000 + side, 1000, 0),
                                        Vector3(1000 + side, 1000 + side, 0), Vector3(1000, 1000 + side, 0)};
  CVehiclePhysics physics;
  physics.setDefinition(d);
  physics.setPosition(corners[0]);
  std::size_t target = 1;
  LoopRun run;
  const TCornering c = corneringFor(d, CORRIDOR);
  for (int step = 0; step < steps; ++step) {
    const Vector3 p = physics.getPosition();
    const Vector3 t = corners[target], next = corners[(target + 1) % corners.size()];
    Vector3 toTarget = t - p;
    toTarget.z = 0.0f;
    // As the path follower steers: at the target, or outside the corridor of the leg back
    // onto its line, no steeper than 45 degrees.
    const Vector3 from = corners[(target + corners.size() - 1) % corners.size()];
    const Vector3 along = (t - from) * (1.0f / std::sqrt((t - from).lengthSquared()));
    const float s = (p - from).dot(along);
    const Vector3 foot = from + along * s;
    Vector3 off = foot - p;
    off.z = 0.0f;
    const float offLine = std::sqrt(off.lengthSquared());
    Vector3 heading = toTarget;
    if (offLine > CORRIDOR && s > 0.0f && s < std::sqrt((t - from).lengthSquared())) heading = foot + along * offLine - p;
    heading.z = 0.0f;
    const Vector3 forward = physics.getOrientation().getRow(0);
    float limit = headingSpeedLimit(c, flatAngleBetween(forward, heading));
    limit = std::min(limit, approachSpeedLimit(c, flatAngleBetween(toTarget, next - t),
                                               std::sqrt(toTarget.lengthSquared())));
    const bool brake = cornering && physics.getSpeed() >= limit;
    physics.setTargetSpeed(brake ? 0.0f : d.topspeed);
    physics.steerTowards(heading.x, heading.y, 0.0f);
    physics.updateSmooth();
    Vector3 left = corners[target] - physics.getPosition();
    left.z = 0.0f;
    if (left.lengthSquared() < CORRIDOR * CORRIDOR) {
      target = (target + 1) % corners.size();
      ++run.reached;
    }
    if (step > 30) run.widest = std::max(run.widest, distanceToSquare(corners, physics.getPosition()) / CORRIDOR);
  }
  return run;
}

class VehicleSquareTest : public ::testing::Test {
 protected:
  // Flat ground: no height map, every height 0.
  void SetUp() override {
    resetTileLength();
    resetWorldMgr();
  }
  void TearDown() override { resetWorldMgr(); }
};

TEST_F(VehicleSquareTest, BrakingForCornersKeepsTheSampleVehiclesInTheirCorridor) {
  // (top speed, side of the square): the carrier's tank on its haul, the hunter on its rounds,
  // the escort on its patrol, and a square inside the escort's turning circle at full speed.
  struct {
    float top, side;
  } const routes[] = {{40.0f, 800.0f}, {36.0f, 600.0f}, {48.0f, 1200.0f}, {48.0f, 300.0f}};
  for (const auto& r : routes) {
    SCOPED_TRACE(testing::Message() << "top speed " << r.top << ", side " << r.side);
    const int steps = 1500;
    const LoopRun braking = driveSquare(sampleVehicle(r.top), r.side, true, steps);
    EXPECT_LE(braking.widest, 1.5f);
    // Still a round in a reasonable time: at least a third of the laps at full speed's pace.
    const float fullSpeedWaypoints = steps * r.top / r.side;
    EXPECT_GE(braking.reached, fullSpeedWaypoints / 3.0f);
    // The fault: at full speed every corner throws it beyond twice the corridor's radius.
    EXPECT_GT(driveSquare(sampleVehicle(r.top), r.side, false, steps).widest, 2.0f);
  }
}

}  // namespace
}  // namespace vehicle_cornering_test
