// The player-machine and camera services others rely on: the yaw and pitch between two
// points, transforms combined child then parent, the rig's view direction and the rumble list.
#include "Fenwold/CameraManagerStandIn.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "MatCore8/HWBaseObject.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float PI = 3.14159265358979323846f;
}  // namespace

TEST(CameraStandIn, YawAndPitchBetweenPoints) {
  const float r2 = std::sqrt(2.0f);
  struct Case {
    Vector3 to;
    float yaw, pitch;
  } cases[] = {
      {{1, 0, 0}, 0.0f, 0.0f},                    // level along +x
      {{0, 1, 0}, PI / 2, 0.0f},
      {{-1, 0, 0}, PI, 0.0f},
      {{0, -1, 0}, 3 * PI / 2, 0.0f},             // measured round to 2 pi, not negative
      {{1, -1, 0}, 7 * PI / 4, 0.0f},
      {{0, 0, 1}, 0.0f, -PI / 2},                 // straight up: the angle to +z is 0
      {{0, 0, -5}, 0.0f, PI / 2},                 // straight down
      {{1, 0, 1}, 0.0f, -PI / 4},                 // 45 degrees up
      {{-1, 1, -r2}, 3 * PI / 4, PI / 4},         // 45 degrees down, north-west
  };
  const Vector3 from(10, 20, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.x << " " << c.to.y << " " << c.to.z);
    float pitch = 9.0f, yaw = 9.0f;
    computeYawPitchBetweenPoints(from, from + c.to, &pitch, &yaw);
    EXPECT_NEAR(yaw, c.yaw, 1e-5f);
    EXPECT_NEAR(pitch, c.pitch, 1e-5f);
  }
  float pitch = 9.0f, yaw = 9.0f;
  computeYawPitchBetweenPoints(from, from, &pitch, &yaw);
  EXPECT_EQ(pitch, 0.0f);
  EXPECT_EQ(yaw, 0.0f);
}

TEST(CameraStandIn, CombinedTransformsAreTheChildThenTheParent) {
  TCascadedNode child, parent;
  child.rotation.setRotationZ(0.3f);
  child.translation = Vector3(1, 2, 3);
  child.scale = Vector3(2, 3, 4);
  Matrix3x3 tilt;
  tilt.setRotationX(-0.7f);
  parent.rotation.setRotationZ(1.1f);
  parent.rotation = parent.rotation.multiply(tilt);
  parent.translation = Vector3(-5, 7, 11);
  parent.scale = Vector3(1.5f, 1.5f, 1.5f);
  // With a uniform parent scale the combination is the product of the world matrices: a
  // point through the child's then the parent's matrix lands where the combination puts it.
  TCascadedNode combined;
  combineTransforms(child, parent, &combined);
  const Matrix4x4 c = WorldMatrixFromTransform(child), p = WorldMatrixFromTransform(parent),
                  both = WorldMatrixFromTransform(combined);
  auto apply = [](const Matrix4x4& m, const Vector3& v) {
    return Vector3(v.x * m.M[0] + v.y * m.M[4] + v.z * m.M[8] + m.M[12], v.x * m.M[1] + v.y * m.M[5] + v.z * m.M[9] + m.M[13],
                   v.x * m.M[2] + v.y * m.M[6] + v.z * m.M[10] + m.M[14]);
  };
  for (const Vector3& v : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0.5f, -2, 3)}) {
    const Vector3 expected = apply(p, apply(c, v)), got = apply(both, v);
    EXPECT_NEAR(got.x, expected.x, 1e-4f);
    EXPECT_NEAR(got.y, expected.y, 1e-4f);
    EXPECT_NEAR(got.z, expected.z, 1e-4f);
  }
  // A non-uniform parent scale scales the child's position along the parent's own axes,
  // before its rotation; scales multiply per axis. out may be the child itself.
  TCascadedNode quarter;
  quarter.rotation.setRotationZ(PI / 2);  // +x toward -y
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
  EXPECT_EQ(point.scale.x, 1.0f);
  EXPECT_EQ(point.scale.y, 6.0f);
  EXPECT_EQ(point.scale.z, 4.0f);
}

TEST(CameraStandIn, TheRigLooksFromItsEyeToItsPoint) {
  CCameraRig rig;
  rig.eye = Vector3(1, 1, 1);
  rig.lookAt = Vector3(1, 4, 5);
  const Vector3 d = rig.getViewDirection();
  EXPECT_FLOAT_EQ(d.y, 0.6f);
  EXPECT_FLOAT_EQ(d.z, 0.8f);
  rig.lookAt = rig.eye;
  EXPECT_EQ(rig.getViewDirection().x, 1.0f);
}

TEST(CameraStandIn, TheFactoryBuildsTheMeleeWeaponOnceRegistered) {
  if (!pElementMem) initListElementPool();
  CSampleObjectResourceManager::resetConstructors();
  ASSERT_TRUE(MeleeWeapon::registerWithFactory());
  {
    CSampleObjectResourceManager factory;
    std::uint32_t handle = 0;
    ASSERT_TRUE(factory.instantiateResource(MeleeWeapon::TYPE_ID, &handle, 1));
    CResource* resource = nullptr;
    ASSERT_TRUE(factory.acquireResource(handle, &resource));
    EXPECT_STREQ(resource->getTypeName(), "MeleeWeapon");
    EXPECT_TRUE(factory.releaseResource(handle));
  }
  CSampleObjectResourceManager::resetConstructors();
}
