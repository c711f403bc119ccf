// The land vehicle's senses (who is an enemy, what a hit costs) and its actuator (timed moves,
// turns, waits, the attack and the death volley).
#include "VehicleFixture.h"

#include "R3Adudez/ModelInst.h"
#include "ai/LandVehicleAI.h"
#include "ai/LandVehicleActuator.h"
#include "global/DebugText.h"
#include "weapons/WeaponElement.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <cmath>
#include <cstring>

namespace vehicle_fixture::land_vehicle_test {
namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t EF_SLOT = 1, ISC_SLOT = 2, CAR_SLOT = 3, OTHER_SLOT = 4;

// A body that takes the heading and speed it is steered with and stops at once.
class SteeredBody : public CNoMotion {
 public:
  bool steer(const Vector3& direction, float speed) override {
    d_physical.heading = direction;
    d_physical.demandedSpeed = speed;
    return false;
  }
  bool stop() override {
    d_physical.demandedSpeed = 0.0f;
    d_physical.currentSpeed = 0.0f;
    return false;
  }
};

// What the brain of a land vehicle will hand out: its world state, senses and actuator on the
// motion controller of the unit's kind.
void giveLandVehicleParts(CBrain* brain) {
  auto* unit = dynamic_cast<CAnimal*>(brain->getOurGameObject());
  const std::uint32_t type = unit ? unit->GetType() : 0;
  const bool vehicle = type == ANIMAL_LANDVEHICLE_EF || type == ANIMAL_LANDVEHICLE_ISC || type == ANIMAL_CIVILIAN_CAR;
  if (!vehicle) return animal_fixture::giveParts(brain);
  if (!brain->d_pMotion) brain->d_pMotion = new SteeredBody;
  if (!brain->d_pWorldState) brain->d_pWorldState = new CLandVehicleWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CLandVehicleAI(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) brain->d_pActuator = new CLandVehicleActuator(brain);
}

class LandVehicleTest : public VehicleWorld {
 protected:
  void SetUp() override {
    VehicleWorld::SetUp();
    CBrain::s_giveParts = giveLandVehicleParts;
    define(EF_SLOT, ANIMAL_LANDVEHICLE_EF);
    define(ISC_SLOT, ANIMAL_LANDVEHICLE_ISC);
    define(CAR_SLOT, ANIMAL_CIVILIAN_CAR);
    define(OTHER_SLOT, ANIMAL_BLOKE_ISC);
    getProjData()->gameTime = 10000;
  }

  static CLandVehicleAI* senses(CAnimal* unit) { return dynamic_cast<CLandVehicleAI*>(unit->getBrain()->d_pSenses); }
  static CWorldState* world(CAnimal* unit) { return unit->getBrain()->d_pWorldState; }
  // The vehicle's actuator, its brain switched on.
  static CLandVehicleActuator* actuator(CAnimal* unit) {
    unit->getBrain()->restart();
    return dynamic_cast<CLandVehicleActuator*>(unit->getBrain()->d_pActuator);
  }
  static CObjAnimInstance* motion(CAnimal* unit) { return unit->getBrain()->getMotionController(); }
  static void step(std::uint32_t ms = 33) { getProjData()->gameTime += ms; }
};

TEST_F(LandVehicleTest, ClassificationBySideAndTeam) {
  CAnimal* ef = make(EF_SLOT, Vector3(0, 0, 0));
  CAnimal* isc = make(ISC_SLOT, Vector3(100, 0, 0));
  CAnimal* car = make(CAR_SLOT, Vector3(200, 0, 0));
  CAnimal* other = make(OTHER_SLOT, Vector3(300, 0, 0));
  ASSERT_TRUE(ef && isc && car && other);
  ASSERT_TRUE(senses(ef) && senses(isc) && senses(car));
  // (object's team, sensing EF vehicle's category, sensing ISC vehicle's category)
  struct {
    std::int32_t team;
    std::uint32_t fromEf, fromIsc;
  } const table[] = {
      {0, CATEGORY_FRIEND, CATEGORY_ENEMY},   {1, CATEGORY_ENEMY, CATEGORY_FRIEND},
      {3, CATEGORY_ENEMY, CATEGORY_FRIEND},   {6, CATEGORY_ENEMY, CATEGORY_FRIEND},
      {2, CATEGORY_NEUTRAL, CATEGORY_NEUTRAL}, {7, CATEGORY_NEUTRAL, CATEGORY_NEUTRAL},
  };
  for (const auto& row : table) {
    std::uint32_t category = 99;
    ASSERT_TRUE(CLandVehicleAI::categoryFor(ANIMAL_LANDVEHICLE_EF, ANIMAL_BLOKE_ISC, row.team, &category));
    EXPECT_EQ(category, row.fromEf) << row.team;
    ASSERT_TRUE(CLandVehicleAI::categoryFor(ANIMAL_LANDVEHICLE_ISC, ANIMAL_BLOKE_ISC, row.team, &category));
    EXPECT_EQ(category, row.fromIsc) << row.team;
  }
  std::uint32_t category = 99;
  EXPECT_TRUE(CLandVehicleAI::categoryFor(ANIMAL_LANDVEHICLE_EF, ANIMAL_LANDVEHICLE_EF, 1, &category));
  EXPECT_EQ(category, CATEGORY_OWN_KIND);
  EXPECT_FALSE(CLandVehicleAI::categoryFor(ANIMAL_CIVILIAN_CAR, ANIMAL_BLOKE_ISC, 0, &category));

  // Through notice: the ISC vehicle seen by the EF one is an enemy, and the new enemy within
  // range breaks off the query.
  senses(ef)->d_sightRange = senses(ef)->d_hearRange = 1000;
  const Vector3 east(1, 0, 0);
  EXPECT_FALSE(senses(ef)->notice(isc->getResourceHandle(), 100 * 100, &east));
  EXPECT_EQ(world(ef)->d_numEnemies, 1u);
  other->d_team = 2;
  EXPECT_TRUE(senses(ef)->notice(other->getResourceHandle(), 300 * 300, &east));
  EXPECT_EQ(world(ef)->d_numObjects, 1u);
  // The car registers nothing; a team outside 0..7 is reported and not registered.
  EXPECT_TRUE(senses(car)->notice(ef->getResourceHandle(), 200 * 200, &east));
  EXPECT_EQ(world(car)->d_numEnemies + world(car)->d_numFriends + world(car)->d_numObjects, 0u);
  other->d_team = 9;
  AssertCapture asserts;
  EXPECT_TRUE(senses(isc)->notice(other->getResourceHandle(), 200 * 200, &east));
  EXPECT_TRUE(asserts.sawExpression("0"));
  EXPECT_EQ(world(isc)->d_numFriends + world(isc)->d_numEnemies + world(isc)->d_numObjects, 0u);
}

TEST_F(LandVehicleTest, FiredElementsAndSleepingUnitsAreNeverRegistered) {
  CAnimal* ef = make(EF_SLOT);
  Element_PROJECTILE* definition = element(0, 100);
  Vector3 launch(40, 0, 0), direction(1, 0, 0), angles, offset;
  float launcherSpeed = 0.0f, shotSpeed = 100.0f;
  std::uint32_t handle = 0;
  ASSERT_TRUE(objects->createObjectOfTypeWithHandle(&handle, WeaponElementDef::WEAPON_ELEMENT_TYPE, 0,
                                                    static_cast<WeaponElementDef*>(definition), &launch, &direction,
                                                    &angles, &offset, &launcherSpeed, &shotSpeed));
  senses(ef)->d_sightRange = senses(ef)->d_hearRange = 1000;
  const Vector3 east(1, 0, 0);
  EXPECT_TRUE(senses(ef)->notice(handle, 40 * 40, &east));
  CAnimal* isc = make(ISC_SLOT, Vector3(50, 0, 0));
  isc->d_enabled = false;
  EXPECT_TRUE(senses(ef)->notice(isc->getResourceHandle(), 50 * 50, &east));
  EXPECT_EQ(world(ef)->d_numEnemies + world(ef)->d_numObjects + world(ef)->d_numFriends, 0u);
  definition->release();
}

TEST_F(LandVehicleTest, HitsCostHealthOnlyWithDamageOnAndKillOnce) {
  CAnimal* isc = make(ISC_SLOT);
  ASSERT_TRUE(isc);
  isc->d_health = 60;
  HittingElement hit(30);
  getWorldMgr()->setDamageEnabled(false);
  senses(isc)->onHit(&hit, 0, 0);
  EXPECT_EQ(isc->d_health, 60);
  getWorldMgr()->setDamageEnabled(true);
  senses(isc)->onHit(&hit, 0, 0);
  EXPECT_EQ(isc->d_health, 30);
  EXPECT_FALSE(world(isc)->d_amDead);
  senses(isc)->onHit(&hit, 0, 0);  // exactly 0
  EXPECT_EQ(isc->d_health, 0);
  EXPECT_TRUE(world(isc)->d_amDead);
  senses(isc)->onHit(&hit, 0, 0);  // a dead vehicle takes no more
  EXPECT_EQ(hit.kills, 1);
  // Any other contact marks the world state touched.
  CAnimal* ef = make(EF_SLOT);
  EXPECT_FALSE(world(isc)->d_touched);
  senses(isc)->onHit(ef, 0, 0);
  EXPECT_TRUE(world(isc)->d_touched);
}

TEST_F(LandVehicleTest, ANullHitStopsWithAFailure) {
  CAnimal* isc = make(ISC_SLOT);
  EXPECT_EXIT(senses(isc)->onHit(nullptr, 0, 0), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "hit by nothing");
}

TEST_F(LandVehicleTest, MovesEndByTimeAloneAndUnknownPacesStop) {
  CAnimal* ef = make(EF_SLOT);
  CLandVehicleActuator* a = actuator(ef);
  ASSERT_TRUE(a);
  a->d_runSpeed = 40.0f;
  a->d_walkSpeed = 10.0f;
  a->moveTo(Vector3(0, 1, 0), 0, 0);
  EXPECT_TRUE(a->d_run);
  EXPECT_TRUE(a->d_moving);
  a->actuate();  // same ms: still moving
  EXPECT_EQ(a->d_state, ACT_MOVE);
  EXPECT_EQ(motion(ef)->d_physical.demandedSpeed, 40.0f);
  step();
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  a->moveTo(Vector3(0, 1, 0), 100, 1);
  EXPECT_FALSE(a->d_run);
  a->moveTo(Vector3(0, 1, 0), 100, 2);
  EXPECT_FALSE(a->d_run);  // kept
  EXPECT_EXIT(a->moveTo(Vector3(0, 1, 0), 100, 3), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "unknown pace");
  a->d_state = 42;
  EXPECT_EXIT(a->actuate(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "state");
}

TEST_F(LandVehicleTest, IdleInWaitOnlyOnceTheVehicleStands) {
  CAnimal* ef = make(EF_SLOT);
  CLandVehicleActuator* a = actuator(ef);
  a->look();
  EXPECT_EQ(a->d_state, ACT_WAIT);
  motion(ef)->d_physical.currentSpeed = 0.25f;
  EXPECT_FALSE(a->isIdle());
  motion(ef)->d_physical.currentSpeed = 0.0f;
  EXPECT_TRUE(a->isIdle());
  a->moveDirect(Vector3(1000, 0, 0), 1);
  EXPECT_FALSE(a->isIdle());
  a->reset();
  EXPECT_TRUE(a->isIdle());
  EXPECT_FALSE(a->d_moving);
  // A direct move arrives within 100 and passes through WAIT to NONE.
  a->moveDirect(Vector3(99, 0, 0), 1);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  // standFast waits past its end; a zero duration is reported.
  AssertCapture asserts;
  a->standFast(0);
  EXPECT_TRUE(asserts.sawExpression("time>0"));
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_STAND_FAST);
  step(1);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
}

TEST_F(LandVehicleTest, FacingNeedsADotProductAboveNineTenths) {
  CAnimal* ef = make(EF_SLOT);
  CLandVehicleActuator* a = actuator(ef);
  const Vector3 east(1, 0, 0);
  // The last forward vector whose flattened, normalised dot product with east is at most 0.9
  // does not face it; the next one up does.
  auto dotFor = [](float fy) {
    Vector3 f(1.0f, fy, 0.0f);
    f.normalise();
    Vector3 e(1.0f, 0.0f, 0.0f);
    e.normalise();
    return f.dot(e);
  };
  float y = std::sqrt(0.19f) / 0.9f;
  while (dotFor(y) > 0.9f) y = std::nextafter(y, 1.0f);
  while (dotFor(std::nextafter(y, 0.0f)) <= 0.9f) y = std::nextafter(y, 0.0f);
  ASSERT_LE(dotFor(y), 0.9f);
  motion(ef)->d_physical.forward = Vector3(1.0f, y, 5.0f);  // z plays no part
  EXPECT_FALSE(a->isFacing(east));
  motion(ef)->d_physical.forward = Vector3(1.0f, std::nextafter(y, 0.0f), 5.0f);
  EXPECT_TRUE(a->isFacing(east));
  motion(ef)->d_physical.forward = Vector3(1.0f, y, 0.0f);
  a->turnToFace(&east);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_TURN_TO_FACE);
  motion(ef)->d_physical.forward = Vector3(1.0f, 0.4f, 0.0f);  // about 22 degrees off
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
}

TEST_F(LandVehicleTest, AttackDrivesAtMostTwoSecondsThenTurnsWaitsAndFires) {
  CAnimal* ef = make(EF_SLOT, Vector3(0, 0, 0));
  CAnimal* isc = make(ISC_SLOT, Vector3(4000, 0, 0));
  CLandVehicleActuator* a = actuator(ef);
  motion(isc)->d_physical.position = Vector3(4000, 0, 0);  // the bodies are placed by hand here
  Element_PROJECTILE* gun = element(0, 500);
  gun->AICheckLineOfSight = false;
  gun->RecoilTime = 300;
  a->d_pWeapon = aiWeapon({gun});
  // A set-direction gun fires from a distance drawn once in its band: here its top.
  a->d_pWeapon->d_fireRangeDrawn = 1;
  a->d_pWeapon->d_fireRangeOffset = 500;
  a->d_runSpeed = 1000.0f;
  motion(ef)->d_physical.forward = Vector3(0, 1, 0);

  // 3500 units from its firing distance at 1000 a second: a 2000 ms drive.
  const TSensedObject far = entryFor(isc, 4000 * 4000);
  ASSERT_TRUE(a->attack(&far));
  EXPECT_EQ(a->d_state, ACT_MOVE);
  EXPECT_EQ(a->d_orderTime, getProjData()->getTime() + 2000);
  EXPECT_TRUE(a->d_run);

  // Near: the vehicle first turns to face the target.
  const TSensedObject near = entryFor(isc, 400 * 400);
  ASSERT_TRUE(a->attack(&near));
  EXPECT_EQ(a->d_state, ACT_TURN_TO_FACE);
  motion(ef)->d_physical.forward = Vector3(1, 0, 0);
  ASSERT_TRUE(a->isFacing(a->d_heading)) << a->d_heading.x << " " << a->d_heading.y << " " << a->d_heading.z;

  // Facing, but the gun still recoils: stand fast for 500 ms.
  gun->shotsLeft = gun->ShotsPerMagazine - 1;
  gun->recoilTimer = 0;
  ASSERT_TRUE(a->attack(&near));
  EXPECT_EQ(a->d_state, ACT_STAND_FAST);
  EXPECT_EQ(a->d_standFastUntil, getProjData()->getTime() + 500);

  gun->recoilTimer = gun->RecoilTime;
  ASSERT_TRUE(a->attack(&near));
  EXPECT_EQ(a->d_state, ACT_ATTACK);
  EXPECT_TRUE(a->d_aimPending);
  a->actuate();
  EXPECT_FALSE(a->d_aimPending);
  EXPECT_TRUE(a->d_fired);
  EXPECT_EQ(gun->targetHandle, isc->getResourceHandle());
  a->d_pWeapon->d_pW->update(33);
  ASSERT_EQ(fired().size(), 1u);
  EXPECT_FLOAT_EQ(fired()[0].direction.x, 1.0f);
  a->actuate();  // the shot has gone: the gun recoils
  EXPECT_EQ(a->d_state, ACT_NONE);

  // A target that has gone makes no request.
  CAnimal* gone = make(ISC_SLOT, Vector3(10, 0, 0));
  const TSensedObject lost = entryFor(gone, 100);
  objects->queueDelete(gone);
  objects->update();
  EXPECT_FALSE(a->attack(&lost));
}

TEST_F(LandVehicleTest, TheDeathVolleyFiresEveryElementAheadOfTheWreck) {
  CAnimal* ef = make(EF_SLOT);
  CLandVehicleActuator* a = actuator(ef);
  // The death volley needs a vehicle body with its model instance.
  auto* body = new CGroundVehicleMotion;
  CModelInst model;
  model.transform.translation = Vector3(10, 20, 30);
  body->setModelInstance(&model, 0);
  body->d_physical.forward = Vector3(0, 1, 0);
  body->d_physical.currentSpeed = 0.5f;  // ten times that is below the least reach
  delete ef->getBrain()->d_pMotion;
  ef->getBrain()->d_pMotion = body;
  Weapon* volley = makeWeapon();
  volley->elements[0] = element(0, 100);
  volley->elements[2] = element(0, 100);
  volley->elements[0]->expiryCallbackValue = 0x14;
  ef->d_pDeathWeapon = volley;
  a->die();
  EXPECT_EQ(a->d_state, ACT_DIE);
  ASSERT_EQ(fired().size(), 2u);
  for (const auto& shot : fired()) {
    EXPECT_FLOAT_EQ(shot.launch.x, 10.0f);
    EXPECT_FLOAT_EQ(shot.launch.y, 20.0f);
    EXPECT_FLOAT_EQ(shot.direction.y, 1.0f);  // towards the aim point 10 ahead
  }
  EXPECT_EQ(volley->elements[2]->expiryCallbackValue, 0x14u);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  body->setModelInstance(nullptr, 0);
}

TEST_F(LandVehicleTest, DebugTextNamesTheState) {
  CAnimal* ef = make(EF_SLOT);
  CLandVehicleActuator* a = actuator(ef);
  resetDebugText();
  a->d_state = ACT_STAND_FAST;
  EXPECT_EQ(a->drawDebug(5, 40), 60);
  a->d_state = 20;
  a->drawDebug(5, 60);
  const auto& lines = drawnDebugText();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "Steg Actuator");
  EXPECT_EQ(lines[1].text, "current state=STAND_FAST");
  EXPECT_EQ(lines[1].x, 9);
  EXPECT_EQ(lines[1].y, 50);
  EXPECT_EQ(lines[3].text, "current state=FUCKED");
}

TEST_F(LandVehicleTest, SameTeamOrATeamOneShooterHoldsFire) {
  CAnimal* me = make(EF_SLOT);
  CAnimal* other = make(ISC_SLOT);
  struct {
    std::int32_t shooter, blocker;
    bool friendly;
  } const table[] = {{0, 0, true}, {0, 1, false}, {1, 0, true}, {1, 1, true}, {3, 2, false}};
  for (const auto& row : table) {
    me->d_team = row.shooter;
    other->d_team = row.blocker;
    EXPECT_EQ(isFriendlyBlocker(other, me), row.friendly) << row.shooter << " " << row.blocker;
  }
}

}  // namespace
}  // namespace vehicle_fixture::land_vehicle_test
