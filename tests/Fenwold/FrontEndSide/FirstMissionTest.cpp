// The sample level as its first mission: the signal mast ahead of the machine's spawn is the
// target whose death the level's script turns into a won mission (the GameOver screen), and
// the gun beside the spawn fires at the machine while it stands there.
#include "LevelLoadFixture.h"

#include "Fenwold/AnimalVadad.h"
#include "Fenwold/GameCameraMachine.h"
#include "Fenwold/GameLogic.h"
#include "Fenwold/GameStates.h"
#include "Fenwold/IngameFE.h"
#include "Fenwold/LoadingFE.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/Brain.h"
#include "ai/GenericStaticObject.h"
#include "ai/WorldState.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <string>

using testing_support::AssertCapture;

namespace {

// The lancer, the machine's primary weapon, locks on out to this range.
constexpr float LANCER_RANGE = 3000.0f;

class FirstMissionTest : public LevelLoadTest {
 public:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    platform::setClock(&clock);
    resetGameFlowState();
    resetIngameFrontendState();
    link = &feLink();
    link->LoadSettingsFiles(0);
    crt::srand(0);  // as the game seeds it before each level load
    ASSERT_TRUE(LoadLevel());
    loadIngameFrontend();
    ASSERT_TRUE(IngameFE.IsInitialised());
    proj = getProjData();
    logic = proj->getGameLogic();
    original = logic->viewRunner.getCurrent();
    logic->viewRunner.setCurrent(&play);
    link->ActiveController = 0;
    link->Semi.TotalMissions = 2;
    link->Semi.CurrentGame.BestTime[0] = NO_BEST_TIME;
    machine = logic->playerMachine(0);
    ASSERT_NE(machine, nullptr);
    beacon = CGenericStaticObject::from(logic->theObjectManager->findInNameTable("vale beacon"));
    ASSERT_NE(beacon, nullptr);
  }
  void TearDown() override {
    if (logic && original) logic->viewRunner.setCurrent(original);
    resetIngameFrontendState();
    resetLoadingFrontendState();
    unloadFrontEndEngines();
    resetGameFlowState();
    platform::resetClock();
    LevelLoadTest::TearDown();
  }

  // One logic step as the in-game frame runs it, the machine left alone.
  void step() {
    clock.advance(proj->getFrameTime());
    proj->advanceGameTime();
    world()->update();
    logic->update();
  }
  CWorldMgr* world() { return proj->peekWorldMgr(); }
  bool paused() {
    bool finished = false;
    return updateIngameFrontend(&finished);
  }
  std::string screen() const {
    return IngameFE.CurrentScreen < 0 ? "" : IngameFE.GetScreen(IngameFE.CurrentScreen)->IDString;
  }

  platform::VirtualClock clock{100000};
  CFEGameLink* link = nullptr;
  CGlobal* proj = nullptr;
  CGameLogic* logic = nullptr;
  CStateChain* original = nullptr;
  CStateChain play{VIEW_PLAY};
  AnimalVadad* machine = nullptr;
  CGenericStaticObject* beacon = nullptr;
};

// The machine's front as its model is drawn (and its camera follows it).
Vector3 machineFront(AnimalVadad* machine) {
  TCameraMachineView view;
  if (!readCameraMachine(machine, view)) return Vector3();
  return Vector3(view.modelOrientation(0, 0), view.modelOrientation(0, 1), 0.0f);
}

Vector3 flat(const Vector3& v) { return Vector3(v.x, v.y, 0.0f); }

TEST_F(FirstMissionTest, EverySpawnPointFacesTheTargetWithinTheLancersReach) {
  Vector3 target;
  ASSERT_TRUE(beacon->GetCurrentPosition(target));
  EXPECT_EQ(beacon->d_team, 0);  // the enemy side: the machine's shots hurt it
  EXPECT_GT(beacon->d_health, 0);
  const CMultiplayerInfo& rules = logic->multiplayerInfo;
  ASSERT_EQ(rules.getNumSpawnPoints(), 4u);
  for (std::uint32_t i = 0; i < rules.getNumSpawnPoints(); ++i) {
    const TSpawnPoint& point = rules.getSpawnPoint(i);
    const Vector3 to = flat(target) - Vector3(static_cast<float>(point.x), static_cast<float>(point.y), 0.0f);
    EXPECT_NEAR(std::atan2(to.y, to.x), point.heading, 0.01) << i;
    EXPECT_GT(to.length(), 300.0f) << i;
    EXPECT_LT(to.length(), LANCER_RANGE / 2.0f) << i;
  }

  // The machine of this run stands at its point turned as the point says: the target lies
  // straight ahead of its model and its camera.
  step();
  Vector3 at;
  ASSERT_TRUE(machine->GetCurrentPosition(at));
  Vector3 to = flat(target - at);
  const float distance = to.length();
  to = to * (1.0f / distance);
  const Vector3 front = machineFront(machine);
  EXPECT_GT(front.dot(to), std::cos(2.0f * 3.14159265f / 180.0f)) << front.x << " " << front.y;
  EXPECT_LT(distance, LANCER_RANGE);
}

TEST_F(FirstMissionTest, DestroyingTheTargetWinsTheMissionAndShowsGameOver) {
  for (int i = 0; i < 30; ++i) step();
  // Hurt but standing, the target leaves the mission running.
  const std::int32_t health = beacon->d_health;
  beacon->takeDamage(static_cast<float>(health - 1), machine);
  step();
  EXPECT_EQ(beacon->d_health, 1);
  EXPECT_FALSE(world()->d_levelOver);
  EXPECT_FALSE(paused());

  setenv("QUARNEL_TRACE", "1", 1);
  beacon->takeDamage(80.0f, machine);  // a lancer shot
  step();
  EXPECT_TRUE(world()->d_levelOver);
  EXPECT_FALSE(world()->d_levelFailed);
  const bool pausedNow = paused();
  unsetenv("QUARNEL_TRACE");
  EXPECT_TRUE(pausedNow);
  EXPECT_EQ(screen(), "GameOver");
  EXPECT_TRUE(MissionWon);
  EXPECT_NE(dir.readFile("quarnel.log").find("trace: mission won"), std::string::npos);
}

TEST_F(FirstMissionTest, TheGunBesideTheSpawnFiresAtTheStandingMachine) {
  auto* gun = CGenericStaticObject::from(logic->theObjectManager->findInNameTable("vale gun"));
  ASSERT_TRUE(gun && gun->getBrain() && gun->getBrain()->d_pWorldState);
  const CWorldState& seen = *gun->getBrain()->d_pWorldState;
  const float before = static_cast<float>(machine->d_health) + machine->getShieldMeter();
  bool targeted = false;
  // The shield refills between shots: the lowest point of the run tells whether they hit.
  float lowest = before;
  // Twenty seconds with nobody at the controls.
  for (int i = 0; i < 600; ++i) {
    step();
    targeted = targeted || (seen.d_pClosestEnemy && seen.d_pClosestEnemy->d_handle == machine->getResourceHandle());
    lowest = std::min(lowest, static_cast<float>(machine->d_health) + machine->getShieldMeter());
    ASSERT_FALSE(world()->d_levelOver) << "step " << i;  // the target still stands
  }
  EXPECT_TRUE(targeted);
  EXPECT_LT(lowest, before);
  EXPECT_GT(beacon->d_health, 0);
}

}  // namespace
