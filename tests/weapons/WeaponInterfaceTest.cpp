// The weapon's own operations: its element slots, names, aiming at objects and the per-frame
// update that fires element 0 with the creation values of a fired element.
#include "WeaponFixture.h"

#include <string>

namespace weapon_test::weapon_interface_test {
namespace {

using testing_support::AssertCapture;

TEST_F(WeaponTest, ElementSlotsAndTheirQueries) {
  Weapon* w = makeWeapon();
  Element_PROJECTILE* first = makeElement();
  Element_PROJECTILE* second = makeElement(2, 5);
  w->elements[0] = first;
  w->elements[1] = second;
  EXPECT_EQ(w->getNumElements(), 2);
  EXPECT_EQ(w->getElement(1), second);
  EXPECT_EQ(w->getElement(4), nullptr);
  {
    AssertCapture asserts;
    EXPECT_EQ(w->getElement(5), nullptr);
    EXPECT_TRUE(asserts.sawExpression("i < MAX_WEAPON_ELEMENTS && i >=0"));
  }
  std::int32_t n = 0;
  EXPECT_TRUE(w->getElementShotsLeft(&n, 1));
  EXPECT_EQ(n, 5);
  EXPECT_FALSE(w->getElementShotsLeft(&n, 2));
  EXPECT_FALSE(w->isElementRecoiling(3));
  float range = 0.0f;
  first->getTargeting()->setMaxRange(800.0f);
  EXPECT_TRUE(w->getElementMaxRange(&range, 0));
  EXPECT_FLOAT_EQ(range, 800.0f);
  EXPECT_TRUE(w->elementChecksLineOfSight(0));

  // Full right after reading, not after one shot.
  EXPECT_TRUE(w->isAmmoFull());
  w->triggerNoAngle(Vector3(), Vector3(100, 0, 0), 0.0f, 0);
  w->update(33);
  EXPECT_EQ(created().size(), 1u);
  EXPECT_FALSE(w->isAmmoFull());
  w->addAmmo(1.0f);
  EXPECT_TRUE(w->isAmmoFull());
  destroy(w);
}

TEST_F(WeaponTest, ANewWeaponHasAnEmptyNameAndRefusesNamesOver30Characters) {
  Weapon* w = makeWeapon();  // its block came 0xCD-filled
  EXPECT_STREQ(w->name, "");
  EXPECT_TRUE(w->setName("plasma cannon"));
  EXPECT_FALSE(w->setName(std::string(31, 'a').c_str()));
  EXPECT_STREQ(w->name, "plasma cannon");
  EXPECT_TRUE(w->setName(std::string(30, 'b').c_str()));
  EXPECT_EQ(std::string(w->name), std::string(30, 'b'));
  destroy(w);
  // A pooled element's unset fields have their defaults too.
  Element_PROJECTILE* e = makeElement();
  EXPECT_EQ(e->trigger.RepeatDelay, 0u);
  EXPECT_EQ(e->RecoilTime, 0u);
  EXPECT_EQ(e->referenceCount, 1);
  e->release();
}

TEST_F(WeaponTest, FiringAtAnUnknownObjectStillTriggersAtTheGivenPosition) {
  Weapon* w = makeWeapon();
  Element_PROJECTILE* e = makeElement();
  w->elements[0] = e;
  Vector3 aim(5, 6, 7);
  Matrix3x3 turned;
  eulerZYXToMatrix(1.0f, 0.0f, 0.0f, turned);
  EXPECT_TRUE(w->fireAtObject(Vector3(1, 1, 1), aim, 12.0f, 0, 0x01000123, &turned));
  Vector3 target;
  e->getTargeting()->getTargetPosition(target);
  EXPECT_FLOAT_EQ(target.x, 5.0f);
  EXPECT_FLOAT_EQ(target.z, 7.0f);
  EXPECT_EQ(e->targetHandle, 0u);  // not acquired
  EXPECT_FLOAT_EQ(e->controller->launchSpeed, 12.0f);
  EXPECT_TRUE(e->launchOrientationGiven);
  EXPECT_FLOAT_EQ(e->givenLaunchOrientation.M[1], turned.M[1]);
  EXPECT_EQ(e->trigger.buttonPhase, ElementTrigger::JUST_PRESSED);
  EXPECT_FLOAT_EQ(w->launchPosition.x, 1.0f);
  destroy(w);
}

TEST_F(WeaponTest, UpdateFiresElementZeroWithTheCreationValuesInOrder) {
  Weapon* w = makeWeapon();
  Element_PROJECTILE* e = makeElement();
  e->shots[0]->offset.set(0, 2, 0);
  w->elements[0] = e;
  w->owner = 0x02000007;
  w->triggerElement(Vector3(10, 0, 0), Vector3(10, 50, 0), 0.0f, 4.0f, 0);
  // The trigger's signal alone makes the request; nothing fires before the update.
  EXPECT_TRUE(created().empty());
  w->update(33);
  ASSERT_EQ(created().size(), 1u);
  const TCreation& c = created()[0];
  EXPECT_EQ(c.owner, 0x02000007u);
  EXPECT_EQ(c.element, e);
  // Aimed along +y (heading 3 pi/2, turned about z by +heading): the offset (0, 2, 0), to
  // the weapon's left, turns to (-2, 0, 0).
  EXPECT_NEAR(c.launch.x, 8.0f, 1e-4f);
  EXPECT_NEAR(c.launch.y, 0.0f, 1e-4f);
  // The direction is the aim from the weapon's launch position (no scatter at accuracy 1).
  EXPECT_NEAR(c.direction.x, 0.0f, 1e-4f);
  EXPECT_NEAR(c.direction.y, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(c.angles.x, 0.0f);
  EXPECT_NEAR(c.angles.y, 0.0f, 1e-4f);
  EXPECT_NEAR(c.angles.z, 4.712389f, 1e-4f);
  EXPECT_FLOAT_EQ(c.offset.y, 2.0f);
  EXPECT_FLOAT_EQ(c.launcherSpeed, 4.0f);
  EXPECT_FLOAT_EQ(c.shotSpeed, 100.0f);
  EXPECT_EQ(e->referenceCount, 2);  // the flying element holds one
  // The weapon's launch position is not moved by the shot.
  EXPECT_FLOAT_EQ(w->launchPosition.x, 10.0f);
  destroy(w);
}

TEST_F(WeaponTest, TheRecoilCallbackHearsTheFirstShotOfEveryBurst) {
  static std::vector<RecoilRecord> heard;
  heard.clear();
  Weapon* w = makeWeapon();
  Element_PROJECTILE* e = makeElement(3, 10, 2);
  e->RecoilTime = 0;
  e->RecoilAnimType = 3;
  w->elements[0] = e;
  w->setElementsOwner([](RecoilRecord* r) { heard.push_back(*r); }, 77);
  for (int burst = 0; burst < 2; ++burst) {
    w->triggerNoAngle(Vector3(), Vector3(100, 0, 0), 0.0f, 0);
    for (int f = 0; f < 4; ++f) w->update(33);
  }
  EXPECT_EQ(created().size(), 4u);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].userValue, 77u);
  EXPECT_EQ(heard[0].RecoilAnimType, 3);
  destroy(w);
}

TEST_F(WeaponTest, TheChargeFractionOfAChargingMultiElementWeaponSpansItsElements) {
  Weapon* w = makeWeapon();
  Element_PROJECTILE* first = makeElement();
  Element_PROJECTILE* last = makeElement();
  first->trigger.MinLockOnChargeTime = 500;
  last->trigger.MaxLockOnChargeTime = 1500;
  w->elements[0] = first;
  w->elements[1] = last;
  float fraction = 0.0f;
  EXPECT_FALSE(w->getChargeFraction(&fraction));  // not a charging multi-element weapon
  w->chargingMultiElement = 1;
  for (int f = 0; f < 20; ++f) {
    first->trigger.press();
    first->trigger.update(50);
  }
  first->trigger.press();
  EXPECT_TRUE(w->getChargeFraction(&fraction));
  EXPECT_FLOAT_EQ(fraction, 0.5f);
  destroy(w);
}

}  // namespace
}  // namespace weapon_test::weapon_interface_test
