// The torso actuator on a motion object: the aim distance reaching out without auto-aim, the
// follow state levelling the aim in the motion states that need it, free aim turning the
// body, and the aim point along the ray when nothing is hit.
#include "VadadMotionFixture.h"

#include "Fenwold/vadad/weapons/AutoAimTracker.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"

#include <cmath>

namespace vadad_torso_actuator_test {

namespace {

class VadadTorsoActuatorTest : public VadadMotionTest {
 protected:
  void SetUp() override {
    VadadMotionTest::SetUp();
    brain.d_pActuator = &actuator;
    brain.d_controlStyle = 0;
    brain.d_autoAimEnabled = 0;
    standAt(Vector3(2000.0f, 2000.0f, 0.0f));
  }

  CVadadMotionActuator actuator;
  CVadadTorsoActuator torso{&brain};
};

TEST_F(VadadTorsoActuatorTest, WithoutAutoAimTheAimDistanceReachesOutAFifthAStep) {
  const std::int32_t expected[] = {2000, 3600, 4880, 5904};
  for (std::int32_t e : expected) {
    torso.update();
    EXPECT_EQ(torso.d_aimDistance, e);
    EXPECT_EQ(torso.d_pTracker->range, static_cast<float>(e));
  }
  // With auto-aim on the distance is the tracker's range.
  brain.d_autoAimEnabled = 1;
  torso.d_pTracker->range = 1234.7f;
  actuator.actuationState = 0;
  torso.update();
  EXPECT_EQ(torso.d_aimDistance, 1234);
}

TEST_F(VadadTorsoActuatorTest, FollowStateLevelsTheAimInTheMotionStatesThatNeedIt) {
  for (std::int32_t s = 0; s <= 19; ++s) {
    SCOPED_TRACE(s);
    const bool levelled = s == 0 || (s >= 7 && s <= 16) || s >= 18;
    actuator.actuationState = s;
    torso.beginFollowAim();
    motion->inertiaMovement.setPitch(0.3f);
    motion->inertiaMovement.setYaw(1.1f);
    motion->freeAimMovement.setPitch(-0.2f);
    motion->freeAimMovement.setYaw(0.4f);
    torso.update();
    EXPECT_FLOAT_EQ(motion->freeAimMovement.getPitch(), levelled ? 0.3f : -0.2f);
    EXPECT_FLOAT_EQ(motion->freeAimMovement.getYaw(), 1.1f) << "the torso turns with the body";
  }
}

TEST_F(VadadTorsoActuatorTest, FreeAimTurnsTheBodyToTheTorso) {
  torso.beginFreeAim();
  EXPECT_EQ(torso.GetCurrentState(), CVadadTorsoActuator::FREE_AIM);
  motion->freeAimMovement.setYaw(0.7f);
  motion->inertiaMovement.setYaw(0.0f);
  torso.update();
  EXPECT_FLOAT_EQ(motion->inertiaMovement.getYaw(), 0.7f);
  torso.stopAiming();
  EXPECT_TRUE(torso.isIdle());
  EXPECT_EQ(torso.d_pTracker->aimPoint.z, -10000.0f);
}

TEST_F(VadadTorsoActuatorTest, NothingHitLeavesTheAimPointTheFullRayAhead) {
  actuator.actuationState = 0;
  torso.update();
  EXPECT_NEAR((torso.aimPoint - Vector3()).length(), 10000.0f, 0.5f);
  EXPECT_EQ(brain.d_aimRay.length, 10000.0f);
}

}  // namespace

}  // namespace vadad_torso_actuator_test
