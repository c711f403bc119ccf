// The sample level's allied carrier and the spawner riding on it, played through the real
// in-game frame on a virtual clock: the spawner releases its records' infantry from the
// moving carrier only while the carrier heads for a waypoint of its haul that lets ground
// units out, beside the carrier where the spawner rides, in the counts, bursts and pauses of
// its records; the released soldiers then stand their ground as allied infantry without a
// route do.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "UnitWatch.h"
#include "ValleyWatchFixture.h"
#include "ai/Animal.h"
#include "ai/GenericStaticObject.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/Spawner.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sample_level_carrier_test {

namespace {

using testing_support::AssertCapture;
using unit_watch::UnitSample;

constexpr std::uint32_t STEP_MS = 33;
// The slower record's last soldier is due some 36 s after the level starts; the rest of the
// minute shows what the soldiers do once out.
constexpr std::uint32_t STEPS = 60 * 1000 / STEP_MS;
// The carrier's tank steps aside from whatever comes this near (its definition's collision
// separation): a soldier released nearer its haul would be in its way on the next lap.
constexpr float TANK_SEPARATION = 200.0f;
// A soldier without a route stands where it came out; it only steps aside from its fellows
// released at the same spot, and turns to fire at what it sees.
constexpr float STANDS_WITHIN = 150.0f;

// One soldier the spawner released.
struct Released {
  std::int32_t record = -1;
  std::size_t step = 0;            // index of the releasing step
  std::uint32_t time = 0;          // its game time
  Vector3 at;                      // where the soldier came out
  Vector3 carrierAt;               // where the carrier's tank was when the spawner decided
  std::int32_t carrierTarget = -1;  // the haul's waypoint the tank headed for then
  // Over the rest of the run.
  std::uint32_t samples = 0, waiting = 0;  // in the Basic Wait State
  float lowest = 1e9f, highest = -1e9f;  // above the ground
  float farthest = 0.0f;                 // from where it came out, until its first fight
  bool fought = false;
  bool died = false, goneAlive = false;
  std::set<std::string> states;
};

class SampleLevelCarrierTest : public ValleyWatchTest {
 protected:
  void SetUp() override {
    ValleyWatchTest::SetUp();
    loadForWatch(1, STEP_MS);
    objects = proj->getGameLogic()->theObjectManager;
    carrier = CGenericStaticObject::from(objects->findInNameTable("vale carrier"));
    spawner = dynamic_cast<CSpawner*>(objects->findInNameTable("vale carrier spawner"));
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(carrier->d_pVehicle, nullptr);
    ASSERT_NE(spawner, nullptr);
    CPathMgr* paths = getWorldMgr()->getPathMgr();
    haul = paths->getPath(paths->findPathIndex("vale_haul"));
    ASSERT_NE(haul, nullptr);
  }
  // The waypoint of the haul the carrier's tank heads for, -1 when it follows none.
  std::int32_t carrierTarget() const {
    CPathFollower* follower = carrier->d_pVehicle->getPathFollower();
    return follower && follower->isPathActive() ? follower->d_targetWayPoint : -1;
  }
  bool letsGroundUnitsOut(std::int32_t waypoint) const {
    return waypoint >= 0 && (haul->pWaypointData[waypoint].flags & WAYPOINT_CAN_SPAWN_GROUND) != 0;
  }
  // Flat distance from p to the haul, a closed round of legs.
  float offHaul(const Vector3& p) const { return unit_watch::distanceToRoute(*haul, p, true); }
  void step() {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // Standing at its spawn point the player's machine would fall to the level's guns, and
    // its death holds every unit still: kept whole, the level goes on round it.
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
    proj->peekWorldMgr()->setDamageEnabled(false);
  }

  CGameObjectManager* objects = nullptr;
  CGenericStaticObject* carrier = nullptr;
  CSpawner* spawner = nullptr;
  CPath* haul = nullptr;
};

}  // namespace

TEST_F(SampleLevelCarrierTest, TheCarrierReleasesItsInfantryOnItsHaulAsItsRecordsSay) {
  AssertCapture asserts;
  // Permanently active, the spawner woke as the level was read.
  const std::uint32_t woke = proj->getGameTime();
  ASSERT_TRUE(spawner->d_isAwake);
  std::vector<Released> released;
  std::map<std::uint32_t, std::size_t> byHandle;
  // Every step's game time and whether the carrier headed for a waypoint that lets ground
  // units out in it.
  std::vector<std::uint32_t> times;
  std::vector<bool> permitted;
  for (std::size_t s = 0; s < STEPS; ++s) {
    // The spawner decides in the objects' update, before the tank drives on in this step.
    const std::int32_t target = carrierTarget();
    Vector3 carrierAt;
    carrier->d_pVehicle->GetCurrentPosition(carrierAt);
    ASSERT_NO_FATAL_FAILURE(step());
    times.push_back(proj->getGameTime());
    permitted.push_back(letsGroundUnitsOut(target));
    for (std::int32_t r = 0; r < spawner->d_totalResources; ++r)
      for (const CSpawner::TUnitRecord* u = spawner->d_resourceDef[r].units; u; u = u->next) {
        if (byHandle.count(u->handle)) continue;
        Released n;
        n.record = r;
        n.step = s;
        n.time = times.back();
        n.carrierAt = carrierAt;
        n.carrierTarget = target;
        std::uint32_t handle = u->handle;
        CResource* resource = nullptr;
        ASSERT_TRUE(objects->acquireResource(handle, &resource));
        static_cast<CGameObject*>(resource)->GetCurrentPosition(n.at);
        byHandle[u->handle] = released.size();
        released.push_back(n);
      }
    const std::map<std::uint32_t, UnitSample> units = unit_watch::sampleUnits(*objects);
    for (const auto& [handle, index] : byHandle) {
      Released& r = released[index];
      auto found = units.find(handle);
      if (found == units.end()) {
        r.goneAlive = r.goneAlive || !r.died;
        continue;
      }
      const UnitSample& u = found->second;
      r.died = r.died || u.dead;
      if (r.step == s) continue;  // not yet stepped
      ++r.samples;
      r.waiting += u.state == "Basic Wait State";
      r.states.insert(u.state);
      r.lowest = std::min(r.lowest, u.position.z - u.groundHeight);
      r.highest = std::max(r.highest, u.position.z - u.groundHeight);
      // A fight may take it towards its enemy.
      r.fought = r.fought || u.fighting;
      if (!r.fought) r.farthest = std::max(r.farthest, unit_watch::flatDistance(u.position, r.at));
    }
  }

  auto describe = [&](const Released& r) {
    std::string states;
    for (const std::string& state : r.states) states += " [" + state + "]";
    char line[512];
    std::snprintf(line, sizeof line,
                  "record %d's soldier at %.2f s at (%.0f, %.0f), the carrier at (%.0f, %.0f) heading for waypoint "
                  "%d; then %u samples, %u waiting, %.1f to %.1f above the ground, at most %.0f from there before "
                  "any fight;%s%s%s",
                  r.record, (r.time - woke) / 1000.0, r.at.x, r.at.y, r.carrierAt.x, r.carrierAt.y, r.carrierTarget,
                  r.samples, r.waiting, r.lowest, r.highest, r.farthest, states.c_str(),
                  r.died ? " died" : "", r.goneAlive ? " gone alive" : "");
    return std::string(line);
  };
  for (const Released& r : released) std::printf("%s\n", describe(r).c_str());  // for the reader of the run

  // In the counts of its records: each record's whole stock, and nothing beyond it.
  std::size_t total = 0;
  for (std::int32_t i = 0; i < spawner->d_totalResources; ++i) {
    const CSpawner::TResource& record = spawner->d_resourceDef[i];
    const auto count = std::count_if(released.begin(), released.end(), [i](const Released& r) { return r.record == i; });
    EXPECT_EQ(count, record.maxUnits) << "record " << i;
    EXPECT_EQ(record.remaining, 0) << "record " << i;
    total += static_cast<std::size_t>(record.maxUnits);
  }
  ASSERT_GT(total, 0u);
  EXPECT_EQ(released.size(), total);

  // Where: only while the carrier heads for a waypoint whose switch lets ground units out,
  // beside the carrier by the spawner's place on it, clear of the haul.
  const float aside = std::hypot(spawner->d_localOffset.x, spawner->d_localOffset.y);
  for (const Released& r : released) {
    SCOPED_TRACE(describe(r));
    EXPECT_TRUE(letsGroundUnitsOut(r.carrierTarget));
    EXPECT_NEAR(unit_watch::flatDistance(r.at, r.carrierAt), aside, 10.0f);
    EXPECT_GT(offHaul(r.at), TANK_SEPARATION);
  }

  // When: a record's soldier comes once Spawn_rate has passed since its last one and
  // Release_rate since its last burst of Num_released ended (or since the spawner woke), at
  // the first step from then on that the carrier heads for a waypoint that lets them out.
  for (std::int32_t i = 0; i < spawner->d_totalResources; ++i) {
    const CSpawner::TResource& record = spawner->d_resourceDef[i];
    ASSERT_GT(record.numReleased, 0);
    std::optional<std::uint32_t> lastSpawn, burstEnd;
    if (!record.onceAtStart) lastSpawn = burstEnd = woke;
    std::int32_t n = 0;
    for (const Released& r : released) {
      if (r.record != i) continue;
      SCOPED_TRACE(describe(r));
      // Due once both times have passed (they are whole milliseconds; "passed" is strictly after).
      const std::uint32_t due = std::max(lastSpawn ? *lastSpawn + record.spawnRate + 1 : 0u,
                                         burstEnd ? *burstEnd + record.releaseRate + 1 : 0u);
      EXPECT_GE(r.time, due);
      for (std::size_t s = 0; s < r.step; ++s)
        if (times[s] >= due && permitted[s]) {
          ADD_FAILURE() << "due, and the carrier heading for a waypoint that lets it out, at " << (times[s] - woke) / 1000.0 << " s, yet not released";
          break;
        }
      lastSpawn = r.time;
      if (++n % record.numReleased == 0) burstEnd = r.time;
    }
  }

  // Then: the soldiers have no route. They stand where they came out, on the ground,
  // waiting, stepping aside from each other (those that became due while the carrier drove
  // where none may come out come out together where its next such leg begins), until an
  // enemy comes into sight (the glider flies over the valley), and then fight it.
  const std::set<std::string> standing = {"Basic Wait State", "Avoiding State", "weapons fire state"};
  for (const Released& r : released) {
    SCOPED_TRACE(describe(r));
    EXPECT_FALSE(r.died);
    EXPECT_FALSE(r.goneAlive);
    EXPECT_GT(r.samples, 0u);
    for (const std::string& state : r.states) EXPECT_TRUE(standing.count(state)) << state;
    EXPECT_GT(r.waiting, 0u);
    EXPECT_LT(r.farthest, STANDS_WITHIN);
    EXPECT_GT(r.lowest, -10.0f);
    EXPECT_LT(r.highest, 10.0f);
  }
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

// The spawner's data kills its soldiers with it (Kill_on_death): a carrier destroyed with its
// soldiers out takes the spawner riding on it, the spawner its soldiers, and nothing of the
// three is left but the soldiers' bodies.
TEST_F(SampleLevelCarrierTest, DestroyedWithItsSoldiersOutTheCarrierTakesItsSpawnerAndThem) {
  AssertCapture asserts;
  ASSERT_TRUE(spawner->d_killOnDeath);
  std::vector<std::uint32_t> soldiers;
  for (std::uint32_t s = 0; s < STEPS && soldiers.size() < 3; ++s) {
    ASSERT_NO_FATAL_FAILURE(step());
    soldiers.clear();
    for (std::int32_t r = 0; r < spawner->d_totalResources; ++r)
      for (const CSpawner::TUnitRecord* u = spawner->d_resourceDef[r].units; u; u = u->next)
        soldiers.push_back(u->handle);
  }
  ASSERT_GE(soldiers.size(), 3u);
  const std::uint32_t spawnerHandle = spawner->getResourceHandle();
  const std::uint32_t tankHandle = carrier->d_pVehicle->getResourceHandle();
  const std::uint32_t carrierHandle = carrier->getResourceHandle();
  const std::int32_t freeRecords = CSpawner::freeUnitRecords();

  carrier->takeDamage(static_cast<float>(carrier->d_health), nullptr);
  carrier = nullptr;
  spawner = nullptr;
  for (std::uint32_t s = 0; s < 30; ++s) ASSERT_NO_FATAL_FAILURE(step());
  auto live = [&](std::uint32_t handle) -> CGameObject* {
    CResource* resource = nullptr;
    return objects->acquireResource(handle, &resource) ? static_cast<CGameObject*>(resource) : nullptr;
  };
  EXPECT_EQ(live(carrierHandle), nullptr);
  EXPECT_EQ(live(tankHandle), nullptr);
  EXPECT_EQ(live(spawnerHandle), nullptr);
  EXPECT_EQ(objects->findInNameTable("vale carrier spawner"), nullptr);
  // Its soldiers' records went back to the shared pool with it.
  EXPECT_EQ(CSpawner::freeUnitRecords(), freeRecords + static_cast<std::int32_t>(soldiers.size()));
  for (std::uint32_t handle : soldiers) {
    auto* soldier = dynamic_cast<CAnimal*>(live(handle));
    ASSERT_NE(soldier, nullptr) << "a dead soldier's body stays a while";
    EXPECT_EQ(soldier->d_health, 0);
    EXPECT_TRUE(soldier->isDead());
  }
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

}  // namespace sample_level_carrier_test
