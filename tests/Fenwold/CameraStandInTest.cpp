// The player-machine and camera services others rely on: the rumble list and the melee weapon.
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

TEST(CameraStandIn, RumblesAreReadListedAndRestarted) {
  camera_standin::reset();
  CBlock block("Launch");
  auto* left = new CBlock("LeftRumble");
  left->addInt("AttackTime", 120);
  left->addFloat("DecaySpeed", 0.25f);
  block.addParameter(left);
  CRumbleEffect rumble;
  ReadRumbleEffect(&rumble, &block, 2);
  EXPECT_EQ(rumble.left.AttackTime, 120);
  EXPECT_EQ(rumble.left.DecaySpeed, 0.25f);
  EXPECT_EQ(rumble.right.AttackTime, 0);
  addActiveRumble(&rumble);
  rumble.left.elapsed = 500;
  rumble.right.elapsed = 70;
  rumble.stop();
  EXPECT_EQ(rumble.left.elapsed, 0);
  EXPECT_EQ(rumble.right.elapsed, 0);
  ASSERT_EQ(camera_standin::activeRumbles().size(), 1u);
  removeActiveRumble(&rumble);
  EXPECT_TRUE(camera_standin::activeRumbles().empty());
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
