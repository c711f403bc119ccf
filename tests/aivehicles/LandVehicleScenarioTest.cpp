// A land vehicle's run: an enemy-side vehicle on the ground-vehicle motion drives at an allied
// unit, attacks it as the behaviour states would ask (a new attack whenever the actuator is
// idle) and kills it, over 600 fixed steps. The positions it reaches are checked against the
// numpy model of the vehicle physics fed with the speeds and headings the actuator asked for.
#include "VehicleFixture.h"

#include "ai/AIMap.h"
#include "ai/LandVehicleAI.h"
#include "ai/LandVehicleActuator.h"
#include "weapons/WeaponElement.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <cmath>
#include <fstream>

namespace vehicle_fixture::land_vehicle_scenario_test {
namespace {

constexpr std::uint32_t EF_SLOT = 1, ISC_SLOT = 2;
constexpr std::uint32_t STEPS = 600;
constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint16_t GROUND = 100;

void giveParts(CBrain* brain) {
  auto* unit = dynamic_cast<CAnimal*>(brain->getOurGameObject());
  if (!brain->d_pMotion)
    brain->d_pMotion = unit && unit->d_controllerIdx == MOTION_GROUND_VEHICLE ? static_cast<CObjAnimInstance*>(new CGroundVehicleMotion)
                                                                               : new CNoMotion;
  if (!brain->d_pWorldState) brain->d_pWorldState = new CLandVehicleWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CLandVehicleAI(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) brain->d_pActuator = new CLandVehicleActuator(brain);
}

class Shell : public WeaponElement {
 public:
  Shell() { contactDamage = 25; }
  void reportKill(CGameObject*) override { ++kills; }
  int kills = 0;
};

class LandVehicleScenarioTest : public VehicleWorld {
 protected:
  void SetUp() override {
    VehicleWorld::SetUp();
    CBrain::s_giveParts = giveParts;
    auto map = std::make_unique<CAIMap>(32);
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 32; ++x) map->setCell(x, y, GROUND);
    getWorldMgr()->setAIMap(std::move(map));
    TAnimalDefSlot& ef = define(EF_SLOT, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
    TVehicleDefinition& v = *ef.aiDef.d_pVehiclePhysicsDef;
    v = TVehicleDefinition{};
    v.topspeed = 12.0f;
    v.maxacceleration = 1.5f;
    v.maxdeceleration = 2.5f;
    v.hoverheight = 20.0f;
    v.skidfactor = 0.5f;
    v.maxangularvelocity = 0.06f;
    v.maxangularacceleration = 0.01f;
    v.maxpitch = 0.2f;
    v.maxpitchchange = 0.02f;
    v.pitchaccelerationfactor = 0.05f;
    v.pitchvelocityfactor = 0.01f;
    v.maxroll = 0.25f;
    v.maxrollchange = 0.03f;
    v.rollfactor = 2.0f;
    v.allowpitching = 1;
    v.corners[0] = Vector3(60, 40, 0);
    v.corners[1] = Vector3(60, -40, 0);
    v.corners[2] = Vector3(-60, -40, 0);
    v.corners[3] = Vector3(-60, 40, 0);
    define(ISC_SLOT, ANIMAL_LANDVEHICLE_ISC);
    getProjData()->gameTime = 1000;
  }
};

TEST_F(LandVehicleScenarioTest, AnEnemyVehicleDrivesUpFiresAndKills) {
  CAnimal* ef = make(EF_SLOT, Vector3(500, 1600, 120));
  CAnimal* isc = make(ISC_SLOT, Vector3(3000, 1600, 120));
  ASSERT_TRUE(ef && isc);
  auto* body = dynamic_cast<CGroundVehicleMotion*>(ef->getBrain()->getMotionController());
  ASSERT_TRUE(body);
  isc->getBrain()->getMotionController()->d_physical.position = Vector3(3000, 1600, 120);
  isc->d_health = 100;
  ef->getBrain()->restart();
  auto* actuator = dynamic_cast<CLandVehicleActuator*>(ef->getBrain()->d_pActuator);
  ASSERT_TRUE(actuator);
  actuator->d_runSpeed = 12.0f * 1000.0f / STEP_MS;  // the top speed per second
  Element_PROJECTILE* gun = element(0, 600);
  gun->AICheckLineOfSight = false;
  gun->RecoilTime = 300;
  actuator->d_pWeapon = aiWeapon({gun});
  actuator->d_pWeapon->d_pW->infiniteAmmo = 1;
  actuator->d_pWeapon->d_fireRangeDrawn = 1;
  actuator->d_pWeapon->d_fireRangeOffset = 500;

  const std::string run = scratch.path() + "/run.txt";
  std::ofstream out(run);
  const TVehicleDefinition& v = *mgr->d_def.d_animalDef[EF_SLOT].aiDef.d_pVehiclePhysicsDef;
  out << "def";
  for (const float* f = &v.topspeed; f <= &v.rollfactor; ++f) out << ' ' << *f;
  out << ' ' << v.allowpitching;
  for (const Vector3& c : v.corners) out << ' ' << c.x << ' ' << c.y << ' ' << c.z;
  const Vector3 start = body->d_physical.position;
  out.precision(9);
  out << "\nstart " << start.x << ' ' << start.y << ' ' << start.z << ' ' << GROUND << '\n';

  Shell shell;
  std::size_t hits = 0;
  int attacks = 0, moves = 0;
  std::uint32_t killStep = 0;
  for (std::uint32_t step = 0; step < STEPS; ++step) {
    getProjData()->gameTime += STEP_MS;
    if (actuator->isIdle() && !isc->getBrain()->d_pWorldState->d_amDead) {
      const Vector3 me = body->d_physical.position;
      const Vector3 d = Vector3(3000, 1600, 120) - me;
      TSensedObject entry = entryFor(isc, static_cast<std::uint32_t>(d.lengthSquared()));
      entry.d_direction = Vector3(d).normalise();
      if (actuator->attack(&entry)) {
        ++attacks;
        moves += actuator->d_state == ACT_MOVE;
      }
    }
    actuator->actuate();
    const float speed = body->d_physical.demandedSpeed > 0.0f ? v.topspeed : 0.0f;
    const Vector3 heading = body->d_physical.heading;
    body->update();
    actuator->d_pWeapon->d_pW->update(STEP_MS);
    // Every shell that leaves hits the allied unit.
    for (; hits < fired().size(); ++hits) {
      isc->getBrain()->d_pSenses->onHit(&shell, 0, 0);
      if (isc->getBrain()->d_pWorldState->d_amDead && !killStep) killStep = step;
    }
    const Vector3& p = body->d_physical.position;
    out << "step " << step << ' ' << speed << ' ' << heading.x << ' ' << heading.y << ' ' << heading.z << ' ' << p.x
        << ' ' << p.y << ' ' << p.z << '\n';
  }
  out.close();

  EXPECT_GT(moves, 0);
  EXPECT_GT(attacks, moves);
  EXPECT_EQ(fired().size(), 4u);  // 100 health, 25 a shell
  EXPECT_EQ(isc->d_health, 0);
  EXPECT_EQ(shell.kills, 1);
  EXPECT_GT(killStep, 0u);
  for (const auto& shot : fired()) EXPECT_GT(shot.direction.x, 0.99f);
  // It stopped within the gun's reach.
  EXPECT_LT(3000.0f - body->d_physical.position.x, 600.0f);

#ifdef QUARNEL_AIVEHICLES_PYTHON
  const std::string command = std::string(QUARNEL_AIVEHICLES_PYTHON) + " " + QUARNEL_AIVEHICLES_TEST_DIR +
                              "/vehicle_run.py " + QUARNEL_AIVEHICLES_TEST_DIR + "/../Physics/vehicle_oracle.py " + run;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  char line[512] = {};
  const bool answered = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  ASSERT_TRUE(answered);
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(std::string(line), "ok 600\n");
#endif
}

// The sample world's tanks: a top speed of 48 a logic step (about 1,450 units a second), run
// speed 48 a second. Sent towards a firing position, the drive is timed at the speed the
// body really covers ground at: it comes to rest short of the firing distance, not past the
// target and on over whatever lies beyond.
TEST_F(LandVehicleScenarioTest, ADriveToAFiringPositionEndsShortOfIt) {
  TVehicleDefinition& v = *mgr->d_def.d_animalDef[EF_SLOT].aiDef.d_pVehiclePhysicsDef;
  v.topspeed = 48.0f;
  v.maxacceleration = 2.0f;
  v.maxdeceleration = 4.0f;
  v.maxangularvelocity = 2.0f;
  v.maxangularacceleration = 0.5f;
  constexpr float FIRE_RANGE = 500.0f;
  constexpr float START_X = 300.0f;
  const struct {
    float gap;
    bool drives;  // a drive longer than a second is made; a shorter one counts as there
  } cases[] = {{1200.0f, false}, {1800.0f, false}, {2600.0f, true}};
  float row = 400.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    row += 600.0f;
    const Vector3 targetAt(START_X + c.gap, row, 120.0f);
    CAnimal* ef = make(EF_SLOT, Vector3(START_X, row, 120.0f));
    CAnimal* isc = make(ISC_SLOT, targetAt);
    ASSERT_TRUE(ef && isc);
    auto* body = dynamic_cast<CGroundVehicleMotion*>(ef->getBrain()->getMotionController());
    ASSERT_TRUE(body);
    isc->getBrain()->getMotionController()->d_physical.position = targetAt;
    ef->getBrain()->restart();
    auto* actuator = dynamic_cast<CLandVehicleActuator*>(ef->getBrain()->d_pActuator);
    ASSERT_TRUE(actuator);
    actuator->d_runSpeed = 48.0f;
    Element_PROJECTILE* gun = element(0, FIRE_RANGE);
    gun->AICheckLineOfSight = false;
    actuator->d_pWeapon = aiWeapon({gun});
    actuator->d_pWeapon->d_fireRangeDrawn = 1;
    actuator->d_pWeapon->d_fireRangeOffset = static_cast<std::int32_t>(FIRE_RANGE);

    const float startX = body->d_physical.position.x;
    TSensedObject entry = entryFor(isc, static_cast<std::uint32_t>(c.gap * c.gap));
    ASSERT_TRUE(actuator->attack(&entry));
    EXPECT_EQ(actuator->d_state == ACT_MOVE, c.drives);
    // The drive runs its time out; then the vehicle is stopped and brakes to rest.
    for (std::uint32_t step = 0; step < 200 && actuator->d_state == ACT_MOVE; ++step) {
      getProjData()->gameTime += STEP_MS;
      actuator->actuate();
      body->update();
    }
    actuator->stop();
    for (std::uint32_t step = 0; step < 100 && body->d_pVehiclePhysics->getSpeed() != 0.0f; ++step) {
      getProjData()->gameTime += STEP_MS;
      actuator->actuate();
      body->update();
    }
    const float restX = body->d_physical.position.x;
    if (c.drives) {
      EXPECT_GT(restX - startX, 1000.0f);
    }
    EXPECT_LT(restX, targetAt.x - FIRE_RANGE) << "rests " << targetAt.x - restX << " from its target";
  }
}

}  // namespace
}  // namespace vehicle_fixture::land_vehicle_scenario_test
