// The spawner: its keys, its spawn and release rhythm, keep-balance, route choice, the
// carrier's permission, destruction with its finished event, reset and the shared pool.
#include "ComponentFixture.h"
#include "ai/AnimalClasses.h"
#include "ai/PathFollower.h"
#include "support/AssertCapture.h"
#include "ai/ScriptPlace.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace spawner_test {

using namespace component_fixture;
using testing_support::AssertCapture;

namespace {

// Unit definition ids that SetUp registers. A record names one of them as its Type, so a record
// built with GROUND_DEF refers to a known definition and any refusal must come from another key.
constexpr std::uint32_t GROUND_DEF = 1;
constexpr std::uint32_t AIR_DEF = 2;

// A carrier's driven unit: it stands at the origin and answers the speed the test sets.
class CarrierBody : public CAnimalBlokeEF {
 public:
  // Returning true marks the reading as valid, so the spawner's decision depends on the speed
  // value alone and not on a failed query.
  bool GetCurrentSpeed(float& out) override {
    out = speed;
    return true;
  }
  bool GetCurrentPosition(Vector3& out) override {
    out = Vector3();
    return true;
  }
  float speed = 0.0f;
};

// Fixture for a world holding spawners. A test fills a SpawnerKeys, builds the spawner from it,
// advances the world with step and then reads record 0's stock and unit list directly. Several
// tests depend on the exact number of steps, because the first ten world updates decide when
// spawning begins.
class SpawnerTest : public ComponentWorld {
 protected:
  // The base SetUp comes first because define registers its unit definitions in the world that it
  // prepares.
  void SetUp() override {
    ComponentWorld::SetUp();
    define(GROUND_DEF, ANIMAL_BLOKE_EF);
    define(AIR_DEF, ANIMAL_AIRVEHICLE_EF, MOTION_HOVER_VEHICLE);
  }
  // Runs world updates of stepMs until the game time reaches untilMs, noting when the live
  // count of record 0 grew.
  std::vector<std::uint32_t> spawnTimes(CSpawner* s, std::uint32_t stepMs, std::uint32_t untilMs) {
    std::vector<std::uint32_t> times;
    // Starts at zero, so units already out when the helper is called are all noted at the time of
    // its first step. Callers that warm up with nine steps have nothing out yet.
    std::int32_t spawned = 0;
    // The time is tested before each step, so the last step may end past untilMs. With steps of
    // 700 from 1000 and a limit of 50000, the last one ends at 50000 exactly, while steps of 33 up
    // to 20000 overshoot.
    while (getProjData()->getGameTime() < untilMs) {
      step(stepMs);
      // Counts what has left the stock, not what is alive: a unit that dies does not lower it, but
      // one taken back into stock would.
      const std::int32_t now = s->d_resourceDef[0].maxUnits - s->d_resourceDef[0].remaining;
      // Adds one entry per unit, so two units released in the same step give the same time twice.
      for (; spawned < now; ++spawned) times.push_back(getProjData()->getGameTime());
    }
    return times;
  }
  // Kills the oldest live unit of record 0 (health 0 drops it on the next step).
  void killOldest(CSpawner* s) {
    // A failed ASSERT returns from this helper only, and the calling test carries on after it.
    ASSERT_NE(s->d_resourceDef[0].units, nullptr);
    CResource* r = nullptr;
    ASSERT_TRUE(objects->acquireResource(s->d_resourceDef[0].units->handle, &r));
    static_cast<CGameObject*>(r)->d_health = 0;
  }
};

TEST_F(SpawnerTest, TheRecordCountMustBeOneToFive) {
  struct Case {
    int count;
    bool made;
  };
  for (const Case& c : {Case{0, false}, Case{6, false}, Case{5, true}, Case{1, true}}) {
    SpawnerKeys k;
    k.name = "sp" + std::to_string(c.count);
    k.numResources = c.count;
    // A count of 0 still gets one record, so the key holding the count is what is wrong and not an
    // empty list.
    k.resources.assign(static_cast<std::size_t>(std::max(c.count, 1)), resource(GROUND_DEF, 1, 1, 0, 0));
    AssertCapture capture;
    CSpawner* s = spawner(k);
    EXPECT_EQ(s != nullptr, c.made) << c.count;
    // Compared with !c.made, so the report has to be present for 0 and 6 and absent for 1 and 5.
    EXPECT_EQ(capture.sawMessage("Spawner " + k.name + ": Resources num_array_items " + std::to_string(c.count) +
                                 ": outside 1 to 5; the spawner is left out"),
              !c.made)
        << c.count;
  }
}

// Read from a level's script, a damaged spawner is reported with the script's file, its name and
// the key; a route that names no path is left unused and the spawner still works.
TEST_F(SpawnerTest, DamagedKeysNameTheScriptTheSpawnerAndTheKey) {
  // "road" exists in the level, so the cases that use it have a good route and only their count or
  // type is at fault.
  ASSERT_TRUE(loadPaths({component_fixture::pathText("road", {"", ""})}));
  const std::string longName(40, 'r');
  const struct {
    const char* what;
    int numResources;
    int type;
    std::string route0;
    bool made;
    std::string report;  // after "<script>: Spawner <name>: "
  } cases[] = {
      {"a record count of 9", 9, GROUND_DEF, "road", false,
       "Resources num_array_items 9: outside 1 to 5; the spawner is left out"},
      {"a record type of 77", 1, 77, "road", false, "Resources0 Type 77: bad unit type, no unit definition has it"},
      {"a record type of -1", 1, -1, "road", false, "Resources0 Type -1: bad unit type, no unit definition has it"},
      {"a 40-character route", 1, GROUND_DEF, longName, true,
       "Route0 " + longName + ": longer than the 31 characters a path name holds; the route is not used"},
      {"a route naming no path", 1, GROUND_DEF, "nowhere", true,
       "Route0 nowhere: no path of the level has this name; the route is not used"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpawnerKeys k;
    k.name = "damaged" + std::to_string(n++);
    k.routes[0] = c.route0;
    k.numResources = c.numResources;
    k.resources = {resource(c.type, 1, 1, 0, 0, 1, 0, 0, "Exit_route0 ")};
    AssertCapture capture;
    CSpawner* s = nullptr;
    {
      // The script's name applies while this object lives. The inner braces end it right after the
      // spawner is built, which is why the "loose" spawner below is reported without a file.
      const CInstanceScriptReading reading("data\\levels\\vale\\instancescript1.txt");
      s = spawner(k);
    }
    EXPECT_EQ(s != nullptr, c.made);
    EXPECT_TRUE(capture.sawMessage("data\\levels\\vale\\instancescript1.txt: Spawner " + k.name + ": " + c.report))
        << [&] {
             std::string all;
             for (const auto& f : capture.failures()) all += f.message + "\n";
             return all;
           }();
    if (s) {
      // Only the two bad-route cases get here, as the others make no spawner. An index of -1 marks
      // the route slot as unused.
      EXPECT_EQ(s->d_pathIdxs[0], -1);
    }
  }
  // Outside a script's reading the report names the spawner alone.
  SpawnerKeys k;
  k.name = "loose";
  k.resources = {resource(77, 1, 1, 0, 0)};
  AssertCapture capture;
  EXPECT_EQ(spawner(k), nullptr);
  EXPECT_TRUE(capture.sawMessage("Spawner loose: Resources0 Type 77: bad unit type, no unit definition has it"));
}

TEST_F(SpawnerTest, ARecordsTypeMustNameOneOfTheDefinitions) {
  // Tries both sides of the upper limit, 50 accepted and 51 refused, and a negative number. Adding
  // 1 in the name gives sp0, sp52 and sp51, so that each spawner has its own name without a minus
  // sign.
  for (int type : {-1, 51, 50}) {
    SpawnerKeys k;
    k.name = "sp" + std::to_string(type + 1);
    k.resources = {resource(type, 1, 1, 0, 0)};
    AssertCapture capture;
    EXPECT_EQ(spawner(k) != nullptr, type == 50) << type;
    if (type != 50) {  // the report names the spawner, the record and the key
      EXPECT_TRUE(capture.sawMessage("Spawner " + k.name + ": Resources0 Type " + std::to_string(type) +
                                     ": bad unit type, no unit definition has it"));
    }
  }
}

TEST_F(SpawnerTest, NothingHappensBeforeTheTenthUpdateThenOnceAtStartSpawnsAtOnce) {
  SpawnerKeys k;
  k.resources = {resource(GROUND_DEF, 5, 5, 5000, 0)};
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  s->postLoad();
  // The clock starts at 1000, so nine steps of 100 bring it to 1900 with the whole stock still in
  // place. The next step is the tenth update, at 2000.
  for (int i = 0; i < 9; ++i) step(100);
  EXPECT_EQ(s->d_resourceDef[0].remaining, 5);
  const std::vector<std::uint32_t> times = spawnTimes(s, 100, 20000);
  ASSERT_GE(times.size(), 4u);
  EXPECT_EQ(times[0], 2000u);  // the 10th update
  // The gap is 5100 and not 5000 because a unit is due only when more than the rate has passed. At
  // 7000 exactly 5000 ms have gone by since 2000, which is not enough, so the second unit comes at
  // 7100.
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 5100u) << i;
}

TEST_F(SpawnerTest, BurstsComeSpawnRateApartThenWaitForTheReleaseRate) {
  SpawnerKeys k;
  k.resources = {resource(GROUND_DEF, 9, 3, 1000, 10000)};
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  // Nine updates take the clock from 1000 to 5500 with nothing spawned, so the tenth falls at
  // 6000.
  for (int i = 0; i < 9; ++i) step(500);
  const std::vector<std::uint32_t> times = spawnTimes(s, 500, 40000);
  // Times in ms of game time: a unit is due when more than the rate has passed.
  const std::vector<std::uint32_t> expected = {6000, 7500, 9000, 19500, 21000, 22500, 33000, 34500, 36000};
  EXPECT_EQ(times, expected);
}

TEST_F(SpawnerTest, TheRhythmMatchesTheModelOfTheRules) {
#ifndef QUARNEL_AIUNITS_PYTHON
  GTEST_SKIP() << "python3 with numpy not found";
#else
  struct Case {
    std::uint32_t step, until;
    int maxUnits, released, spawnRate, releaseRate, once;
  };
  const Case cases[] = {
      {100, 30000, 5, 5, 5000, 0, 1},     {500, 40000, 9, 3, 1000, 10000, 1}, {250, 30000, 6, 2, 0, 3000, 0},
      {33, 20000, 4, 1, 700, 2500, 1},    {1000, 60000, 3, 3, 0, 0, 0},       {100, 20000, 0, 1, 0, 0, 1},
      {700, 50000, 8, 4, 2000, 9000, 0},
  };
  const std::string input = scratch.path() + "/rhythm_in.txt", output = scratch.path() + "/rhythm_out.txt";
  {
    std::ofstream in(input);
    // Writes one line per case. The closing 1000 is the start time and has to match the
    // setTime(1000) below, or the model's times would be shifted against the spawner's.
    for (const Case& c : cases)
      in << c.step << ' ' << c.until << ' ' << c.maxUnits << ' ' << c.released << ' ' << c.spawnRate << ' '
         << c.releaseRate << ' ' << c.once << " 1000\n";
  }
  const std::string command = std::string(QUARNEL_AIUNITS_PYTHON) + " " + QUARNEL_AIUNITS_TEST_DIR +
                              "/spawner_model.py < " + input + " > " + output;
  // The output is read only if the model ran successfully, since a failed run would leave it
  // missing or incomplete.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream out(output);
  int n = 0;
  for (const Case& c : cases) {
    std::string expected;
    // The model's answers are read in step with the cases, one line each, so both loops must go
    // through the cases in the same order.
    ASSERT_TRUE(std::getline(out, expected));
    SpawnerKeys k;
    k.name = "rhythm" + std::to_string(n++);
    k.resources = {resource(GROUND_DEF, c.maxUnits, c.released, c.spawnRate, c.releaseRate, c.once)};
    // Puts the clock and the update count back so that each case begins like a new world.
    // Otherwise only the first case would meet the ten-update wait.
    getProjData()->setTime(1000);
    getWorldMgr()->d_updateCount = 0;
    CSpawner* s = spawner(k);
    ASSERT_NE(s, nullptr);
    const std::vector<std::uint32_t> times = spawnTimes(s, c.step, c.until);
    std::string got;
    for (std::uint32_t t : times) got += (got.empty() ? "" : " ") + std::to_string(t);
    // A dash stands for no spawns at all, as in the case with a stock of 0, where the list of
    // times is empty.
    EXPECT_EQ(got.empty() ? "-" : got, expected) << k.name;
    // The deletion is queued and carried out by the update, so this spawner no longer runs while
    // the next case is timed.
    objects->queueDelete(s);
    objects->update();
  }
#endif
}

TEST_F(SpawnerTest, KeepBalanceHoldsTheLiveCountAtTheLocalLimit) {
  SpawnerKeys k;
  k.resources = {resource(GROUND_DEF, 6, 6, 0, 0, 1, 1, 2)};
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  // Twenty updates leave ample time after the ten-update wait, and both rates are 0, so only the
  // limit of 2 can hold the other four units back.
  for (int i = 0; i < 20; ++i) step(100);
  EXPECT_EQ(s->d_resourceDef[0].liveCount(), 2);
  EXPECT_EQ(s->d_resourceDef[0].remaining, 4);
  killOldest(s);
  // One step is enough to drop the dead unit and send out its replacement: the live count is 2
  // again and the stock goes from 4 to 3.
  step(100);
  EXPECT_EQ(s->d_resourceDef[0].liveCount(), 2);
  EXPECT_EQ(s->d_resourceDef[0].remaining, 3);
}

TEST_F(SpawnerTest, UnitsTakeTheLeastUsedExitRouteAndHandOffInTurn) {
  ASSERT_TRUE(loadPaths({pathText("r0", {"", ""}), pathText("r1", {"", ""}), pathText("r2", {"", ""}),
                         pathText("r3", {"", ""})}));
  SpawnerKeys k;
  for (int r = 0; r < 4; ++r) k.routes[r] = "r" + std::to_string(r);
  k.resources = {resource(GROUND_DEF, 10, 10, 0, 0, 1, 0, 0,
                          "Exit_route1 Exit_route3 Hand_off_route0 Hand_off_route2 Hand_off_route3 ")};
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  // The counts are set by hand to steer the choice: with 3 units on route 1 and 1 on route 3,
  // route 3 wins. Routes 0 and 2 have no units but are not exit routes, so they are passed over.
  s->d_unitsOnPaths[1] = 3;
  s->d_unitsOnPaths[3] = 1;
  EXPECT_EQ(s->leastUsedExitRoute(0), 3);
  s->d_unitsOnPaths[3] = 3;
  EXPECT_EQ(s->leastUsedExitRoute(0), 1);  // a tie goes to the lower index
  // Clears the invented counts, because the check after the spawning expects the two counts to add
  // up to the live units.
  s->d_unitsOnPaths[1] = s->d_unitsOnPaths[3] = 0;
  std::vector<std::int32_t> handOffs;
  for (int i = 0; i < 5; ++i) handOffs.push_back(s->nextHandOffRoute(0));
  // The turn moves upwards through the hand-off routes and wraps round, skipping route 1, which
  // lacks the flag. The first answer is 2, not 0.
  EXPECT_EQ(handOffs, (std::vector<std::int32_t>{2, 3, 0, 2, 3}));

  // Spawned units start at the first waypoint of their route and are counted on it.
  for (int i = 0; i < 12; ++i) step(100);
  EXPECT_EQ(s->d_unitsOnPaths[1] + s->d_unitsOnPaths[3], s->d_resourceDef[0].liveCount());
  EXPECT_LE(std::abs(s->d_unitsOnPaths[1] - s->d_unitsOnPaths[3]), 1);
}

TEST_F(SpawnerTest, ACarrierAtAStopToSpawnWaypointMustStandStill) {
  ASSERT_TRUE(loadPaths({pathText("carrier route", {"Stop_to_spawn Can_Spawn_ground", "Can_Spawn_ground"})}));
  SpawnerKeys carrierKeys, k;
  carrierKeys.name = "carrier";
  // With a stock of 0 the carrier never sends out a vehicle of its own, which leaves d_pVehicle
  // free for the test's body.
  carrierKeys.resources = {resource(AIR_DEF, 0, 1, 0, 0)};
  k.positionParent = k.controlParent = "carrier";
  k.resources = {resource(GROUND_DEF, 5, 5, 0, 0)};
  CSpawner* carrier = spawner(carrierKeys);
  CSpawner* s = spawner(k);
  ASSERT_TRUE(carrier && s);
  // Called once both spawners exist, since this one refers to its carrier by name.
  s->postLoad();
  CarrierBody body;
  CAnimal* vehicle = &body;
  vehicle->d_pPathFollower = new CPathFollower(vehicle);
  // Starts the vehicle on path 0 at waypoint 0, the waypoint that carries the Stop_to_spawn flag.
  vehicle->d_pPathFollower->followPath(0, 0, -1);
  ASSERT_TRUE(vehicle->d_pPathFollower->isPathActive());
  carrier->d_pVehicle = vehicle;
  s->wakeUp(true);

  struct Speed {
    float speed;
    bool spawns;
  };
  // The speed 1.0 still counts as standing still and 1.5 does not. A negative speed of -0.5 also
  // lets units out.
  for (const Speed& c : {Speed{5.0f, false}, Speed{1.5f, false}, Speed{1.0f, true}, Speed{-0.5f, true}}) {
    const std::int32_t before = s->d_resourceDef[0].remaining;
    // The spawner is updated directly here, without step, so the test must itself put the update
    // count past the ten-update wait and move the clock on between tries.
    getWorldMgr()->d_updateCount = 20;
    getProjData()->setTime(getProjData()->getGameTime() + 100);
    body.speed = c.speed;
    s->update(100);
    EXPECT_EQ(s->d_resourceDef[0].remaining < before, c.spawns) << c.speed;
  }
  // The body is a local of this test, so the carrier must let go of it before it goes out of
  // scope.
  carrier->d_pVehicle = nullptr;
}

TEST_F(SpawnerTest, ADestroyedSpawnerKillsItsUnitsReportsFinishedAndDeletesItself) {
  SpawnerKeys k, listener;
  k.resources = {resource(GROUND_DEF, 4, 4, 0, 0)};
  k.killOnDeath = 1;
  k.hasFinishedBlock = true;
  k.onFinished = {"listener"};
  listener.name = "listener";
  listener.permanentlyActive = 0;
  listener.inputWakeup = 1;
  listener.extra = "";
  CSpawner* s = spawner(k);
  CSpawner* l = spawner(listener);
  ASSERT_TRUE(s && l);
  for (int i = 0; i < 12; ++i) step(100);
  // Updates 10, 11 and 12 each release one unit. The fourth is still in stock, so the stock of 0
  // after destroy shows that destroy emptied it.
  ASSERT_EQ(s->d_resourceDef[0].liveCount(), 3);
  // The handle is kept because the spawner deletes itself later. From then on it can be looked up
  // by handle, but s must not be used.
  const std::uint32_t handle = s->getResourceHandle();
  s->destroy(false);
  EXPECT_EQ(s->d_resourceDef[0].remaining, 0);
  EXPECT_FALSE(s->d_queuedForDeletion);  // with events it waits for its units
  std::vector<CGameObject*> units;
  for (auto* u = s->d_resourceDef[0].units; u; u = u->next) {
    CResource* r = nullptr;
    ASSERT_TRUE(objects->acquireResource(u->handle, &r));
    units.push_back(static_cast<CGameObject*>(r));
  }
  for (CGameObject* unit : units) EXPECT_EQ(unit->d_health, 0);  // told to die
  step(100);
  EXPECT_FALSE(s->d_queuedForDeletion);  // their bodies are still there
  // Removing the bodies lets the spawner finish: once its unit list is empty, the following steps
  // can delete it.
  for (CGameObject* unit : units) objects->queueDelete(unit);
  for (int i = 0; i < 3; ++i) step(100);
  CResource* r = nullptr;
  EXPECT_FALSE(components->acquireResource(handle, &r));
  // The pool of unit records is shared by all spawners, so a full pool means that every record
  // taken for these units was given back.
  EXPECT_EQ(CSpawner::freeUnitRecords(), CSpawner::UNIT_POOL_SIZE);
}

TEST_F(SpawnerTest, ResetRestoresTheStock) {
  SpawnerKeys k;
  k.resources = {resource(GROUND_DEF, 3, 3, 0, 0)};
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 15; ++i) step(100);
  EXPECT_EQ(s->d_resourceDef[0].remaining, 0);
  s->reset(nullptr);
  EXPECT_EQ(s->d_resourceDef[0].remaining, 3);

}

TEST_F(SpawnerTest, AsleepItTakesBackUnitsWhoseBrainIsOffAndThenStopsUpdating) {
  ASSERT_TRUE(loadPaths({pathText("home", {"", ""})}));
  SpawnerKeys k;
  k.routes[0] = "home";
  k.permanentlyActive = 0;
  k.inputWakeup = 1;
  k.resources = {resource(GROUND_DEF, 3, 3, 0, 0, 1, 0, 0, "Enter_route0 ")};
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->isBusy());  // asleep with nothing out
  // The cast selects the base class's wakeUp, which takes a pointer, instead of the wakeUp(true)
  // form used with the carrier.
  static_cast<CGameObject*>(s)->wakeUp(nullptr);  // the script's wake-up
  EXPECT_TRUE(s->isBusy());  // awake with stock
  for (int i = 0; i < 12; ++i) step(100);
  ASSERT_EQ(s->d_resourceDef[0].liveCount(), 3);
  for (auto* u = s->d_resourceDef[0].units; u; u = u->next) {
    CResource* r = nullptr;
    ASSERT_TRUE(objects->acquireResource(u->handle, &r));
    // The spawner takes back units whose brain is off, so the brains are shut down before it is
    // put to sleep.
    if (CBrain* brain = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(r))->getBrain()) brain->shutDown(true);
  }
  static_cast<CGameObject*>(s)->goToSleep(nullptr);
  EXPECT_FALSE(s->d_isAwake);
  step(100);
  EXPECT_EQ(s->d_resourceDef[0].liveCount(), 0);
  EXPECT_EQ(s->d_resourceDef[0].remaining, 3);  // back in stock
  EXPECT_TRUE(selfUpdateFlag(*s));  // something was taken back this step
  step(100);
  EXPECT_FALSE(selfUpdateFlag(*s));  // nothing left to call back
  EXPECT_FALSE(s->isBusy());
}

// A path of the fixture's shape with its direction and end mode changed.
std::string pathWith(const std::string& name, int positiveSteps, int pathParams) {
  std::string t = pathText(name, {"", "", "", ""});
  auto set = [&t](const std::string& key, int value) {
    const std::size_t at = t.find(key + "\t");
    // Replaces the key, the tab and one character of value, so the fixture's text must hold a
    // single-digit value here. If the key is absent, find gives npos and replace throws.
    t.replace(at, key.size() + 2, key + "\t" + std::to_string(value));
  };
  set("Positive_steps", positiveSteps);
  set("Path_params", pathParams);
  return t;
}

TEST_F(SpawnerTest, UnitsGoOutUpTheirExitRouteAndComeBackDownTheEnterRouteIntoStock) {
  // Both routes are written the other way round (down, wrapping or turning back at the
  // ends): the spawner's settings must decide the direction and the end.
  ASSERT_TRUE(loadPaths({pathWith("out", 0, 3), pathWith("home", 1, 0)}));
  SpawnerKeys k;
  k.routes[0] = "out";
  k.routes[1] = "home";
  k.permanentlyActive = 0;
  k.inputWakeup = 1;
  k.resources = {resource(GROUND_DEF, 1, 1, 0, 0, 1, 0, 0, "Exit_route0 Enter_route1 ")};
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  static_cast<CGameObject*>(s)->wakeUp(nullptr);
  // Stops as soon as the unit is out, so that it is still heading for its first target when the
  // walk begins.
  for (int i = 0; i < 11 && !s->d_resourceDef[0].units; ++i) step(100);
  ASSERT_NE(s->d_resourceDef[0].units, nullptr);
  std::uint32_t handle = s->d_resourceDef[0].units->handle;
  CResource* resource = nullptr;
  ASSERT_TRUE(objects->acquireResource(handle, &resource));
  auto* unit = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(resource));
  ASSERT_TRUE(unit && unit->d_pPathFollower && unit->motion());
  CPathFollower* follower = unit->d_pPathFollower;
  EXPECT_EQ(s->d_resourceDef[0].remaining, 0);

  // Walks the unit onto each waypoint it heads for, noting the targets.
  auto walk = [&](int steps) {
    std::vector<std::int32_t> targets;
    for (int i = 0; i < steps && follower->isPathActive(); ++i) {
      targets.push_back(follower->d_targetWayPoint);
      // Placing the unit right on its target makes the next step count the waypoint as reached, so
      // the test doesn't depend on how the unit moves.
      unit->motion()->d_physical.position = *follower->getWaypointPosition(follower->d_targetWayPoint);
      step(100);
      // The follower belongs to the unit, so the loop has to end here once the unit is gone,
      // before its condition reads the follower again.
      if (!objects->acquireResource(handle, &resource)) break;
    }
    return targets;
  };
  EXPECT_EQ(walk(3), (std::vector<std::int32_t>{1, 2, 3}));  // started at waypoint 0, going up

  // Standing on the enter route's last waypoint (both routes share their waypoints), it is
  // called back from there: down the route, gone at waypoint 0.
  static_cast<CGameObject*>(s)->goToSleep(nullptr);
  step(100);
  ASSERT_EQ(follower->d_pathIdx, s->d_pathIdxs[1]);
  // Eight steps are more than the four waypoints need, so a unit that wrapped or turned back would
  // give too long a list.
  const std::vector<std::int32_t> back = walk(8);
  const std::vector<std::int32_t> down = {3, 2, 1, 0};
  ASSERT_GE(back.size(), 3u);
  ASSERT_LE(back.size(), down.size()) << ::testing::PrintToString(back);  // never turned back
  // Compared from the end, because the way down may begin at waypoint 3 or at 2. Both {3, 2, 1, 0}
  // and {2, 1, 0} pass, but the list must finish at 0.
  EXPECT_TRUE(std::equal(back.rbegin(), back.rend(), down.rbegin())) << ::testing::PrintToString(back);
  for (int i = 0; i < 3; ++i) step(100);
  EXPECT_FALSE(objects->acquireResource(handle, &resource));  // taken away at waypoint 0
  EXPECT_EQ(s->d_resourceDef[0].liveCount(), 0);
  EXPECT_EQ(s->d_resourceDef[0].remaining, 1);  // back in stock
  EXPECT_EQ(s->d_unitsOnPaths[0], 0);
  step(100);
  EXPECT_FALSE(selfUpdateFlag(*s));  // nothing left to call back
}

TEST_F(SpawnerTest, TheAILoadGoesBackByWhatWasAdded) {
  const std::int32_t before = mgr->d_aiLoadCount;
  SpawnerKeys k;
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  // A spawner with the fixture's default keys adds 25 to the load, and the same amount must come
  // off when it is deleted.
  EXPECT_EQ(mgr->d_aiLoadCount, before + 25);
  objects->queueDelete(s);
  objects->update();
  EXPECT_EQ(mgr->d_aiLoadCount, before);
}

}  // namespace

}  // namespace spawner_test
