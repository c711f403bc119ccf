// A unit's death volley as its definition sets it up: without a wreck a plain weapon; leaving a
// wreck, its elements hand their expiry to the wreck manager with the wreck flags, and the
// weapon is the unit's own (it never runs out).
#include "VehicleFixture.h"
#include "GameObjects/BlockFileResourceManager.h"
#include "ai/WreckMgr.h"
#include "support/AssertCapture.h"
#include "ai/AnimalTypes.h"

#include <string>

namespace vehicle_fixture::death_volley_test {
namespace {

constexpr std::uint32_t SLOT = 1;

class DeathVolleyTest : public VehicleWorld {
 protected:
  void registerMoreManagers() override { ASSERT_TRUE(objects->registerResourceManager(new CBlockFileResourceManager)); }
  void SetUp() override {
    VehicleWorld::SetUp();
    // The wreck manager is a single shared instance, so it is dropped before and after each test
    // to keep one test's state out of the next.
    CWreckMgr::destroyInstance();
    // The file gives one element with an empty OnExpire block and a single magazine of one shot.
    // An expiry callback or endless ammunition found later must therefore come from
    // createDeathWeapon and not from the definition.
    scratch.writeFile("volley.txt",
                      "Weapon\n{\nName volley\nElementOne\n{\nElement_PROJECTILE\n{\nOnExpire\n{\n}\n"
                      "Controller_LINEAR\n{\nInitSpeed 100.0\n}\nTargeting_SETDIRECTION\n{\nMaxRange 500.0\n"
                      "MinRange 10.0\n}\nDamage\n{\nMaxDamageValue 5.0\n}\n}\nRecoilTime 100\nReloadTime 1000\n"
                      "TotalMagazines 1\nShotsPerMagazine 1\nAccuracy 1.0\nFireDelay 0\nNumberElementsPerShot 1\n"
                      "DelayIntervalStart 0\nDelayIntervalEnd 0\n}\n}\n");
  }
  void TearDown() override {
    VehicleWorld::TearDown();
    CWreckMgr::destroyInstance();
  }
};

TEST_F(DeathVolleyTest, AWreckLeavingVolleyCarriesTheWreckFlagsAndIsTheUnitsOwn) {
  struct Case {
    const char* what;
    int leaveWreck;
    bool alwaysWreck;
    const char* wreckModel;
    bool toWreckMgr;
    std::uint32_t flags;
  };
  // Leaving a wreck sets two flags, and the unit's always-wreck switch adds two more. An empty
  // model name still leads to the wreck manager, with the same flags as a named one.
  const Case cases[] = {
      {"no wreck", 0, false, "wreck.mdl", false, 0},
      {"a wreck", 1, false, "wreck.mdl", true, WRECK_SAVED | WRECK_WITH_EFFECT},
      {"a wreck always", 1, true, "wreck.mdl", true,
       WRECK_SAVED | WRECK_WITH_EFFECT | WRECK_FORCED | WRECK_SAVE_UNFORCED},
      {"a wreck of the unit's own model", 1, false, "", true, WRECK_SAVED | WRECK_WITH_EFFECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAnimalDefSlot& slot = define(SLOT, ANIMAL_LANDVEHICLE_EF);
    std::snprintf(slot.aiDef.d_deathWeaponDefFile, sizeof slot.aiDef.d_deathWeaponDefFile, "%s",
                  (scratch.path() + "/volley.txt").c_str());
    std::snprintf(slot.aiDef.d_wreckModelFile, sizeof slot.aiDef.d_wreckModelFile, "%s", c.wreckModel);
    slot.aiDef.d_leaveWreck = c.leaveWreck;
    testing_support::AssertCapture asserts;  // the wreck models are not on disk
    CAnimal* unit = make(SLOT);
    ASSERT_TRUE(unit);
    // This switch belongs to the unit and not to its definition, so it can only be set after
    // make(); the volley is then built again to take it into account.
    unit->d_alwaysWreck = c.alwaysWreck;
    // A volley that make() already built is destroyed in place and its memory handed back through
    // freeWeapon. The pointer is not cleared, so createDeathWeapon has to follow directly.
    if (unit->d_pDeathWeapon) {
      unit->d_pDeathWeapon->~Weapon();
      freeWeapon(unit->d_pDeathWeapon);
    }
    unit->createDeathWeapon(0);
    Weapon* volley = unit->d_pDeathWeapon;
    ASSERT_TRUE(volley);
    ASSERT_EQ(volley->getNumElements(), 1);
    EXPECT_EQ(volley->infiniteAmmo, 1);
    EXPECT_EQ(volley->owner, unit->getResourceHandle());
    // Comparing both ways also checks that a unit without a wreck does not get the callback.
    EXPECT_EQ(volley->elements[0]->expiryCallback == CWreckMgr::onDeathWreck, c.toWreckMgr);
    EXPECT_EQ(volley->elements[0]->expiryCallbackValue, c.flags);
    // The deletion is only queued; the update carries it out before the next case defines the same
    // slot again.
    objects->queueDelete(unit);
    objects->update();
  }
}

}  // namespace
}  // namespace vehicle_fixture::death_volley_test
