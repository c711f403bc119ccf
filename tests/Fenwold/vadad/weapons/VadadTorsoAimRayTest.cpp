// The torso actuator's aim ray against the objects around the machine and the terrain: the
// nearest hit beyond the machine wins, near hits are pushed out to 447 units, objects between
// the camera and the machine and the kinds that are never aimed at are passed over.
#include "ElementFlightFixture.h"

#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "global/WorldObjectBuffer.h"
#include "support/BrainBody.h"
#include "ai/WorldMgr.h"

namespace vadad_torso_aim_ray_test {

namespace {

using element_test::Body;

class VadadTorsoAimRayTest : public element_test::ElementFlightTest {
 protected:
  Body* wall(const Vector3& at, float radius = 20.0f, std::uint32_t type = 0x02000004) {
    Body* b = spawn(type, at, 2);
    b->sphere.radius = radius;
    buffer.addEntry({b->getResourceHandle(), 0});
    return b;
  }
  bool cast(float nearLimit = 0.0f) {
    return torso.castAimRay(start, Vector3(1.0f, 0.0f, 0.0f), 10000.0f, nearLimit, &buffer, fallback);
  }

  CBrainBody body;
  CVadadBrain brain{&body};
  CVadadTorsoActuator torso{&brain};
  CWorldObjectBuffer buffer;
  Vector3 start{1000.0f, 1000.0f, 500.0f};
  Vector3 fallback{1.0f, 2.0f, 3.0f};
};

TEST_F(VadadTorsoAimRayTest, NearestObjectBeyondTheMachineIsTheAimPoint) {
  wall(start + Vector3(3000.0f, 0.0f, 0.0f));
  wall(start + Vector3(1500.0f, 0.0f, 0.0f));
  wall(start + Vector3(-800.0f, 0.0f, 0.0f));  // behind the eye
  EXPECT_TRUE(cast());
  EXPECT_NEAR(torso.aimPoint.x, start.x + 1480.0f, 0.5f);
  EXPECT_NEAR(torso.aimPoint.y, start.y, 0.01f);
}

TEST_F(VadadTorsoAimRayTest, ObjectsNearerThanTheMachineAreIgnored) {
  wall(start + Vector3(600.0f, 0.0f, 0.0f));   // between the camera and the machine
  wall(start + Vector3(2000.0f, 0.0f, 0.0f));
  EXPECT_TRUE(cast(700.0f));
  EXPECT_NEAR(torso.aimPoint.x, start.x + 1980.0f, 0.5f);
}

TEST_F(VadadTorsoAimRayTest, NearHitsArePushedOutTo447Units) {
  // A hit at 380 (squared 144400) moves out; one at 460 (211600) stays where it is.
  wall(start + Vector3(400.0f, 0.0f, 0.0f));
  EXPECT_TRUE(cast());
  EXPECT_NEAR(torso.aimPoint.x - start.x, 447.0f, 0.01f);
  buffer.clear();
  wall(start + Vector3(480.0f, 0.0f, 0.0f));
  EXPECT_TRUE(cast());
  EXPECT_NEAR(torso.aimPoint.x - start.x, 460.0f, 0.5f);
}

TEST_F(VadadTorsoAimRayTest, NeverAimedKindsAndInactiveObjectsAreSkipped) {
  wall(start + Vector3(1000.0f, 0.0f, 0.0f))->d_enabled = false;
  EXPECT_FALSE(cast());
  EXPECT_EQ(torso.aimPoint.x, fallback.x) << "nothing hit: the default point stays";
}

TEST_F(VadadTorsoAimRayTest, TerrainHitIsTheAimPointWhenNoObjectIs) {
  auto map = std::make_unique<CAIMap>(64);
  for (std::uint32_t y = 0; y < 64; ++y) {
    map->setCell(13, y, 5000);
    map->setCell(30, y, 5000);
  }
  getWorldMgr()->setAIMap(std::move(map));
  // A ridge a few hundred units ahead is pushed out to 447; a far one is taken as hit.
  start = Vector3(1000.0f, 3000.0f, 500.0f);
  EXPECT_FALSE(cast());
  EXPECT_NEAR((torso.aimPoint - start).length(), 447.0f, 0.01f);
  start = Vector3(2000.0f, 3000.0f, 500.0f);
  EXPECT_FALSE(cast());
  EXPECT_GT(torso.aimPoint.x, 2900.0f);
  EXPECT_LT(torso.aimPoint.x, 3200.0f);
}

}  // namespace

}  // namespace vadad_torso_aim_ray_test
