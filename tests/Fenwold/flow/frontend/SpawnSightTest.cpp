// The sample level's spawn points as its first mission needs them: wherever a machine starts,
// it stands on level ground (on the hillside it would slide away from where the point turned
// it), the mission's target (the signal mast) stands on ground about as high as the machine's,
// within the reach of its guns, and no land rises into the line from the machine to the mast.
// A point on the valley side below the mast sees only the hillside, and its shots hit the
// ground short of the target.
#include "SampleLevelFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/AIMap.h"
#include "ai/GenericStaticObject.h"
#include "global/MultiplayerInfo.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace spawn_sight_test {

namespace {

// The lancer, the machine's primary weapon, locks on out to this range.
constexpr float LANCER_RANGE = 3000.0f;
// A walker's guns, above the ground it stands on.
constexpr float GUN_HEIGHT = 40.0f;
// The mast: its middle above its foot, and its radius (the line ends at its side).
constexpr float MAST_MIDDLE = 150.0f;
constexpr float MAST_RADIUS = 60.0f;
// Level enough that a walker aiming straight ahead hits the mast's lower half.
constexpr float LEVEL_GROUND = 60.0f;
// The ground under a point: within about two degrees of level, where a walker stands still.
constexpr float LEVEL_NORMAL_Z = 0.999f;

class SpawnSightTest : public SampleLevelTest {};

TEST_F(SpawnSightTest, EverySpawnPointIsLevelAndSeesTheTargetOverTheGround) {
  const CAIMap* map = proj->peekWorldMgr()->getAIMap();
  ASSERT_NE(map, nullptr);
  auto* beacon = CGenericStaticObject::from(logic->theObjectManager->findInNameTable("vale beacon"));
  ASSERT_NE(beacon, nullptr);
  Vector3 mast;
  ASSERT_TRUE(beacon->GetCurrentPosition(mast));
  const float foot = map->getGroundHeight(mast.x, mast.y, nullptr);

  const CMultiplayerInfo& rules = logic->multiplayerInfo;
  ASSERT_EQ(rules.getNumSpawnPoints(), 4u);
  for (std::uint32_t i = 0; i < rules.getNumSpawnPoints(); ++i) {
    const TSpawnPoint& point = rules.getSpawnPoint(i);
    const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
    Vector3 up;
    const float ground = map->getGroundHeight(x, y, &up);
    EXPECT_GT(up.z, LEVEL_NORMAL_Z) << "point " << i << " at " << x << ", " << y;
    EXPECT_NEAR(ground, foot, LEVEL_GROUND) << "point " << i << " at " << x << ", " << y;

    const Vector3 from(x, y, ground + GUN_HEIGHT);
    Vector3 along = Vector3(mast.x, mast.y, foot + MAST_MIDDLE) - from;
    const float distance = along.length();
    EXPECT_LT(distance, LANCER_RANGE / 2.0f) << "point " << i;
    along = along * (1.0f / distance);
    Vector3 hit, normal;
    std::int32_t hitDistance = -1;
    EXPECT_FALSE(map->intersectRay(from, along, static_cast<std::int32_t>(distance - MAST_RADIUS), &hit, &normal,
                                   &hitDistance))
        << "from point " << i << " at " << x << ", " << y << " the land at " << hit.x << ", " << hit.y << ", " << hit.z
        << " stands between the machine and the mast";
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
// of the start a way climbs to the mast's plain no steeper than a walker climbs without
// sliding back (a grade of about a fifth; the hillsides elsewhere slope up to one).
TEST_F(SpawnSightTest, AWayLeadsFromTheValleyFloorUpToTheStartPlain) {
  constexpr float STEP = 50.0f;
  constexpr float WALKABLE_GRADE = 0.25f;
  const CAIMap* map = proj->peekWorldMgr()->getAIMap();
  ASSERT_NE(map, nullptr);
  const float y = 2800.0f;  // across the valley, through the mast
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
// pad, and hits shove it about), it walks straight back towards the mast up no slope steeper
// than it climbs: no hollow off the plain holds it.
TEST_F(SpawnSightTest, FromAnywhereRoundThePlainTheStraightWayBackToTheMastIsWalkable) {
  constexpr float REACH = 2000.0f;  // from the mast
  constexpr float PLAIN = 900.0f;   // level ground within this of the mast
  constexpr float STEP = 50.0f;
  constexpr float WALKABLE_GRADE = 0.25f;
  const CAIMap* map = proj->peekWorldMgr()->getAIMap();
  ASSERT_NE(map, nullptr);
  const float mx = 2800.0f, my = 2800.0f;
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
