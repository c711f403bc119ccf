// What the player machine tells aimers and the landing about its motion: its travel, which a
// strafing or back-pedalling machine does not share with its facing.
#include "SampleLevelFixture.h"

#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace player_machine_travel_test {

namespace {

class PlayerMachineTravelTest : public SampleLevelTest {
 protected:
  void SetUp() override {
    SampleLevelTest::SetUp();
    if (HasFatalFailure()) return;
    CGameCamera* camera = logic->players[0].gameCamera;
    ASSERT_NE(camera, nullptr);
    machine = camera->m_pMyVadad;
    ASSERT_NE(machine, nullptr);
    ASSERT_NE(machine->GetVadadBrain(), nullptr);
    motion = machine->GetVadadBrain()->motion;
    ASSERT_NE(motion, nullptr);
    for (int i = 0; i < 5; ++i) step();
  }
  // The body's speeds (forward, sideways) for one motion update, as the actuator would set them.
  void moveBody(float forward, float sideways) {
    motion->inertiaMovement.setForwardSpeed(forward);
    motion->inertiaMovement.setSideSpeed(sideways);
    motion->inertiaMovement.setVerticalSpeed(0.0f);
    motion->updatePhysicalParams(false);
  }
  static float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

  AnimalVadad* machine = nullptr;
  CVadadMotion* motion = nullptr;
};

TEST_F(PlayerMachineTravelTest, DirectionAndSpeedAreTheTravelNotTheFacing) {
  const Vector3 facing = motion->d_physical.forward;
  struct Case {
    const char* what;
    float forward, sideways;
    float along;  // the reported direction's part along the facing
  };
  for (const Case& c : {Case{"standing", 0.0f, 0.0f, 1.0f}, Case{"walking", 1.0f, 0.0f, 1.0f},
                        Case{"back-pedalling", -1.0f, 0.0f, -1.0f}, Case{"strafing", 0.0f, 1.0f, 0.0f}}) {
    SCOPED_TRACE(c.what);
    moveBody(c.forward, c.sideways);
    Vector3 direction;
    float speed = -1.0f;
    ASSERT_TRUE(machine->GetCurrentDirection(direction));
    ASSERT_TRUE(machine->GetCurrentSpeed(speed));
    EXPECT_NEAR(dot(direction, facing), c.along, 1e-3f);
    EXPECT_NEAR(direction.length(), 1.0f, 1e-3f);
    if (c.forward == 0.0f && c.sideways == 0.0f) EXPECT_EQ(speed, 0.0f);
    else EXPECT_GT(speed, 0.0f);
  }
}

}  // namespace

}  // namespace player_machine_travel_test
