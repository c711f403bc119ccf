// The air vehicle's senses (sides, a wreck still taking hits) and its actuator (goal-point
// moves, the close facing test, the carried vehicle's held fire, the hold flag, the volley).
#include "VehicleFixture.h"

#include "R3Adudez/ModelInst.h"
#include "ai/AIMap.h"
#include "ai/AirVehicleAI.h"
#include "ai/AirVehicleActuator.h"
#include "ai/PathFollower.h"
#include "weapons/WeaponElement.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"
#include "utility/Log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vehicle_fixture::air_vehicle_test {
namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t EF_SLOT = 1, ISC_SLOT = 2, OTHER_SLOT = 4;
// The land vehicles' calm team-0 slot: an air vehicle there gets no exception.
constexpr std::uint32_t CALM_SLOT = CLandVehicleAI::CALM_DEFINITION_SLOT;

// A hovering body that records what it is steered with.
class SteeredHover : public CNoMotion {
 public:
  bool steer(const Vector3& direction, float speed) override {
    d_physical.heading = direction;
    d_physical.demandedSpeed = speed;
    towardsPoint = false;
    return false;
  }
  bool steerToPoint(const Vector3& direction, float speed, const Vector3& target) override {
    steer(direction, speed);
    towardsPoint = true;
    point = target;
    return false;
  }
  bool stop() override {
    d_physical.demandedSpeed = 0.0f;
    d_physical.currentSpeed = 0.0f;
    return false;
  }
  bool towardsPoint = false;
  Vector3 point;
};

void giveAirVehicleParts(CBrain* brain) {
  auto* unit = dynamic_cast<CAnimal*>(brain->getOurGameObject());
  const std::uint32_t type = unit ? unit->GetType() : 0;
  if (type != ANIMAL_AIRVEHICLE_EF && type != ANIMAL_AIRVEHICLE_ISC) return animal_fixture::giveParts(brain);
  if (!brain->d_pMotion) brain->d_pMotion = new SteeredHover;
  if (!brain->d_pWorldState) brain->d_pWorldState = new CAirVehicleWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CAirVehicleAI(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) brain->d_pActuator = new CAirVehicleActuator(brain);
}

class AirVehicleTest : public VehicleWorld {
 protected:
  void SetUp() override {
    VehicleWorld::SetUp();
    CBrain::s_giveParts = giveAirVehicleParts;
    define(EF_SLOT, ANIMAL_AIRVEHICLE_EF);
    define(ISC_SLOT, ANIMAL_AIRVEHICLE_ISC);
    define(CALM_SLOT, ANIMAL_AIRVEHICLE_EF);
    define(OTHER_SLOT, ANIMAL_BLOKE_ISC);
    getProjData()->gameTime = 10000;
  }

  static CAirVehicleAI* senses(CAnimal* unit) { return dynamic_cast<CAirVehicleAI*>(unit->getBrain()->d_pSenses); }
  static CWorldState* world(CAnimal* unit) { return unit->getBrain()->d_pWorldState; }
  static CAirVehicleActuator* actuator(CAnimal* unit) {
    unit->getBrain()->restart();
    return dynamic_cast<CAirVehicleActuator*>(unit->getBrain()->d_pActuator);
  }
  static SteeredHover* hover(CAnimal* unit) { return dynamic_cast<SteeredHover*>(unit->getBrain()->getMotionController()); }
  static void step(std::uint32_t ms = 33) { getProjData()->gameTime += ms; }
};

TEST_F(AirVehicleTest, SidesAreTheVehiclesAndEveryNewEnemyBreaksOff) {
  struct {
    std::int32_t team;
    std::uint32_t fromEf, fromIsc;
  } const table[] = {
      {0, CATEGORY_FRIEND, CATEGORY_ENEMY},    {1, CATEGORY_ENEMY, CATEGORY_FRIEND},
      {4, CATEGORY_ENEMY, CATEGORY_FRIEND},    {5, CATEGORY_ENEMY, CATEGORY_FRIEND},
      {2, CATEGORY_NEUTRAL, CATEGORY_NEUTRAL}, {7, CATEGORY_NEUTRAL, CATEGORY_NEUTRAL},
  };
  for (const auto& row : table) {
    std::uint32_t category = 99;
    ASSERT_TRUE(CLandVehicleAI::categoryFor(ANIMAL_AIRVEHICLE_EF, ANIMAL_BLOKE_ISC, row.team, &category));
    EXPECT_EQ(category, row.fromEf) << row.team;
    ASSERT_TRUE(CLandVehicleAI::categoryFor(ANIMAL_AIRVEHICLE_ISC, ANIMAL_BLOKE_ISC, row.team, &category));
    EXPECT_EQ(category, row.fromIsc) << row.team;
  }
  std::uint32_t category = 99;
  EXPECT_TRUE(CLandVehicleAI::categoryFor(ANIMAL_AIRVEHICLE_ISC, ANIMAL_AIRVEHICLE_ISC, 0, &category));
  EXPECT_EQ(category, CATEGORY_OWN_KIND);

  // A team-0 air vehicle in the land vehicles' calm slot still breaks off for a new enemy.
  CAnimal* calm = make(CALM_SLOT, Vector3(0, 0, 0));
  CAnimal* isc = make(ISC_SLOT, Vector3(100, 0, 0));
  ASSERT_TRUE(calm && isc && senses(calm));
  calm->d_team = 0;
  senses(calm)->d_sightRange = senses(calm)->d_hearRange = 1000;
  const Vector3 east(1, 0, 0);
  EXPECT_FALSE(senses(calm)->notice(isc->getResourceHandle(), 100 * 100, &east));
  EXPECT_EQ(world(calm)->d_numEnemies, 1u);
  // Beyond the larger range the enemy is registered but the query goes on.
  CAnimal* far = make(ISC_SLOT, Vector3(2000, 0, 0));
  EXPECT_TRUE(senses(calm)->notice(far->getResourceHandle(), 2000 * 2000, &east));
  EXPECT_EQ(world(calm)->d_numEnemies, 2u);
}

TEST_F(AirVehicleTest, AWreckStillTakesHitsButTheKillIsReportedOnce) {
  CAnimal* isc = make(ISC_SLOT);
  ASSERT_TRUE(isc);
  getWorldMgr()->setDamageEnabled(true);
  isc->d_health = 30;
  HittingElement hit(30);
  senses(isc)->onHit(&hit, 0, 0);
  EXPECT_TRUE(world(isc)->d_amDead);
  EXPECT_EQ(isc->d_health, 0);
  isc->d_health = 20;  // a wreck on its way down
  senses(isc)->onHit(&hit, 0, 0);
  EXPECT_LE(isc->d_health, 0);
  EXPECT_EQ(hit.kills, 1);
  EXPECT_EXIT(senses(isc)->onHit(nullptr, 0, 0), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "hit by nothing");
}

// The trace of a kill names who fired the fatal shot: the unit by its instance name, one with
// none by its kind and handle; a shot whose shooter is gone by nothing.
TEST_F(AirVehicleTest, TheKillTraceNamesTheShooter) {
  CAnimal* shooter = make(EF_SLOT);
  CAnimal* unnamed = make(EF_SLOT);
  ASSERT_TRUE(shooter && unnamed);
  objects->renameObject(shooter, "vale hunter");
  getWorldMgr()->setDamageEnabled(true);
  char unnamedName[64];
  std::snprintf(unnamedName, sizeof unnamedName, "%s %08x", unnamed->getTypeName(),
                static_cast<unsigned>(unnamed->getResourceHandle()));
  const struct {
    const char* victim;
    std::uint32_t ownerHandle;
    std::string killer;
  } kills[] = {{"vale gunship", shooter->getResourceHandle(), "vale hunter"},
               {"vale escort", unnamed->getResourceHandle(), unnamedName},
               {"vale tank", 0x7FFFFFu, "nothing"}};
  keepLogInMemory(true);
  setenv("QUARNEL_TRACE", "1", 1);
  for (const auto& kill : kills) {
    CAnimal* victim = make(ISC_SLOT);
    ASSERT_TRUE(victim);
    objects->renameObject(victim, kill.victim);
    victim->d_health = 30;
    HittingElement shot(30);
    shot.d_ownerHandle = kill.ownerHandle;
    senses(victim)->onHit(&shot, 0, 0);
    ASSERT_TRUE(world(victim)->d_amDead) << kill.victim;
    senses(victim)->onHit(&shot, 0, 0);  // a wreck's further hits trace nothing more
  }
  unsetenv("QUARNEL_TRACE");
  const std::string log = memoryLogContents();
  resetLog();
  for (const auto& kill : kills) {
    const std::string line = std::string("trace: destroyed ") + kill.victim + " by " + kill.killer + "\r\n";
    const std::size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line << " in\n" << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line;
  }
}

TEST_F(AirVehicleTest, MovesSteerToAGoalPointUntilAPlainMoveDropsIt) {
  CAnimal* ef = make(EF_SLOT);
  CAirVehicleActuator* a = actuator(ef);
  ASSERT_TRUE(a && hover(ef));
  a->d_runSpeed = 40.0f;
  a->d_walkSpeed = 10.0f;

  // (direction length, goal point given, assertion expected or empty)
  struct {
    float length;
    bool goal;
    const char* reported;
  } const table[] = {
      {1.0f, false, nullptr}, {1.05f, false, nullptr}, {1.2f, false, "d>0.0f && d<=1.1f"},
      {0.0f, false, "d>0.0f && d<=1.1f"}, {5.0f, true, nullptr}, {10.0f, true, "d>0.0f && d<10.0f"},
      {0.0f, true, "d>0.0f && d<10.0f"},
  };
  for (const auto& row : table) {
    AssertCapture asserts;
    a->reset();
    const Vector3 direction(0.0f, row.length, 0.0f);
    if (row.goal) a->moveTo(direction, 100, 0, Vector3(0, 500, 80));
    else a->moveTo(direction, 100, 1);
    EXPECT_EQ(asserts.count(), row.reported ? 1u : 0u) << row.length;
    if (row.reported) {
      EXPECT_TRUE(asserts.sawExpression(row.reported)) << row.length;
    }
    // Carried out all the same.
    EXPECT_EQ(a->d_state, ACT_MOVE) << row.length;
    EXPECT_EQ(a->d_hasGoal, row.goal) << row.length;
  }

  a->moveTo(Vector3(0, 1, 0), 100, 0, Vector3(0, 500, 80));
  a->actuate();
  EXPECT_TRUE(hover(ef)->towardsPoint);
  EXPECT_FLOAT_EQ(hover(ef)->point.y, 500.0f);
  EXPECT_FLOAT_EQ(hover(ef)->point.z, 80.0f);
  EXPECT_EQ(hover(ef)->d_physical.demandedSpeed, 40.0f);
  a->moveTo(Vector3(0, 1, 0), 100, 1);
  a->actuate();
  EXPECT_FALSE(hover(ef)->towardsPoint);
  EXPECT_EQ(hover(ef)->d_physical.demandedSpeed, 10.0f);
  // The goal-point move, too, ends by time alone.
  a->moveTo(Vector3(0, 1, 0), 0, 0, Vector3(0, 500, 80));
  step();
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
}

TEST_F(AirVehicleTest, TurnsEndOnlyWithinAboutSixDegrees) {
  CAnimal* ef = make(EF_SLOT);
  CAirVehicleActuator* a = actuator(ef);
  const Vector3 east(1, 0, 0);
  auto dotFor = [](float fy) {
    Vector3 f(1.0f, fy, 0.0f);
    f.normalise();
    return f.dot(Vector3(1.0f, 0.0f, 0.0f));
  };
  // The last sideways component whose facing dot product is at most 0.995.
  float y = 0.1f;
  while (dotFor(y) > 0.995f) y = std::nextafter(y, 1.0f);
  while (dotFor(std::nextafter(y, 0.0f)) <= 0.995f) y = std::nextafter(y, 0.0f);
  EXPECT_NEAR(std::atan(y) * 180.0 / M_PI, 5.73, 0.05);
  hover(ef)->d_physical.forward = Vector3(1.0f, y, 3.0f);  // height plays no part
  EXPECT_FALSE(a->isFacing(east));
  hover(ef)->d_physical.forward = Vector3(1.0f, std::nextafter(y, 0.0f), 3.0f);
  EXPECT_TRUE(a->isFacing(east));

  // About 22 degrees off ends a land vehicle's turn, not an air vehicle's.
  hover(ef)->d_physical.forward = Vector3(1.0f, 0.4f, 0.0f);
  a->turnToFace(&east);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_TURN_TO_FACE);
  hover(ef)->d_physical.forward = Vector3(1.0f, 0.05f, 0.0f);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);

  AssertCapture asserts;
  a->turnToFace(nullptr);
  EXPECT_TRUE(asserts.sawExpression("pDir"));
  const Vector3 tooLong(12, 0, 0);
  a->turnToFace(&tooLong);
  EXPECT_TRUE(asserts.sawExpression("d>0.0f && d<10.0f"));
}

TEST_F(AirVehicleTest, ACarriedVehicleNeverFires) {
  CAnimal* ef = make(EF_SLOT, Vector3(0, 0, 0));
  CAnimal* isc = make(ISC_SLOT, Vector3(400, 0, 0));
  CAirVehicleActuator* a = actuator(ef);
  hover(isc)->d_physical.position = Vector3(400, 0, 0);
  hover(ef)->d_physical.forward = Vector3(1, 0, 0);
  Element_PROJECTILE* gun = element(0, 500);
  gun->AICheckLineOfSight = false;
  gun->RecoilTime = 300;
  gun->recoilTimer = gun->RecoilTime;
  a->d_pWeapon = aiWeapon({gun});
  a->d_pWeapon->d_fireRangeDrawn = 1;
  a->d_pWeapon->d_fireRangeOffset = 500;
  a->d_runSpeed = 1000.0f;
  const TSensedObject near = entryFor(isc, 400 * 400);

  ef->d_ownerHandle = isc->getResourceHandle();  // riding on something
  ASSERT_TRUE(a->attack(&near));
  ASSERT_EQ(a->d_state, ACT_ATTACK);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  a->d_pWeapon->d_pW->update(33);
  EXPECT_TRUE(fired().empty());

  ef->d_ownerHandle = 0;  // released
  ASSERT_TRUE(a->attack(&near));
  a->actuate();
  EXPECT_EQ(gun->targetHandle, isc->getResourceHandle());
  a->d_pWeapon->d_pW->update(33);
  EXPECT_EQ(fired().size(), 1u);
}

TEST_F(AirVehicleTest, TheHoldFlagFollowsTheArrivalTestEveryFrame) {
  CAnimal* ef = make(EF_SLOT);
  CAirVehicleActuator* a = actuator(ef);
  CPathFollower* follower = ef->getPathFollower();
  ASSERT_TRUE(follower);
  TPhysicalRecord& physical = hover(ef)->d_physical;
  // (height reached, inside square, hold afterwards), in the idle state and while moving.
  struct {
    std::uint8_t heightReached, insideSquare, hold;
  } const table[] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 0}};
  for (std::int32_t state : {ACT_NONE, ACT_MOVE}) {
    if (state == ACT_MOVE) a->moveTo(Vector3(1, 0, 0), 100000, 0);
    else a->reset();
    for (const auto& row : table) {
      follower->d_heightReached = row.heightReached;
      follower->d_insideSquare = row.insideSquare;
      a->actuate();
      EXPECT_EQ(physical.hold, row.hold) << state << " " << int(row.heightReached) << int(row.insideSquare);
    }
  }
  // While the brain is off nothing happens, the hold flag included.
  physical.hold = 1;
  follower->d_insideSquare = 0;
  ef->getBrain()->shutDown(false);
  a->actuate();
  EXPECT_EQ(physical.hold, 1);
}

TEST_F(AirVehicleTest, TheDeathVolleyLeavesAlongTheNoseAtTheWrecksSpeedPerSecond) {
  CAnimal* ef = make(EF_SLOT);
  CAirVehicleActuator* a = actuator(ef);
  auto* body = new CHoverVehicleMotion;
  CModelInst model;
  model.transform.translation = Vector3(10, 20, 30);
  body->setModelInstance(&model, 0);
  body->d_physical.forward = Vector3(0, 1, 0);
  body->d_physical.currentSpeed = 2.0f;  // per 33 ms step
  delete ef->getBrain()->d_pMotion;
  ef->getBrain()->d_pMotion = body;
  Weapon* volley = makeWeapon();
  volley->elements[0] = element(0, 100);
  volley->elements[1] = element(0, 100);
  ef->d_pDeathWeapon = volley;
  a->die();
  EXPECT_EQ(a->d_state, ACT_DIE);
  ASSERT_EQ(fired().size(), 2u);
  for (const auto& shot : fired()) {
    EXPECT_FLOAT_EQ(shot.launch.x, 10.0f);
    EXPECT_FLOAT_EQ(shot.launch.z, 30.0f);
    EXPECT_NEAR(shot.direction.y, 1.0f, 1e-5f);
  }
  for (std::int32_t i : {0, 1}) EXPECT_NEAR(volley->elements[i]->controller->launchSpeed, 2.0f * 1000.0f / 33.0f, 1e-3f);
  a->actuate();
  EXPECT_EQ(a->d_state, ACT_NONE);
  body->setModelInstance(nullptr, 0);
}

TEST_F(AirVehicleTest, ResetForgetsTheStateOnlyAndUnknownStatesStop) {
  CAnimal* ef = make(EF_SLOT);
  CAirVehicleActuator* a = actuator(ef);
  a->moveTo(Vector3(1, 0, 0), 100, 0);
  a->reset();
  EXPECT_EQ(a->d_state, ACT_NONE);
  EXPECT_TRUE(a->d_newOrder);
  EXPECT_TRUE(a->d_moving);
  a->d_state = ACT_ALARM;
  EXPECT_EXIT(a->actuate(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "air vehicle");
  EXPECT_EXIT(a->moveTo(Vector3(1, 0, 0), 100, 7), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "unknown pace");
}

}  // namespace
}  // namespace vehicle_fixture::air_vehicle_test

namespace vehicle_fixture::air_vehicle_test {
namespace {

// On the real hovering controller: a goal-point move climbs towards the point, and the hold
// flag the actuator copies from the path follower makes the controller brake.
void giveHoverParts(CBrain* brain) {
  if (!brain->d_pMotion) brain->d_pMotion = new CHoverVehicleMotion;
  giveAirVehicleParts(brain);
}

class AirVehicleFlightTest : public VehicleWorld {
 protected:
  void SetUp() override {
    VehicleWorld::SetUp();
    CBrain::s_giveParts = giveHoverParts;
    auto map = std::make_unique<CAIMap>(32);
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 32; ++x) map->setCell(x, y, 100);
    getWorldMgr()->setAIMap(std::move(map));
    TAnimalDefSlot& slot = define(EF_SLOT, ANIMAL_AIRVEHICLE_EF, MOTION_HOVER_VEHICLE);
    slot.aiDef.d_maxVerticalSpeed = 6.0f;
    slot.aiDef.d_maxVerticalAcceleration = 0.5f;
    TVehicleDefinition& v = *slot.aiDef.d_pVehiclePhysicsDef;
    v = TVehicleDefinition{};
    v.topspeed = 15.0f;
    v.maxacceleration = 1.0f;
    v.maxdeceleration = 2.0f;
    v.hoverheight = 300.0f;
    v.skidfactor = 0.8f;
    v.maxangularvelocity = 0.05f;
    v.maxangularacceleration = 0.01f;
    v.corners[0] = Vector3(80, 50, 0);
    v.corners[1] = Vector3(80, -50, 0);
    v.corners[2] = Vector3(-80, -50, 0);
    v.corners[3] = Vector3(-80, 50, 0);
    getProjData()->gameTime = 1000;
  }
};

TEST_F(AirVehicleFlightTest, AGoalPointMoveClimbsAndTheHoldFlagBrakes) {
  CAnimal* ef = make(EF_SLOT, Vector3(500, 1600, 400));
  ASSERT_TRUE(ef);
  auto* body = dynamic_cast<CHoverVehicleMotion*>(ef->getBrain()->getMotionController());
  ASSERT_TRUE(body);
  ef->getBrain()->restart();
  auto* a = dynamic_cast<CAirVehicleActuator*>(ef->getBrain()->d_pActuator);
  a->d_runSpeed = 15.0f;
  const Vector3 start = body->d_physical.position;
  a->moveTo(Vector3(1, 0, 0), 100000, 0, Vector3(start.x + 5000.0f, start.y, start.z + 300.0f));
  auto fly = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      getProjData()->gameTime += 33;
      a->actuate();
      body->update();
    }
  };
  fly(60);
  EXPECT_TRUE(body->d_targetMode);
  EXPECT_GT(body->d_physical.position.z, start.z + 50.0f);
  EXPECT_GT(body->d_physical.position.x, start.x + 100.0f);
  const float cruising = body->d_physical.currentSpeed;
  EXPECT_GT(cruising, 5.0f);

  // Over the landing square with the waypoint's height not reached: brake.
  CPathFollower* follower = ef->getPathFollower();
  ASSERT_TRUE(follower);
  follower->d_insideSquare = 1;
  follower->d_heightReached = 0;
  fly(30);
  EXPECT_EQ(body->d_physical.hold, 1);
  EXPECT_LT(body->d_physical.currentSpeed, cruising * 0.5f);
  // Down at the waypoint: off again, and it picks up speed.
  follower->d_heightReached = 1;
  const float braked = body->d_physical.currentSpeed;
  fly(30);
  EXPECT_EQ(body->d_physical.hold, 0);
  EXPECT_GT(body->d_physical.currentSpeed, braked);
}

// Attacks as the behaviour state asks them (again whenever the actuator is idle) of a gunship
// with the sample world's flight numbers, at rest: from afar it flies to its firing distance,
// not past it (the drive is timed at the speed it flies, 20 a step); close by it turns to face
// its target and fires. Its physics start a body at rest turning only towards a direction more
// than one step's turn acceleration off its nose: at 0.5 rad a target 15 degrees off is never
// faced, and the gunship hangs in its attack.
TEST_F(AirVehicleFlightTest, AnAttackFliesToTheFiringDistanceTurnsToFaceAndFires) {
  constexpr float FIRE_RANGE = 600.0f;
  const struct {
    float gap;
    float degreesOff;
    float turnAcceleration;
    bool fires;
  } cases[] = {{2400.0f, 0.0f, 0.09f, true}, {400.0f, 15.0f, 0.09f, true}, {400.0f, 15.0f, 0.5f, false}};
  define(ISC_SLOT, ANIMAL_BLOKE_ISC);
  float row = 300.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gap << " away, " << c.degreesOff << " degrees off, turning at "
                                    << c.turnAcceleration);
    row += 700.0f;
    TVehicleDefinition& v = *mgr->d_def.d_animalDef[EF_SLOT].aiDef.d_pVehiclePhysicsDef;
    v.topspeed = 20.0f;
    v.maxacceleration = 3.0f;
    v.maxdeceleration = 5.0f;
    v.skidfactor = 0.6f;
    v.maxangularvelocity = 2.0f;
    v.maxangularacceleration = c.turnAcceleration;
    CAnimal* gunship = make(EF_SLOT, Vector3(300.0f, row, 400.0f));
    const float off = c.degreesOff * 3.1415927f / 180.0f;
    const Vector3 targetAt(300.0f + c.gap * std::cos(off), row + c.gap * std::sin(off), 120.0f);
    CAnimal* target = make(ISC_SLOT, targetAt);
    ASSERT_TRUE(gunship && target);
    auto* body = dynamic_cast<CHoverVehicleMotion*>(gunship->getBrain()->getMotionController());
    ASSERT_TRUE(body);
    target->getBrain()->getMotionController()->d_physical.position = targetAt;
    gunship->getBrain()->restart();
    auto* a = dynamic_cast<CAirVehicleActuator*>(gunship->getBrain()->d_pActuator);
    ASSERT_TRUE(a);
    a->d_runSpeed = 20.0f;  // the data's run speed, a distance per second
    Element_PROJECTILE* gun = element(0.0f, FIRE_RANGE);
    gun->AICheckLineOfSight = false;
    a->d_pWeapon = aiWeapon({gun});
    a->d_pWeapon->d_fireRangeDrawn = 1;
    a->d_pWeapon->d_fireRangeOffset = static_cast<std::int32_t>(FIRE_RANGE);
    fired().clear();
    float gapAtShot = c.gap, nearest = c.gap;
    for (int step = 0; step < 600 && fired().empty(); ++step) {
      const Vector3 at = body->d_physical.position;
      const Vector3 toTarget(targetAt.x - at.x, targetAt.y - at.y, 0.0f);
      const float gap = toTarget.length();
      nearest = std::min(nearest, gap);
      if (a->d_state == ACT_NONE || a->isIdle()) {
        TSensedObject entry = entryFor(target, static_cast<std::uint32_t>(gap * gap), toTarget * (1.0f / gap));
        a->attack(&entry);
      }
      getProjData()->gameTime += 33;
      a->actuate();
      body->update();
      a->d_pWeapon->d_pW->update(33);  // the brain's weapon step: a triggered shot leaves
      gapAtShot = gap;
    }
    EXPECT_EQ(!fired().empty(), c.fires) << "the last gap " << gapAtShot;
    // It stops short of its target: timed at the run speed, the drive ran on for two seconds
    // at 20 a step, on over the target and past it.
    EXPECT_GT(nearest, FIRE_RANGE * 0.5f);
  }
}

}  // namespace
}  // namespace vehicle_fixture::air_vehicle_test
