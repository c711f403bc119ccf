// A level of generic static objects over 600 fixed steps: a carrier on its route whose spawner
// releases infantry onto two exit routes, and a bunker firing at an enemy vehicle that comes
// and goes. A script (carrier_bunker.py) sets the carrier's waypoint and speed, the enemy's
// distance and the infantry's deaths; the stock, the listed units, the route counts, the
// carrier's hold, the bunker's engagement, its shots and the enemy's health are checked step
// by step against the model of the same script.
#include "StaticObjectFixture.h"
#include "ai/AnimalClasses.h"
#include "ai/PathFollower.h"
#include "ai/WorldState.h"
#include "support/AssertCapture.h"
#include "ai/AnimalTypes.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace carrier_bunker_scenario_test {

using namespace static_object_fixture;

namespace {

constexpr std::uint32_t CARRIER = 3, INFANTRY = 4, ENEMY = 5;
constexpr std::uint32_t STEP_MS = 33;

class CarrierBunkerScenarioTest : public StaticObjectWorld {
 protected:
  void SetUp() override {
    StaticObjectWorld::SetUp();
    define(CARRIER, ANIMAL_LANDVEHICLE_ISC, MOTION_GROUND_VEHICLE);
    define(INFANTRY, ANIMAL_BLOKE_ISC);
    define(ENEMY, ANIMAL_LANDVEHICLE_EF);
  }
  CSpawner* spawner(const component_fixture::SpawnerKeys& keys) {
    std::unique_ptr<CBlock> block = parse(component_fixture::spawnerText(keys));
    if (!block || !objects->createObjectByName("Spawner", block.get(), 0)) return nullptr;
    return dynamic_cast<CSpawner*>(named(keys.name.c_str()));
  }
  CGameObject* alive(std::uint32_t handle) {
    CResource* r = nullptr;
    if (!handle || !objects->acquireResource(handle, &r)) return nullptr;
    return static_cast<CGameObject*>(r);
  }
};

TEST_F(CarrierBunkerScenarioTest, TheCarrierReleasesInfantryAndTheBunkerFightsAsTheModelSays) {
#ifndef QUARNEL_AIVEHICLES_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#else
  const std::string python = QUARNEL_AIVEHICLES_PYTHON;
  const std::string model = std::string(QUARNEL_AIVEHICLES_TEST_DIR) + "/carrier_bunker.py";
  const std::string script = scratch.path() + "/script.txt";
  ASSERT_EQ(std::system((python + " " + model + " script " + script).c_str()), 0);

  ASSERT_TRUE(loadPaths({component_fixture::pathText("convoy",
                                                     {"Can_Spawn_ground", "Stop_to_spawn Can_Spawn_ground", "",
                                                      "Stop_to_spawn Can_Spawn_ground"}),
                         component_fixture::pathText("exit0", {"", ""}), component_fixture::pathText("exit1", {"", ""})}));
  GsoKeys carrierKeys;
  carrierKeys.set("instancename", "carrier").set("Permanently_active", "1").set("Shutdown_Range", "500");
  carrierKeys.motion = "Is_moving\t1\nVehicle_type\t" + std::to_string(CARRIER) + "\nVehicle_route\tconvoy\n";
  component_fixture::SpawnerKeys dropKeys;
  dropKeys.name = "drop";
  dropKeys.team = 1;
  dropKeys.positionParent = dropKeys.controlParent = "carrier";
  dropKeys.routes[0] = "exit0";
  dropKeys.routes[1] = "exit1";
  dropKeys.resources = {component_fixture::resource(INFANTRY, 8, 3, 400, 2500, 1, 1, 4, "Exit_route0 Exit_route1 ")};
  GsoKeys bunkerKeys;
  bunkerKeys.set("instancename", "bunker").set("Position", "0, 20000, 0").set("Permanently_active", "1");
  bunkerKeys.set("Activation_Range", "1000").set("Shutdown_Range", "1500");

  testing_support::AssertCapture asserts;
  CGenericStaticObject* carrier = gso(carrierKeys);
  CSpawner* drop = spawner(dropKeys);
  CGenericStaticObject* bunker = gso(bunkerKeys);
  ASSERT_TRUE(carrier && drop && bunker);
  drop->postLoad();
  carrier->postLoad();
  bunker->postLoad();
  CAnimal* vehicle = carrier->getVehicle();
  ASSERT_TRUE(vehicle && vehicle->getPathFollower() && vehicle->motion());
  // The script drives the carrier: its vehicle's own steps are off, its waypoint and speed set.
  vehicle->d_enabled = false;
  CPathFollower* follower = vehicle->getPathFollower();

  // The bunker's gun: one shell at a time, a second between shots.
  Element_PROJECTILE* gun = element(0, 3000, 0, 1, 5);
  gun->AICheckLineOfSight = false;
  gun->RecoilTime = 1000;
  bunker->d_pWeapons = aiWeapon({gun})->d_pW;
  ASSERT_TRUE(bunker->d_pBrain);
  bunker->d_pBrain->d_permanentlyActive = true;  // a player is always near
  CAnimal* enemy = make(ENEMY, Vector3(1000.0f, 20000.0f, 0.0f));
  ASSERT_TRUE(enemy);
  enemy->d_health = enemy->d_maxHealth = 100;
  const std::uint32_t enemyHandle = enemy->getResourceHandle();

  std::ifstream in(script);
  std::ofstream trace(scratch.path() + "/trace.txt");
  std::string line;
  std::size_t shots = 0;
  for (std::uint32_t i = 0; i < 600 && std::getline(in, line); ++i) {
    std::istringstream words(line);
    std::uint32_t at = 0, distance = 0;
    std::int32_t waypoint = 0, kill = 0;
    float speed = 0.0f;
    words >> at >> waypoint >> speed >> distance >> kill;
    ASSERT_EQ(at, i);
    follower->d_targetWayPoint = waypoint;
    vehicle->motion()->d_physical.currentSpeed = speed;
    if (kill) {
      for (auto* u = drop->d_resourceDef[0].units; u; u = u->next)
        if (CGameObject* unit = alive(u->handle); unit && unit->d_health > 0) {
          unit->d_health = 0;
          break;
        }
    }
    // The level has no collision tree, so the senses see nothing of their own: the bunker is
    // told what they would see, the enemy at its distance while it lives.
    CWorldState& ws = *bunker->d_pBrain->d_pWorldState;
    CGameObject* target = alive(enemyHandle);
    if (target && target->d_health > 0) {
      ws.d_enemies[0] = entryFor(target, distance * distance);
      ws.d_numEnemies = 1;
      ws.d_pClosestEnemy = &ws.d_enemies[0];
      ws.d_enemySeen = ws.d_enemyHeard = true;
    } else {
      ws.d_numEnemies = 0;
      ws.d_pClosestEnemy = nullptr;
      ws.d_enemySeen = ws.d_enemyHeard = false;
    }
    getProjData()->setFrameTime(STEP_MS);
    step(STEP_MS);
    // Every shell that leaves hits the enemy.
    for (; shots < fired().size(); ++shots)
      if (CGameObject* hit = alive(enemyHandle); hit && hit->d_health > 0) hit->takeDamage(10.0f, bunker);
    CGameObject* after = alive(enemyHandle);
    const CSpawner::TResource& record = drop->d_resourceDef[0];
    trace << i << ' ' << waypoint << ' ' << record.remaining << ' ' << record.liveCount() << ' '
          << drop->d_unitsOnPaths[0] << ' ' << drop->d_unitsOnPaths[1] << ' ' << int(vehicle->d_stopRequested) << ' '
          << int(bunker->d_engaged) << ' ' << shots << ' ' << (after ? std::max(after->d_health, 0) : 0) << '\n';
  }
  trace.close();
  bunker->d_pWeapons = nullptr;  // the fixture releases the gun
  EXPECT_EQ(std::system((python + " " + model + " check " + script + " " + scratch.path() + "/trace.txt").c_str()), 0);
#endif
}

}  // namespace

}  // namespace carrier_bunker_scenario_test
