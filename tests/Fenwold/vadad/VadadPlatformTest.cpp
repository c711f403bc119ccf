// A walker standing on a moving object: the step's speed and direction it reports include
// the object's motion.
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "VadadMotionFixture.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vadad_platform_test {

namespace {

constexpr std::uint32_t PLATFORM_MANAGER = 0x0F000000;

// A lift or raft: moves along its direction at its speed (world units a step).
class CMovingPlatform : public CInertGameObject {
 public:
  using CInertGameObject::CInertGameObject;
  const char* getTypeName() const override { return "Platform"; }
  bool GetCurrentSpeed(float& out) override {
    out = speed;
    return true;
  }
  bool GetCurrentDirection(Vector3& out) override {
    out = direction;
    return true;
  }
  float speed = 0.0f;
  Vector3 direction{1.0f, 0.0f, 0.0f};
};

class VadadPlatformTest : public VadadMotionTest {
 protected:
  void SetUp() override {
    VadadMotionTest::SetUp();
    if (!pElementMem) initListElementPool();
    objects = new CGameObjectManager;
    auto* platforms = new CTestResourceManager(PLATFORM_MANAGER, 4, false);
    platforms->addKind("Platform", 1, [](std::uint32_t typeId) -> CResource* { return new CMovingPlatform(typeId); });
    ASSERT_TRUE(objects->registerResourceManager(platforms));
    objects->initialiseResourceManagers();
    CResource* r = nullptr;
    ASSERT_TRUE(objects->instantiateByTypeId(PLATFORM_MANAGER, PLATFORM_MANAGER | 1, &handle));
    ASSERT_TRUE(objects->acquireResource(handle, &r));
    platform = dynamic_cast<CMovingPlatform*>(r);
    ASSERT_NE(platform, nullptr);
  }
  void TearDown() override {
    objects->releaseAllObjects();
    delete objects;
    VadadMotionTest::TearDown();
  }
  // The walker's feet on the platform's top at height 10.
  void standOnPlatform() {
    CVadadGroundContact& ground = motion->groundContact;
    ground.addCollision(handle, Vector3{0.0f, 0.0f, 10.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0, Vector3{}, 0.0f);
    ground.process(Vector3{0.0f, 0.0f, 50.0f}, 33);
    ASSERT_EQ(ground.getStandOn(), handle);
  }

  CGameObjectManager* objects = nullptr;
  CMovingPlatform* platform = nullptr;
  std::uint32_t handle = 0;
};

TEST_F(VadadPlatformTest, CarriedMotionAddsToTheWalkersOwnInWorldSpace) {
  struct Row {
    const char* what;
    bool onPlatform;
    float yaw, forward;  // the walker's heading and forward speed (m/s)
    float platformSpeed;
    Vector3 platformDirection;
    float speed;      // world units a 33 ms step
    Vector3 heading;  // level
  };
  // 8 world units to the metre: 10 m/s forward is 2.64 units a step.
  const float walk = 10.0f * 8.0f * 0.033f;
  const float h = std::sqrt(0.5f);
  const Row rows[] = {
      {"standing on nothing", false, 0.0f, 10.0f, 3.0f, {0.0f, 1.0f, 0.0f}, walk, {1.0f, 0.0f, 0.0f}},
      {"still on a still platform", true, 0.0f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f}, 0.0f, {1.0f, 0.0f, 0.0f}},
      {"still, carried sideways", true, 0.0f, 0.0f, 3.0f, {0.0f, 1.0f, 0.0f}, 3.0f, {0.0f, 1.0f, 0.0f}},
      {"walking with the platform", true, 0.0f, 10.0f, 3.0f, {1.0f, 0.0f, 0.0f}, walk + 3.0f, {1.0f, 0.0f, 0.0f}},
      {"walking across it", true, 0.0f, 10.0f, walk, {0.0f, 1.0f, 0.0f}, walk * std::sqrt(2.0f), {h, h, 0.0f}},
      {"a lift: level heading is the walk's", true, 0.0f, 10.0f, 2.0f, {0.0f, 0.0f, 1.0f},
       std::sqrt(walk * walk + 4.0f), {1.0f, 0.0f, 0.0f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    motion->groundContact = CVadadGroundContact{};
    if (row.onPlatform) standOnPlatform();
    platform->speed = row.platformSpeed;
    platform->direction = row.platformDirection;
    CBehaveBody& body = motion->inertiaMovement;
    body.setYaw(row.yaw);
    body.updateVectors();
    body.m_forwardSpeed = row.forward;
    body.m_sideSpeed = body.m_verticalSpeed = 0.0f;
    motion->updatePhysicalParams(false);
    EXPECT_NEAR(motion->d_physical.currentSpeed, row.speed, 1e-4f);
    const Vector3& d = motion->d_physical.moveDirection;
    EXPECT_NEAR(d.x, row.heading.x, 1e-5f);
    EXPECT_NEAR(d.y, row.heading.y, 1e-5f);
    EXPECT_NEAR(d.z, row.heading.z, 1e-5f);
  }
}

TEST_F(VadadPlatformTest, TurnedWalkerIsCarriedAlongItsOwnHeading) {
  // Facing along y and carried along y: the two add up; a sum in the body's own axes would
  // put the walk along x.
  standOnPlatform();
  CBehaveBody& body = motion->inertiaMovement;
  body.setYaw(std::numbers::pi_v<float> * 0.5f);
  body.updateVectors();
  body.m_forwardSpeed = 10.0f;
  const Vector3 front = body.getFront();
  platform->speed = 2.0f;
  platform->direction = front;
  motion->updatePhysicalParams(false);
  EXPECT_NEAR(motion->d_physical.currentSpeed, 10.0f * 8.0f * 0.033f + 2.0f, 1e-4f);
  EXPECT_NEAR(motion->d_physical.moveDirection.x, front.x, 1e-5f);
  EXPECT_NEAR(motion->d_physical.moveDirection.y, front.y, 1e-5f);
}

// Stepping off an object it rode, the walker keeps the object's motion (fading); an object it
// stood on for only a step (a unit driving into it and over it) gives it none, or it would be
// thrown across the level at the unit's speed.
TEST_F(VadadPlatformTest, OnlyASettledRideLeavesTheObjectsMotionWithTheWalker) {
  struct Row {
    const char* what;
    int stepsOn;
    bool keepsMotion;
  };
  for (const Row row : {Row{"touched for a step", 1, false}, Row{"ridden for a third of a second", 10, true}}) {
    SCOPED_TRACE(row.what);
    motion->groundContact = CVadadGroundContact{};
    motion->externalVelocity = Vector3(0, 0, 0);
    motion->rideMs = 0;
    motion->rideHandle = 0;
    motion->lastGroundState = 0;
    platform->speed = 40.0f;
    platform->direction = Vector3(1, 0, 0);
    for (int i = 0; i < row.stepsOn; ++i) {
      motion->groundContact.clearContacts();
      motion->groundContact.addCollision(handle, Vector3{0.0f, 0.0f, 10.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0,
                                         Vector3{40.0f, 0.0f, 0.0f}, 0.0f);
      motion->groundContact.process(Vector3{0.0f, 0.0f, 50.0f}, 33);
      motion->walkUpdate();
    }
    // Off it, high above the land: nothing near the ground takes the motion away.
    motion->groundContact.clearContacts();
    motion->groundContact.process(Vector3{0.0f, 0.0f, 5000.0f}, 33);
    motion->worldPos() = Vector3(0, 0, 5000);
    motion->inertiaMovement.setPosition(Vector3(0, 0, 5000));
    motion->walkUpdate();
    EXPECT_EQ(motion->externalVelocity.x > 30.0f, row.keepsMotion) << motion->externalVelocity.x;
  }
}

}  // namespace

}  // namespace vadad_platform_test
