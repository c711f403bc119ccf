// The weapon set's frame: the aim clamp, the empty click and the switch away from an empty
// weapon, the tutorial hints, fire requests turned into triggers, the secondary press and
// the melee attack.
#include "VadadWeaponSetFixture.h"

#include "support/AssertCapture.h"
#include "weapons/WeaponDesc.h"

#include <algorithm>
#include <cmath>

namespace vadad_weapon_set_update_test {

using namespace vadad_weapons_test;
using testing_support::AssertCapture;

namespace {

Vector3 targetOf(const WeaponDesc* w, std::int32_t element = 0) {
  Vector3 t;
  w->elements[element]->getTargeting()->getTargetPosition(t);
  return t;
}

std::int32_t countOf(const std::vector<std::int32_t>& v, std::int32_t x) {
  return static_cast<std::int32_t>(std::count(v.begin(), v.end(), x));
}

}  // namespace

TEST(VadadWeaponClamp, GunsNeverFireBackwardsNorSidewaysWhileHardlyTurning) {
  // The machine faces +x with +y to its side; both mounts at the origin unless a case moves
  // the left one.
  struct Case {
    const char* what;
    Vector3 target;
    float yawRate;
    Vector3 right, left;  // the clamped targets
  };
  const Vector3 ahead(1000.0f, 0.0f, 0.0f);
  const float s = 1000.0f / std::sqrt(2.0f);
  const Case cases[] = {
      {"ahead: unchanged", ahead, 0.0f, ahead, ahead},
      {"level with the machine: straight ahead", Vector3(0.0f, 1000.0f, 0.0f), 1.0f, ahead, ahead},
      {"behind: straight ahead at its distance", Vector3(-600.0f, 0.0f, -800.0f), 1.0f, ahead, ahead},
      {"sideways while hardly turning: straight ahead", Vector3(s, s, 0.0f), 0.1f, ahead, ahead},
      {"sideways while turning: unchanged", Vector3(s, s, 0.0f), -0.3f, Vector3(s, s, 0.0f), Vector3(s, s, 0.0f)},
      {"slightly off the front: unchanged", Vector3(990.0f, 150.0f, 0.0f), 0.0f, Vector3(990.0f, 150.0f, 0.0f),
       Vector3(990.0f, 150.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVadadWeaponPose pose;
    pose.side = Vector3(0.0f, 2.0f, 0.0f);  // not normalised: the clamp normalises it
    pose.yawRate = c.yawRate;
    Vector3 t1 = c.target, t2 = c.target;
    CVadadWeaponSet::clampAimTargets(pose, Vector3(), Vector3(), &t1, &t2);
    expectNear(t1, c.right);
    expectNear(t2, c.left);
  }
  // The left gun turned sideways stays parallel to the right one, which was not clamped.
  TVadadWeaponPose pose;
  pose.yawRate = 0.0f;
  Vector3 t1(990.0f, 150.0f, 0.0f);  // within the side limit from the right mount
  Vector3 t2 = t1;                   // from a left mount 300 to the side: beyond it
  const Vector3 left(0.0f, -300.0f, 0.0f);
  CVadadWeaponSet::clampAimTargets(pose, Vector3(), left, &t1, &t2);
  const Vector3 u = Vector3(990.0f, 150.0f, 0.0f) * (1.0f / Vector3(990.0f, 150.0f, 0.0f).length());
  expectNear(t2, left + u * (Vector3(990.0f, 450.0f, 0.0f).length()));
}

TEST_F(VadadWeaponSetTest, OnlyTheKeyboardAndMouseStyleFiresWhereItAims) {
  fillList(weapons->mechList, 1);
  WeaponDesc* gun = weapons->mechList.weapons[0];
  const Vector3 behind = fake.pose.position + Vector3(-1000.0f, 0.0f, 0.0f);
  fake.pose.aimPoint = behind;
  for (std::int32_t style : {0, 1, 5}) {
    SCOPED_TRACE(style);
    fake.pose.controlStyle = style;
    weapons->requestPrimaryFire();
    weapons->update();
    EXPECT_EQ(weapons->fireRequest, CVadadWeaponSet::FIRE_NONE);
    expectNear(targetOf(gun), style == 5 ? behind : fake.pose.position + Vector3(1000.0f, 0.0f, 0.0f));
    expectNear(gun->launchPosition, fake.pose.rightMount);
  }
}

TEST_F(VadadWeaponSetTest, AnEmptyGunClicksOncePerClickAndIsLeftOnRelease) {
  fakes()["a.txt"].empty = true;
  fillList(weapons->mechList, 2);
  press(FIRE_BIT);
  for (int frame = 0; frame < 3; ++frame) weapons->update();
  EXPECT_EQ(fake.sounds, std::vector<std::int32_t>{CVadadWeaponSet::SFX_EMPTY_CLICK});
  fake.soundsFinished = true;
  weapons->update();
  EXPECT_EQ(countOf(fake.sounds, CVadadWeaponSet::SFX_EMPTY_CLICK), 2);
  EXPECT_EQ(weapons->mechList.next, 0);
  // Let go: the next weapon with ammunition is chosen and its animation asked for.
  press(0);
  weapons->update();
  EXPECT_EQ(weapons->mechList.next, 1);
  fake.events.clear();
  weapons->update();
  EXPECT_EQ(fake.events, std::vector<std::int32_t>{11});

  // The jet takes its next weapon at once.
  fakes()["a.txt"].empty = true;
  fillList(weapons->planeList, 2);
  fake.pose.moveMode = 3;
  press(PLANE_FIRE_BIT);
  weapons->update();
  EXPECT_EQ(weapons->planeList.current, 0);
  press(0);
  weapons->update();
  EXPECT_EQ(weapons->planeList.current, 1);
  EXPECT_EQ(std::string(fake.currentPlane ? fake.currentPlane->name : ""), "b.txt");
}

TEST_F(VadadWeaponSetTest, TheSwitchAnimationNamesTheTwinPair) {
  fillList(weapons->mechList, 3);
  weapons->mechList.twinIndex = 2;
  struct Case {
    std::int32_t current, next, event;
  };
  const Case cases[] = {{0, 2, 12}, {2, 0, 13}, {0, 1, 11}, {1, 1, -1}};
  for (const Case& c : cases) {
    weapons->mechList.current = c.current;
    weapons->mechList.next = c.next;
    fake.events.clear();
    weapons->update();
    EXPECT_EQ(fake.events, c.event < 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.event})
        << c.current << " -> " << c.next;
  }
}

TEST_F(VadadWeaponSetTest, EachHintIsAskedForUntilItPlaysThenNeverAgain) {
  // A walker gun at 1 shot of 30 is low; a gun without magazines counts as low, not as a
  // division by nothing.
  fakes()["a.txt"] = {"", 3, 10, false, false, 0, "", 0.0f};
  fillList(weapons->mechList, 1);
  WeaponElementDef* e = weapons->mechList.weapons[0]->elements[0];
  e->shotsLeft = 1;
  e->spareMagazines = 0;
  fake.pickupInRange = true;
  fake.hintsPlay = false;
  weapons->update();
  weapons->update();
  EXPECT_EQ(countOf(fake.hints, CVadadWeaponSet::HINT_USE_PICKUPS), 2);
  fake.hintsPlay = true;
  for (int frame = 0; frame < 3; ++frame) weapons->update();
  EXPECT_EQ(countOf(fake.hints, CVadadWeaponSet::HINT_USE_PICKUPS), 3);
  EXPECT_EQ(fake.pickupHint, 1);

  fake.hints.clear();
  fake.pickupHint = 0;
  e->TotalMagazines = 0;
  e->shotsLeft = 5;
  weapons->update();
  EXPECT_EQ(countOf(fake.hints, CVadadWeaponSet::HINT_USE_PICKUPS), 1);

  // Well stocked, out of range, or in the jet: no pickup hint.
  fake.hints.clear();
  fake.pickupHint = 0;
  e->TotalMagazines = 3;
  e->shotsLeft = 10;
  e->spareMagazines = 2;
  weapons->update();
  e->shotsLeft = 1;
  e->spareMagazines = 0;
  fake.pickupInRange = false;
  weapons->update();
  fake.pickupInRange = true;
  fake.pose.moveMode = 3;
  weapons->update();
  EXPECT_EQ(countOf(fake.hints, CVadadWeaponSet::HINT_USE_PICKUPS), 0);

  // The secondaries hint once the damage passes the mech data's limit.
  fake.pose.damageTaken = 500.0f;
  weapons->update();
  EXPECT_EQ(countOf(fake.hints, CVadadWeaponSet::HINT_USE_SECONDARIES), 0);
  fake.pose.damageTaken = 501.0f;
  weapons->update();
  weapons->update();
  EXPECT_EQ(countOf(fake.hints, CVadadWeaponSet::HINT_USE_SECONDARIES), 1);
}

TEST_F(VadadWeaponSetTest, ASecondaryShotFiresOrClicksAndSilencesItsHint) {
  weapons->mechSecondary = weapons->creation.create("ms.txt", weapons->creation);
  weapons->planeSecondary = weapons->creation.create("ps.txt", weapons->creation);
  struct Case {
    const char* what;
    std::int32_t moveMode;
    bool locked;     // the secondary has a lock, so the press fires
    bool ammunition;
    bool fires;
  };
  const Case cases[] = {
      {"walker, locked", 0, true, true, true},
      {"walker, nothing locked", 0, false, true, false},
      {"walker, locked but empty", 0, true, false, false},
      {"jet, locked", 3, true, true, true},
      {"jet, nothing locked", 3, false, true, false},
      {"changing modes: nothing", 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.pose.moveMode = c.moveMode;
    fake.secondaryActions = 0;
    fake.secondaryHint = 0;
    fake.sounds.clear();
    fake.soundsFinished = true;
    WeaponDesc* w = c.moveMode == 3 ? weapons->planeSecondary : weapons->mechSecondary;
    w->lockedCount = c.locked ? 1 : 0;
    w->secondaryState = WeaponDesc::SECONDARY_ARMED;
    w->secondaryTimer = 1;
    w->elements[0]->shotsLeft = c.ammunition ? 10 : 0;
    w->elements[0]->spareMagazines = c.ammunition ? 2 : 0;
    weapons->secondaryFireRequest = 1;
    weapons->secondaryFireStep(fake.pose);
    EXPECT_EQ(weapons->secondaryFireRequest, 0);
    EXPECT_EQ(fake.secondaryHint, c.fires ? 1 : 0);
    EXPECT_EQ(fake.secondaryActions, c.fires && c.moveMode == 0 ? 1 : 0);
    const bool clicks = !c.fires && c.moveMode != 1;
    EXPECT_EQ(fake.sounds, clicks ? std::vector<std::int32_t>{CVadadWeaponSet::SFX_REFUSED} : std::vector<std::int32_t>{});
  }
  // The refusal does not start again while it plays.
  fake.pose.moveMode = 0;
  fake.soundsFinished = false;
  fake.sounds.clear();
  weapons->mechSecondary->lockedCount = 0;
  for (int press = 0; press < 3; ++press) {
    weapons->secondaryFireRequest = 1;
    weapons->secondaryFireStep(fake.pose);
  }
  EXPECT_TRUE(fake.sounds.empty());
}

TEST_F(VadadWeaponSetTest, TwinFireTriggersEachPairOfElementsFromItsOwnMount) {
  std::int32_t index = -1;
  weapons->mechList.addWeapon("right.txt", weapons->creation, &index);
  weapons->mechList.twinIndex = 0;
  weapons->mechList.twinPartner = weapons->creation.create("left.txt", weapons->creation);
  fake.pose.rightMount = fake.pose.position + Vector3(0.0f, -50.0f, 0.0f);
  fake.pose.leftMount = fake.pose.position + Vector3(0.0f, 50.0f, 0.0f);
  fake.pose.aimPoint = fake.pose.position + Vector3(2000.0f, 0.0f, 0.0f);
  weapons->handMode = CVadadWeaponSet::HAND_TWIN;
  weapons->requestPrimaryFire();
  EXPECT_EQ(weapons->fireRequest, CVadadWeaponSet::FIRE_TWIN);
  weapons->update();
  EXPECT_EQ(weapons->fireRequest, CVadadWeaponSet::FIRE_NONE);
  EXPECT_EQ(weapons->effectFlag, 1);
  WeaponDesc* right = weapons->mechList.weapons[0];
  WeaponDesc* left = weapons->mechList.twinPartner;
  expectNear(right->launchPosition, fake.pose.rightMount);
  expectNear(left->launchPosition, fake.pose.leftMount);
  expectNear(targetOf(right), fake.pose.aimPoint);
  expectNear(targetOf(left), fake.pose.aimPoint);
}

TEST_F(VadadWeaponSetTest, AnAIDrivenMachineAimsAtItsTargetAndNeedsAWorldState) {
  fillList(weapons->mechList, 1);
  fake.pose.aiDriven = true;
  {
    AssertCapture capture;
    weapons->update();
    EXPECT_TRUE(capture.sawExpression("((CVadadBrain*)d_pBrain)->pMechAIBrain->getWorldState()"));
  }
  fake.pose.aiHasWorldState = true;
  {
    // Without a target the gun is left alone, and a fire request does nothing.
    AssertCapture capture;
    weapons->requestPrimaryFire();
    weapons->update();
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_EQ(weapons->fireRequest, CVadadWeaponSet::FIRE_NONE);
  }
}

TEST_F(VadadWeaponSetTest, TheMeleeAttackPlaysItsBlowAndUsesUpTheGunRequests) {
  ASSERT_NE(melee(), nullptr);
  struct Case {
    std::int32_t type;
    std::int32_t animation;  // negative: held
    bool clears;
  };
  const Case cases[] = {{0, 4, true}, {1, 5, true}, {2, 6, true}, {3, -7, false}, {4, 8, true}, {5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fake.meleeAnimations.clear();
    melee()->sequencer.state = c.type;
    weapons->fireRequest = CVadadWeaponSet::FIRE_TWIN;
    weapons->meleeAttackStep(fake.pose);
    EXPECT_EQ(fake.meleeAnimations, c.animation ? std::vector<std::int32_t>{c.animation} : std::vector<std::int32_t>{});
    EXPECT_EQ(weapons->fireRequest, c.clears ? CVadadWeaponSet::FIRE_NONE : CVadadWeaponSet::FIRE_TWIN);
  }
  // The sweep reaches past the hand by the collision length.
  fake.pose.hasMeleePoints = true;
  fake.pose.meleeA = Vector3(1000.0f, 1000.0f, 300.0f);
  fake.pose.meleeB = Vector3(1000.0f, 1100.0f, 300.0f);
  weapons->meleeSweep(fake.pose);
  EXPECT_NEAR(melee()->length, 300.0f, 0.5f);
}

TEST_F(VadadWeaponSetTest, WithoutItsModelTheMachineStillAnswersTheSecondaryRequest) {
  fillList(weapons->mechList, 1);
  fake.pose.hasModel = false;
  fake.soundsFinished = true;
  weapons->requestPrimaryFire();
  weapons->fireSecondary();
  weapons->update();
  // The gun request waits for the model; the secondary one is answered (with a click: no
  // secondary weapon).
  EXPECT_EQ(weapons->fireRequest, CVadadWeaponSet::FIRE_PRIMARY);
  EXPECT_EQ(weapons->secondaryFireRequest, 0);
  EXPECT_EQ(fake.sounds, std::vector<std::int32_t>{CVadadWeaponSet::SFX_REFUSED});
}

}  // namespace vadad_weapon_set_update_test
