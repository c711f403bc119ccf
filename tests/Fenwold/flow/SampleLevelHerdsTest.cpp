// Three minutes of the sample level through the real in-game frame on a virtual clock, the
// herd animals watched every logic step: none leaves the landscape (a unit that does is
// deleted alive) and none comes near its edge. Each game's random numbers start from
// another seed: the herds start at other places, flee other ways and graze other lengths.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "UnitWatch.h"
#include "ValleyWatchFixture.h"
#include "ai/FleeDirection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace sample_level_herds_test {

namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t STEPS = 3 * 60 * 1000 / STEP_MS;  // three minutes

class SampleLevelHerdsTest : public ValleyWatchTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    ValleyWatchTest::SetUp();
    loadForWatch(GetParam(), STEP_MS);
  }
};

// How far inside the map's square a point lies: negative beyond its edge.
float insideBy(const Vector3& p, float side) { return std::min({p.x, p.y, side - p.x, side - p.y}); }

}  // namespace

TEST_P(SampleLevelHerdsTest, NoHerdAnimalLeavesTheLandscapeInThreeMinutes) {
  AssertCapture asserts;
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  const float side = mapSide();
  ASSERT_GT(side, 0.0f);
  std::map<std::uint32_t, unit_watch::UnitSample> previous;
  std::vector<std::string> goneAlive;
  float nearest = side;
  std::string nearestAt;
  std::uint32_t herdAnimals = 0;
  for (std::uint32_t step = 1; step <= STEPS; ++step) {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // Kept whole, the player's machine stays what the herds hear and run from.
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
    proj->peekWorldMgr()->setDamageEnabled(false);
    std::map<std::uint32_t, unit_watch::UnitSample> now;
    for (auto& [handle, s] : unit_watch::sampleUnits(*objects))
      if (s.type == ANIMAL_STEG) now.emplace(handle, s);
    herdAnimals = std::max<std::uint32_t>(herdAnimals, static_cast<std::uint32_t>(now.size()));
    for (const auto& [handle, s] : now) {
      const float inside = insideBy(s.position, side);
      if (inside < nearest) {
        nearest = inside;
        char at[160];
        std::snprintf(at, sizeof at, "%s %08x at (%.0f, %.0f), step %u, in the %s", s.name.c_str(), handle,
                      s.position.x, s.position.y, step, s.state.c_str());
        nearestAt = at;
      }
    }
    for (const auto& [handle, s] : previous) {
      if (now.count(handle) || s.dead) continue;
      char line[200];
      std::snprintf(line, sizeof line, "%s %08x gone alive at step %u, last at (%.0f, %.0f) in the %s",
                    s.name.c_str(), handle, step, s.position.x, s.position.y, s.state.c_str());
      goneAlive.push_back(line);
    }
    previous = std::move(now);
  }
  std::printf("seed %u: %u herd animals, the nearest to the map's edge %.0f inside: %s\n", GetParam(), herdAnimals,
              nearest, nearestAt.c_str());
  EXPECT_GE(herdAnimals, 8u) << "the level's two herds and the grazer on its pasture";
  for (const std::string& line : goneAlive) ADD_FAILURE() << line;
  // Runs keep a twelfth of the side from the edge; a walk that starts inside that band leads
  // out of it. Half the band is room enough for a body's stride past it.
  EXPECT_GT(nearest, side * FLEE_EDGE_MARGIN * 0.5f) << nearestAt;
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelHerdsTest, ::testing::Values(1u, 2u, 3u, 4u, 5u));

}  // namespace sample_level_herds_test
