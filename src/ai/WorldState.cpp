/*
 * Keeps a body's tables of sensed objects usable between refills. Entries are resolved through the
 * object manager on each call, so a vanished object shows up as null. refreshReferences runs
 * compact over the four tables to drop such entries, then re-points the references, which are raw
 * pointers into those tables. The counts alone tell which entries are current, because clearing or
 * compacting leaves old data behind them.
 */
#include "ai/WorldState.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "global/DebugText.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

#include <cstdio>
#include <cstring>

namespace {

// The scratch table compact copies the kept entries through; shared by every world state.
TSensedObject s_scratch[CWorldState::MAX_OBJ];

std::uint32_t worldStateNow() { return getProjData()->getTime(); }

}  // namespace

CGameObject* TSensedObject::getGameObject() const {
  if (!theObjectManager) return nullptr;
  CResource* resource = nullptr;
  std::uint32_t handle = d_handle;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) return nullptr;
  // The static_cast below is valid only for game objects, so the type is checked first.
  if (resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) {
    ASSERT_TEXT(0, "0");
    fatalStop("A sensed object's handle names something that is not a game object");
  }
  return static_cast<CGameObject*>(resource);
}

// The random part spreads the updates of bodies created together: a draw of 1234 gives 250 + 234 =
// 484 ms.
CWorldState::CWorldState() : d_updateInterval(250u + static_cast<std::uint32_t>(crt::rand() % 250)) {
  setUpdated();
  clearSummary();
}

// The unsigned difference stays right when the clock wraps; exactly d_updateInterval ms is not yet
// due.
bool CWorldState::isUpdateDue() { return worldStateNow() - d_lastUpdateTime > d_updateInterval; }

void CWorldState::setUpdated() {
  d_lastUpdateTime = worldStateNow();
  d_touched = false;
}

// The table entries and the recorded target are left as they are.
void CWorldState::clearSummary() {
  d_numObjects = d_numEnemies = d_numOwnKind = d_numFriends = 0;
  d_pClosestEnemy = d_pClosestObject = d_pClosestOwnKind = d_pClosestFriend = d_pClosest = nullptr;
  d_ownKindSeparation = 0;
  d_separation = SEPARATION_NONE;
  d_enemySeen = d_enemyHeard = false;
  d_ownKindPos = Vector3();
  d_ownKindDir = Vector3();
  d_touched = false;
}

// The index is checked against the table size, not d_numEnemies, so a caller must stay below the
// count to get a current entry.
TSensedObject* CWorldState::getEnemy(std::uint32_t i) {
  ASSERT_TEXT(i < MAX_OBJ, "idx<MAX_OBJ");
  return i < MAX_OBJ ? &d_enemies[i] : nullptr;
}

TSensedObject* CWorldState::getObject(std::uint32_t i) {
  ASSERT_TEXT(i < MAX_OBJ, "idx<MAX_OBJ");
  return i < MAX_OBJ ? &d_objects[i] : nullptr;
}

TSensedObject* CWorldState::getOwnKind(std::uint32_t i) {
  ASSERT_TEXT(i < MAX_OBJ, "idx<MAX_OBJ");
  return i < MAX_OBJ ? &d_ownKind[i] : nullptr;
}

std::uint32_t CWorldState::compact(TSensedObject* table, std::uint32_t count) {
  ASSERT_TEXT(count <= MAX_OBJ, "numObj<=MAX_OBJ");
  if (count > MAX_OBJ) count = MAX_OBJ;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    if (table[i].getGameObject()) s_scratch[kept++] = table[i];
  // With 5 entries of which 1 and 3 have gone, 0, 2 and 4 move to the front and 3 is returned.
  // Nothing is copied when all or none are kept.
  if (kept < count && kept > 0) std::memcpy(table, s_scratch, kept * sizeof(TSensedObject));
  return kept;
}

void CWorldState::refreshReferences() {
  d_pClosestObject = d_pClosestEnemy = d_pClosestOwnKind = d_pClosestFriend = nullptr;
  struct Table {
    TSensedObject* entries;
    std::uint32_t* count;
    TSensedObject** reference;
  };
  const Table tables[] = {{d_objects, &d_numObjects, &d_pClosestObject},
                          {d_enemies, &d_numEnemies, &d_pClosestEnemy},
                          {d_ownKind, &d_numOwnKind, &d_pClosestOwnKind},
                          {d_friends, &d_numFriends, &d_pClosestFriend}};
  for (const Table& t : tables) {
    // An empty table keeps the null reference set above, and the seen and heard flags stay
    // untouched.
    if (*t.count == 0) continue;
    *t.count = compact(t.entries, *t.count);
    *t.reference = *t.count > 0 ? t.entries : nullptr;
    if (t.entries == d_enemies && *t.count == 0) d_enemySeen = d_enemyHeard = false;
  }
  // The closest of all may have pointed at a dropped entry.
  d_pClosest = nullptr;
}

// The pointer is into d_enemies, so it holds only until the table is next compacted or refilled.
TSensedObject* CWorldState::getTarget() {
  if (!d_targetHandle) return nullptr;
  for (std::uint32_t i = 0; i < d_numEnemies && i < MAX_OBJ; ++i)
    if (d_enemies[i].d_handle == d_targetHandle) return &d_enemies[i];
  return nullptr;
}

std::int32_t CWorldState::drawDebug(std::int32_t x, std::int32_t y) {
  char line[160];
  std::snprintf(line, sizeof line, "World State - last update %i", static_cast<int>(d_lastUpdateTime));
  drawDebugText(line, x, y);
  std::snprintf(line, sizeof line, "\tnum Obj=%i, num enemies=%i, num Kind=%i, am dead=%i",
                static_cast<int>(d_numObjects), static_cast<int>(d_numEnemies), static_cast<int>(d_numOwnKind),
                d_amDead ? 1 : 0);
  drawDebugText(line, x + 4, y + 10);
  static const char* const SEPARATIONS[] = {"NONE", "GOOD", "CLOSE", "COLLISION WARNING"};
  // Guards the index into the four names; the returned y leaves room for this line even when it is
  // skipped.
  if (d_separation < 4) {
    std::snprintf(line, sizeof line, "\tclosest  %x, sep type=%s",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(d_pClosest)), SEPARATIONS[d_separation]);
    drawDebugText(line, x + 4, y + 20);
  }
  return y + 30;
}
