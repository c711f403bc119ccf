// The computer's walker put back on the rounds it once shared with the enemy land vehicle (a
// copy of the level whose walker spawner stands inside the rounds and sends its machine onto
// them, as the level's first layout did), three minutes through the real in-game frame with
// every unit awake. The walker steps aside from the vehicle fifty times its mass, and as it
// parts from it the contact's push must not grow step after step: it had been thrown 450 above
// the ground and 700 off its route, and spent most of the run on the way back to it.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/InGameFrame.h"
#include "GameManagement/GameObjectManager.h"
#include "UnitWatch.h"
#include "ValleyWatchFixture.h"
#include "ai/AnimalMgr.h"
#include "ai/PathMgr.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace sample_level_shared_rounds_test {

namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t STEPS = 3 * 60 * 1000 / STEP_MS;  // three minutes
constexpr std::uint32_t SAMPLE_EVERY = 10;
constexpr std::uint32_t WALKER_SLOT = 26;
// It comes out 300 inside the rounds and walks out onto them first.
constexpr std::uint32_t SET_OUT_STEPS = 10 * 1000 / STEP_MS;
// Never thrown: its body's centre, some 80 above its feet, stays within this of the ground
// under it (it had reached 157).
constexpr float HIGHEST_ABOVE_GROUND = 150.0f;
// Never carried off: within this many corridor radii of its route (it had been 8 to 11 off).
constexpr float WIDEST_CORRIDORS = 5.0f;
// Away from its route (beyond two corridor radii) at most this long at a time. Stepping aside
// from the vehicle coming round the rounds at it, the walker may walk on beside its route for
// a while before it turns back onto it: about 3 s on these seeds, and some 13 s has been seen
// in another set-up of the same level, so the bar is 15 s. Pushed off, it had been away for
// 13 to 19 s at a time.
constexpr std::uint32_t LONGEST_AWAY_STEPS = 15 * 1000 / STEP_MS;

// The walker spawner's block of the level's instantiation script, moved to the middle of the
// rounds and sending its machine onto them.
void sendTheWalkerOntoTheRounds(const std::string& script) {
  std::string text = testing_support::fileContents(script);
  const std::size_t block = text.find("instancename\tvale walker spawner");
  ASSERT_NE(block, std::string::npos) << script;
  auto replaceAfter = [&](const std::string& key, const std::string& value) {
    const std::size_t at = text.find("\t" + key + "\t", block);
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t start = at + key.size() + 2;
    text.replace(start, text.find('\n', start) - start, value);
  };
  replaceAfter("Position", "3100, 1400, 0");
  replaceAfter("Route0", "vale_rounds");
  std::ofstream(script, std::ios::binary) << text;
}

class SampleLevelSharedRoundsTest : public ValleyWatchTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    ValleyWatchTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(
        sendTheWalkerOntoTheRounds(dir.path() + "/data/sampleworld/vale/instancescript1.txt"));
    // Every unit awake (the watch wakes them): the walker and the vehicle it meets both go
    // their rounds wherever the player's machine stands.
    loadForWatch(GetParam(), STEP_MS);
  }
};

}  // namespace

TEST_P(SampleLevelSharedRoundsTest, TheWalkerIsNeitherThrownNorCarriedOffItsRounds) {
  AssertCapture asserts;
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  CAnimalMgr* animals = proj->peekWorldMgr()->d_pAnimalMgr;
  ASSERT_NE(animals, nullptr);
  const std::int32_t rounds = proj->peekWorldMgr()->getPathMgr()->getPathIndex("vale_rounds");
  ASSERT_GE(rounds, 0);
  std::uint32_t walkerHandle = 0;
  std::uint32_t samples = 0, following = 0, away = 0, awaySince = 0, longestAway = 0;
  float highest = -1e9f, widest = 0.0f;
  for (std::uint32_t step = 1; step <= STEPS; ++step) {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // Kept whole and the world's damage off (the walker's spawn turns it on): the units go on
    // with their rounds for the watch.
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
    proj->peekWorldMgr()->setDamageEnabled(false);
    if (!walkerHandle) {
      const auto& units = animals->d_def.d_animalDef[WALKER_SLOT].units;
      if (units.empty()) continue;
      walkerHandle = units.front()->getResourceHandle();
    }
    if (step % SAMPLE_EVERY != 0) continue;
    CResource* resource = nullptr;
    ASSERT_TRUE(objects->acquireResource(walkerHandle, &resource)) << "the walker is gone at step " << step;
    auto* walker = dynamic_cast<AnimalVadad*>(static_cast<CGameObject*>(resource));
    ASSERT_NE(walker, nullptr);
    const unit_watch::UnitSample s = unit_watch::sampleUnit(*walker);
    ASSERT_EQ(s.pathIdx, rounds) << "off the rounds' route at step " << step;
    ++samples;
    following += s.pathFollowerState;
    highest = std::max(highest, s.position.z - s.groundHeight);
    if (step < SET_OUT_STEPS) continue;
    widest = std::max(widest, s.routeDistance / s.corridor);
    if (s.routeDistance > 2.0f * s.corridor) {
      if (!away) awaySince = step;
      away = 1;
      longestAway = std::max(longestAway, step - awaySince + SAMPLE_EVERY);
    } else {
      away = 0;
    }
  }
  ASSERT_NE(walkerHandle, 0u) << "no walker came out";
  std::printf("seed %u: %u of %u samples following, highest %.0f above the ground, widest %.1f corridor radii, "
              "longest away %.1f s\n",
              GetParam(), following, samples, static_cast<double>(highest), static_cast<double>(widest),
              longestAway * STEP_MS / 1000.0);
  EXPECT_LE(highest, HIGHEST_ABOVE_GROUND);
  EXPECT_LE(widest, WIDEST_CORRIDORS);
  EXPECT_LE(longestAway, LONGEST_AWAY_STEPS) << "away from its route for " << longestAway * STEP_MS / 1000.0 << " s";
  for (const auto& f : asserts.failures())
    ADD_FAILURE() << f.expression << " " << f.message;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelSharedRoundsTest, ::testing::Values(1u, 2u, 3u));

}  // namespace sample_level_shared_rounds_test
