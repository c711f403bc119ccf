// The player-machine and camera services others rely on: the melee weapon.
#include "Fenwold/CameraManagerStandIn.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

// Checks that once the melee weapon is registered, the factory turns its type id into a handle
// that can be acquired and released.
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
  // The constructor table is static, so clearing it here keeps this registration from reaching
  // later tests.
  CSampleObjectResourceManager::resetConstructors();
}
