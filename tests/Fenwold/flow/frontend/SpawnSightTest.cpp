// The sample level's spawn points as its first mission needs them: wherever a machine starts,
// it stands on level ground (on the hillside it would slide away from where the point turned
// it) at the height of the start plain, and a walker that leaves the plain walks back up.
#include "SampleLevelFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/AIMap.h"
#include "global/MultiplayerInfo.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace spawn_sight_test {

namespace {

// The middle of the start plain (the land is level round it) and how far from its height a
// point may stand.
constexpr float PLAIN_X = 2800.0f, PLAIN_Y = 2800.0f;
constexpr float LEVEL_GROUND = 60.0f;
// The ground under a point: within about two degrees of level, where a walker stands still.
constexpr float LEVEL_NORMAL_Z = 0.999f;

class SpawnSightTest : public SampleLevelTest {};

TEST_F(SpawnSightTest, EverySpawnPointIsLevelAtTheHeightOfTheStartPlain) {
  const CAIMap* map = proj->peekWorldMgr()->getAIMap();
  ASSERT_NE(map, nullptr);
  const float plain = map->getGroundHeight(PLAIN_X, PLAIN_Y, nullptr);
  const CMultiplayerInfo& rules = logic->multiplayerInfo;
  ASSERT_EQ(rules.getNumSpawnPoints(), 4u);
  for (std::uint32_t i = 0; i < rules.getNumSpawnPoints(); ++i) {
    const TSpawnPoint& point = rules.getSpawnPoint(i);
    const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
    Vector3 up;
    const float ground = map->getGroundHeight(x, y, &up);
    EXPECT_GT(up.z, LEVEL_NORMAL_Z) << "point " << i << " at " << x << ", " << y;
    EXPECT_NEAR(ground, plain, LEVEL_GROUND) << "point " << i << " at " << x << ", " << y;
  }
}

// A three- or four-player game puts each machine on a point of its own, away from the others:
// no two points lie within 1000 of each other (the rules pick a free point that far from the
// others' machines when one is there).
TEST_F(SpawnSightTest, NoTwoSpawnPointsLieWithin1000OfEachOther) {
  constexpr double APART = 1000.0;
  const CMultiplayerInfo& rules = logic->multiplayerInfo;
  ASSERT_EQ(rules.getNumSpawnPoints(), 4u);
  for (std::uint32_t i = 0; i < rules.getNumSpawnPoints(); ++i)
    for (std::uint32_t j = i + 1; j < rules.getNumSpawnPoints(); ++j) {
      const TSpawnPoint& a = rules.getSpawnPoint(i);
      const TSpawnPoint& b = rules.getSpawnPoint(j);
      EXPECT_GT(std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y), APART)
          << "points " << i << " (" << a.x << ", " << a.y << ") and " << j << " (" << b.x << ", " << b.y << ")";
    }
}

// A walker that slid off the start into the valley walks back up: from the valley floor east
// of the start a way climbs to the start plain no steeper than a walker climbs without
// sliding back (a grade of about a fifth; the hillsides elsewhere slope up to one).
TEST_F(SpawnSightTest, AWayLeadsFromTheValleyFloorUpToTheStartPlain) {
  constexpr float STEP = 50.0f;
  constexpr float WALKABLE_GRADE = 0.25f;
  const CAIMap* map = proj->peekWorldMgr()->getAIMap();
  ASSERT_NE(map, nullptr);
  const float y = PLAIN_Y;  // across the valley, through the plain's middle
  // The valley floor: the lowest ground east of the plain.
  float lowest = 3000.0f;
  for (float x = 3000.0f; x <= 5000.0f; x += STEP)
    if (map->getGroundHeight(x, y, nullptr) < map->getGroundHeight(lowest, y, nullptr)) lowest = x;
  const float floor = map->getGroundHeight(lowest, y, nullptr);
  const float plain = map->getGroundHeight(3000.0f, y, nullptr);
  EXPECT_GT(plain - floor, 60.0f) << "floor at " << lowest;  // a valley below the plain, not level ground
  float steepest = 0.0f, at = 0.0f;
  for (float x = lowest; x > 3000.0f; x -= STEP) {
    const float grade = (map->getGroundHeight(x - STEP, y, nullptr) - map->getGroundHeight(x, y, nullptr)) / STEP;
    if (grade > steepest) steepest = grade, at = x;
  }
  EXPECT_LT(steepest, WALKABLE_GRADE) << "at " << at << ", " << y;
}

// Wherever the machine comes down round the start (the jet flies a thousand units or so from a
// pad, and hits shove it about), it walks straight back towards the plain's middle up no slope steeper
// than it climbs: no hollow off the plain holds it.
TEST_F(SpawnSightTest, FromAnywhereRoundThePlainTheStraightWayBackToItsMiddleIsWalkable) {
  constexpr float REACH = 2000.0f;  // from the plain's middle
  constexpr float PLAIN = 900.0f;   // level ground within this of its middle
  constexpr float STEP = 50.0f;
  constexpr float WALKABLE_GRADE = 0.25f;
  const CAIMap* map = proj->peekWorldMgr()->getAIMap();
  ASSERT_NE(map, nullptr);
  const float mx = PLAIN_X, my = PLAIN_Y;
  float steepest = 0.0f, fromX = 0.0f, fromY = 0.0f, atX = 0.0f, atY = 0.0f;
  for (float x = mx - REACH; x <= mx + REACH; x += 100.0f)
    for (float y = my - REACH; y <= my + REACH; y += 100.0f) {
      const float r = std::hypot(x - mx, y - my);
      if (r > REACH || r <= PLAIN) continue;
      const float dx = (mx - x) / r * STEP, dy = (my - y) / r * STEP;
      float px = x, py = y, here = map->getGroundHeight(px, py, nullptr);
      for (float walked = 0.0f; walked < r - PLAIN; walked += STEP) {
        const float next = map->getGroundHeight(px + dx, py + dy, nullptr);
        if ((next - here) / STEP > steepest) steepest = (next - here) / STEP, fromX = x, fromY = y, atX = px, atY = py;
        px += dx, py += dy, here = next;
      }
    }
  EXPECT_LT(steepest, WALKABLE_GRADE) << "from " << fromX << ", " << fromY << " the way climbs at " << atX << ", "
                                      << atY;
}

}  // namespace

}  // namespace spawn_sight_test
