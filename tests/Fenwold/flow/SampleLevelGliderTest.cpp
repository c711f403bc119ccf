// Three minutes of the sample level through the real in-game frame on a virtual clock, the
// glider watched every ten logic steps: it lives through them, keeps well clear of the hills
// it chases the player's machine over, stays under its ceiling and cruises at its data's
// height when it is away from its target. Each game's random numbers start from another
// seed, so the verdict is not one course of the world's.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/InGameFrame.h"
#include "GameManagement/GameObjectManager.h"
#include "UnitWatch.h"
#include "ValleyWatchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace sample_level_glider_test {

namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t STEPS = 3 * 60 * 1000 / STEP_MS;  // three minutes
constexpr std::uint32_t SAMPLE_EVERY = 10;
constexpr std::uint32_t SETTLE_STEPS = 10 * 1000 / STEP_MS;  // it starts at its cruise height
constexpr const char* GLIDER = "vale glider";

CAnimal* findUnit(CGameObjectManager& objects, const char* name) {
  for (LListElement* e = objects.activeObjects->pHead; e; e = e->next) {
    auto* unit = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(e->pData));
    if (unit && unit->getInstanceName() && std::strcmp(unit->getInstanceName(), name) == 0) return unit;
  }
  return nullptr;
}

// The glider's flight is watched, not its fights: nothing is hurt (the ground still kills a
// glider that meets it near the player).
class SampleLevelGliderTest : public ValleyWatchTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    ValleyWatchTest::SetUp();
    loadForWatch(GetParam(), STEP_MS);
  }
};

}  // namespace

TEST_P(SampleLevelGliderTest, ThreeMinutesOverTheHillsAtItsDataHeights) {
  AssertCapture asserts;
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  CAnimal* glider = findUnit(*objects, GLIDER);
  ASSERT_NE(glider, nullptr);
  auto* flight = dynamic_cast<CFlightMotion*>(glider->motion());
  ASSERT_NE(flight, nullptr);
  const CFlightDef def = *flight->d_pFlightDef;

  std::uint32_t samples = 0, cruising = 0, lastAliveStep = 0;
  float lowest = 1e9f, highest = -1e9f;
  std::string lowestAt;
  for (std::uint32_t step = 1; step <= STEPS; ++step) {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // The player's machine is the glider's quarry: kept whole, it stays the target.
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
    proj->peekWorldMgr()->setDamageEnabled(false);
    if (step % SAMPLE_EVERY != 0) continue;
    glider = findUnit(*objects, GLIDER);
    if (!glider || glider->isDead()) break;
    lastAliveStep = step;
    const unit_watch::UnitSample s = unit_watch::sampleUnit(*glider);
    ++samples;
    const float above = s.position.z - s.groundHeight;
    if (above < lowest) {
      lowest = above;
      char at[128];
      std::snprintf(at, sizeof at, "%.0f above the ground at %.0f, %.0f, %.0f, step %u", above, s.position.x,
                    s.position.y, s.position.z, step);
      lowestAt = at;
    }
    highest = std::max(highest, s.position.z);
    if (step > SETTLE_STEPS && s.position.z >= def.cruiseheight - 100.0f) ++cruising;
  }
  const std::uint32_t afterSettling = (STEPS - SETTLE_STEPS) / SAMPLE_EVERY;
  std::printf("seed %u: alive to step %u, lowest %s, highest %.0f, %u of %u samples at its cruise height\n",
              GetParam(), lastAliveStep, lowestAt.c_str(), highest, cruising, afterSettling);
  // It lives: the fault was a glider that flew into a hillside near the player at 70-77 s.
  EXPECT_EQ(samples, STEPS / SAMPLE_EVERY) << "the glider died or went at step " << lastAliveStep;
  // Never nearer the ground than half the height where its ground avoidance is complete (it
  // came down to 12 above a hillside, and to 70 above others before that).
  EXPECT_GT(lowest, def.mingroundavoidheight * 0.5f) << lowestAt;
  EXPECT_LT(highest, def.flightCeiling);
  // Away from its target it climbs back to its cruise height, and spends a part of the time
  // there (it used to reach it 3 steps in 5,000, aiming at the machine from everywhere). How
  // large a part follows the chase, which the rest of the valley moves: a tenth to a sixth of
  // the samples over the seeds and worlds seen, so one in twenty holds with room.
  EXPECT_GE(cruising * 20, afterSettling) << cruising << " of " << afterSettling;
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelGliderTest, ::testing::Values(1u, 2u, 3u));

}  // namespace sample_level_glider_test
