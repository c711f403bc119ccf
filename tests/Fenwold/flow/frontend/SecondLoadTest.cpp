// The sample level loaded a second time in one process, as the next mission (or the same one
// again after the front end) loads it: its first steps play as the first load's did. What a
// level leaves behind in the program must not reach the next: the player's lancer fills its
// target candidates at the same step, with the same objects, and the world steps the same
// (the units set off only once the level's own machine is built).
#include "SampleLevelFixture.h"

#include "Fenwold/flow/LevelLoad.h"
#include "Fenwold/flow/WorldDigest.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "platform/crt/Crt.h"
#include "weapons/WeaponDesc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace second_load_test {

namespace {

// Long enough for the lancer's first refreshes of its candidates (every 300 ms).
constexpr int STEPS = 30;

struct FirstSteps {
  std::vector<std::int32_t> candidateCounts;  // the lancer's, after each step
  std::vector<std::uint32_t> firstCandidates;  // the first candidate's handle after each step
  std::vector<std::uint64_t> digests;          // the world's, after each step
};

class SecondLoadTest : public SampleLevelTest {
 protected:
  FirstSteps playFirstSteps() {
    FirstSteps seen;
    AnimalVadad* machine = logic->playerMachine(0);
    CVadadBrain* brain = machine ? machine->GetVadadBrain() : nullptr;
    WeaponDesc* lancer = brain && brain->d_pWeaponSet ? brain->d_pWeaponSet->currentMechWeapon() : nullptr;
    if (!lancer) {
      ADD_FAILURE() << "the player's machine has no lancer";
      return seen;
    }
    for (int i = 0; i < STEPS; ++i) {
      step();
      seen.candidateCounts.push_back(lancer->candidates.count);
      seen.firstCandidates.push_back(lancer->candidates.count > 0 ? lancer->candidates.entries[0].handle : 0);
      seen.digests.push_back(worldDigest(*logic->theObjectManager));
    }
    return seen;
  }

  // The level's end and the next load, as the game flow runs them.
  bool loadAgain() {
    UnloadLevel();
    crt::srand(0);
    if (!LoadLevel()) return false;
    proj = getProjData();
    logic = proj->getGameLogic();
    return true;
  }
};

TEST_F(SecondLoadTest, TheSecondLoadsFirstStepsPlayAsTheFirstLoadsDid) {
  const FirstSteps first = playFirstSteps();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(loadAgain());
  const FirstSteps second = playFirstSteps();
  ASSERT_FALSE(HasFailure());

  std::int32_t filled = -1;
  for (int i = 0; i < STEPS && filled < 0; ++i)
    if (first.candidateCounts[i] > 0) filled = i;
  ASSERT_GE(filled, 0) << "nothing in the lancer's sights in the first load's first steps";
  EXPECT_EQ(second.candidateCounts, first.candidateCounts);
  EXPECT_EQ(second.firstCandidates, first.firstCandidates);
  EXPECT_EQ(second.digests, first.digests);
}

}  // namespace

}  // namespace second_load_test
