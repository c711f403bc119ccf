// What the player machine's brain does with the weapon set's weapons and the radar's
// findings: the jet's contact weapons fire at the contact point (a missing one is skipped),
// the re-energiser in view counts as ready only with its full charge, and the health bar
// follows the twin pair's two weapons.
#include "VadadWeaponsFixture.h"

#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudHealthBar.h"
#include "Fenwold/vadad/weapons/TwinWeaponAim.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "global/ProjectData.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponElementDef.h"

#include <gtest/gtest.h>

namespace vadad_brain_contact_test {

using namespace vadad_weapons_test;

namespace {

void expectPoint(const Vector3& got, const Vector3& want, const char* what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

// The tests reach straight into the brain's own weapon set and motion, so they set the state by
// hand and call one brain method at a time. SetUp points the game logic at the test world's object
// manager, through which the brain can turn resource handles back into objects.
class VadadBrainContactTest : public VadadWeaponsTest {
 protected:
  void SetUp() override {
    VadadWeaponsTest::SetUp();
    vadad = machine();
    ASSERT_NE(vadad, nullptr);
    brain = vadad->GetVadadBrain();
    weapons = brain->d_pWeaponSet;
    getProjData()->getGameLogic()->theObjectManager = objects;
  }
  void TearDown() override {
    // The game logic belongs to the shared project data and outlives the test, so the pointer is
    // dropped before the base fixture takes its world down.
    getProjData()->getGameLogic()->theObjectManager = nullptr;
    VadadWeaponsTest::TearDown();
  }
  static WeaponDesc* weapon(const char* file) { return fakeCreate(file, fakeCreation()); }

  AnimalVadad* vadad = nullptr;
  CVadadBrain* brain = nullptr;
  CVadadWeaponSet* weapons = nullptr;
};

TEST_F(VadadBrainContactTest, TheJetsContactWeaponFiresFromTheBaseAtTheContactAndAMissingOneIsSkipped) {
  CVadadMotion& motion = *brain->motion;
  // The launch point is the world position less the model offset: 300 - 40 gives the height of 260
  // expected below, with x and y unchanged.
  motion.worldPos() = Vector3(1000.0f, 2000.0f, 300.0f);
  motion.modelOffset = Vector3(0.0f, 0.0f, 40.0f);  // the orientation is the identity
  // The forward speed is in metres and the weapon's launch speed in world units: 50 times the 10
  // units per metre makes the 500 checked on the controller.
  motion.inertiaMovement.setForwardSpeed(50.0f);
  motion.record.WorldUnitsPerMeter = 10.0f;
  weapons->jetContactWeapon = weapon("jet_contact.txt");
  ASSERT_NE(weapons->jetContactWeapon, nullptr);
  ASSERT_EQ(weapons->jetGSOContactWeapon, nullptr);  // the file named only the ground's

  const Vector3 ground(1100.0f, 2000.0f, 0.0f);
  brain->fireJetContactWeapon(ground);
  WeaponElementDef* element = weapons->jetContactWeapon->getElement(0);
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(element->trigger.isHeld());
  Vector3 aimedAt;
  element->getTargeting()->getTargetPosition(aimedAt);
  expectPoint(aimedAt, ground, "aimed at");
  expectPoint(weapons->jetContactWeapon->launchPosition, Vector3(1000.0f, 2000.0f, 260.0f), "launched from");
  EXPECT_FLOAT_EQ(element->controller->launchSpeed, 500.0f);

  // A static object's contact: no weapon to fire, but the point is kept for the next aim.
  const Vector3 wall(900.0f, 2100.0f, 310.0f);
  brain->fireJetStaticContactWeapon(wall);
  expectPoint(brain->contactWeaponTarget, wall, "kept");
  // Only the jet's contact weapon is set here, so this frame must get past the null one as well.
  brain->updateContactWeapons();
}

TEST_F(VadadBrainContactTest, AReEnergiserIsReadyOnlyWithItsFullCharge) {
  CGenericStaticObject* station = structure(Vector3(0.0f, 0.0f, 0.0f));
  ASSERT_NE(station, nullptr);
  // The charge counts as full only when what is left equals the station's whole regeneration
  // amount; one unit less is already not ready. The last two rows give handles that lead to no
  // re-energiser: the machine itself, and a number with no object behind it.
  const struct {
    const char* what;
    std::uint32_t handle;
    std::int32_t left;
    bool ready;
  } cases[] = {
      {"none in view", 0u, 0, false},
      {"full", station->getResourceHandle(), station->getRegenerate(), true},
      {"drawn on", station->getResourceHandle(), station->getRegenerate() - 1, false},
      {"not a component", vadad->getResourceHandle(), 0, false},
      {"gone", 0x40000077u, 0, false},
  };
  for (const auto& c : cases) {
    station->regenerationLeft = c.left;
    brain->setReEnergiserHandle(c.handle);
    EXPECT_EQ(brain->isReEnergiserReady(), c.ready) << c.what;
  }
}

TEST_F(VadadBrainContactTest, TheHealthBarFollowsBothWeaponsOfTheTwinPairOnlyWhileItIsInHand) {
  CGenericStaticObject* a = structure(Vector3(100.0f, 0.0f, 0.0f));
  CGenericStaticObject* b = structure(Vector3(0.0f, 100.0f, 0.0f));
  CGenericStaticObject* c = structure(Vector3(0.0f, 0.0f, 100.0f));
  ASSERT_TRUE(a && b && c);
  WeaponDesc* first = weapon("twin_a.txt");
  WeaponDesc* second = weapon("twin_b.txt");
  WeaponDesc* gun = weapon("gun.txt");
  first->currentTarget = a->getResourceHandle();
  second->currentTarget = b->getResourceHandle();
  gun->currentTarget = c->getResourceHandle();
  // The same gun serves as walker and jet weapon, so target c in a row shows that the bar left the
  // twin pair and follows the single current weapon, with no second target.
  brain->currentMechWeapon = gun;
  brain->currentPlaneWeapon = gun;
  weapons->twinWeapon = new CTwinWeaponAim(first, second, TAutoAim{}, brain->motion->record, nullptr);

  // Both conditions must hold for the pair to be followed: the walker's mode and the twin hand.
  // The last row keeps the twin hand in jet mode 3 and still expects the gun's target.
  const struct {
    const char* what;
    std::int32_t mode, hand;
    std::uint32_t first, second;
  } cases[] = {
      {"walking, twin pair in hand", 0, CVadadWeaponSet::HAND_TWIN, a->getResourceHandle(), b->getResourceHandle()},
      {"walking, guns in hand", 0, CVadadWeaponSet::HAND_GUNS, c->getResourceHandle(), 0u},
      {"jet, twin hand left over", 3, CVadadWeaponSet::HAND_TWIN, c->getResourceHandle(), 0u},
  };
  for (const auto& row : cases) {
    brain->setMoveMode(row.mode);
    weapons->handMode = row.hand;
    EXPECT_EQ(healthBarFirstTarget(vadad), row.first) << row.what;
    EXPECT_EQ(healthBarSecondTarget(vadad), row.second) << row.what;
  }
  // A target that shows no energy bar is not tagged.
  b->showEnergyBar = false;
  // The loop ended in jet mode, so mode and hand go back to the twin case; otherwise the second
  // target would be 0 for the wrong reason.
  brain->setMoveMode(0);
  weapons->handMode = CVadadWeaponSet::HAND_TWIN;
  EXPECT_EQ(healthBarSecondTarget(vadad), 0u);

  // The weapons and the twin object were made by this test, so it also frees them. The brain's
  // pointers are cleared first and the set's twin pointer last, which leaves neither pointing at
  // freed memory when the fixture tears down.
  brain->currentMechWeapon = brain->currentPlaneWeapon = nullptr;
  for (WeaponDesc* w : {first, second, gun}) destroyVadadWeapon(w);
  delete weapons->twinWeapon;
  weapons->twinWeapon = nullptr;
}

}  // namespace

}  // namespace vadad_brain_contact_test
