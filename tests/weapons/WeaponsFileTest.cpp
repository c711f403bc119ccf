// Weapons files read through the block-file manager: the header, element slots and every
// kind of element block, re-reads into a player weapon and malformed files.
#include "WeaponFixture.h"

#include "GameObjects/BlockFileResourceManager.h"
#include "support/TestResourceManager.h"
#include "support/ScratchDir.h"
#include "R3Adudez/ModelInst.h"
#include "weapons/ExpireEffect.h"
#include "weapons/WeaponsCreator.h"
#include "support/RecordingEffect.h"

#include <string>

namespace weapon_test::weapons_file_test {
namespace {

using testing_support::AssertCapture;

// The smallest element block that reads whole: a linear projectile aimed straight.
std::string projectile(const std::string& extraKind = "", const std::string& extraElement = "") {
  // extraKind lands inside the Element_PROJECTILE block, after Damage; extraElement follows the
  // element's own keys. The order of the keys from RecoilTime on matters, since a missing one ends
  // the reading of the element. Several tests find and replace pieces of this text by their exact
  // wording and length, so a change here must be carried over to them.
  return "Element_PROJECTILE\n{\nOnExpire\n{\n}\nController_LINEAR\n{\nInitSpeed 100.0\n}\n"
         "Targeting_SETDIRECTION\n{\nMaxRange 500.0\nMinRange 10.0\n}\nDamage\n{\nMaxDamageValue 5.0\n}\n" +
         extraKind + "}\nRecoilTime 100\nReloadTime 1000\nTotalMagazines 3\nShotsPerMagazine 10\nAccuracy 1.0\n"
         "FireDelay 0\nNumberElementsPerShot 1\nDelayIntervalStart 0\nDelayIntervalEnd 0\n" + extraElement;
}

// Fixture for weapons read from files that the test writes itself. The free counts are noted at
// the end of SetUp, before a weapon exists, and serve expectPoolsBack as the mark to return to.
class WeaponsFileTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    ASSERT_TRUE(objects->registerResourceManager(new CBlockFileResourceManager));
    auto* effects = new CTestResourceManager(0x05000000, 64, true);
    effects->setRuntimeFactory(testing_support::RecordingEffect::factory);
    ASSERT_TRUE(objects->registerResourceManager(effects));
    weaponSlots = WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree();
    elementSlots = WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
  }
  // Every record back in its pool once the weapons are gone.
  void expectPoolsBack() {
    EXPECT_EQ(WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree(), weaponSlots);
    EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory->getNumFree(), elementSlots);
  }
  // Wraps the body in the outer Weapon block, writes it to the scratch directory and returns the
  // full path. The body must end with a line break so that the closing brace stands on its own
  // line.
  std::string file(const std::string& name, const std::string& body) {
    scratch.writeFile(name, "Weapon\n{\n" + body + "}\n");
    return scratch.path() + "/" + name;
  }
  Weapon* ai(const std::string& name, const std::string& body, std::uint32_t scale = 1) {
    // The temporary path lives until the end of the full expression, so the pointer from c_str
    // stays valid for the whole call.
    return createAIWeapon(file(name, body).c_str(), scale, 0);
  }

  testing_support::ScratchDir scratch;
  std::uint32_t weaponSlots = 0, elementSlots = 0;
};

TEST_F(WeaponsFileTest, ElementsFillTheSlotsFromZeroWithoutGaps) {
  // The numbers in the block names give the order but not the slot: ElementTwo and ElementFive
  // land in slots 0 and 1, and their indices follow the slots.
  Weapon* w = ai("two.txt", "Name gun\nElementTwo\n{\n" + projectile() + "}\nElementFive\n{\n" + projectile() + "}\n");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->name, "gun");
  EXPECT_EQ(w->getNumElements(), 2);
  EXPECT_EQ(w->elements[0]->elementIndex, 0);
  EXPECT_EQ(w->elements[1]->elementIndex, 1);
  EXPECT_NE(w->elements[0]->ownerPhysicsHandle, 0u);
  EXPECT_TRUE(w->isAmmoFull());
  destroy(w);
  expectPoolsBack();
}

TEST_F(WeaponsFileTest, ANameOver30CharactersFailsTheHeaderButNotTheElements) {
  AssertCapture asserts;
  // One character over the limit of 30. The header is reported as malformed, yet the element after
  // it is still read and the weapon is still returned.
  Weapon* w = ai("long.txt", "Name " + std::string(31, 'n') + "\nElementOne\n{\n" + projectile() + "}\n");
  EXPECT_TRUE(asserts.sawMessage("Failed to load weapon - " + scratch.path() + "/long.txt - header was malformed?"));
  EXPECT_EQ(w->getNumElements(), 1);
  destroy(w);
  Weapon* ok = ai("thirty.txt", "Name " + std::string(30, 'n') + "\nElementOne\n{\n" + projectile() + "}\n");
  EXPECT_EQ(std::string(ok->name), std::string(30, 'n'));
  destroy(ok);
}

TEST_F(WeaponsFileTest, AMissingStopKeyEndsTheElementBlockButKeepsTheElement) {
  // RecoilTime is missing right after the kind block. What follows is therefore not read, although
  // the file holds a reload time, a trigger and a launch effect. The kind block was already
  // complete, so the element itself stays.
  const std::string element =
      "Element_PROJECTILE\n{\nOnExpire\n{\n}\nController_LINEAR\n{\n}\nTargeting_SETDIRECTION\n{\nMaxRange 1.0\n"
      "MinRange 0.0\n}\nDamage\n{\nMaxDamageValue 1.0\n}\n}\nReloadTime 10\nTriggerType_RELEASE\n{\n}\n"
      "LaunchParticleEffects\n{\nEffectName1 flash\n}\n";
  Weapon* w = ai("stop.txt", "Name s\nElementOne\n{\n" + element + "}\n");
  ASSERT_EQ(w->getNumElements(), 1);
  WeaponElementDef* e = w->elements[0];
  EXPECT_EQ(e->ReloadTime, 0u);  // read after the missing RecoilTime
  // The value is 1 without the file giving it, yet no shot record has been made, as the next check
  // shows.
  EXPECT_EQ(e->NumberElementsPerShot, 1);
  EXPECT_EQ(e->shots[0], nullptr);
  EXPECT_EQ(e->launchParticles.TotalEffects, 0);
  EXPECT_EQ(e->trigger.releaseTrigger, 0);
  destroy(w);
  expectPoolsBack();
}

TEST_F(WeaponsFileTest, KindControllerAndTargetingBlocksFollowTheirPrecedence) {
  // The block that wins is incomplete, and the element is then refused instead of falling back to
  // the projectile block beside it.
  const std::string element =
      "Element_INSTANT\n{\nBurstDuration 100\n}\nElement_PROJECTILE\n{\n}\n";  // the instant block wins
  // Two controllers and two kinds of targeting in one block: the particle controller is taken over
  // the linear one, and the game-object targeting over the heat-seeking one, although both losers
  // come first in the text.
  const std::string projectileBlocks =
      "Element_PROJECTILE\n{\nOnExpire\n{\nExplode\n{\nMaxRadius 10.0\nTimeToMaxRadius 400\n}\n}\n"
      "CollisionPrimitive RAY\nCollisionRadius 2.0\n"
      "Controller_LINEAR\n{\nInitSpeed 100.0\n}\nController_PARTICLE\n{\nInitVelocity 50.0\nMass 2.0\nFriction 0.5\n"
      "CoeffRestitution 0.3\n}\nTargeting_HEATSEEKING\n{\nMaxRange 1.0\nMinRange 0.0\n}\n"
      "Targeting_GAMEOBJECT\n{\nNumberOfTargets 25\nTargetOnLOS YES\nLoseManauveringTargetRadius 5.0\nMaxRange 10.0\n"
      "MinRange 1.0\n}\nDamage\n{\nMaxDamageValue 10.0\nImpactDamage 3.0\n}\n}\n";
  getProjData()->setFrameTime(33);
  Weapon* w = ai("kinds.txt", "Name k\nElementOne\n{\n" + element +
                                 "}\nElementTwo\n{\n" + projectileBlocks + "RecoilTime 1\n}\n", 2);
  // The one element left is ElementTwo, which has moved up into slot 0. It ends after RecoilTime
  // and is kept all the same.
  ASSERT_EQ(w->getNumElements(), 1);  // the instant block lacks its targeting and damage
  destroy(w);

  Weapon* p = ai("projectile.txt", "Name p\nElementOne\n{\n" + projectileBlocks + "}\n", 2);
  ASSERT_EQ(p->getNumElements(), 1);
  auto* e = static_cast<Element_PROJECTILE*>(p->elements[0]);
  EXPECT_EQ(e->kind, WeaponElementDef::Element_PROJECTILE);
  EXPECT_EQ(e->controller->kind, ElementController::Controller_PARTICLE);
  EXPECT_FLOAT_EQ(e->controller->initSpeed, 100.0f);  // 50 x scale 2
  auto* t = static_cast<GameObjectTargeting*>(e->getTargeting());
  ASSERT_EQ(t->kind, ElementTargeting::Targeting_GAMEOBJECT);
  // The file asks for 25 targets and gets the limit of 10.
  EXPECT_EQ(t->numberOfTargets, 10);
  EXPECT_FALSE(t->singleLock);  // TargetOnLOS counts only with one target
  EXPECT_FLOAT_EQ(t->loseRadius, 10.0f);  // doubled, not scaled
  EXPECT_FLOAT_EQ(t->getMaxRange(), 20.0f);
  // The file names RAY along with a collision radius, and the projectile ends up with the
  // cylinder. Its radius of 2.0 is multiplied by the scale of 2, as the ranges and the explosion
  // radius are.
  EXPECT_EQ(e->collisionPrimitive, WeaponElementDef::PRIMITIVE_CYLINDER);
  EXPECT_FLOAT_EQ(e->CollisionRadius, 4.0f);
  ASSERT_NE(dynamic_cast<ExplodeExpireEffect*>(e->expireEffect), nullptr);
  EXPECT_FLOAT_EQ(e->expireEffect->getMaxRadius(), 20.0f);
  // MaxDamageValue 10 over an explosion of 400 ms at 33 ms steps: 10 x 10 / 12.
  EXPECT_NEAR(e->damage.MaxDamageValue, 100.0f / 12.0f, 1e-4f);
  destroy(p);
  expectPoolsBack();
}

TEST_F(WeaponsFileTest, InstantDamageIsSpreadOverTheCollisionTime) {
  // The frame time decides over how many steps the damage is spread: 400 ms at 33 ms a step are 12
  // whole steps, so an impact damage of 10 becomes 10 x 10 / 12, about 8.33.
  getProjData()->setFrameTime(33);
  const std::string element =
      "Element_INSTANT\n{\nBurstDuration 100\nCollisionDuration 400\nTargeting_SETDIRECTION\n{\nMaxRange 1.0\n"
      "MinRange 0.0\n}\nDamage\n{\nMaxDamageValue 1.0\nImpactDamage 10.0\n}\n}\nRecoilTime 1\n";
  Weapon* w = ai("beam.txt", "Name b\nElementOne\n{\n" + element + "}\n");
  ASSERT_EQ(w->getNumElements(), 1);
  auto* e = static_cast<Element_INSTANT*>(w->elements[0]);
  EXPECT_NEAR(e->damage.ImpactDamage, 100.0f / 12.0f, 1e-4f);
  // The block names no collision primitive and no controller; an instant element gets the ray and
  // its own controller.
  EXPECT_EQ(e->collisionPrimitive, WeaponElementDef::PRIMITIVE_RAY);
  EXPECT_TRUE(e->StopCollisionAtObject);  // absent: on
  EXPECT_EQ(e->controller->kind, ElementController::Controller_INSTANT);
  destroy(w);
  // A collision time shorter than one step keeps the damage whole, reported.
  getProjData()->setFrameTime(50);
  AssertCapture asserts;
  std::string shortHit = element;
  // The first 400 in the text is the collision time. At 45 ms against a step of 50 there is no
  // whole step to divide by, so the damage stays at 10 and the failed condition is reported.
  shortHit.replace(shortHit.find("400"), 3, "45");
  Weapon* s = ai("short.txt", "Name s\nElementOne\n{\n" + shortHit + "}\n");
  EXPECT_FLOAT_EQ(s->elements[0]->damage.ImpactDamage, 10.0f);
  EXPECT_TRUE(asserts.sawExpression("steps > 0"));
  destroy(s);
  expectPoolsBack();
}

TEST_F(WeaponsFileTest, EffectListsStopAtTheFirstMissingNumber) {
  // The effects number 1, 2, 3 and 5, so the list ends at the gap and x is not read. Among the
  // contact blocks the metal one has a duration but no effect name, which makes it faulty.
  const std::string lists =
      "ElementParticleEffects\n{\nEffectName1 smoke\nEffectName2 trail\nNumTrailPointsInModel2 4\nEffectName3 comet\n"
      "NumTrailPointsInModel3 8\nEffectName5 x\n}\n"
      "LaunchParticleEffects\n{\nEffectName1 flash\nNumTrailPointsInModel1 9\nParticleLight1\n{\nEffects D3DLIGHT "
      "LIGHTMAP\nType spot\nRange 10.0\n}\n}\n"
      "ContactObjectParticleEffects\n{\nGROUND_Particle\n{\nEffectName dust\nUseObjectNormal YES\n}\n"
      "METAL_ISC_Particle\n{\nEffectDuration 5\n}\nORGANIC_Particle\n{\nEffectName blood\nUseIdentity YES\n}\n}\n";
  AssertCapture asserts;
  Weapon* w = ai("effects.txt", "Name e\nElementOne\n{\n" + projectile("", lists) + "}\n");
  ASSERT_EQ(w->getNumElements(), 1);
  WeaponElementDef* e = w->elements[0];
  EXPECT_EQ(e->elementParticles.TotalEffects, 3);
  EXPECT_EQ(e->elementParticles.findEffect(1)->trailPoints, 4u);
  // A trail longer than the element's buffer is reported and cut to it; the effect stays.
  EXPECT_EQ(e->elementParticles.findEffect(2)->trailPoints, 7u);
  EXPECT_TRUE(asserts.sawMessage("Too many trail points specified"));
  EXPECT_EQ(e->launchParticles.TotalEffects, 1);  // the light one; trail points are element effects' only
  LightEffectProperties light;
  ASSERT_TRUE(e->launchParticles.getLight(0, &light));
  // Both words of the Effects line count and together make 3.
  EXPECT_EQ(light.effects, 3);
  EXPECT_EQ(light.type, LightEffectType::Directional);  // "spot" is not "SPOT"
  // The faulty metal block is reported and passed over without ending the list, unlike a gap in
  // the numbered lists. The organic entry after it moves up to index 1 and keeps its own surface
  // id, 5.
  EXPECT_EQ(e->contactParticles.TotalEffects, 2);
  EXPECT_EQ(e->contactParticles.surfaceIds[0], 1u);
  EXPECT_EQ(e->contactParticles.normalModes[0], ContactObjectParticleEffects::NORMAL_OBJECT);
  EXPECT_EQ(e->contactParticles.surfaceIds[1], 5u);
  EXPECT_EQ(e->contactParticles.normalModes[1], ContactObjectParticleEffects::NORMAL_IDENTITY);
  EXPECT_TRUE(asserts.sawMessage("Error in weapon contact particle effect block"));
  destroy(w);
  expectPoolsBack();
}

TEST_F(WeaponsFileTest, ShotOffsetsFollowTheirIndexBlockAndTheScale) {
  // The index blocks say which vector a shot uses: Shot1 takes Offset2 and Shot2 takes Offset1, so
  // the two offsets are crossed over. Of the directions just Shot2 gets one.
  const std::string shots =
      "ElementShotOffsets\n{\nShot1 2\nShot2 1\n}\nOffset\n{\nOffset1 1.0, 0.0, 0.0\nOffset2 0.0, 1.0, 0.0\n}\n"
      "ElementShotDirections\n{\nShot2 1\n}\nDirection\n{\nDirection1 0.0, 3.0, 4.0\n}\n"
      "TriggerType_PRESS\n{\nAutoRepeat YES\nRepeatDelay 250\n}\nTriggerType_RELEASE\n{\nMinLockOnChargeTime 100\n}\n";
  std::string element = projectile("", shots);
  // Two elements per shot are needed, or there would be no second shot record to look at. The 23
  // is the length of the text being replaced.
  element.replace(element.find("NumberElementsPerShot 1"), 23, "NumberElementsPerShot 2");
  Weapon* w = ai("shots.txt", "Name s\nElementOne\n{\n" + element + "}\n", 3);
  ASSERT_EQ(w->getNumElements(), 1);
  WeaponElementDef* e = w->elements[0];
  // Shot one has the second offset, (0, 1, 0), multiplied by the scale of 3.
  EXPECT_FLOAT_EQ(e->shots[0]->offset.y, 3.0f);
  EXPECT_FLOAT_EQ(e->shots[1]->offset.x, 3.0f);
  EXPECT_FALSE(e->shots[0]->directionGiven);
  EXPECT_TRUE(e->shots[1]->directionGiven);
  // Directions are brought to unit length and not scaled: (0, 3, 4) has length 5, so z becomes 4 /
  // 5 = 0.8.
  EXPECT_FLOAT_EQ(e->shots[1]->direction.z, 0.8f);
  EXPECT_EQ(e->trigger.pressTrigger, 1);
  EXPECT_EQ(e->trigger.releaseTrigger, 1);
  EXPECT_EQ(e->trigger.AutoRepeat, 0);  // the release block turns it off
  EXPECT_EQ(e->trigger.MinLockOnChargeTime, 100u);
  destroy(w);
}

TEST_F(WeaponsFileTest, PlayerHeadersReadAutoAimAndTheirFlagsWhole) {
  // HorizontalThreshold is missing on purpose, so the vertical one after it is not read. The flags
  // are written as no, Yes and YES to show that case matters.
  const std::string header =
      "Name p\nAutoAim\n{\nMoveOntoTargetDelay 1.5\nMoveOffTargetDelay 2.5\nVerticalThreshold 3.0\n}\n"
      "DrawLockOnCursor no\nWideCursorMode Yes\nShowInfiniteAmmo YES\nTriggerType_SECONDARY\n{\n}\n";
  WeaponDesc* w = createWeapon(file("player.txt", header + "ElementOne\n{\n" + projectile() + "}\n").c_str(), 3, 0, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->autoAim.moveOntoTargetDelay, 1.5f);
  EXPECT_FLOAT_EQ(w->autoAim.moveOffTargetDelay, 2.5f);
  EXPECT_FLOAT_EQ(w->autoAim.verticalThreshold, 0.0f);  // after the missing HorizontalThreshold
  // The word no in small letters does not switch the cursor off, and Yes does not switch wide mode
  // on. YES, in capitals, does set its flag.
  EXPECT_TRUE(w->drawLockOnCursor);
  EXPECT_FALSE(w->wideCursorMode);
  EXPECT_TRUE(w->showInfiniteAmmo);
  EXPECT_FLOAT_EQ(w->maxTargetHeight, 15000.0f);  // absent: not scaled
  EXPECT_EQ(w->secondPressDelay, 0);
  w->~WeaponDesc();
  freeWeaponDesc(w);

  AssertCapture asserts;
  // A player file without an AutoAim block still gives a weapon; the lack is reported. Here the
  // height is in the file, so it is scaled: 100 x 3 = 300.
  WeaponDesc* bare = createWeapon(file("bare.txt", "Name b\nMaxTargetHeight 100.0\n").c_str(), 3, 0, 0);
  EXPECT_TRUE(asserts.sawMessage("No Autoaim block in player weapon file"));
  EXPECT_FLOAT_EQ(bare->maxTargetHeight, 300.0f);
  bare->~WeaponDesc();
  freeWeaponDesc(bare);
  expectPoolsBack();
}

TEST_F(WeaponsFileTest, AReReadReusesTheObjectsAndRebuildsAChangedKind) {
  const std::string first = "Name r\nAutoAim\n{\n}\nElementOne\n{\n" +
                            projectile("", "ElementResourceCost 7\nLaunchParticleEffects\n{\nEffectName1 flash\n}\n") +
                            "}\nElementTwo\n{\n" + projectile() + "}\n";
  const std::string path = file("reread.txt", first);
  WeaponDesc* w = createWeapon(path.c_str(), 1, 0, 0);
  ASSERT_EQ(w->getNumElements(), 2);
  // The addresses are kept to tell reuse from rebuilding: after the second read the first element,
  // its controller and its targeting must be the very same objects.
  WeaponElementDef* e0 = w->elements[0];
  ElementController* c0 = e0->controller;
  ElementTargeting* t0 = e0->getTargeting();
  EXPECT_EQ(e0->ElementResourceCost, 7);
  // The same file under a new name, with element two now aimed at objects.
  std::string second = first;
  // Taking keys out of the second file checks that a re-read goes back to the defaults: the cost
  // must return to 0 and the launch effect must go, instead of keeping what the first read left.
  second.replace(second.find("ElementResourceCost 7"), 21, "");
  const std::string launch = "LaunchParticleEffects\n{\nEffectName1 flash\n}\n";
  second.replace(second.find(launch), launch.size(), "");
  const std::size_t two = second.find("ElementTwo");
  // The search starts at ElementTwo, so the first element keeps its targeting and just the second
  // one changes kind.
  second.replace(second.find("Targeting_SETDIRECTION", two), 22, "Targeting_GAMEOBJECT");
  // The changed text needs a new file name, because a file that has been loaded once is handed out
  // again from its first copy.
  ASSERT_TRUE(createPlayerWeapon(file("reread2.txt", second).c_str(), w, 1));
  EXPECT_EQ(w->elements[0], e0);
  EXPECT_EQ(e0->controller, c0);
  EXPECT_EQ(e0->getTargeting(), t0);
  EXPECT_EQ(e0->ElementResourceCost, 0);
  EXPECT_EQ(e0->launchParticles.TotalEffects, 0);
  EXPECT_EQ(w->elements[1]->getTargeting()->kind, ElementTargeting::Targeting_GAMEOBJECT);
  w->~WeaponDesc();
  freeWeaponDesc(w);
  expectPoolsBack();
}

TEST_F(WeaponsFileTest, MalformedElementsAreRefusedWithoutLeaks) {
  struct Case {
    const char* name;
    std::string element;
    // Null where the two general messages are all that is looked for.
    const char* message;
  };
  // One fault in each: a kind that is not accepted, no kind at all, no damage, no controller, and
  // a particle controller with a mass of 0.
  const Case cases[] = {
      {"dropping", "Element_DROPPING\n{\n}\nRecoilTime 1\n", "Element_DROPPING is not an element kind"},
      {"no kind", "RecoilTime 1\n", nullptr},
      {"no damage", "Element_PROJECTILE\n{\nOnExpire\n{\n}\nController_LINEAR\n{\n}\nTargeting_SETDIRECTION\n{\n"
                    "MaxRange 1.0\nMinRange 0.0\n}\n}\n", nullptr},
      {"no controller", "Element_PROJECTILE\n{\nOnExpire\n{\n}\nTargeting_SETDIRECTION\n{\nMaxRange 1.0\nMinRange "
                        "0.0\n}\nDamage\n{\nMaxDamageValue 1.0\n}\n}\n", nullptr},
      {"massless particle", "Element_PROJECTILE\n{\nOnExpire\n{\n}\nController_PARTICLE\n{\nInitVelocity 1.0\nMass 0.0\n"
                            "Friction 1.0\nCoeffRestitution 1.0\n}\nTargeting_SETDIRECTION\n{\nMaxRange 1.0\nMinRange "
                            "0.0\n}\nDamage\n{\nMaxDamageValue 1.0\n}\n}\n", "Controller_PARTICLE needs a Mass above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssertCapture asserts;
    const std::string name = std::string(c.name) + ".txt";
    Weapon* w = ai(name, "Name m\nElementOne\n{\n" + c.element + "}\n");
    ASSERT_NE(w, nullptr);
    // The element is refused but the weapon comes back, without elements, so the caller still has
    // to destroy it.
    EXPECT_EQ(w->getNumElements(), 0);
    EXPECT_TRUE(asserts.sawMessage("Failed to load weapon - " + scratch.path() + "/" + name +
                                   " - elements contain malformed data?"));
    EXPECT_TRUE(asserts.sawMessage("Error in weapons file: " + scratch.path() + "/" + name));
    if (c.message) {
      bool seen = false;
      // The text is searched for as a part of each reported message, since more may stand around
      // it.
      for (const auto& f : asserts.failures()) seen |= f.message.find(c.message) != std::string::npos;
      EXPECT_TRUE(seen);
    }
    destroy(w);
    // Counted inside the loop, so a record lost by a half-read element is charged to the case that
    // lost it.
    expectPoolsBack();
  }
  // A projectile without OnExpire gets a plain expire effect, reported.
  AssertCapture asserts;
  std::string noExpire = projectile();
  // The 13 characters are the whole empty OnExpire block with its line breaks. Unlike damage or a
  // controller, this block can be missing without costing the element.
  noExpire.replace(noExpire.find("OnExpire\n{\n}\n"), 13, "");
  Weapon* w = ai("noexpire.txt", "Name n\nElementOne\n{\n" + noExpire + "}\n");
  ASSERT_EQ(w->getNumElements(), 1);
  EXPECT_NE(w->elements[0]->expireEffect, nullptr);
  EXPECT_TRUE(asserts.sawExpression("WEG->ExpireEffect"));
  destroy(w);
  // A file the block-file manager cannot load: the weapon comes back without elements.
  AssertCapture missing;
  Weapon* none = createAIWeapon((scratch.path() + "/absent.txt").c_str(), 1, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->getNumElements(), 0);
  EXPECT_TRUE(missing.sawMessage("Failed to create weapon " + scratch.path() + "/absent.txt"));
  destroy(none);
  expectPoolsBack();
}

// With the element pool nearly full, an element either gets every shot record of its burst or
// is refused whole: never a part of its burst, which would fire once and jam.
TEST_F(WeaponsFileTest, AnElementWithoutRoomForItsWholeBurstIsRefused) {
  CGameMemoryManager* pool = WeaponSystemMemoryManager::ElementManagedMemory;
  std::vector<void*> taken;
  while (pool->getNumFree() > 12) taken.push_back(WeaponSystemMemoryManager::allocate(weapon_memory::SHOT_RECORD, sizeof(ShotRecord)));
  // A burst of three needs three shot records on top of the element's other parts, which gives the
  // pool several places to run out.
  std::string burst = projectile();
  burst.replace(burst.find("NumberElementsPerShot 1"), 23, "NumberElementsPerShot 3");
  bool sawRefused = false, sawWhole = false;
  // The room runs from too little to enough. The two flags at the end make sure that both outcomes
  // came up; if the element's parts grow in number, this range has to grow with them.
  for (std::uint32_t room = 4; room <= 12; ++room) {
    SCOPED_TRACE(room);
    std::vector<void*> more;
    while (pool->getNumFree() > room) more.push_back(WeaponSystemMemoryManager::allocate(weapon_memory::SHOT_RECORD, sizeof(ShotRecord)));
    AssertCapture asserts;  // the full pool reports each refused record
    Weapon* w = ai("burst.txt", "Name b\nElementOne\n{\n" + burst + "}\n");
    ASSERT_NE(w, nullptr);
    if (w->getNumElements() == 0) {
      sawRefused = true;
      // A refused element must not stay in its slot either, where a later pass over the slots
      // could find it.
      EXPECT_EQ(w->elements[0], nullptr);
    } else {
      sawWhole = true;
      WeaponElementDef* e = w->elements[0];
      for (std::int32_t i = 0; i < 3; ++i) EXPECT_NE(e->shots[i], nullptr) << i;
      // Its burst launches all three shots, and the next burst can start.
      Vector3 at;
      std::uint8_t fired = 0;
      e->fireRequested = true;
      // Five steps for a burst of three: the two spare ones show that the burst ends by itself.
      // Three objects are created, the magazine of 10 goes down to 7, and the request is cleared.
      for (int step = 0; step < 5; ++step) e->fire(at, false, 0, 0.0f, &fired);
      EXPECT_EQ(created().size(), 3u);
      EXPECT_EQ(e->shotsLeft, 7);
      EXPECT_FALSE(e->fireRequested);
      // Emptied for the next round, whose count of three would otherwise include these shots.
      created().clear();
    }
    destroy(w);
    // Must come before the count below: a shot still in flight would keep the element's records
    // out of the pool.
    objects->releaseAllObjects();  // the shots' references on the element
    EXPECT_EQ(pool->getNumFree(), room);  // a refused element gives back what it took
    // Brings the free count back up, so that the next round can fill the pool down to its own,
    // larger room.
    for (void* block : more) WeaponSystemMemoryManager::free(weapon_memory::SHOT_RECORD, sizeof(ShotRecord), block);
  }
  EXPECT_TRUE(sawRefused);
  EXPECT_TRUE(sawWhole);
  for (void* block : taken) WeaponSystemMemoryManager::free(weapon_memory::SHOT_RECORD, sizeof(ShotRecord), block);
  expectPoolsBack();
}

// The sample world's weapons files read whole.
TEST_F(WeaponsFileTest, TheSampleWorldsWeaponsLoad) {
  getProjData()->setFrameTime(33);
  struct Case {
    const char* file;
    std::int32_t kind, controller;
  };
  const Case cases[] = {{"beam.txt", WeaponElementDef::Element_INSTANT, ElementController::Controller_INSTANT},
                        {"rocket.txt", WeaponElementDef::Element_PROJECTILE, ElementController::Controller_LINEAR},
                        {"grenade.txt", WeaponElementDef::Element_PROJECTILE, ElementController::Controller_PARTICLE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AssertCapture asserts;
    Weapon* w = createAIWeapon((std::string(QUARNEL_GAME_DATA) + "/weapons/" + c.file).c_str(), 1, 0);
    ASSERT_NE(w, nullptr);
    // Just the message for a failed weapon counts against the file; other reports are let through
    // here.
    for (const auto& f : asserts.failures()) EXPECT_EQ(f.message.find("Failed to load weapon"), std::string::npos);
    ASSERT_EQ(w->getNumElements(), 1);
    EXPECT_EQ(w->elements[0]->kind, c.kind);
    EXPECT_EQ(w->elements[0]->controller->kind, c.controller);
    EXPECT_TRUE(w->isAmmoFull());
    destroy(w);
  }
  // Their effects: what each shows at launch, in flight, on contact and at expiry, with lights.
  struct Effects {
    const char* file;
    // The light columns count how many effects of the same group carry a light, so they cannot
    // exceed the column before them.
    std::int32_t launch, launchLights, element, elementLights, contact, expire, expireLights;
  };
  // The beam shows two effects at launch, one of them lit, and two on contact. The rocket has one
  // lit effect at launch and one in flight, and two at expiry with one light. The grenade has one
  // on contact and one lit at expiry.
  const Effects effects[] = {{"beam.txt", 2, 1, 0, 0, 2, 0, 0},
                             {"rocket.txt", 1, 1, 1, 1, 0, 2, 1},
                             {"grenade.txt", 0, 0, 0, 0, 1, 1, 1}};
  for (const Effects& c : effects) {
    SCOPED_TRACE(c.file);
    Weapon* w = createAIWeapon((std::string(QUARNEL_GAME_DATA) + "/weapons/" + c.file).c_str(), 1, 0);
    ASSERT_NE(w, nullptr);
    WeaponElementDef* e = w->elements[0];
    EXPECT_EQ(e->launchParticles.TotalEffects, c.launch);
    EXPECT_EQ(e->launchParticles.TotalLights, c.launchLights);
    EXPECT_EQ(e->elementParticles.TotalEffects, c.element);
    EXPECT_EQ(e->elementParticles.TotalLights, c.elementLights);
    EXPECT_EQ(e->contactParticles.TotalEffects, c.contact);
    // An element may have no expire effect; that counts as no effects and no lights.
    const std::int32_t expire = e->expireEffect ? e->expireEffect->effects.TotalEffects : 0;
    const std::int32_t expireLights = e->expireEffect ? e->expireEffect->effects.TotalLights : 0;
    EXPECT_EQ(expire, c.expire);
    EXPECT_EQ(expireLights, c.expireLights);
    destroy(w);
  }
  expectPoolsBack();
}

}  // namespace
}  // namespace weapon_test::weapons_file_test

namespace weapon_test::weapons_file_test {
namespace {

// The creation values' gun model replaces the Model key of the header's Appearance block.
TEST_F(WeaponsFileTest, AGivenGunModelReplacesTheFilesModel) {
  // This manager knows override_gun and has no factory for other names, so the file's own file_gun
  // cannot be found. A weapon whose header loads must therefore have taken the given model.
  auto* models = new CTestResourceManager(0x83000000, 8, false);
  models->addKind("override_gun", 1, [](std::uint32_t) -> CResource* { return new CModelInst; });
  ASSERT_TRUE(objects->registerResourceManager(models));
  const std::string path =
      file("gun.txt", "Name g\nAutoAim\n{\n}\nAppearance\n{\nModel file_gun\nAnim idle\n}\nElementOne\n{\n" +
                          projectile() + "}\n");
  const std::string malformed = "Failed to load weapon - " + path + " - header was malformed?";
  {
    // The capture ends with this block, so the malformed-header message awaited further down
    // cannot be mixed up with anything reported here.
    AssertCapture asserts;
    WeaponDesc* w = createWeapon(path.c_str(), 1, 0, 0, nullptr, 0, "override_gun");
    EXPECT_FALSE(asserts.sawMessage(malformed));
    EXPECT_NE(w->gunModelHandle, 0u);
    w->~WeaponDesc();
    freeWeaponDesc(w);
    DynamicParticleData particles;
    // An AI weapon gets the model name through its particle data, where createWeapon takes it as
    // its last argument. Both ways must lead to a gun model.
    particles.gunModelName = "override_gun";
    Weapon* ai = createAIWeapon(path.c_str(), 1, 0, nullptr, 0, &particles);
    EXPECT_NE(ai->gunModelHandle, 0u);
    destroy(ai);
  }
  AssertCapture asserts;  // the file's own model is not there
  Weapon* plain = createAIWeapon(path.c_str(), 1, 0);
  EXPECT_TRUE(asserts.sawMessage(malformed));
  // The missing model spoils the header and leaves the handle at 0, but the element after the
  // header is still read.
  EXPECT_EQ(plain->gunModelHandle, 0u);
  EXPECT_EQ(plain->getNumElements(), 1);
  destroy(plain);
  expectPoolsBack();
}

// A re-read whose file now names another element kind rebuilds that element; its neighbour is kept.
TEST_F(WeaponsFileTest, AReReadRebuildsAnElementWhoseKindChanged) {
  // A complete instant element, so that the second file is valid and the change of kind is the one
  // thing being tested.
  const std::string instant =
      "Element_INSTANT\n{\nBurstDuration 100\nTargeting_SETDIRECTION\n{\nMaxRange 1.0\nMinRange 0.0\n}\n"
      "Damage\n{\nMaxDamageValue 1.0\n}\n}\nRecoilTime 1\n";
  WeaponDesc* w = createWeapon(
      file("kind1.txt", "Name k\nAutoAim\n{\n}\nElementOne\n{\n" + projectile() + "}\nElementTwo\n{\n" +
                            projectile() + "}\n").c_str(), 1, 0, 0);
  ASSERT_EQ(w->getNumElements(), 2);
  // Remembered to show that rebuilding slot 0 leaves the object in slot 1 in place.
  WeaponElementDef* kept = w->elements[1];
  // Reads the second file into the weapon that already exists; the element count stays at two
  // while the object in slot 0 is replaced by one of the other kind.
  ASSERT_TRUE(createPlayerWeapon(
      file("kind2.txt", "Name k\nAutoAim\n{\n}\nElementOne\n{\n" + instant + "}\nElementTwo\n{\n" +
                            projectile() + "}\n").c_str(), w, 1));
  ASSERT_EQ(w->getNumElements(), 2);
  EXPECT_EQ(w->elements[0]->kind, WeaponElementDef::Element_INSTANT);
  EXPECT_EQ(w->elements[0]->controller->kind, ElementController::Controller_INSTANT);
  EXPECT_EQ(w->elements[1], kept);
  w->~WeaponDesc();
  freeWeaponDesc(w);
  expectPoolsBack();
}

// The object manager hands out a loaded file once: a second weapon of that name reads the
// first copy even when the file changed on disk.
TEST_F(WeaponsFileTest, AFileNamedTwiceIsReadFromTheCopyLoadedFirst) {
  const std::string path = file("twice.txt", "Name first\nElementOne\n{\n" + projectile() + "}\n");
  Weapon* a = createAIWeapon(path.c_str(), 1, 0);
  // Written over the same path after the first load. The new text has another name and no
  // elements, so the name and the element count below both tell which copy was read.
  scratch.writeFile("twice.txt", "Weapon\n{\nName second\n}\n");
  Weapon* b = createAIWeapon(path.c_str(), 1, 0);
  EXPECT_STREQ(b->name, "first");
  EXPECT_EQ(b->getNumElements(), 1);
  destroy(a);
  destroy(b);
  expectPoolsBack();
}

}  // namespace
}  // namespace weapon_test::weapons_file_test
