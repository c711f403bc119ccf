// The sample level as its first mission: two signal masts at the valley's ends, shielded until
// a player's machine comes near each, are the targets whose deaths the level's script turns
// into a won mission (the GameOver screen); from the spawn points no fire brings one down, and
// the gun that guards the north mast hits the machine on its way there.
#include "SampleLevelFixture.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/GameCameraMachine.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/flow/IngameFE.h"
#include "Fenwold/flow/LoadingFE.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/AnimalTypes.h"
#include "ai/Brain.h"
#include "ai/GenericStaticObject.h"
#include "ai/WorldState.h"
#include "global/MultiplayerInfo.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"
#include "R3Adudez/ModelInst.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponElement.h"
#include "weapons/ElementDrawData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace first_mission_test {

using testing_support::AssertCapture;

namespace {

// A machine within this of a mast breaks its shield (the level script's containers).
constexpr float RELAY_RADIUS = 600.0f;

// A spawn point of the level script, by where it lies.
struct SpawnCase {
  std::int32_t x, y;
};

std::ostream& operator<<(std::ostream& out, const SpawnCase& c) { return out << "(" << c.x << ", " << c.y << ")"; }

class FirstMissionTest : public SampleLevelTest {
 public:
  void SetUp() override {
    SampleLevelTest::SetUp();
    if (HasFatalFailure()) return;
    link = &feLink();
    loadIngameFrontend();
    ASSERT_TRUE(IngameFE.IsInitialised());
    original = logic->viewRunner.getCurrent();
    logic->viewRunner.setCurrent(&play);
    link->ActiveController = 0;
    link->Semi.TotalMissions = 2;
    link->Semi.CurrentGame.BestTime[0] = NO_BEST_TIME;
    machine = logic->playerMachine(0);
    ASSERT_NE(machine, nullptr);
    beacon = CGenericStaticObject::from(logic->theObjectManager->findInNameTable("vale beacon"));
    ASSERT_NE(beacon, nullptr);
    southBeacon = CGenericStaticObject::from(logic->theObjectManager->findInNameTable("vale south beacon"));
    ASSERT_NE(southBeacon, nullptr);
    ASSERT_TRUE(beacon->GetCurrentPosition(northAt) && southBeacon->GetCurrentPosition(southAt));
  }
  void TearDown() override {
    if (logic && original) logic->viewRunner.setCurrent(original);
    resetIngameFrontendState();  // before the engines it holds go
    resetLoadingFrontendState();
    unloadFrontEndEngines();
    SampleLevelTest::TearDown();
  }
  CWorldMgr* world() { return proj->peekWorldMgr(); }
  // The machine comes into the level again at the point, as a dead player's machine does:
  // the old one goes and the next spawn point is the one asked for.
  void spawnAt(const SpawnCase& at) {
    CMultiplayerInfo& rules = logic->multiplayerInfo;
    std::uint32_t index = rules.getNumSpawnPoints();
    for (std::uint32_t i = 0; i < rules.getNumSpawnPoints(); ++i)
      if (rules.getSpawnPoint(i).x == at.x && rules.getSpawnPoint(i).y == at.y) index = i;
    if (index == rules.getNumSpawnPoints()) {  // a point of the test's own, facing the nearer mast
      const float x = static_cast<float>(at.x), y = static_cast<float>(at.y);
      const Vector3& mast =
          std::hypot(northAt.x - x, northAt.y - y) < std::hypot(southAt.x - x, southAt.y - y) ? northAt : southAt;
      TSpawnPoint point;
      point.x = at.x;
      point.y = at.y;
      point.heading = std::atan2(mast.y - y, mast.x - x);
      rules.d_spawnPoints.push_back(point);
    }
    logic->theObjectManager->queueDelete(machine);
    logic->theObjectManager->update();
    rules.nextSpawn = index;
    logic->spawnPlayerMachine(0);
    machine = logic->playerMachine(0);
    ASSERT_NE(machine, nullptr);
    Vector3 placed;
    ASSERT_TRUE(machine->GetCurrentPosition(placed));
    ASSERT_NEAR(placed.x, static_cast<float>(at.x), 1.0f);
    ASSERT_NEAR(placed.y, static_cast<float>(at.y), 1.0f);
  }
  // Every unit but the machine goes (the carriers' driven units stay with their carriers).
  void removeUnits() {
    CGameObjectManager& objects = *logic->theObjectManager;
    std::vector<CGameObject*> units;
    for (std::uint32_t i = 0; i < objects.GetNumObjects(); ++i) {
      CGameObject* object = objects.getObject(i);
      if (!object || object == machine || !isAnimalType(object->GetType())) continue;
      CResource* owner = nullptr;
      std::uint32_t ownerHandle = object->d_ownerHandle;
      const bool driven = ownerHandle && objects.acquireResource(ownerHandle, &owner) && owner &&
                          owner->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT &&
                          CGenericStaticObject::from(static_cast<CGameObject*>(owner)) &&
                          CGenericStaticObject::from(static_cast<CGameObject*>(owner))->d_pVehicle == object;
      if (!driven) units.push_back(object);
    }
    for (CGameObject* unit : units) objects.queueDelete(unit);
  }

  bool paused() {
    bool finished = false;
    return updateIngameFrontend(&finished);
  }
  std::string screen() const {
    return IngameFE.CurrentScreen < 0 ? "" : IngameFE.GetScreen(IngameFE.CurrentScreen)->IDString;
  }

  CFEGameLink* link = nullptr;
  CStateChain* original = nullptr;
  CStateChain play{VIEW_PLAY};
  AnimalVadad* machine = nullptr;
  CGenericStaticObject* beacon = nullptr;
  CGenericStaticObject* southBeacon = nullptr;
  Vector3 northAt, southAt;  // where the masts stand (a destroyed one goes)
};

// The machine's front as its model is drawn (and its camera follows it).
Vector3 machineFront(AnimalVadad* machine) {
  TCameraMachineView view;
  if (!readCameraMachine(machine, view)) return Vector3();
  return Vector3(view.modelOrientation(0, 0), view.modelOrientation(0, 1), 0.0f);
}

Vector3 flat(const Vector3& v) { return Vector3(v.x, v.y, 0.0f); }

// Every spawn point faces the nearer mast, a walk through the valley away: beyond the reach
// of the shield's relay by 800 and more (the south mast, clear of the land's rim margin where
// the machine's walk is taken over, stands 1,460 from the nearest point).
TEST_F(FirstMissionTest, EverySpawnPointFacesTheNearerMastAWalkThroughTheValleyAway) {
  Vector3 north, south;
  ASSERT_TRUE(beacon->GetCurrentPosition(north));
  ASSERT_TRUE(southBeacon->GetCurrentPosition(south));
  for (CGenericStaticObject* mast : {beacon, southBeacon}) {
    EXPECT_EQ(mast->d_team, 0);  // the enemy side: the machine's shots hurt it
    EXPECT_GT(mast->d_health, 0);
  }
  const CMultiplayerInfo& rules = logic->multiplayerInfo;
  ASSERT_EQ(rules.getNumSpawnPoints(), 4u);
  for (std::uint32_t i = 0; i < rules.getNumSpawnPoints(); ++i) {
    const TSpawnPoint& point = rules.getSpawnPoint(i);
    const Vector3 at(static_cast<float>(point.x), static_cast<float>(point.y), 0.0f);
    const Vector3 toNorth = flat(north) - at, toSouth = flat(south) - at;
    const Vector3 to = toNorth.length() < toSouth.length() ? toNorth : toSouth;
    EXPECT_NEAR(std::atan2(to.y, to.x), point.heading, 0.01) << i;
    EXPECT_GT(to.length(), RELAY_RADIUS + 800.0f) << i;
  }

  // The machine of this run stands at its point turned as the point says: the nearer mast lies
  // straight ahead of its model and its camera.
  step();
  Vector3 at;
  ASSERT_TRUE(machine->GetCurrentPosition(at));
  Vector3 to = flat(north - at).length() < flat(south - at).length() ? flat(north - at) : flat(south - at);
  to = to * (1.0f / to.length());
  const Vector3 front = machineFront(machine);
  EXPECT_GT(front.dot(to), std::cos(2.0f * 3.14159265f / 180.0f)) << front.x << " " << front.y;
}

// The lancer names the sample gun model, whose muzzle dummy stands 60 units along the barrel:
// the gun sits at the machine's mount turned as the machine aims, and the lancer's shots and
// muzzle flash leave from the dummy, ahead of the mount, not from the mount itself.
TEST_F(FirstMissionTest, TheLancersShotsLeaveFromItsGunsMuzzleDummy) {
  CVadadBrain* brain = machine->GetVadadBrain();
  ASSERT_NE(brain, nullptr);
  ASSERT_NE(brain->d_pWeaponSet, nullptr);
  WeaponDesc* lancer = brain->d_pWeaponSet->currentMechWeapon();
  ASSERT_NE(lancer, nullptr);
  EXPECT_STREQ(lancer->name, "PlayerLancer");
  ASSERT_NE(lancer->gunModel, nullptr);
  EXPECT_FLOAT_EQ(lancer->muzzleOffset.x, 60.0f);
  EXPECT_FLOAT_EQ(lancer->muzzleOffset.y, 0.0f);
  EXPECT_FLOAT_EQ(lancer->muzzleOffset.z, 0.0f);

  for (int i = 0; i < 5; ++i) step();
  // The gun is placed where a drawn pass shows it, from the pose the step left.
  brain->d_pWeaponSet->drawGuns();
  const Vector3 mount = lancer->gunModel->transform.translation;
  const Vector3 fromMount = lancer->launchPosition - mount;
  EXPECT_NEAR(fromMount.length(), 60.0f, 0.01f);
  const Vector3 alongGun = lancer->muzzleOffset.multiplyByMatrix(lancer->launchOrientation);
  EXPECT_NEAR(fromMount.x, alongGun.x, 0.01f);
  EXPECT_NEAR(fromMount.y, alongGun.y, 0.01f);
  EXPECT_NEAR(fromMount.z, alongGun.z, 0.01f);
  // The machine stands facing its target: the muzzle is ahead of the mount.
  const Vector3 front = machineFront(machine);
  EXPECT_GT(flat(fromMount).dot(front), 50.0f);
  // Each element launches where the weapon's muzzle is.
  for (std::int32_t i = 0; i < MAX_WEAPON_ELEMENTS; ++i) {
    if (WeaponElementDef* element = lancer->elements[i]) {
      EXPECT_NEAR((element->currentLaunchPoint - lancer->launchPosition).length(), 0.0f, 0.01f) << i;
    }
  }
}

// Shielded from the start, a mast takes no hurt from shots; a machine that comes near it drops
// its shield. One mast down leaves the mission running; the second wins it.
TEST_F(FirstMissionTest, BothMastsDownWinTheMissionAndShowGameOver) {
  for (int i = 0; i < 30; ++i) step();
  EXPECT_TRUE(beacon->d_invulnerable);
  EXPECT_TRUE(southBeacon->d_invulnerable);
  const Vector3 north = northAt, south = southAt;
  // The machine comes within the relay's reach of the south mast, then of the north one.
  ASSERT_NO_FATAL_FAILURE(spawnAt({static_cast<std::int32_t>(south.x) - 300, static_cast<std::int32_t>(south.y) + 300}));
  for (int i = 0; i < 30; ++i) step();
  EXPECT_FALSE(southBeacon->d_invulnerable);
  EXPECT_TRUE(beacon->d_invulnerable);
  southBeacon->takeDamage(static_cast<float>(southBeacon->d_health), machine);
  for (int i = 0; i < 30; ++i) step();
  EXPECT_FALSE(world()->d_levelOver);
  EXPECT_FALSE(paused());

  ASSERT_NO_FATAL_FAILURE(spawnAt({static_cast<std::int32_t>(north.x) + 300, static_cast<std::int32_t>(north.y) - 300}));
  for (int i = 0; i < 30; ++i) step();
  EXPECT_FALSE(beacon->d_invulnerable);
  // Hurt but standing, the mast leaves the mission running.
  const std::int32_t health = beacon->d_health;
  beacon->takeDamage(static_cast<float>(health - 1), machine);
  step();
  EXPECT_EQ(beacon->d_health, 1);
  EXPECT_FALSE(world()->d_levelOver);

  setenv("QUARNEL_TRACE", "1", 1);
  beacon->takeDamage(80.0f, machine);  // a lancer shot
  bool pausedNow = false;
  for (int i = 0; i < 30 && !world()->d_levelOver; ++i) step();  // the counter is asked twice a second
  EXPECT_TRUE(world()->d_levelOver);
  EXPECT_FALSE(world()->d_levelFailed);
  pausedNow = paused();
  unsetenv("QUARNEL_TRACE");
  EXPECT_TRUE(pausedNow);
  EXPECT_EQ(screen(), "GameOver");
  EXPECT_TRUE(MissionWon);
  EXPECT_NE(dir.readFile("quarnel.log").find("trace: mission won"), std::string::npos);
}

// The mission's time runs out: ten minutes after the level's start, with the masts standing,
// the level ends as lost (an idle player never wins). The game's clock is run on through the
// ten minutes without the world's steps in between (the level's units removed, the machine
// idle: nothing of the world matters but the clock the script's timer reads), then stepped.
TEST_F(FirstMissionTest, TheMissionIsLostWhenItsTenMinutesRunOut) {
  removeUnits();
  for (int i = 0; i < 30; ++i) step();
  const auto runClockTo = [&](std::uint32_t ms) {
    while (proj->getTime() < ms) {
      clock.advance(proj->getFrameTime());
      proj->advanceGameTime();
    }
    for (int i = 0; i < 30; ++i) step();  // the timer is asked twice a second
  };
  runClockTo(590000);
  EXPECT_FALSE(world()->d_levelOver) << "over before its ten minutes";
  setenv("QUARNEL_TRACE", "1", 1);
  runClockTo(601000);
  const bool pausedNow = paused();
  unsetenv("QUARNEL_TRACE");
  EXPECT_TRUE(world()->d_levelOver);
  EXPECT_TRUE(world()->d_levelFailed);
  EXPECT_TRUE(pausedNow);
  EXPECT_EQ(screen(), "GameOver");
  EXPECT_FALSE(MissionWon);
  EXPECT_GT(beacon->d_health, 0);
}

// What the trace of the machine's damage credits to one attacker: its hits (the "hurt by"
// lines naming it exactly: "vale gun" is not "vale gunship") and the damage of the "damage"
// lines that follow them (a hit on a dead machine has none).
struct Credited {
  int hits = 0;
  float damage = 0.0f;
};

Credited creditedTo(const std::string& log, const std::string& attacker) {
  Credited credited;
  bool theirs = false;
  std::istringstream lines(log);
  for (std::string text; std::getline(lines, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.rfind("trace: hurt by ", 0) == 0) {
      theirs = text == "trace: hurt by " + attacker;
      credited.hits += theirs;
    } else if (theirs && text.rfind("trace: damage ", 0) == 0) {
      credited.damage += std::stof(text.substr(14));
      theirs = false;
    }
  }
  return credited;
}

// Whether the log holds the line, whole.
bool hasLine(const std::string& log, const std::string& line) {
  std::istringstream lines(log);
  for (std::string text; std::getline(lines, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text == line) return true;
  }
  return false;
}

class FirstMissionGunTest : public FirstMissionTest, public testing::WithParamInterface<SpawnCase> {};

// The gun wakes for a machine standing on the ways to the north mast, turns to it, holds it
// and lands shots that the trace credits to the gun itself. The level's units go: the
// question here is the gun's alone. A machine that stands in the gun's fire for twenty
// seconds is hurt, not ended (the gun's part of the mission stays survivable).
TEST_P(FirstMissionGunTest, TheGunGuardingTheNorthMastHitsTheStandingMachine) {
  ASSERT_NO_FATAL_FAILURE(spawnAt(GetParam()));
  auto* gun = CGenericStaticObject::from(logic->theObjectManager->findInNameTable("vale gun"));
  ASSERT_TRUE(gun && gun->getBrain() && gun->getBrain()->d_pWorldState);
  const CWorldState& seen = *gun->getBrain()->d_pWorldState;
  const float whole = static_cast<float>(machine->d_maxHealth) + machine->getShieldMeter();
  bool targeted = false;
  setenv("QUARNEL_TRACE", "1", 1);
  // Twenty seconds.
  for (int i = 0; i < 600; ++i) {
    removeUnits();
    step();
    targeted = targeted || (seen.d_pClosestEnemy && seen.d_pClosestEnemy->d_handle == machine->getResourceHandle());
    ASSERT_FALSE(world()->d_levelOver) << "step " << i;  // the target still stands
  }
  unsetenv("QUARNEL_TRACE");
  EXPECT_TRUE(targeted);
  const Credited byGun = creditedTo(dir.readFile("quarnel.log"), "vale gun");
  EXPECT_GT(byGun.hits, 0);
  EXPECT_GT(byGun.damage, 0.0f);
  EXPECT_LT(byGun.damage, whole / 2.0f);
  EXPECT_FALSE(machine->isDead());
  EXPECT_GT(beacon->d_health, 0);
}

// Places on the valley floor on the way to the north mast, within the gun's waking range.
const SpawnCase NORTH_WAY[] = {{2500, 4600}, {2200, 5000}};

INSTANTIATE_TEST_SUITE_P(OnTheWayNorth, FirstMissionGunTest, testing::ValuesIn(NORTH_WAY));

// The level script's spawn points as they stand now.
const SpawnCase SPAWN_POINTS[] = {{2500, 1900}, {1880, 2720}, {2700, 3400}, {3500, 2200}};

// What a spell of the machine's primary fire did: the steps fired, and whether a shot of the
// machine's was seen.
struct Fired {
  int steps = 0;
  bool shotSeen = false;
};

class FirstMissionFireTest : public FirstMissionTest, public testing::WithParamInterface<SpawnCase> {
 protected:
  // One logic step with the machine's primary trigger held through its brain's input map (the
  // map a player's pad or mouse fills), then the view placed at the player's camera as the
  // in-game frame's draw places it: the machine aims along the ray through the screen centre.
  void stepFiring(bool first) {
    trigger.m_pressed0 = first ? fireMask : 0;
    trigger.m_held0 = first ? 0 : fireMask;
    step();
    logic->applyCurrentPlayerCamera();
  }

  // The primary trigger held for up to `steps` logic steps (until the object `until` names is
  // down, when given), the level's units removed each step.
  Fired holdFire(int steps, std::uint32_t until = 0);

  CInputMap trigger;
  std::uint32_t fireMask = 0;
};

// A static object brought down is released by the object manager within the step: it is
// looked up by its handle, never kept by pointer across steps.
bool standing(std::uint32_t handle) {
  const auto* object = CGenericStaticObject::from(gameObjectOfHandle(handle));
  return object && object->d_health > 0;
}

Fired FirstMissionFireTest::holdFire(int steps, std::uint32_t until) {
  Fired fired;
  CVadadBrain* brain = machine->GetVadadBrain();
  if (!brain) return fired;
  fireMask = brain->d_controls.mask[VC_FIRE_PRIMARY];
  brain->d_inputMap = &trigger;
  for (; fired.steps < steps && !world()->d_levelOver && !(until && !standing(until)); ++fired.steps) {
    removeUnits();
    stepFiring(fired.steps == 0);
    CGameObjectManager& objects = *logic->theObjectManager;
    for (std::uint32_t k = 0; k < objects.GetNumObjects() && !fired.shotSeen; ++k) {
      CGameObject* object = objects.getObject(k);
      fired.shotSeen = object && object->GetType() == WeaponElement::TYPE_ID &&
                       object->d_ownerHandle == machine->getResourceHandle() && object->d_team == machine->d_team;
    }
  }
  brain->d_inputMap = nullptr;
  return fired;
}

// The machine at any spawn point, turned to the nearer mast as the point turns it, holds its
// primary trigger for ten seconds: its shots leave, but the shielded masts take no hurt and
// the mission goes on.
TEST_P(FirstMissionFireTest, HoldingFireFromASpawnPointDoesNotWin) {
  ASSERT_NO_FATAL_FAILURE(spawnAt(GetParam()));
  const std::int32_t north = beacon->d_health, south = southBeacon->d_health;
  const Fired fired = holdFire(300);
  EXPECT_TRUE(fired.shotSeen);
  EXPECT_FALSE(world()->d_levelOver);
  EXPECT_EQ(beacon->d_health, north);
  EXPECT_EQ(southBeacon->d_health, south);
}

INSTANTIATE_TEST_SUITE_P(EverySpawnPoint, FirstMissionFireTest, testing::ValuesIn(SPAWN_POINTS));

class FirstMissionNearFireTest : public FirstMissionFireTest {};

// Within the relay's reach of a mast, turned to it, the machine's held fire brings it down
// within twenty seconds, and the trace credits the machine. None of its own shots hurts it.
TEST_P(FirstMissionNearFireTest, HoldingFireNearAMastBringsItDown) {
  ASSERT_NO_FATAL_FAILURE(spawnAt(GetParam()));
  Vector3 at;
  ASSERT_TRUE(machine->GetCurrentPosition(at));
  CGenericStaticObject* mast = flat(at - northAt).length() < 1000.0f ? beacon : southBeacon;
  const std::string mastName = mast->getInstanceName();
  const std::uint32_t mastHandle = mast->getResourceHandle();
  // The gun that guards the north mast is kept standing and silent: the question is the
  // machine's fire alone.
  auto* gun = CGenericStaticObject::from(logic->theObjectManager->findInNameTable("vale gun"));
  ASSERT_NE(gun, nullptr);
  gun->d_invulnerable = true;
  gun->d_health = 1000000;
  const std::string name = machine->getInstanceName() ? machine->getInstanceName() : "";
  setenv("QUARNEL_TRACE", "1", 1);
  const Fired fired = holdFire(600, mastHandle);
  unsetenv("QUARNEL_TRACE");
  EXPECT_TRUE(fired.shotSeen);
  EXPECT_FALSE(standing(mastHandle)) << "the mast still stands after " << fired.steps << " steps of fire";
  std::printf("%s down after %d steps of fire\n", mastName.c_str(), fired.steps);
  EXPECT_FALSE(world()->d_levelOver);  // the other mast stands
  const std::string log = dir.readFile("quarnel.log");
  EXPECT_TRUE(hasLine(log, "trace: destroyed " + mastName + " by player 1's machine"));
  const Credited bySelf = creditedTo(log, name);
  EXPECT_EQ(bySelf.hits, 0);
  EXPECT_FALSE(machine->isDead());
}

// Within the relay's reach of each mast (its radius is 600), on open ground before it: the
// firing spots the play-through walks to.
const SpawnCase NEAR_MASTS[] = {{2150, 5000}, {4000, 1000}};

INSTANTIATE_TEST_SUITE_P(NearEachMast, FirstMissionNearFireTest, testing::ValuesIn(NEAR_MASTS));

// The lancer's shell flies as its data says once the data's metres are world units: the
// weapons file gives 400 m/s rising by 300 m/s each second (at most 1200), the mech data 8
// units a metre, so a shell goes about 700 units in its first 200 ms, not 90. The age the hit
// trace gives is the shell's at the start of the step in whose travel it struck.
TEST_F(FirstMissionFireTest, TheLancersShellFliesItsDataInWorldUnitsAndItsHitIsTracedAtItsAge) {
  constexpr float UNITS_PER_METRE = 8.0f, INIT_SPEED = 400.0f, ACCELERATION = 300.0f, MAX_SPEED = 1200.0f;
  constexpr std::uint32_t STEP_MS = 33;
  // Path length after the steps that began at ages 0, 33, ... below `age`.
  const auto modelled = [&](std::uint32_t age) {
    float length = 0.0f;
    for (std::uint32_t at = 0; at < age; at += STEP_MS) {
      const float speed = std::min(MAX_SPEED, INIT_SPEED + ACCELERATION * static_cast<float>(at) / 1000.0f);
      length += speed * UNITS_PER_METRE * static_cast<float>(STEP_MS) / 1000.0f;
    }
    return length;
  };
  ASSERT_EQ(proj->getFrameTime(), STEP_MS);
  // Before the south mast, within its shield's reach but 500 from it (the shell's first steps
  // cover about 100 units each): the line to it is clear and it takes hits.
  ASSERT_NO_FATAL_FAILURE(spawnAt({3800, 1000}));
  CVadadBrain* brain = machine->GetVadadBrain();
  ASSERT_NE(brain, nullptr);
  fireMask = brain->d_controls.mask[VC_FIRE_PRIMARY];
  brain->d_inputMap = &trigger;

  // Each shell in flight, by handle (a handle comes back for a later shell): where it was last
  // and the length of its path so far.
  struct Flight {
    Vector3 last;
    float flown = 0.0f;
    std::uint32_t age = 0;
  };
  std::map<std::uint32_t, Flight> flights;
  setenv("QUARNEL_TRACE", "1", 1);
  std::size_t seen = 0;
  std::string hit;
  Flight struck;
  for (int steps = 0; steps < 450 && hit.empty(); ++steps) {
    removeUnits();
    stepFiring(steps == 0);
    CGameObjectManager& objects = *logic->theObjectManager;
    for (std::uint32_t k = 0; k < objects.GetNumObjects(); ++k) {
      auto* shell = dynamic_cast<WeaponElement*>(objects.getObject(k));
      if (!shell || shell->d_ownerHandle != machine->getResourceHandle()) continue;
      const ElementDrawData* d = shell->getDrawData();
      Flight& flight = flights[shell->getResourceHandle()];
      if (shell->getAge() <= STEP_MS || shell->getAge() < flight.age) flight = Flight{d->launchPosition};
      if (d->expired) continue;  // struck: it stays where it struck
      flight.flown += (d->position - flight.last).length();
      flight.last = d->position;
      flight.age = shell->getAge();
      EXPECT_NEAR(flight.flown, modelled(flight.age), 1.0f) << "age " << flight.age;
    }
    // The mast's first blow from a shell (not its blast), as the trace gives it.
    const std::string log = dir.readFile("quarnel.log");
    for (std::size_t at = log.find("trace: shot ", seen); at != std::string::npos && hit.empty();
         at = log.find("trace: shot ", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      if (line.find(" hit ") == std::string::npos || line.find("vale south beacon") == std::string::npos) continue;
      const auto flight = flights.find(static_cast<std::uint32_t>(std::strtoul(line.c_str() + 12, nullptr, 16)));
      if (flight == flights.end()) continue;
      hit = line;
      struck = flight->second;
    }
    seen = log.size();
  }
  unsetenv("QUARNEL_TRACE");
  brain->d_inputMap = nullptr;
  ASSERT_FALSE(hit.empty()) << "no shell reached the mast";

  const std::size_t aged = hit.find(" aged ");
  ASSERT_NE(aged, std::string::npos) << hit;
  const auto age = static_cast<std::uint32_t>(std::strtoul(hit.c_str() + aged + 6, nullptr, 10));
  // The shell struck within the step that began at the traced age: it had flown as far as
  // that age gives, and far beyond the hundred units the data read as world units would give.
  EXPECT_EQ(struck.age, age) << hit;
  EXPECT_NEAR(struck.flown, modelled(age), 1.0f) << hit;
  EXPECT_GT(modelled(age + STEP_MS), 300.0f) << hit;
}

}  // namespace

}  // namespace first_mission_test
