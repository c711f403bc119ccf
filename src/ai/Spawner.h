#pragma once
// CSpawner ("Spawner", type 0x4000001): the component that releases computer-driven units
// into a level. Up to five resource records each name a unit definition, a stock, a spawn
// rhythm (one unit per Spawn_rate ms) and a release rhythm (bursts of Num_released, then a
// pause of Release_rate ms). Units start at the spawner or at the first waypoint of its
// least used exit route, and may go on along a hand-off route. Riding on a carrier, it
// spawns only where the carrier's current waypoint allows it. Asleep, it calls its units
// back along an enter route. Destroyed, it may kill its units; once everything is released
// and dead it triggers its finished event and deletes itself.
//
// The live units are kept as unit records taken from one pool of 1000 shared by all spawners.
#include "ai/Component.h"

#include <cstdint>

class CSpawner : public CComponent {
 public:
  static constexpr std::int32_t MAX_RESOURCES = 5;
  static constexpr std::int32_t MAX_ROUTES = 4;
  static constexpr std::int32_t UNIT_POOL_SIZE = 1000;
  // Nothing happens before the world's 10th update: the level's objects settle first.
  static constexpr std::uint32_t FIRST_ACTIVE_UPDATE = 10;
  static constexpr std::int32_t AI_LOAD = 25;

  // A live unit: its handle and the exit route (0 to 3) it started on, or -1.
  struct TUnitRecord {
    std::uint32_t handle = 0;
    std::int32_t route = -1;
    bool returning = false;  // sent back along an enter route
    TUnitRecord* next = nullptr;
  };

  struct TResource {
    std::int32_t type = 0;
    std::int32_t maxUnits = 0;
    std::int32_t numReleased = 0;
    std::int32_t fpsScore = 0;
    std::int32_t spawnRate = 0;
    std::int32_t releaseRate = 0;
    std::int32_t localUnitLimit = 0;
    bool putInHerd = false;
    bool exitByRoute = false;
    bool enterByRoute = false;
    bool onceAtStart = true;
    bool keepBalance = false;
    bool handOffByRoute = false;
    std::int32_t remaining = 0;
    std::uint32_t spawnTimer = 0;
    std::uint32_t releaseTimer = 0;
    std::int32_t sinceRelease = 0;
    TUnitRecord* units = nullptr;  // spawn order
    bool exitRoutes[MAX_ROUTES] = {};
    bool enterRoutes[MAX_ROUTES] = {};
    bool handOffRoutes[MAX_ROUTES] = {};
    std::int32_t lastExitRoute = 0;
    std::int32_t enterCursor = 0;
    std::int32_t handOffCursor = 0;

    std::int32_t liveCount() const;
  };

  CSpawner();
  // Unlinks it from its tree, returns its unit records to the pool (the units live on) and
  // lowers the AI load.
  ~CSpawner() override;

  const char* getTypeName() const override { return "Spawner"; }
  bool readParameters(CBlock* block, std::uint32_t ownerHandle) override;
  void update(std::uint32_t stepMs) override;
  bool animate(std::uint32_t) override;
  void postLoad() override { linkToParents(); }
  void die(void*) override { destroy(false); }
  void wakeUp(void* data) override;
  void goToSleep(void* data) override;

  void wakeUp(bool force) override;
  using CComponent::goToSleep;
  void destroy(bool immediate) override;
  bool isAvailable(std::int32_t, std::int32_t) override { return true; }
  bool isBusy() override;
  void setStatic(bool) override {}
  void reset(void* data) override;

  // Route choice of a record.
  std::int32_t nextHandOffRoute(std::int32_t resIdx);
  std::int32_t nextEnterRoute(std::int32_t resIdx);
  std::int32_t leastUsedExitRoute(std::int32_t resIdx);

  // Unit records left in the shared pool.
  static std::int32_t freeUnitRecords();
  // Forgets the shared pool (tests: every spawner using it must be gone).
  static void resetUnitPool();

  TResource d_resourceDef[MAX_RESOURCES];
  std::int32_t d_totalResources = 0;
  TTransformRecord d_transform;
  std::int32_t d_pathIdxs[MAX_ROUTES] = {-1, -1, -1, -1};
  std::int32_t d_unitsOnPaths[MAX_ROUTES] = {};
  bool d_killOnDeath = false;
  bool d_flashRadarUnits = false;
  bool d_leaveMech = false;
  bool d_started = false;
  // What was added to the animal manager's AI load, taken off again at deletion.
  std::int32_t d_aiLoadAdded = 0;

 private:
  bool readResource(CBlock* unitParams, TResource& r);
  // The finished check; true when the spawner deleted itself.
  void checkFinished();
  // Asleep: calls units back; answers whether the spawner still has to be updated.
  bool recall();
  // Whether a called-back unit (gone, or its record's object) has reached the end of its
  // enter route; such a unit is taken away and counts as stock again.
  bool cameHome(TUnitRecord* u, CGameObject* unit);
  // Which kinds may spawn under the carrier at the root of the tree.
  void spawnPermission(bool* ground, bool* air);
  void spawnFrom(std::int32_t resIdx, std::uint32_t now);
  // Drops the record after prev (or the head when prev is null); returns the next one.
  TUnitRecord* dropUnit(TResource& r, TUnitRecord* prev, TUnitRecord* unit);
};
