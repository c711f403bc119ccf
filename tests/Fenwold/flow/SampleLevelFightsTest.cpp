// Three and a half minutes of the sample level through the real in-game frame with every unit
// awake and the world's damage on, the player's machine idle at its spawn point: the level's
// units fight one another, the allied tank firing on the enemy and the gunship going after it,
// and the mission's target, the signal mast, still stands at the end. A mission the player did
// not fight for is not won.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "GameManagement/GameObjectManager.h"
#include "UnitWatch.h"
#include "ValleyWatchFixture.h"
#include "ai/Animal.h"
#include "ai/Brain.h"
#include "ai/GenericStaticObject.h"
#include "ai/WorldMgr.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace sample_level_fights_test {

namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t STEPS = 210 * 1000 / STEP_MS;
constexpr std::uint32_t FIRED_SHOT_TYPE = 0x1000004;

class SampleLevelFightsTest : public ValleyWatchTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    ValleyWatchTest::SetUp();
    loadForWatch(GetParam(), STEP_MS);
  }

  // Every unit's brain awake wherever the player's camera stands. A unit sleeps beyond its
  // activation range of the camera; the question here is what the whole valley does awake,
  // as a player who drives through it finds each part of it. Spawned units are woken as
  // they come.
  static void wakeEveryUnit(CGameObjectManager& objects) {
    constexpr std::uint32_t EVERYWHERE = CBrain::MAX_SQUARED_RANGE * CBrain::MAX_SQUARED_RANGE;
    for (LListElement* e = objects.activeObjects->pHead; e; e = e->next) {
      auto* unit = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(e->pData));
      if (!unit || !unit->d_pBrain) continue;
      unit->d_pBrain->d_activationRangeSq = EVERYWHERE;
      if (auto* machine = dynamic_cast<CVadadBrain*>(unit->d_pBrain); machine && machine->pMechAIBrain)
        machine->pMechAIBrain->d_activationRangeSq = EVERYWHERE;
    }
  }
};

}  // namespace

TEST_P(SampleLevelFightsTest, TheAwakeValleyFightsAndLeavesTheMissionToThePlayer) {
  AssertCapture asserts;
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  CWorldMgr* world = proj->peekWorldMgr();
  world->setDamageEnabled(true);
  auto* mast = CGenericStaticObject::from(objects->findInNameTable("vale beacon"));
  auto* tank = dynamic_cast<CAnimal*>(objects->findInNameTable("vale tank"));
  auto* gunship = dynamic_cast<CAnimal*>(objects->findInNameTable("vale gunship"));
  ASSERT_TRUE(mast && tank && gunship);
  const std::int32_t mastHealth = mast->d_health;
  const std::uint32_t tankHandle = tank->getResourceHandle(), gunshipHandle = gunship->getResourceHandle();

  // A shot's handle is used again once it has gone: a shot is new when it was not there in
  // the step before.
  std::set<std::uint32_t> shotsBefore;
  std::map<std::uint32_t, std::uint32_t> shotsBy;  // by the shooter's handle
  std::uint32_t gunshipFightingSteps = 0;
  std::uint32_t step = 1;
  for (; step <= STEPS && !world->d_levelOver; ++step) {
    wakeEveryUnit(*objects);
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // The player does nothing, and its machine is kept whole: its death would hold every
    // unit still.
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
    if (unit_watch::sampleUnit(*gunship).fighting) ++gunshipFightingSteps;
    std::set<std::uint32_t> shotsNow;
    for (std::uint32_t k = 0; k < objects->GetNumObjects(); ++k) {
      CGameObject* object = objects->getObject(k);
      if (!object || object->GetType() != FIRED_SHOT_TYPE) continue;
      shotsNow.insert(object->getResourceHandle());
      if (!shotsBefore.count(object->getResourceHandle())) ++shotsBy[object->d_ownerHandle];
    }
    shotsBefore = std::move(shotsNow);
  }
  std::printf("seed %u: %u steps; the tank fired %u shots, the gunship %u in %u steps fighting; the mast's health "
              "%d of %d\n",
              GetParam(), step - 1, shotsBy[tankHandle], shotsBy[gunshipHandle], gunshipFightingSteps,
              mast == CGenericStaticObject::from(objects->findInNameTable("vale beacon")) ? mast->d_health : 0,
              mastHealth);
  EXPECT_FALSE(world->d_levelOver) << "the mission ended without the player at step " << step - 1;
  ASSERT_EQ(CGenericStaticObject::from(objects->findInNameTable("vale beacon")), mast) << "the mast is gone";
  EXPECT_EQ(mast->d_health, mastHealth);
  // The allies fight: the tank fires from where it stands; the gunship leaves its round for the
  // enemy. Its shots are not asked for: it fires only from its firing distance, drawn once at
  // random in its weapon's band, and drawn short that is seldom reached on a flying glider
  // before its route calls it back. Which draw it gets rides on every unit's earlier draws.
  EXPECT_GT(shotsBy[tankHandle], 0u);
  EXPECT_GT(gunshipFightingSteps, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelFightsTest, ::testing::Values(1u, 2u));

}  // namespace sample_level_fights_test
