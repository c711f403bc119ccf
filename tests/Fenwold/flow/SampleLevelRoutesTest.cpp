// Three minutes of the sample level through the real in-game frame on a virtual clock, every
// unit watched every ten logic steps as a player watching the valley would judge it: the
// units keep to their data's speed, those on routes follow them inside their corridors, none
// sinks into the ground or is thrown above it, and the gunship flies its round.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/InGameFrame.h"
#include "GameManagement/GameObjectManager.h"
#include "UnitWatch.h"
#include "ValleyWatchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sample_level_routes_test {

namespace {

using testing_support::AssertCapture;
using unit_watch::UnitSample;

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t STEPS = 3 * 60 * 1000 / STEP_MS;  // three minutes
constexpr std::uint32_t SAMPLE_EVERY = 10;
constexpr std::uint32_t SETTLE_STEPS = 10 * 1000 / STEP_MS;  // the first ten seconds
// A unit that moves less than this in the Avoiding State stands still in it; it may do so
// for a few seconds (a grazer turns about on the spot in two and walks 5 a second), not longer.
constexpr float STILL_DISTANCE = 5.0f;
constexpr std::uint32_t STILL_AVOID_STEPS = 5 * 1000 / STEP_MS;
// A fight or a flight takes a unit off its route on purpose; the way back is the path error
// state's work, which must bring it back into the path follower state within this time.
constexpr std::uint32_t RETURN_STEPS = 10 * 1000 / STEP_MS;

// One unit over the whole run.
struct UnitRecord {
  std::string name;
  std::uint32_t samples = 0;
  std::uint32_t routeSamples = 0;      // on a route, alive, not fighting, after the first 10 s
  std::uint32_t followerSamples = 0;   // of those, in the path follower state
  std::uint32_t wideSamples = 0;       // of those, beyond twice the corridor's radius
  float widest = 0.0f;                 // the farthest from its route, in corridor radii
  float lowest = 1e9f, highest = -1e9f;  // height above the ground, over all samples
  float fastest = 0.0f;                // the largest flat distance of one step, in top speeds
  bool restsOnCorners = false;         // a land vehicle
  float offItsCorners = 0.0f;          // the farthest its body stood outside its corners' ground
  std::set<std::int32_t> targets;      // the waypoints it headed for
  std::uint32_t targetChanges = 0;
  std::int32_t lastTarget = -2;
  std::map<std::string, std::uint32_t> states;
  bool walks = false;                  // a walking controller sets it on the ground
  // The Avoiding State: since when it has held the unit within a few units of one place.
  std::uint32_t avoidingSince = 0;
  Vector3 avoidingAt;
  std::uint32_t longestStillAvoid = 0;  // in logic steps
  // Back from a fight or a flight: from its end to the path follower state again.
  bool returning = false;
  std::uint32_t reactionEnded = 0;      // the first step after it
  std::uint32_t returnSamples = 0;      // samples on the way back, outside the share
  std::uint32_t longestReturn = 0;      // in logic steps
  Vector3 stillAvoidAt;
  // A herd animal's samples when it senses no enemy, and of those the ones following the
  // herd's route.
  std::uint32_t calmSamples = 0;
  std::uint32_t calmRouteSamples = 0;
};

// One herd over the run: the route steps it headed for, in order.
struct HerdRecord {
  std::vector<std::int32_t> steps;
};

// The seed draws the roaming units' places and the spawn point of the player's machine: the
// level's layout must hold wherever the machine stands.
class SampleLevelRoutesTest : public ValleyWatchTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    ValleyWatchTest::SetUp();
    loadForWatch(GetParam(), STEP_MS);
  }
};

}  // namespace

TEST_P(SampleLevelRoutesTest, ThreeMinutesOfTheValleyAsItsDataSays) {
  AssertCapture asserts;
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  std::map<std::uint32_t, UnitRecord> records;
  std::map<std::uint32_t, HerdRecord> herds;
  std::vector<std::string> goneAlive;
  std::map<std::uint32_t, UnitSample> previous = unit_watch::sampleUnits(*objects, true);
  Vector3 spawn(0.0f, 0.0f, 0.0f);
  if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->GetCurrentPosition(spawn);
  std::printf("seed %u: the player's machine stands at (%.0f, %.0f)\n", GetParam(), spawn.x, spawn.y);
  for (std::uint32_t step = 1; step <= STEPS; ++step) {
    const std::uint32_t before = inGameFrameState().stepsRun;
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    ASSERT_EQ(inGameFrameState().stepsRun, before + 1);
    // The enemy walker's spawn switches the world's damage on for a step, when the level's
    // guns may hit the machine, and the machine's death holds every unit still: kept whole,
    // the units go on with their work for the watch.
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
    // The enemy walker's spawn switches the world's damage on again, as a machine's spawn does.
    proj->peekWorldMgr()->setDamageEnabled(false);
    std::map<std::uint32_t, UnitSample> now = unit_watch::sampleUnits(*objects, true);
    for (const auto& [handle, s] : now) {
      UnitRecord& r = records[handle];
      r.name = s.name;
      r.walks = s.walks;
      auto last = previous.find(handle);
      if (last != previous.end() && !s.knockedBack && !last->second.knockedBack && s.topSpeedPerStep > 0.0f)
        r.fastest = std::max(r.fastest, unit_watch::flatDistance(s.position, last->second.position) / s.topSpeedPerStep);
      if (s.state == "Avoiding State") {
        if (r.avoidingSince == 0 || unit_watch::flatDistance(s.position, r.avoidingAt) > STILL_DISTANCE) {
          r.avoidingSince = step;
          r.avoidingAt = s.position;
        } else if (step - r.avoidingSince > r.longestStillAvoid) {
          r.longestStillAvoid = step - r.avoidingSince;
          r.stillAvoidAt = s.position;
        }
      } else {
        r.avoidingSince = 0;
      }
      if (s.pathIdx >= 0 && !s.dead) {
        if (s.fighting) {
          r.returning = true;
          r.reactionEnded = 0;
        } else if (r.returning) {
          if (r.reactionEnded == 0) r.reactionEnded = step;
          if (s.pathFollowerState) r.returning = false;
          r.longestReturn = std::max(r.longestReturn, step - r.reactionEnded);
        }
      }
      if (s.herdStep >= 0) {
        std::vector<std::int32_t>& steps = herds[s.herd].steps;
        if (steps.empty() || steps.back() != s.herdStep) steps.push_back(s.herdStep);
      }
      if (s.target != r.lastTarget) {
        if (r.lastTarget != -2) ++r.targetChanges;
        r.lastTarget = s.target;
        r.targets.insert(s.target);
      }
      if (step % SAMPLE_EVERY != 0) continue;
      ++r.samples;
      ++r.states[s.state];
      if (s.herdStep >= 0 && !s.senseEnemy && !s.dead) {
        ++r.calmSamples;
        r.calmRouteSamples += s.state == "herd route follower state";
      }
      const float above = s.position.z - s.groundHeight;
      r.lowest = std::min(r.lowest, above);
      r.highest = std::max(r.highest, above);
      if (s.restsOnCorners) {
        r.restsOnCorners = true;
        const float z = s.position.z - s.hoverHeight;
        r.offItsCorners = std::max({r.offItsCorners, z - s.cornerGroundHigh, s.cornerGroundLow - z});
      }
      if (step < SETTLE_STEPS || s.pathIdx < 0 || s.dead || s.fighting) continue;
      if (r.returning) {
        ++r.returnSamples;
        continue;
      }
      ++r.routeSamples;
      r.followerSamples += s.pathFollowerState;
      r.wideSamples += s.routeDistance > 2.0f * s.corridor;
      r.widest = std::max(r.widest, s.routeDistance / s.corridor);
    }
    // A unit only leaves the level dead: nothing in the level's data removes a live one.
    for (const auto& [handle, s] : previous) {
      if (now.count(handle) || s.dead) continue;
      char line[256];
      std::snprintf(line, sizeof line, "%s gone alive at %.1f s, last at (%.0f, %.0f) in the %s", s.name.c_str(),
                    static_cast<double>(step) * STEP_MS / 1000.0, s.position.x, s.position.y, s.state.c_str());
      goneAlive.push_back(line);
    }
    previous = std::move(now);
  }
  auto summary = [](const UnitRecord& r) {
    std::string states;
    for (const auto& [name, n] : r.states) states += " [" + name + "] " + std::to_string(n);
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: %u samples, %u on its route, %u of them in the path follower state, %u beyond twice its "
                  "corridor (at most %.2f radii), %u on its way back from a fight or flight (the longest %.1f s), "
                  "%.1f to %.1f above the ground, %u waypoints reached;%s",
                  r.name.c_str(), r.samples, r.routeSamples, r.followerSamples, r.wideSamples, r.widest,
                  r.returnSamples, static_cast<double>(r.longestReturn) * STEP_MS / 1000.0, r.lowest, r.highest,
                  r.targetChanges, states.c_str());
    return std::string(line);
  };
  // The units on routes that keep to them, each with the share of its samples it must spend
  // in the path follower state (outside its fights and flights and its way back from them,
  // which must take no more than ten seconds), how far off its route it may be, in corridor
  // radii, and how
  // many waypoints it must reach on its way round. The land vehicles brake for their corners
  // and keep to their corridors: the fault was the path error state nearly throughout,
  // hundreds of units off, and vehicles circling a waypoint they could not turn tightly
  // enough to reach.
  struct Watched {
    const char* name;
    std::uint32_t followerPercent;
    float widestRadii;
    std::uint32_t leastWaypoints;
    bool spawned = false;  // out of a spawner in the level's first second, not placed
  };
  const Watched watched[] = {
      // The enemy land vehicle on the rounds: a lap of 2,800 at 90 a second, some half a minute;
      // round it three times and more.
      {"vale hunter", 90, 2.0f, 12},
      // The allied land vehicle on its round in the east: a lap of 3,200 at 120 a second;
      // twice and more.
      {"vale escort", 90, 2.0f, 10},
      // The carrier's tank on its haul: a lap of 3,200 at 105 a second; three times and more.
      {"vale carrier", 90, 2.0f, 12},
      // The allied soldier on the patrol round the hut, away from the enemy's rounds. At 8 a
      // second it walks the 1,200 to its first corner in some 150 s.
      {"vale sentry", 90, 2.0f, 1},
      // The grazer walks its pasture at 5 a second, out of hearing (900) of the spawn points,
      // where the player's machine stands: round its first two corners (400 and 200 apart).
      {"vale grazer", 90, 2.0f, 2},
      // The allied gunship over the land vehicle's round: a lap of 3,200 at 240 a second; five
      // laps and more.
      {"vale gunship", 90, 2.0f, 20},
      // The enemy walker the level's spawner releases onto its beat, a lap of 2,200 at some
      // 30 a second: round it twice and more.
      {"sp-ef vadad", 90, 2.0f, 6, true},
  };
  std::map<std::string, const UnitRecord*> byName;
  for (const auto& [handle, r] : records) byName[r.name] = &r;
  for (const Watched& w : watched) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(byName.count(w.name)) << w.name << " is gone";
    const UnitRecord& r = *byName[w.name];
    std::printf("%s\n", summary(r).c_str());  // what each kept, for the reader of the run
    if (w.spawned)
      EXPECT_GE(r.samples, STEPS / SAMPLE_EVERY - 5) << summary(r);
    else
      EXPECT_EQ(r.samples, STEPS / SAMPLE_EVERY) << summary(r);
    EXPECT_GE(r.routeSamples, 100u) << summary(r);
    EXPECT_GE(r.followerSamples * 100, r.routeSamples * w.followerPercent) << summary(r);
    EXPECT_LE(r.widest, w.widestRadii) << summary(r);
    // The waypoints are owed for the time it spent on its route: with the world's damage off a
    // fight never ends in a death, so a unit a passing enemy keeps busy for half the run owes
    // half the laps; one circling a waypoint it cannot reach still owes them all.
    const std::uint32_t routeSamplesPossible = (STEPS - SETTLE_STEPS) / SAMPLE_EVERY;
    const std::uint32_t owed = (w.leastWaypoints * std::min(r.routeSamples, routeSamplesPossible) +
                                routeSamplesPossible - 1) / routeSamplesPossible;
    EXPECT_GE(r.targetChanges, owed) << summary(r);
    EXPECT_LE(r.longestReturn, RETURN_STEPS) << "back from a fight or flight too slowly: " << summary(r);
    EXPECT_GT(r.lowest, -100.0f) << summary(r);
    // No step of a unit beyond its top speed.
    EXPECT_LE(r.fastest, 1.01f) << summary(r);
  }
  // Every unit stays on the ground the player sees: none sinks 100 into it, and none that
  // walks is thrown 100 above it. A land vehicle's body rests on its four corners, each at
  // its hover height over the ground under it, so its centre stands at their mean: never
  // lower than the lowest ground under a corner nor higher than the highest. On a slope or
  // over a crease that is up to the corners' reach times the slope off the ground under the
  // centre (a tank 120 long over a hollow stands some 20 above its bottom), on level ground
  // nothing. The body's tilt eases towards its corners a share at a time, so the corners
  // the watch places with it sit a little beside those the step fitted.
  constexpr float CORNER_TILT_EASE = 2.0f;
  for (const auto& [handle, r] : records) {
    EXPECT_GT(r.lowest, -100.0f) << summary(r);
    if (r.walks) {
      EXPECT_LT(r.highest, 100.0f) << summary(r);
    }
    if (r.restsOnCorners) {
      std::printf("%s: %.1f to %.1f above the ground under its centre, at most %.2f off its corners' ground\n",
                  r.name.c_str(), r.lowest, r.highest, r.offItsCorners);
      EXPECT_LE(r.offItsCorners, CORNER_TILT_EASE) << "off its corners by " << r.offItsCorners << ": " << summary(r);
    }
  }
  // Nothing removes a live unit in these three minutes (the world's damage is off: none dies).
  for (const std::string& line : goneAlive) ADD_FAILURE() << line;
  // A unit steps aside from what is too close and goes on: none stands in the Avoiding State.
  for (const auto& [handle, r] : records) {
    EXPECT_LE(r.longestStillAvoid, STILL_AVOID_STEPS)
        << r.name << " in the Avoiding State without moving for " << r.longestStillAvoid * STEP_MS / 1000.0
        << " s at (" << r.stillAvoidAt.x << ", " << r.stillAvoidAt.y << ")";
  }
  // Herds walk their routes between their reactions to danger: a step of the route is a
  // place the herd walks to (at 5 a second, a leg of the sample's routes takes a minute and
  // more), not a target that moves on while the herd stands. The fault was a new step every
  // logic step, the steps lying closer together than the herd's position tolerance.
  ASSERT_EQ(herds.size(), 2u);
  for (const auto& [handle, h] : herds) {
    std::string steps;
    for (std::int32_t step : h.steps) steps += " " + std::to_string(step);
    std::printf("herd %08x headed for the route's steps%s\n", handle, steps.c_str());
    EXPECT_LE(h.steps.size(), 4u) << "herd " << handle << " headed for the steps" << steps;
  }
  for (const auto& [handle, r] : records) {
    if (r.calmSamples == 0) continue;
    std::printf("%s: %u samples sensing no enemy, %u of them following the herd's route\n", r.name.c_str(),
                r.calmSamples, r.calmRouteSamples);
  }
  // The gunship flies its round: past its four waypoints again and again.
  const UnitRecord& gunship = *byName["vale gunship"];
  EXPECT_EQ(gunship.targets.size(), 4u) << summary(gunship);
  EXPECT_GE(gunship.targetChanges, 20u) << summary(gunship);
  EXPECT_GT(gunship.lowest, 300.0f) << summary(gunship);
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelRoutesTest, ::testing::Values(1u, 5u, 6u));

}  // namespace sample_level_routes_test
