/*
 * Turns plain key structs into block text, parses that text and has the object manager build
 * spawners and paths from it, so tests drive components through their text form. A test fills
 * SpawnerKeys, spawnerText writes the block, and create parses it, makes the object and finds it
 * again by its instance name. SetUp registers the component manager and sets up the event table
 * before any spawner is made. step then moves time and the update count on before updating the
 * objects.
 */
#pragma once
// A level for component tests: the animal world with the real component manager, a fresh
// event table, block texts for spawners, and paths to send units along.
#include "AnimalFixture.h"
#include "ai/ComponentResourceManager.h"
#include "ai/Events.h"
#include "ai/PathMgr.h"
#include "ai/Spawner.h"
#include "ai/WorldMgr.h"
#include "utility/blockFile.h"

#include <string>
#include <vector>

namespace component_fixture {

// The keys of one spawner block; tests change what they need.
struct SpawnerKeys {
  std::string name = "sp1";
  std::string positionParent = "SYS_NONE";
  std::string controlParent = "SYS_NONE";
  std::string position = "0, 0, 0";
  std::string orientation = "0, 0, 0";
  int team = 0;
  int permanentlyActive = 1;
  std::vector<std::string> onWakeup, onGotosleep, onFinished;
  // onFinished is written only when this is set; names put in the list without it are dropped.
  bool hasFinishedBlock = false;
  int inputWakeup = 0, inputGotosleep = 0, inputReset = 0;
  std::string routes[4] = {"SYS_NONE", "SYS_NONE", "SYS_NONE", "SYS_NONE"};
  // Written as the array count independently of how many records follow, so a test that adds a
  // second record must raise it to 2 as well. The default matches the single record spawnerText
  // puts in when resources is empty.
  int numResources = 1;
  std::vector<std::string> resources;  // the body of each Resources%i block
  int killOnDeath = 0;
  // Each line must end in its own newline, because the closing brace is appended directly after
  // this text.
  std::string extra;  // more keys, or "-Key" lines to leave keys out are not supported
};

// The body of a resource record.
inline std::string resource(int type, int maxUnits, int numReleased, int spawnRate, int releaseRate,
                            int onceAtStart = 1, int keepBalance = 0, int localLimit = 0,
                            const std::string& routeKeys = "") {
  std::string t = "Type\t" + std::to_string(type) + "\nMax_units\t" + std::to_string(maxUnits) +
                  "\nLocal_unit_limit\t" + std::to_string(localLimit) + "\nNum_released\t" +
                  std::to_string(numReleased) + "\nFPS_score\t1\nSpawn_rate\t" + std::to_string(spawnRate) +
                  "\nRelease_rate\t" + std::to_string(releaseRate) + "\nPut_in_herd\t0\nOnce_@_start\t" +
                  std::to_string(onceAtStart) + "\nKeep_ballance\t" + std::to_string(keepBalance) + "\n";
  for (int r = 0; r < 4; ++r)
    for (const char* use : {"Exit_route", "Enter_route", "Hand_off_route"}) {
      // A route flag is 1 only if routeKeys holds its name followed by a space, the last name
      // included: "Exit_route0 Enter_route2 " sets two of the twelve flags, while "Exit_route0"
      // without the space sets none.
      const std::string key = std::string(use) + std::to_string(r);
      const bool on = routeKeys.find(key + " ") != std::string::npos;
      t += key + "\t" + (on ? "1" : "0") + "\n";
    }
  return t;
}

inline std::string listBlock(const std::string& name, const std::vector<std::string>& items) {
  std::string t = name + "\n{\nnum_array_items\t" + std::to_string(items.size()) + "\n";
  for (std::size_t i = 0; i < items.size(); ++i) t += name + std::to_string(i) + "\t" + items[i] + "\n";
  return t + "}\n";
}

inline std::string spawnerText(const SpawnerKeys& k) {
  std::string t = "Spawner\n{\ninstancename\t" + k.name + "\nPosition_Parent\t" + k.positionParent +
                  "\nControl_Parent\t" + k.controlParent + "\nPosition\t" + k.position + "\nOrientation\t" +
                  k.orientation + "\nTeam\t" + std::to_string(k.team) + "\nPermanently_active\t" +
                  std::to_string(k.permanentlyActive) + "\nInput_OnWakeup\t" + std::to_string(k.inputWakeup) +
                  "\nInput_OnGotosleep\t" + std::to_string(k.inputGotosleep) + "\nInput_OnReset\t" +
                  std::to_string(k.inputReset) + "\n";
  t += listBlock("OnWakeup", k.onWakeup) + listBlock("OnGotosleep", k.onGotosleep);
  if (k.hasFinishedBlock) t += listBlock("OnFinished", k.onFinished);
  for (int r = 0; r < 4; ++r) t += "Route" + std::to_string(r) + "\t" + k.routes[r] + "\n";
  t += "Resources\n{\nnum_array_items\t" + std::to_string(k.numResources) + "\n";
  // Without records of its own a spawner gets one with no stock.
  const std::vector<std::string> records = k.resources.empty() ? std::vector<std::string>{resource(1, 0, 1, 0, 0)} : k.resources;
  for (std::size_t i = 0; i < records.size(); ++i)
    t += "Resources" + std::to_string(i) + "\n{\n" + records[i] + "}\n";
  t += "}\nKill_on_death\t" + std::to_string(k.killOnDeath) + "\n" + k.extra + "}\n";
  return t;
}

// A straight path of waypoints along x, with the waypoint flags of each.
inline std::string pathText(const std::string& name, const std::vector<std::string>& flags, float spacing = 100.0f) {
  std::string t = name + "\n{\ninstancename\t" + name +
                  "\nPosition_Parent\tSYS_NONE\nPosition\t0, 0, 0\nOrientation\t0, 0, 0\n"
                  "Ground_Relative_Waypoints\t0\nPositive_steps\t1\nPath_params\t0\n"
                  "Stop_moving\t0\nStop_turning\t0\nFull_death\t0\nWaypoints\n{\nnum_array_items\t" +
                  std::to_string(flags.size()) + "\n";
  for (std::size_t j = 0; j < flags.size(); ++j) {
    // Waypoint j lies at (spacing * j, j, 0), so y creeps up by one per point: with the default
    // spacing the third is at 200, 2, 0.
    t += "Waypoints" + std::to_string(j) + "\n{\nPosition\t" + std::to_string(spacing * static_cast<float>(j)) +
         ", " + std::to_string(j) + ", 0\nOrientation\t0, 0, 0\nRadius\t10\n";
    // The flags are found by substring, and since no key contains another, one string may name
    // several in any order and with any separator.
    for (const char* key : {"Can_fire", "Slave_all_guns", "Follow_only", "Can_Spawn_air", "Can_Spawn_ground",
                            "Stop_to_spawn"})
      t += std::string(key) + "\t" + (flags[j].find(key) != std::string::npos ? "1" : "0") + "\n";
    t += "Speed\t0\n}\n";
  }
  return t + "}\n}\n";
}

class ComponentWorld : public animal_fixture::AnimalWorld {
 protected:
  void SetUp() override {
    AnimalWorld::SetUp();
    ASSERT_TRUE(objects->registerResourceManager(components = new CComponentResourceManager));
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    // The unit pool is static and would carry one test's state into the next, so it is reset on
    // both sides of a test.
    CSpawner::resetUnitPool();
    getProjData()->setTime(1000);
  }
  void TearDown() override {
    // The world goes down first, while the event table and the unit pool are still in place; they
    // are cleared after it.
    AnimalWorld::TearDown();
    CEvents::clearAll();
    CSpawner::resetUnitPool();
  }

  // Parses a block text (owned by the caller through the returned pointer).
  static std::unique_ptr<CBlock> parse(std::string text) {
    char* cursor = text.data();
    CBlock* block = nullptr;
    if (!parseBlock(&cursor, &block, 0, 16)) return nullptr;
    return std::unique_ptr<CBlock>(block);
  }
  // Creates the object of the block's kind from the block; null when it fails.
  template <typename T>
  T* create(const std::string& kind, const std::string& text) {
    std::unique_ptr<CBlock> block = parse(text);
    if (!block) return nullptr;
    // A true result from createObjectByName is not taken as enough: the number of live components
    // must have changed too, otherwise the caller gets null. The object is then looked up by its
    // instancename, so names should differ within a test.
    std::uint32_t before = components->liveCount();
    if (!objects->createObjectByName(kind.c_str(), block.get(), 0) || components->liveCount() == before)
      return nullptr;
    return dynamic_cast<T*>(byName(block.get()));
  }
  CGameObject* byName(CBlock* block) {
    char name[64] = {};
    block->parseString("instancename", name, sizeof name);
    return named(name);
  }
  CGameObject* named(const char* name) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!objects->findHandleByName(name, &handle) || !objects->acquireResource(handle, &resource)) return nullptr;
    return static_cast<CGameObject*>(resource);
  }
  CSpawner* spawner(const SpawnerKeys& k) { return create<CSpawner>("Spawner", spawnerText(k)); }
  bool loadPaths(const std::vector<std::string>& paths) {
    std::string t = "class_super_path\n{\n";
    for (const std::string& p : paths) t += p;
    std::unique_ptr<CBlock> block = parse(t + "}\n");
    return block && getWorldMgr()->getPathMgr()->loadPaths(block.get());
  }
  // One world update as the frame runs it, game time moving on by ms.
  void step(std::uint32_t ms) {
    // The update count has to move before the update, because transforms are stamped with it and a
    // node already stamped with the current count is not computed again.
    getProjData()->setTime(getProjData()->getGameTime() + ms);
    ++getWorldMgr()->d_updateCount;
    objects->update();
  }

  CComponentResourceManager* components = nullptr;
};

}  // namespace component_fixture
