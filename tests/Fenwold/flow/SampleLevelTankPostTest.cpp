// The allied tank at its post on the plateau in the valley's north-east, woken as the program
// wakes it: the player's machine stands 500 west of it, and every other unit sleeps or wakes
// by its own range of the player's view. Over two minutes the tank keeps its post, and it
// starts a fight only with an enemy its rockets reach over open ground: the walker on its beat
// below, 1,700 to 2,500 off, is mostly beyond that reach or behind the plateau's edge. Started on
// it anyway, the tank drove off its post down the slope, or gave each attack up at its aim
// check and started again, in and out of its firing state without a shot.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "LevelLoadFixture.h"
#include "UnitWatch.h"
#include "ai/AIMap.h"
#include "ai/Animal.h"
#include "ai/Brain.h"
#include "ai/WorldMgr.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace sample_level_tank_post_test {

namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t STEPS = 120 * 1000 / STEP_MS;
// The tank's rockets reach this far past the two bodies' reach (the sample's rocket.txt).
constexpr float ROCKET_REACH = 2000.0f;

float radiusOf(CGameObject& object) {
  float r = 0.0f;
  if (object.d_pCollisionObject) object.d_pCollisionObject->getBoundingRadius(&r);
  return r;
}

Vector3 centreOf(CGameObject& object) {
  Vector3 c;
  if (!object.d_pCollisionObject || !object.d_pCollisionObject->getPosition(&c)) object.GetCurrentPosition(c);
  return c;
}

class SampleLevelTankPostTest : public LevelLoadTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    // Every spawn point of the level's script 500 west of the tank, on the plateau.
    const std::string script = dir.path() + "/data/sampleworld/vale/instancescript1.txt";
    std::string text = testing_support::fileContents(script);
    const std::size_t block = text.find("class_player_spawn_point");
    ASSERT_NE(block, std::string::npos);
    const std::size_t end = text.find("\nclass_", block + 1);
    for (std::size_t at = text.find("Position\t", block); at != std::string::npos && at < end;
         at = text.find("Position\t", at + 1))
      text.replace(at, text.find_first_of("\r\n", at) - at, "Position\t4500, 4200, 0");
    std::ofstream(script, std::ios::binary) << text;
    platform::setClock(&clock);
    resetInGameFrameState();
    crt::srand(GetParam());
    ASSERT_TRUE(LoadLevel());
    proj = getProjData();
    proj->variableUpdate = 1;
    proj->variableUpdateTime = STEP_MS;
    proj->realClock.start();
  }
  void TearDown() override {
    platform::resetClock();
    resetInGameFrameState();
    LevelLoadTest::TearDown();
  }

  platform::VirtualClock clock{5000};
  CGlobal* proj = nullptr;
};

}  // namespace

TEST_P(SampleLevelTankPostTest, TheTankKeepsItsPostAndFightsOnlyWhatItReaches) {
  AssertCapture asserts;
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  auto* tank = dynamic_cast<CAnimal*>(objects->findInNameTable("vale tank"));
  ASSERT_NE(tank, nullptr);
  const CAIMap* map = getWorldMgr()->getAIMap();
  ASSERT_NE(map, nullptr);
  Vector3 post;
  tank->GetCurrentPosition(post);
  float farthest = 0.0f;
  std::uint32_t starts = 0, outOfReach = 0, behindGround = 0;
  bool wasFiring = false;
  for (std::uint32_t step = 1; step <= STEPS; ++step) {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // The machine is kept whole: its death would hold every unit still.
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
    const unit_watch::UnitSample s = unit_watch::sampleUnit(*tank);
    ASSERT_FALSE(s.dead);
    farthest = std::max(farthest, unit_watch::flatDistance(s.position, post));
    const bool firing = s.fighting;
    const CWorldState* ws = tank->getBrain()->d_pWorldState;
    CGameObject* enemy = ws->d_pClosestEnemy ? ws->d_pClosestEnemy->getGameObject() : nullptr;
    if (firing && !wasFiring && enemy) {
      ++starts;
      const Vector3 from = centreOf(*tank), to = centreOf(*enemy);
      Vector3 way = to - from;
      const float length = way.length();
      if (length - radiusOf(*tank) - radiusOf(*enemy) > ROCKET_REACH) ++outOfReach;
      way.normalise();
      Vector3 hit;
      std::int32_t at = 0;
      const bool ground =
          map->intersectLineCoarse(from, way, static_cast<std::int32_t>(length - radiusOf(*tank)), &hit, &at);
      if (ground) ++behindGround;
      std::printf("%5.1f s: the tank starts on %s %.0f off%s\n", step * STEP_MS / 1000.0,
                  enemy->getInstanceName() ? enemy->getInstanceName() : enemy->getTypeName(),
                  static_cast<double>(length), ground ? ", the ground between" : "");
    }
    wasFiring = firing;
  }
  std::printf("seed %u: the tank started %u fights (%u beyond its reach, %u with the ground between), went %.0f "
              "from its post\n",
              GetParam(), starts, outOfReach, behindGround, static_cast<double>(farthest));
  EXPECT_LT(farthest, 50.0f) << "the tank left its post";
  EXPECT_EQ(outOfReach, 0u) << "fights started with an enemy beyond the tank's reach";
  EXPECT_EQ(behindGround, 0u) << "fights started with the ground in the line of fire";
  for (const auto& f : asserts.failures())
    if (f.expression != "pResource") ADD_FAILURE() << f.expression << " " << f.message;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelTankPostTest, ::testing::Values(1u, 2u, 3u));

}  // namespace sample_level_tank_post_test
