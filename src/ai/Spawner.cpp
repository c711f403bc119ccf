// The spawner (see the header).
#include "ai/Spawner.h"

#include "GameManagement/GameObjectManager.h"
#include "ai/Animal.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/Events.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/ScriptPlace.h"
#include "ai/WorldMgr.h"
#include "ai/Brain.h"
#include "ai/Component.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "utility/Log.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One fixed pool serves all spawners. A record is linked through next either into the free list or
// into the units list of one resource, so the same field carries both chains and a record must
// leave one before it joins the other.
CSpawner::TUnitRecord s_pool[CSpawner::UNIT_POOL_SIZE];
CSpawner::TUnitRecord* s_pFreeList = nullptr;
bool s_poolChained = false;

// The free list is chained on the first request rather than at start-up. When the pool is used up
// the result is null after the assertion, so callers must test it.
CSpawner::TUnitRecord* takeUnitRecord() {
  if (!s_poolChained) {
    for (std::int32_t i = 0; i < CSpawner::UNIT_POOL_SIZE; ++i)
      s_pool[i].next = i + 1 < CSpawner::UNIT_POOL_SIZE ? &s_pool[i + 1] : nullptr;
    s_pFreeList = &s_pool[0];
    s_poolChained = true;
  }
  CSpawner::TUnitRecord* record = s_pFreeList;
  ASSERTMSG(s_pFreeList != nullptr, "out of resource memory");
  if (!record) return nullptr;
  // The head moves on before the record is reset, because the reset overwrites the next link that
  // is read here.
  s_pFreeList = record->next;
  *record = CSpawner::TUnitRecord();
  return record;
}

// The record must already be out of its units list, and the caller must have read its next: the
// field is reused here for the free list. Giving the same record back twice would tie the list
// into a loop.
void giveBackUnitRecord(CSpawner::TUnitRecord* record) {
  record->next = s_pFreeList;
  s_pFreeList = record;
}

std::uint32_t gameTime() { return getProjData()->getGameTime(); }

// The live game object of a handle; null when it no longer resolves.
CGameObject* spawnerLiveObject(std::uint32_t handle) {
  CResource* pResource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &pResource) || !pResource) return nullptr;
  // Handles can resolve to other kinds of resource, so the type is tested before the static cast
  // below.
  if (pResource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return nullptr;
  return static_cast<CGameObject*>(pResource);
}

// The world manager must exist, as it is dereferenced without a test; its animal manager may be
// null, and callers check for that.
CAnimalMgr* spawnerAnimalMgr() { return getWorldMgr()->d_pAnimalMgr; }

// A null unit is fine here: the cast of a null pointer gives null, and so does the function.
CBrain* brainOf(CGameObject* unit) {
  auto* owner = dynamic_cast<CBrainOwner*>(unit);
  return owner ? owner->getBrain() : nullptr;
}

// The follower settings a spawner hands its units: out along an exit route towards its
// higher waypoints; back along an enter route towards waypoint 0, where the unit is taken away.
constexpr std::uint32_t FORWARD_MASK = PATH_POSITIVE_STEPS;
constexpr std::uint32_t FORWARD_VALUES = PATH_POSITIVE_STEPS;
// The mask covers both flags while the values hold only PATH_REMOVE, so a returning unit has its
// positive steps switched off and its removal switched on.
constexpr std::uint32_t RETURNING_MASK = PATH_POSITIVE_STEPS | PATH_REMOVE;
constexpr std::uint32_t RETURNING_VALUES = PATH_REMOVE;

}  // namespace

// Counts the listed records, dead units included until a sweep drops them. update sweeps the list
// just before it asks, so its comparison with the local limit sees live units.
std::int32_t CSpawner::TResource::liveCount() const {
  std::int32_t n = 0;
  for (const TUnitRecord* u = units; u; u = u->next) ++n;
  return n;
}

std::int32_t CSpawner::freeUnitRecords() {
  // Before the first request there is no free list to walk, yet the whole pool is available.
  if (!s_poolChained) return UNIT_POOL_SIZE;
  std::int32_t n = 0;
  for (const TUnitRecord* r = s_pFreeList; r; r = r->next) ++n;
  return n;
}

// Forgets the chain without touching the records; the next request links the whole array anew. No
// spawner may still hold units at this point, or its records would be handed out a second time.
void CSpawner::resetUnitPool() {
  s_poolChained = false;
  s_pFreeList = nullptr;
}

CSpawner::CSpawner() : CComponent(COMPONENT_SPAWNER) {
  // The project data may not exist yet when a spawner is built; the timers then start at 0.
  const std::uint32_t now = getProjData() ? gameTime() : 0;
  for (TResource& r : d_resourceDef) r.spawnTimer = r.releaseTimer = now;
}

CSpawner::~CSpawner() {
  // The links to parent and children are cut in both directions, so that neither side keeps a
  // pointer to the deleted spawner. The children themselves are not deleted.
  if (CComponent* parent = getParentComponent()) parent->removeChild(this);
  d_pParent = nullptr;
  for (CComponentNode* child : d_children) child->d_pParent = nullptr;
  d_children.clear();
  // Takes back exactly what readParameters added; a spawner whose reading failed before that has
  // added nothing.
  if (d_aiLoadAdded && spawnerAnimalMgr()) spawnerAnimalMgr()->d_aiLoadCount -= d_aiLoadAdded;
  for (TResource& r : d_resourceDef) {
    // Only the records return to the pool; the units they name live on. The list head is advanced
    // before the record is given back, since that overwrites its next.
    while (TUnitRecord* u = r.units) {
      r.units = u->next;
      giveBackUnitRecord(u);
    }
  }
}

// --- keys --------------------------------------------------------------------------------------

bool CSpawner::readResource(CBlock* b, TResource& r) {
  std::int32_t v = 0;
  const struct {
    const char* key;
    std::int32_t* to;
  } numbers[] = {{"Type", &r.type},
                 {"Max_units", &r.maxUnits},
                 {"Local_unit_limit", &r.localUnitLimit},
                 {"Num_released", &r.numReleased},
                 {"FPS_score", &r.fpsScore},
                 {"Spawn_rate", &r.spawnRate},
                 {"Release_rate", &r.releaseRate}};
  // The record's number comes from its position in the array, so r must be an element of
  // d_resourceDef: the third one is reported as "Resources2".
  const std::string record = "Resources" + std::to_string(&r - d_resourceDef);
  // A record that does not read leaves the spawner out, reported with the record and key.
  auto missing = [&](const char* key) {
    reportScriptObject(this, record + " " + key + ": missing or not a whole number; the spawner is left out");
    return false;
  };
  for (const auto& n : numbers)
    if (!b->parseInt(n.key, n.to)) return missing(n.key);
  // The type indexes the 51 unit definitions: anything else could spawn no unit.
  if (r.type < 0 || r.type >= static_cast<std::int32_t>(CAnimScriptDef::MAX_DEFS)) {
    reportScriptObject(this, record + " Type " + std::to_string(r.type) + ": bad unit type, no unit definition has it");
    return false;
  }
  // The stock starts full. From here spawnFrom takes one out per unit, and a unit that comes home
  // puts one back.
  r.remaining = r.maxUnits;
  const struct {
    const char* key;
    bool* to;
  } flags[] = {{"Put_in_herd", &r.putInHerd}, {"Once_@_start", &r.onceAtStart}, {"Keep_ballance", &r.keepBalance}};
  for (const auto& f : flags) {
    // Only 1 switches one of these flags on; 2 or -1 reads as off. Kill_on_death and its
    // neighbours in readParameters differ: there any value but 0 counts as on.
    if (!b->parseInt(f.key, &v)) return missing(f.key);
    *f.to = v == 1;
  }
  r.exitByRoute = r.enterByRoute = false;
  char key[MAX_PARAMETER_NAME_LENGTH + 1];
  // Each route needs all three keys, even if set to 0; a missing one fails the record. The path
  // indices looked up below must be resolved already, which is why readParameters handles the
  // Route keys before the resources.
  for (std::int32_t route = 0; route < MAX_ROUTES; ++route) {
    const struct {
      const char* format;
      bool* routes;
      bool* any;
    } uses[] = {{"Exit_route%i", r.exitRoutes, &r.exitByRoute},
                {"Enter_route%i", r.enterRoutes, &r.enterByRoute},
                {"Hand_off_route%i", r.handOffRoutes, &r.handOffByRoute}};
    for (const auto& use : uses) {
      std::snprintf(key, sizeof key, use.format, static_cast<int>(route));
      if (!b->parseInt(key, &v)) return missing(key);
      if (v != 1) continue;
      use.routes[route] = true;
      *use.any = true;
      // Units of the record go without this route (their spawner's Route key was reported).
      if (d_pathIdxs[route] == -1)
        reportScriptObject(this, record + " " + key + ": Route" + std::to_string(route) + " names no path of the level");
    }
  }
  return true;
}

bool CSpawner::readParameters(CBlock* block, std::uint32_t ownerHandle) {
  if (!CGameObject::readParameters(block, ownerHandle)) return false;
  if (!readComponentParameters(block)) return false;
  // A new spawner is neither updated nor awake until something wakes it or d_keepAwake does so
  // further down.
  selfUpdateFlag(*this) = false;
  goToSleep(true);

  d_transform.rotation = d_localRotation;
  d_transform.position = d_localOffset;
  d_transform.scale = d_localScale;
  d_pRealNode = &d_transform;

  char key[MAX_PARAMETER_NAME_LENGTH + 1];
  char name[MAX_PARAMETER_VALUE_LENGTH + 1];
  for (std::int32_t route = 0; route < MAX_ROUTES; ++route) {
    std::snprintf(key, sizeof key, "Route%i", static_cast<int>(route));
    if (!block->parseString(key, name, sizeof name)) return false;
    // Set before the checks, so that each early continue leaves the route marked as having no
    // path.
    d_pathIdxs[route] = -1;
    // Path names hold at most 31 characters; a longer one can name no path.
    if (block->parseStringGetSize(key) >= CPath::NAME_SIZE) {
      reportScriptObject(this, std::string(key) + " " + name + ": longer than the " +
                                   std::to_string(CPath::NAME_SIZE - 1) +
                                   " characters a path name holds; the route is not used");
      continue;
    }
    // An empty name or SYS_NONE, in any letter case, is the regular way to leave a route out and
    // is not reported.
    if (name[0] == '\0' || crt::strnicmp(name, "SYS_NONE", 32) == 0) continue;
    CPathMgr* paths = getWorldMgr()->getPathMgr();
    d_pathIdxs[route] = paths->findPathIndex(name);
    if (d_pathIdxs[route] >= 0)
      paths->addPathUser(d_pathIdxs[route], getResourceHandle());
    else
      reportScriptObject(this, std::string(key) + " " + name + ": no path of the level has this name; the route is not used");
  }

  CBlock* pUnitBlock = nullptr;
  if (!block->findSubBlock("Resources", &pUnitBlock)) {
    reportScriptObject(this, "Resources: no such block; the spawner is left out");
    return false;
  }
  if (!pUnitBlock->parseInt("num_array_items", &d_totalResources)) {
    reportScriptObject(this, "Resources num_array_items: missing or not a whole number; the spawner is left out");
    return false;
  }
  if (d_totalResources <= 0 || d_totalResources > MAX_RESOURCES) {
    reportScriptObject(this, "Resources num_array_items " + std::to_string(d_totalResources) + ": outside 1 to " +
                                 std::to_string(MAX_RESOURCES) + "; the spawner is left out");
    d_totalResources = 0;  // no record beyond the five may be touched
    return false;
  }
  for (std::int32_t i = 0; i < d_totalResources; ++i) {
    std::snprintf(key, sizeof key, "Resources%i", static_cast<int>(i));
    CBlock* pUnitParams = nullptr;
    if (!pUnitBlock->findSubBlock(key, &pUnitParams)) {
      reportScriptObject(this, std::string("Resources ") + key + ": no such block (num_array_items " +
                                   std::to_string(d_totalResources) + "); the spawner is left out");
      return false;
    }
    if (!readResource(pUnitParams, d_resourceDef[i])) return false;
  }

  // The load is added only after every record has been read, so a spawner that is left out adds
  // none. The amount is remembered for the destructor.
  if (CAnimalMgr* mgr = spawnerAnimalMgr()) {
    mgr->d_aiLoadCount += AI_LOAD;
    d_aiLoadAdded = AI_LOAD;
  }
  if (d_keepAwake) {
    // The unforced wake does nothing for a spawner that is not control linked, so the update flag
    // is set separately; update then repeats the attempt.
    wakeUp(false);
    selfUpdateFlag(*this) = true;
  }

  std::int32_t v = 0;
  // These keys are optional: without one, its member keeps the value it had.
  if (block->parseInt("Kill_on_death", &v)) d_killOnDeath = v != 0;
  if (block->parseInt("Flash_radar", &v)) d_flashRadarUnits = v != 0;
  // The component's own flag wins over the key: with d_flashRadar set, "Flash_radar 0" still gives
  // flashing units.
  if (d_flashRadar) d_flashRadarUnits = true;
  if (block->parseInt("Leave_mech", &v)) d_leaveMech = v != 0;
  return true;
}

// --- wake, sleep, destroy ------------------------------------------------------------------------

void CSpawner::wakeUp(bool force) {
  if (d_isAwake || (!force && !d_isControlLinked)) return;
  wakeChildren(force);
  CComponent::wakeUp(force);
  selfUpdateFlag(*this) = true;
  // The timers are set on the first wake only. Later wakes keep them, so sleeping and waking does
  // not restart a wait or repeat the spawn at the start.
  if (d_started) return;
  d_started = true;
  const std::uint32_t now = gameTime();
  // Zero is a mark that update takes as due at once. Other resources wait their rates from this
  // moment: woken at 20000 with both rates 5000, the first unit is due once the time passes 25000.
  for (TResource& r : d_resourceDef) r.spawnTimer = r.releaseTimer = r.onceAtStart ? 0 : now;
}

void CSpawner::wakeUp(void*) {
  d_keepAwake = true;
  wakeUp(true);
}

// Clears d_keepAwake as well, since update would otherwise try to wake the spawner again.
void CSpawner::goToSleep(void*) {
  d_keepAwake = false;
  goToSleep(true);
}

void CSpawner::destroy(bool) {
  d_isDestroyed = true;
  // With events the finished check deletes it once its units are gone.
  if (!d_pEvents && theObjectManager) theObjectManager->queueDelete(this);
  // The children are walked in a copy, with the member list already empty and each parent link cut
  // before the child's destroy. A child that is a spawner thus finds no parent to remove itself
  // from.
  const std::vector<CComponentNode*> children = d_children;
  d_children.clear();
  for (CComponentNode* child : children) {
    child->d_pParent = nullptr;
    child->destroy(false);
  }
  if (CComponent* parent = getParentComponent()) parent->removeChild(this);
  d_pParent = nullptr;
  for (std::int32_t i = 0; i < d_totalResources; ++i) {
    TResource& r = d_resourceDef[i];
    if (d_killOnDeath) {
      for (TUnitRecord* u = r.units; u; u = u->next) {
        CGameObject* unit = spawnerLiveObject(u->handle);
        if (unit && unit->d_health > 0) unit->die(nullptr);
      }
    }
    // With no stock left, checkFinished waits only for the units still out.
    r.remaining = 0;
  }
}

// Refills the stock without counting units that are still out: with Max_units 6 and two alive, six
// more can follow. Timers and lists stay as they are.
void CSpawner::reset(void*) {
  for (std::int32_t i = 0; i < d_totalResources; ++i) d_resourceDef[i].remaining = d_resourceDef[i].maxUnits;
}

// Busy means units still listed, or stock left while awake. Stock in a sleeping spawner does not
// count.
bool CSpawner::isBusy() {
  bool live = false, stock = false;
  for (std::int32_t i = 0; i < d_totalResources; ++i) {
    live = live || d_resourceDef[i].units != nullptr;
    stock = stock || d_resourceDef[i].remaining > 0;
  }
  if (!d_isAwake && !live) return false;
  if (d_isAwake && stock) return true;
  return live;
}

bool CSpawner::animate(std::uint32_t) {
  updatePositionTree(false);
  return false;
}

// --- routes ------------------------------------------------------------------------------------

std::int32_t CSpawner::nextHandOffRoute(std::int32_t resIdx) {
  ASSERT_TEXT(resIdx < d_totalResources, "resIdx<d_totalResources");
  TResource& r = d_resourceDef[resIdx];
  ASSERT_TEXT(r.handOffByRoute, "d_resourceDef[resIdx].handOffByRoute");
  std::int32_t counter = 0;
  do {
    // The cursor moves before it is tested and is kept between calls, so the flagged routes take
    // turns: with 1 and 3 flagged, a cursor at 1 stops at 3, and the next call wraps round to 1.
    r.handOffCursor = (r.handOffCursor + 1) % MAX_ROUTES;
    if (++counter > MAX_ROUTES + 1) {
      ASSERT_TEXT(0, "counter<=MAX_ROUTES");
      break;  // no route is flagged: the cursor would turn for ever
    }
  } while (!r.handOffRoutes[r.handOffCursor]);
  return r.handOffCursor;
}

// Shares out returning units over the flagged enter routes, in turn, by the same walk as
// nextHandOffRoute but with its own cursor.
std::int32_t CSpawner::nextEnterRoute(std::int32_t resIdx) {
  ASSERT_TEXT(resIdx < d_totalResources, "resIdx<d_totalResources");
  TResource& r = d_resourceDef[resIdx];
  ASSERT_TEXT(r.enterByRoute, "d_resourceDef[resIdx].enterByRoute");
  std::int32_t counter = 0;
  do {
    r.enterCursor = (r.enterCursor + 1) % MAX_ROUTES;
    if (++counter > MAX_ROUTES + 1) {
      ASSERT_TEXT(0, "counter<=MAX_ROUTES");
      break;
    }
  } while (!r.enterRoutes[r.enterCursor]);
  return r.enterCursor;
}

// The use counts are shared by all resources of this spawner, and a tie goes to the lowest route:
// with counts 2, 1, 1 and all three flagged, route 1 is chosen.
std::int32_t CSpawner::leastUsedExitRoute(std::int32_t resIdx) {
  ASSERT_TEXT(resIdx < d_totalResources, "resIdx<d_totalResources");
  TResource& r = d_resourceDef[resIdx];
  ASSERT_TEXT(r.exitByRoute, "d_resourceDef[resIdx].exitByRoute");
  std::int32_t best = -1;
  for (std::int32_t route = 0; route < MAX_ROUTES; ++route)
    if (r.exitRoutes[route] && (best == -1 || d_unitsOnPaths[route] < d_unitsOnPaths[best])) best = route;
  ASSERT_TEXT(best != -1, "foundOne");
  if (best == -1) best = MAX_ROUTES;  // the caller refuses it
  r.lastExitRoute = best;
  return best;
}

// --- the step ----------------------------------------------------------------------------------

CSpawner::TUnitRecord* CSpawner::dropUnit(TResource& r, TUnitRecord* prev, TUnitRecord* unit) {
  // Read first, because giving the record back overwrites it. prev must be the record just before
  // unit, or null when unit is the head; the result lets the caller's walk go on.
  TUnitRecord* next = unit->next;
  (prev ? prev->next : r.units) = next;
  // A unit let out without an exit route has route -1 and was never counted on a path.
  if (unit->route >= 0) {
    ASSERT_TEXT(d_unitsOnPaths[unit->route] > 0, "d_unitsOnPaths[pathIdxIdx]>0");
    if (d_unitsOnPaths[unit->route] > 0) --d_unitsOnPaths[unit->route];
  }
  giveBackUnitRecord(unit);
  return next;
}

// Needs d_pEvents, which update tests before the call. A resource is finished when its stock is 0
// and no unit is listed.
void CSpawner::checkFinished() {
  bool finished = true;
  for (std::int32_t i = 0; i < d_totalResources; ++i) {
    TResource& r = d_resourceDef[i];
    // A destroyed spawner leaves update before the regular sweep, so units that are gone have to
    // be dropped here or it would never finish.
    if (d_isDestroyed) {
      TUnitRecord* prev = nullptr;
      for (TUnitRecord* u = r.units; u;) {
        if (!spawnerLiveObject(u->handle)) {
          u = dropUnit(r, prev, u);
        } else {
          prev = u;
          u = u->next;
        }
      }
    }
    if (r.remaining != 0 || r.units) finished = false;
  }
  if (!finished) return;
  d_pEvents->triggerEvent(CEvents::ON_FINISHED);
  if (d_isDestroyed && theObjectManager) theObjectManager->queueDelete(this);
}

// True tells the caller to drop the record and add one to the stock; a unit that is still on its
// way is left alone. Units that were never called back give false at once.
bool CSpawner::cameHome(TUnitRecord* u, CGameObject* unit) {
  if (!u->returning) return false;
  // With the flag cleared the unit counts as an ordinary dead one, so its record is later dropped
  // without refilling the stock. This comes before the deletion test, which would otherwise take
  // the body for a unit that got home.
  if (unit && unit->d_health <= 0) {
    u->returning = false;  // killed on the way: it is not coming back
    return false;
  }
  if (!unit || unit->d_queuedForDeletion) return true;
  if (unit->d_pPathFollower && unit->d_pPathFollower->isPathActive()) return false;
  // Off its enter route: it reached the end (or could not take the route) and goes in.
  if (theObjectManager) theObjectManager->queueDelete(unit);
  return true;
}

// Run while the spawner sleeps. The result says whether it must be updated again; on false, update
// switches its own flag off.
bool CSpawner::recall() {
  bool keepUpdating = false;
  for (std::int32_t i = 0; i < d_totalResources; ++i) {
    TResource& r = d_resourceDef[i];
    TUnitRecord* prev = nullptr;
    for (TUnitRecord* u = r.units; u;) {
      CGameObject* unit = spawnerLiveObject(u->handle);
      if (cameHome(u, unit)) {
        u = dropUnit(r, prev, u);
        ++r.remaining;
        keepUpdating = true;
        continue;
      }
      // Gone without having been called back: a loss, so the stock is not refilled.
      if (!unit) {
        u = dropUnit(r, prev, u);
        continue;
      }
      // Dead units stay listed but do not keep the spawner updating; the sweep in update drops
      // them after the next wake.
      if (unit->d_health <= 0) {
        prev = u;
        u = u->next;
        continue;
      }
      CBrain* brain = brainOf(unit);
      const bool active = brain && brain->isOn();
      // Without enter routes no unit is called back or removed; an active one merely keeps the
      // spawner updating.
      if (!r.enterByRoute) {
        keepUpdating = keepUpdating || active;
      } else if (active) {
        if (!u->returning) {
          const std::int32_t e = nextEnterRoute(i);
          ASSERT_TEXT(e < MAX_ROUTES, "pathI<MAX_ROUTES");
          CPath* path = e < MAX_ROUTES ? getWorldMgr()->getPathMgr()->getPath(d_pathIdxs[e]) : nullptr;
          ASSERT_TEXT(path, "pPath");
          if (path && unit->d_pPathFollower) {
            // The way home starts at the far end of the route: with 8 waypoints the unit heads for
            // 7 first and counts down to 0. The -1 below names no path to follow afterwards.
            const auto last = static_cast<std::int32_t>(path->numWaypoints) - 1;
            unit->d_pPathFollower->setOverrides(RETURNING_MASK, RETURNING_VALUES);
            unit->d_pPathFollower->followPath(d_pathIdxs[e], last, -1);
          }
          // Set even if no path could be followed; cameHome then takes the unit in as soon as it
          // has no active path.
          u->returning = true;
        }
        // Updated until it is home, so that it goes back into stock.
        keepUpdating = true;
      } else {
        // A unit whose brain is off or absent would not walk home, so it is removed on the spot
        // and goes straight back into stock.
        if (theObjectManager) theObjectManager->queueDelete(unit);
        u = dropUnit(r, prev, u);
        ++r.remaining;
        keepUpdating = true;
        continue;
      }
      prev = u;
      u = u->next;
    }
  }
  return keepUpdating;
}

void CSpawner::spawnPermission(bool* ground, bool* air) {
  *ground = *air = true;
  // Both kinds are allowed unless a vehicle at the root of the component tree is following a path;
  // then its target waypoint decides.
  if (!d_pParent) return;
  CAnimal* vehicle = root()->getVehicle();
  if (!vehicle) return;
  float speed = 0.0f;
  vehicle->GetCurrentSpeed(speed);
  // Speeds from -1 to 1 count as standing still.
  const bool stopped = speed >= -1.0f && speed <= 1.0f;
  CPathFollower* follower = vehicle->d_pPathFollower;
  const TWaypointData* waypoint = follower && follower->isPathActive() ? follower->getTargetWaypointData() : nullptr;
  if (!waypoint) return;
  *ground = (waypoint->flags & WAYPOINT_CAN_SPAWN_GROUND) != 0;
  *air = (waypoint->flags & WAYPOINT_CAN_SPAWN_AIR) != 0;
  // A waypoint that demands a stop overrides its own ground and air flags while the vehicle still
  // moves.
  if ((waypoint->flags & WAYPOINT_STOP_TO_SPAWN) && !stopped) *ground = *air = false;
}

void CSpawner::update(std::uint32_t) {
  if (getWorldMgr()->d_updateCount < FIRST_ACTIVE_UPDATE) return;
  // Comes before the test for a destroyed spawner, because this check is what queues such a
  // spawner for deletion.
  if (d_pEvents) checkFinished();
  if (!d_enabled || d_isDestroyed) return;

  updatePositionTree(false);
  if (d_keepAwake) {
    wakeUp(false);
    selfUpdateFlag(*this) = true;
    if (!d_childrenAwake) wakeChildren(false);
  }
  if (d_isAwake && !d_childrenAwake)
    wakeChildren(false);
  else if (!d_isAwake && d_childrenAwake)
    sleepChildren(false);

  if (!d_isAwake) {
    // A sleeping spawner with nothing left to call back is no longer updated.
    if (!recall()) selfUpdateFlag(*this) = false;
    return;
  }
  bool ground = true, air = true;
  spawnPermission(&ground, &air);
  if (!ground && !air) return;

  CAnimalMgr* mgr = spawnerAnimalMgr();
  const std::uint32_t now = gameTime();
  for (std::int32_t i = 0; i < d_totalResources; ++i) {
    TResource& r = d_resourceDef[i];
    // Without an animal manager each type is treated as a ground unit.
    const bool groundType = !mgr || mgr->isGroundUnit(r.type);
    // A resource whose kind may not spawn now is passed over entirely, so its list is not swept in
    // this step either.
    if (groundType ? !ground : !air) continue;
    TUnitRecord* prev = nullptr;
    for (TUnitRecord* u = r.units; u;) {
      CGameObject* unit = spawnerLiveObject(u->handle);
      if (cameHome(u, unit)) {
        u = dropUnit(r, prev, u);
        ++r.remaining;  // called back before this wake, it is in stock again
      } else if (!unit || unit->d_health <= 0) {
        u = dropUnit(r, prev, u);
      } else {
        prev = u;
        u = u->next;
      }
    }
    if (!CAnimalMgr::mayActivateBrain() || r.maxUnits == 0 || r.remaining == 0) continue;
    // Keep_ballance caps the units alive at once: with a limit of 3, a fourth waits until one of
    // the three is dropped.
    if (r.keepBalance && r.liveCount() >= r.localUnitLimit) continue;
    // The unsigned difference stays right when the game time wraps round. The zero mark counts
    // only together with onceAtStart, and spawnFrom ends it for this timer with the first attempt.
    const bool spawnDue = now - r.spawnTimer > static_cast<std::uint32_t>(r.spawnRate) || (r.spawnTimer == 0 && r.onceAtStart);
    const bool releaseDue =
        now - r.releaseTimer > static_cast<std::uint32_t>(r.releaseRate) || (r.releaseTimer == 0 && r.onceAtStart);
    if (spawnDue && releaseDue) spawnFrom(i, now);
  }
}

void CSpawner::spawnFrom(std::int32_t resIdx, std::uint32_t now) {
  TResource& r = d_resourceDef[resIdx];
  Vector3 position = d_pRealNode ? d_pRealNode->position : d_localOffset;
  std::int32_t e = -1;
  if (r.exitByRoute) {
    e = leastUsedExitRoute(resIdx);
    ASSERT_TEXT(e < MAX_ROUTES, "pathI<MAX_ROUTES");
    // Leaving before the timer is set means that the attempt is repeated in the next step.
    if (e >= MAX_ROUTES) return;
    CPath* path = getWorldMgr()->getPathMgr()->getPath(d_pathIdxs[e]);
    if (!path || !path->pWaypoints || path->numWaypoints == 0) return;
    // A unit with an exit route appears at the route's first waypoint instead of at the spawner.
    position = path->pWaypoints[0].position;
  }
  // Set before the record and the unit are obtained, so an attempt that fails there waits a full
  // Spawn_rate before the next.
  r.spawnTimer = now;
  // An empty pool skips the spawn: the stock stays for a later step.
  TUnitRecord* record = takeUnitRecord();
  if (!record) return;
  float angles[3] = {0.0f, 0.0f, 0.0f};
  matrixToEulerXYZ(d_pRealNode ? d_pRealNode->rotation : d_localRotation, angles[0], angles[1], angles[2]);
  CAnimalMgr* mgr = spawnerAnimalMgr();
  ASSERT_TEXT(mgr, "d_pAnimalMgr");
  CGameObject* unit = mgr ? mgr->spawnAnimal(static_cast<std::uint32_t>(r.type), &position, angles, 0,
                                             getResourceHandle())
                          : nullptr;
  ASSERT_TEXT(unit, "pObj");
  if (!unit) {
    giveBackUnitRecord(record);
    return;
  }
  // QUARNEL_TRACE follows a run's spawns: which spawner let which unit out, and where.
  if (traceEnabled())
    trace("spawner %s released %s %08x at %.0f %.0f %.0f", getInstanceName() ? getInstanceName() : "",
          unit->getInstanceName() ? unit->getInstanceName() : "", static_cast<unsigned>(unit->getResourceHandle()),
          position.x, position.y, position.z);
  // The handle is kept, not the pointer: the unit may be deleted elsewhere, and spawnerLiveObject
  // then gives null.
  record->handle = unit->getResourceHandle();
  record->route = e;
  // Appended at the end, so the list runs from the oldest unit to the newest. The search for the
  // end relies on the null next of a fresh record.
  TUnitRecord** tail = &r.units;
  while (*tail) tail = &(*tail)->next;
  *tail = record;
  --r.remaining;
  ++r.sinceRelease;
  // Counted whenever the unit is listed with its route, so that dropping it balances.
  if (e >= 0) ++d_unitsOnPaths[e];

  if (e >= 0 && unit->d_pPathFollower) {
    // The path to take after the exit route; -1 when the resource has no hand-off routes.
    std::int32_t next = -1;
    if (r.handOffByRoute) {
      const std::int32_t handOff = nextHandOffRoute(resIdx);
      ASSERT_TEXT(handOff < MAX_ROUTES, "handOffI<MAX_ROUTES");
      if (handOff < MAX_ROUTES) next = d_pathIdxs[handOff];
    }
    unit->d_pPathFollower->setOverrides(FORWARD_MASK, FORWARD_VALUES);
    unit->d_pPathFollower->followPath(d_pathIdxs[e], 0, next);
    unit->d_pPathFollower->update();
  }
  auto* animal = dynamic_cast<CAnimal*>(unit);
  if (animal && d_keepAwake) animal->d_permanentlyActive = true;
  unit->d_flashRadar = d_flashRadarUnits;
  if (CBrain* brain = brainOf(unit)) {
    brain->d_leaveMech = d_leaveMech;
    if (CObjAnimInstance* motion = animal ? animal->motion() : nullptr) {
      motion->d_physical.lastUpdateTime = now;
      motion->frameStart();
    }
  }
  // Until a burst is complete the release timer is left alone, so only Spawn_rate spaces its
  // units. With Num_released 3, Spawn_rate 1000 and Release_rate 10000, three units come about a
  // second apart, then none for ten seconds. With Num_released 0 the count never matches and no
  // pause follows.
  if (r.sinceRelease == r.numReleased) {
    r.sinceRelease = 0;
    r.releaseTimer = now;  // the burst is over
  }
}
