// The motion controllers' requests and the step rules that matter to their callers: what
// setMove accepts, turning in place, the animation's say in moving, the smoothed speed, the
// four-point fit's rhythm, the hover vehicle's climb and brake, and the vehicles' top speed.
#include "MotionFixture.h"
#include "Physics/VehiclePhysics.h"
#include "support/AssertCapture.h"

#include <cmath>

namespace motion_requests_test {

using namespace motion_testing;
using testing_support::AssertCapture;

namespace {

TVehicleDefinition vehicleDefinition() {
  TVehicleDefinition d;
  d.topspeed = 12.0f;
  d.maxacceleration = 1.0f;
  d.maxdeceleration = 10.0f;
  d.hoverheight = 10.0f;
  d.skidfactor = 0.5f;
  d.maxangularvelocity = 0.05f;
  d.maxangularacceleration = 0.01f;
  d.corners[0] = Vector3(40.0f, 25.0f, 0.0f);
  d.corners[1] = Vector3(40.0f, -25.0f, 0.0f);
  d.corners[2] = Vector3(-40.0f, -25.0f, 0.0f);
  d.corners[3] = Vector3(-40.0f, 25.0f, 0.0f);
  return d;
}

class MotionRequestsTest : public MotionWorld {};

TEST_F(MotionRequestsTest, SetMoveFlagsForEveryWalkingKind) {
  flatGround(100);
  const struct {
    std::uint8_t flags;
    bool accepted;
    float directionX;
  } cases[] = {
      {0x03, true, 1.0f},   // forward wins over backward
      {0x02, true, -1.0f},
      {0x04, false, 0.5f},  // refused: nothing changes (0.5 marks the earlier value)
      {0x20, false, 0.5f},
      {0x00, true, 0.0f},   // standing, the speed still stored
  };
  for (int kind = 0; kind <= 2; ++kind) {
    for (const auto& c : cases) {
      std::unique_ptr<CWalkingMotion> m;
      RecordingInstance* look = group.make();
      if (kind == 0) m = std::make_unique<CGroundNormalMotion>(look);
      if (kind == 1) m = std::make_unique<CFourPointMotion>(look);
      if (kind == 2) m = std::make_unique<CUprightMotion>(look);
      m->place(Vector3(2000.0f, 2000.0f, 0.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
      m->d_physical.moveDirection.x = 0.5f;
      m->d_physical.demandedSpeed = 7.0f;
      EXPECT_EQ(m->setMove(c.flags, 90.0f), c.accepted) << kind << " " << int(c.flags);
      EXPECT_EQ(m->d_physical.moveDirection.x, c.directionX) << kind << " " << int(c.flags);
      EXPECT_EQ(m->d_physical.demandedSpeed, c.accepted ? 90.0f : 7.0f) << kind << " " << int(c.flags);
      // Only the animated kinds hand the speed to the animation.
      EXPECT_EQ(look->moveDistance, c.accepted && kind != 0 ? 90.0f : -1.0f) << kind << " " << int(c.flags);

      if (c.flags == 0) {
        const Vector3 before = m->d_physical.position;
        for (int i = 0; i < 5; ++i) {
          tick();
          m->update();
        }
        EXPECT_EQ(m->d_physical.position.x, before.x) << kind;
        EXPECT_EQ(m->d_physical.position.y, before.y) << kind;
      }
    }
  }
}

TEST_F(MotionRequestsTest, GroundNormalKindTurnsInPlaceAndLeansOnTheSlope) {
  useGround(Ground::Plane);
  CGroundNormalMotion m(group.make());
  m.place(Vector3(2000.0f, 3000.0f, 0.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
  const Vector3 start = m.d_physical.position;
  ASSERT_TRUE(m.setTurnRates(90.0f, 0.0f, 0.0f));
  EXPECT_FALSE(m.setTurnRates(90.0f, 1.0f, 0.0f));  // only yaw
  for (int i = 0; i < 10; ++i) {
    tick();
    m.update();
  }
  EXPECT_EQ(m.d_physical.position.x, start.x);
  EXPECT_EQ(m.d_physical.position.y, start.y);
  // The plane rises 3 per 100 in x and 2 per 100 in y: the body's up is its normal.
  Vector3 n(-0.03f, -0.02f, 1.0f);
  n.normalise();
  const Vector3 up = m.d_physical.orientation.getRow(2);
  EXPECT_NEAR(up.x, n.x, 1e-5f);
  EXPECT_NEAR(up.y, n.y, 1e-5f);
  // Clockwise from above: from +x towards -y, by nearly 10 x 33 ms x 90 degrees/s.
  const Vector3 f = m.d_physical.forward;
  const float yaw = std::atan2(-f.y, f.x) * 57.29578f;
  EXPECT_NEAR(yaw, 29.7f, 0.2f);
}

TEST_F(MotionRequestsTest, UprightKindMovesOnlyWhileItsAnimationCarriesIt) {
  flatGround(100);
  group.carries = false;
  CUprightMotion m(group.make());
  m.place(Vector3(2000.0f, 2000.0f, 0.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
  m.setMove(MOVE_FORWARD, 100.0f);
  const Vector3 start = m.d_physical.position;
  tick();
  m.update();
  EXPECT_EQ(m.d_physical.position.x, start.x);
  EXPECT_EQ(m.d_physical.currentSpeed, 0.0f);
  EXPECT_EQ(static_cast<RecordingInstance*>(m.getAnimInst())->animated, 1);  // still animated

  group.carries = true;
  const float expected[] = {10.0f, 19.0f, 27.1f, 34.39f};
  for (float e : expected) {
    tick();
    m.update();
    EXPECT_NEAR(m.d_physical.currentSpeed, e, 1e-4f);
  }
  EXPECT_GT(m.d_physical.position.x, start.x);
  EXPECT_EQ(m.d_physical.position.z, 100.0f);  // follows the ground, no offset while moving
}

TEST_F(MotionRequestsTest, FourPointKindRefitsOnEverySecondMovingStepOnly) {
  useGround(Ground::Sinusoid);
  CFourPointMotion m(group.make());
  m.place(Vector3(2000.0f, 2000.0f, 0.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
  // Standing still it never re-fits: a body lifted by hand stays up.
  m.setPosition(Vector3(m.d_physical.position.x, m.d_physical.position.y, 5000.0f));
  for (int i = 0; i < 4; ++i) {
    tick();
    m.update();
    EXPECT_EQ(m.d_physical.position.z, 5000.0f);
  }
  m.setMove(MOVE_FORWARD, 200.0f);
  int fits = 0;
  for (int i = 0; i < 8; ++i) {
    const bool due = m.d_alternate;
    m.setPosition(Vector3(m.d_physical.position.x, m.d_physical.position.y, 5000.0f));
    tick();
    m.update();
    const bool fitted = m.d_physical.position.z < 1000.0f;
    EXPECT_EQ(fitted, due) << i;
    fits += fitted;
  }
  EXPECT_EQ(fits, 4);
}

TEST_F(MotionRequestsTest, HoverVehicleClimbsWithinItsLimitsAndBrakesNearThePoint) {
  flatGround(100);
  CHoverVehicleMotion m;
  m.d_pVehiclePhysics->setDefinition(vehicleDefinition());
  m.setVerticalLimits(3.0f, 0.2f);
  m.place(Vector3(1000.0f, 1000.0f, 600.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
  // Far away, 50 above: the climb grows by 0.2 a step up to 0.05 of the gap left.
  const Vector3 target(5000.0f, 1000.0f, 650.0f);
  float previous = 0.0f;
  for (int i = 0; i < 40; ++i) {
    m.steerToPoint(Vector3(1.0f, 0.0f, 0.0f), 1.0f, target);
    const float gap = target.z - m.d_physical.position.z;
    m.update();
    const float expected = std::fmin(previous + 0.2f, gap * 0.05f);
    EXPECT_NEAR(m.d_verticalSpeed, expected, 1e-4f) << i;
    previous = m.d_verticalSpeed;
  }
  EXPECT_NEAR(m.d_pVehiclePhysics->getSpeed(), 12.0f, 1e-4f);  // top speed reached meanwhile

  // A point just ahead and 500 up: climbing at 3 (the limit) it brakes instead of steering.
  const Vector3 above = m.d_physical.position + Vector3(50.0f, 0.0f, 500.0f);
  for (int i = 0; i < 15; ++i) {
    m.steerToPoint(Vector3(1.0f, 0.0f, 0.0f), 1.0f, above);
    m.update();
  }
  EXPECT_NEAR(m.d_verticalSpeed, 3.0f, 1e-4f);
  EXPECT_LT(m.d_pVehiclePhysics->getSpeed(), 1.0f);
}

TEST_F(MotionRequestsTest, VehiclesRunAtTopSpeedWhateverPositiveSpeedIsAsked) {
  flatGround(100);
  for (float asked : {0.001f, 5.0f, 999.0f, 0.0f}) {
    CGroundVehicleMotion ground;
    CHoverVehicleMotion hover;
    hover.setVerticalLimits(3.0f, 0.2f);
    for (CVehicleMotion* m : {static_cast<CVehicleMotion*>(&ground), static_cast<CVehicleMotion*>(&hover)}) {
      m->d_pVehiclePhysics->setDefinition(vehicleDefinition());
      m->place(Vector3(1000.0f, 1000.0f, 300.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
      for (int i = 0; i < 20; ++i) {
        m->steer(Vector3(1.0f, 0.0f, 0.0f), asked);
        m->update();
      }
      EXPECT_NEAR(m->d_physical.currentSpeed, asked > 0.0f ? 12.0f : 0.0f, 1e-4f) << asked;
      EXPECT_EQ(m->d_physical.forward.x, m->d_physical.orientation.getRow(0).x);
    }
  }
}

TEST_F(MotionRequestsTest, AVehiclePlacedBelowItsHoverHeightStandsWhereTheFitPutItAtOnce) {
  // The level places its units at height 0, or under the ground's height: the body stands
  // where the ground fit put it, not at the point given until its first step. Placed above
  // that, a hover vehicle keeps the height given.
  flatGround(100);
  const struct {
    bool hover;
    float placedZ, standsZ;
  } cases[] = {{false, 0.0f, 110.0f}, {true, 0.0f, 110.0f}, {true, 50.0f, 110.0f}, {true, 600.0f, 600.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.hover ? "hover" : "land") << " vehicle placed at " << c.placedZ);
    CGroundVehicleMotion ground;
    CHoverVehicleMotion hover;
    hover.setVerticalLimits(3.0f, 0.2f);
    CVehicleMotion& m = c.hover ? static_cast<CVehicleMotion&>(hover) : static_cast<CVehicleMotion&>(ground);
    m.d_pVehiclePhysics->setDefinition(vehicleDefinition());
    m.place(Vector3(1000.0f, 1000.0f, c.placedZ), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(m.d_physical.position.z, c.standsZ);
    m.update();
    EXPECT_FLOAT_EQ(m.d_physical.position.z, c.standsZ);
  }
}

TEST_F(MotionRequestsTest, VehicleAndIdleKindsRefuseWhatTheyCannotDo) {
  AssertCapture asserts;
  CGroundVehicleMotion vehicle;
  EXPECT_FALSE(vehicle.setMove(MOVE_FORWARD, 10.0f));
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_FALSE(vehicle.setTurnRates(10.0f, 0.0f, 0.0f));
  EXPECT_FALSE(vehicle.stop());
  CNoMotion none;
  EXPECT_FALSE(none.setMove(MOVE_FORWARD, 10.0f));
  EXPECT_FALSE(none.update());
  EXPECT_FALSE(none.getBoundingSphere(0, 0, nullptr, nullptr));
  EXPECT_EQ(none.getVisual(), nullptr);
  EXPECT_EQ(asserts.count(), 1u);
}

TEST_F(MotionRequestsTest, WithoutAHeightMapBodiesKeepTheirHeightAndTilt) {
  // No map in the world: the walking kinds neither sink, climb nor tilt (the ground offset
  // is not piled up step after step).
  CGroundNormalMotion normal(group.make());
  CUprightMotion upright(group.make());
  for (CWalkingMotion* m : {static_cast<CWalkingMotion*>(&normal), static_cast<CWalkingMotion*>(&upright)}) {
    m->place(Vector3(2000.0f, 2000.0f, 321.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
    m->setMove(MOVE_FORWARD, 100.0f);
    for (int i = 0; i < 5; ++i) {
      tick();
      m->update();
    }
    EXPECT_EQ(m->d_physical.position.z, 321.0f);
    EXPECT_EQ(m->d_physical.orientation.getRow(2).z, 1.0f);
    EXPECT_TRUE(std::isfinite(m->d_physical.forward.x));
  }
}

}  // namespace

}  // namespace motion_requests_test
