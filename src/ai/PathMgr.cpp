// The level's paths (see the header).
#include "ai/PathMgr.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char NO_PARENT[] = "SYS_NONE";

// A string key of fewer than CPath::NAME_SIZE characters; false when missing or too long.
bool readName(CBlock* block, const char* key, char* out) {
  // The zeroed buffer holds the longest value a block can have, so length is judged here and not
  // by a cut-off copy. A name of up to 31 characters leaves its terminating zero within the 32
  // bytes copied; out stays untouched on failure.
  char value[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (!block->parseString(key, value, sizeof value)) return false;
  if (std::strlen(value) >= CPath::NAME_SIZE) return false;
  std::memcpy(out, value, CPath::NAME_SIZE);
  return true;
}

// An integer key that switches a flag on when it is 1.
bool readSwitch(CBlock* block, const char* key, std::uint32_t bit, std::uint32_t* flags) {
  // Only a missing or unreadable key fails. A value such as 0 or 2 is accepted and leaves the bit
  // clear.
  std::int32_t value = 0;
  if (!block->parseInt(key, &value)) return false;
  if (value == 1) *flags |= bit;
  return true;
}

// An integer key that selects one of count bits from first upwards; other values assert.
bool readSelector(CBlock* block, const char* key, std::uint32_t first, std::int32_t count, std::uint32_t* flags) {
  // The value is a shift: Path_params 3 with first 0x04 gives 0x04 << 3 = 0x20, which is
  // PATH_WRAP. The bits of one selector must therefore stay adjacent and in the order of the
  // script's values.
  std::int32_t value = 0;
  if (!block->parseInt(key, &value)) return false;
  if (value >= 0 && value < count)
    *flags |= first << value;
  else
    ASSERT_TEXT(false, "0");
  // An out-of-range value still counts as read, so the path is kept with none of the selector's
  // bits set.
  return true;
}

float distance(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return std::sqrt(d.lengthSquared());
}

}  // namespace

// Without a landscape the answer is 0, so ground-relative heights then count from zero.
float pathGroundHeight(float x, float y) {
  CTreeInterface* tree = getWorldMgr()->getTree();
  if (!tree) return 0.0f;
  const Vector3 probe(x, y, CPathMgr::GROUND_PROBE_HEIGHT);
  return tree->getGroundHeight(&probe, 0, nullptr);
}

// Fills pP as it goes, so a failure leaves it half written and loadPaths has to clear it. The name
// is read first so that a report on a later key can give it.
const char* CPathMgr::readPath(CBlock* pUnitBlock, CPath* pP) {
  // Static because the returned key must outlive the call; the other returned keys are literals.
  // The next bad waypoint block overwrites it, so the caller uses the text at once.
  static char waypointKey[32];
  std::uint32_t flags = 0;
  std::int32_t groundRelative = 0;
  if (!readName(pUnitBlock, "instancename", pP->name)) return "instancename";
  if (!readName(pUnitBlock, "Position_Parent", pP->parentName)) return "Position_Parent";
  if (!pUnitBlock->parseVector("Position", &pP->position)) return "Position";
  if (!pUnitBlock->parseVector("Orientation", &pP->orientation)) return "Orientation";
  if (!pUnitBlock->parseInt("Ground_Relative_Waypoints", &groundRelative)) return "Ground_Relative_Waypoints";
  pP->groundRelative = groundRelative == 1;
  if (!readSwitch(pUnitBlock, "Positive_steps", PATH_POSITIVE_STEPS, &flags)) return "Positive_steps";
  if (!readSelector(pUnitBlock, "Path_params", PATH_PARAMS_0, 5, &flags)) return "Path_params";
  if (!readSwitch(pUnitBlock, "Stop_moving", PATH_STOP_MOVING, &flags)) return "Stop_moving";
  if (!readSwitch(pUnitBlock, "Stop_turning", PATH_STOP_TURNING, &flags)) return "Stop_turning";
  if (!readSwitch(pUnitBlock, "Full_death", PATH_FULL_DEATH, &flags)) return "Full_death";
  pP->pFlags = std::make_unique<CBitSet>(32);
  pP->pFlags->clearAll();
  // Bit numbers, not masks, index the set: flags 0x22 sets bits 1 and 5.
  for (int bit = 0; bit < 32; ++bit)
    if (flags & (1u << bit)) pP->pFlags->set(bit);

  // A waypoint count the block cannot back is refused rather than read past.
  CBlock* pPointsBlock = nullptr;
  if (!pUnitBlock->findSubBlock("Waypoints", &pPointsBlock) || !pPointsBlock) return "Waypoints";
  std::int32_t count = 0;
  if (!pPointsBlock->parseInt("num_array_items", &count)) return "num_array_items";
  // At least two waypoints are needed to form a segment. Testing count < 2 first also keeps a
  // negative count from reaching the unsigned cast, where it would turn into a huge number.
  if (count < 2 || static_cast<std::uint32_t>(count) > pPointsBlock->getNumParameters()) return "num_array_items";
  const auto n = static_cast<std::uint32_t>(count);
  const bool parented = pP->parentName[0] != '\0' && std::strncmp(pP->parentName, NO_PARENT, CPath::NAME_SIZE) != 0;
  // Both arrays stay local until every waypoint has been read, so pP never owns a partly filled
  // one.
  auto waypoints = std::make_unique<TWaypoint[]>(n);
  auto data = std::make_unique<TWaypointData[]>(n);
  for (std::uint32_t j = 0; j < n; ++j) {
    char key[sizeof waypointKey];
    std::snprintf(key, sizeof key, "Waypoints%u", j);
    CBlock* pOnePoint = nullptr;
    if (!pPointsBlock->findSubBlock(key, &pOnePoint) || !pOnePoint) {
      std::snprintf(waypointKey, sizeof waypointKey, "%s", key);
      return waypointKey;
    }
    if (!pOnePoint->parseVector("Position", &waypoints[j].position)) return "Position";
    if (!pOnePoint->parseVector("Orientation", &waypoints[j].orientation)) return "Orientation";
    if (!pOnePoint->parseFloat("Radius", &data[j].radius)) return "Radius";
    std::uint32_t wpFlags = 0;
    if (!readSwitch(pOnePoint, "Can_fire", WAYPOINT_CAN_FIRE, &wpFlags)) return "Can_fire";
    if (!readSwitch(pOnePoint, "Slave_all_guns", WAYPOINT_SLAVE_ALL_GUNS, &wpFlags)) return "Slave_all_guns";
    if (!readSwitch(pOnePoint, "Follow_only", WAYPOINT_FOLLOW_ONLY, &wpFlags)) return "Follow_only";
    if (!readSelector(pOnePoint, "Speed", WAYPOINT_SPEED_0, 3, &wpFlags)) return "Speed";
    if (!readSwitch(pOnePoint, "Can_Spawn_air", WAYPOINT_CAN_SPAWN_AIR, &wpFlags)) return "Can_Spawn_air";
    if (!readSwitch(pOnePoint, "Can_Spawn_ground", WAYPOINT_CAN_SPAWN_GROUND, &wpFlags)) return "Can_Spawn_ground";
    if (!readSwitch(pOnePoint, "Stop_to_spawn", WAYPOINT_STOP_TO_SPAWN, &wpFlags)) return "Stop_to_spawn";
    std::int32_t alwaysWreck = 0;
    // The one optional waypoint key: when it is absent the flag stays clear and the path is still
    // accepted.
    if (pOnePoint->parseInt("Always_wreck", &alwaysWreck) && alwaysWreck == 1) wpFlags |= WAYPOINT_ALWAYS_WRECK;
    data[j].flags = wpFlags;
  }
  pP->numWaypoints = n;
  // The untouched copy is needed because each refresh overwrites pWaypoints; converting from the
  // previous result would pile one transform on another. Its presence is also what hasParent
  // tests, so an unparented path must not get one.
  if (parented) {
    pP->pLocalWaypoints = std::make_unique<TWaypoint[]>(n);
    std::copy(waypoints.get(), waypoints.get() + n, pP->pLocalWaypoints.get());
  }
  pP->pWaypoints = std::move(waypoints);
  pP->pWaypointData = std::move(data);
  return nullptr;
}

// A null block returns before release and keeps the paths already loaded. From release on, earlier
// indices, CPath pointers and user lists are void, even when the new block turns out to hold no
// path.
bool CPathMgr::loadPaths(CBlock* pPathBlock, const char* fileName) {
  ASSERT_TEXT(pPathBlock, "pPathBlock");
  if (!pPathBlock) return false;
  release();
  std::uint32_t numPaths = 0;
  // Counts the candidate blocks to size both arrays once. Skipped paths leave spare slots at the
  // end, beyond d_numPaths.
  for (auto* node = pPathBlock->getChildren().head; node; node = node->next)
    if (node->value && node->value->getType() == PARAMETER_BLOCK) ++numPaths;
  ASSERT_TEXT(numPaths > 0, "d_numPaths>0");
  if (numPaths == 0) return false;
  d_pPaths = std::make_unique<CPath[]>(numPaths);
  d_pPathUserLists = std::make_unique<std::vector<std::uint32_t>[]>(numPaths);
  // A damaged path is skipped with a report: the routes after it are still wanted.
  bool allRead = true;
  std::uint32_t i = 0;
  for (auto* node = pPathBlock->getChildren().head; node && i < numPaths; node = node->next) {
    if (!node->value || node->value->getType() != PARAMETER_BLOCK) continue;
    auto* pUnitBlock = static_cast<CBlock*>(node->value);
    if (const char* badKey = readPath(pUnitBlock, &d_pPaths[i])) {
      // The name points into the slot, so the message must be built before the slot is cleared
      // below. When the instance name itself was unreadable, the block's name stands in.
      const char* name = d_pPaths[i].name[0] ? d_pPaths[i].name : pUnitBlock->getName();
      const std::string message = std::string(fileName ? fileName : "path block") + ": path " +
                                  (name ? name : "") + ": key " + badKey + " missing or bad; the path is skipped";
      assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
      // The next path is read into this same slot and must not inherit leftovers of the failed
      // one.
      d_pPaths[i] = CPath();
      allRead = false;
      continue;
    }
    // Advances for complete paths only, which keeps indices contiguous: of three blocks with the
    // second damaged, the third gets index 1 and d_numPaths ends at 2.
    d_numPaths = ++i;
  }
  return allRead;
}

std::int32_t CPathMgr::findPathIndex(const char* name) const {
  if (!name || !d_pPaths) return -1;
  // With duplicate names the lowest index wins.
  for (std::uint32_t i = 0; i < d_numPaths; ++i)
    if (std::strncmp(d_pPaths[i].name, name, CPath::NAME_SIZE) == 0) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t CPathMgr::getPathIndex(const char* name) {
  ASSERT_TEXT(d_pPaths && d_numPaths > 0, "d_pPaths && d_numPaths>0");
  if (const std::int32_t found = findPathIndex(name); found >= 0) return found;
  const std::string message = std::string(name ? name : "") + " path not found";
  assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
  return -1;
}

void CPathMgr::convertParented(CPath* pP, bool first) {
  if (!theObjectManager) return;
  // The name search runs only until it succeeds; afterwards the stored handle is used. Each early
  // return here leaves pWaypoints as they were.
  if (pP->parentHandle == 0) {
    std::uint32_t handle = 0;
    if (!theObjectManager->findHandleByName(pP->parentName, &handle)) return;
    pP->parentHandle = handle;
  }
  CResource* pResource = nullptr;
  std::uint32_t handle = pP->parentHandle;
  if (!theObjectManager->acquireResource(handle, &pResource) || !pResource) {
    // A restart recreates the parent under a new handle: look it up by name next time.
    pP->parentHandle = 0;
    return;
  }
  auto* pObj = static_cast<CGameObject*>(pResource);
  ASSERT_TEXT(pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT, "pObj");
  if (pResource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return;
  if (pObj->isStatic() && !first) return;
  Vector3 parentPosition;
  pObj->GetCurrentPosition(parentPosition);
  const Matrix3x3* pParentOri = nullptr;
  pObj->getOrientation(&pParentOri);
  ASSERT_TEXT(pParentOri, "pParentOri");
  const Matrix3x3 parentOri = pParentOri ? *pParentOri : Matrix3x3();
  // The path's own position is an offset in the parent's frame, so it turns with the parent before
  // it is added.
  const Vector3 origin = parentPosition + pP->position.multiplyByMatrix(parentOri);
  Matrix3x3 own;
  eulerXYZToMatrix(pP->orientation.x, pP->orientation.y, pP->orientation.z, own);
  // Combines the path's turn with the parent's once, so each waypoint needs a single
  // multiplication.
  const Matrix3x3 m = parentOri.multiply(own);
  for (std::uint32_t j = 0; j < pP->numWaypoints; ++j) {
    const Vector3 local = pP->pLocalWaypoints[j].position;
    Vector3 world = local.multiplyByMatrix(m) + origin;
    // Height comes from the ground under the converted point plus the height as read, ignoring the
    // parent's height and tilt: a local z of 12 over ground at 40 gives 52.
    if (pP->groundRelative) world.z = pathGroundHeight(world.x, world.y) + local.z;
    pP->pWaypoints[j].position = world;
  }
  ++d_conversions;
}

// Must run only once per path, since it raises position and overwrites the waypoints it reads;
// getPath ensures this through the stamp. The origin's height counts from the ground even when the
// waypoints are not ground relative.
void CPathMgr::convertUnparented(CPath* pP) {
  pP->position.z += pathGroundHeight(pP->position.x, pP->position.y);
  Matrix3x3 own;
  eulerXYZToMatrix(pP->orientation.x, pP->orientation.y, pP->orientation.z, own);
  for (std::uint32_t j = 0; j < pP->numWaypoints; ++j) {
    const Vector3 read = pP->pWaypoints[j].position;
    Vector3 world = read.multiplyByMatrix(own) + pP->position;
    if (pP->groundRelative) world.z = pathGroundHeight(world.x, world.y) + read.z;
    pP->pWaypoints[j].position = world;
  }
  ++d_conversions;
}

CPath* CPathMgr::getPath(std::int32_t idx) {
  const bool inRange = idx >= 0 && static_cast<std::uint32_t>(idx) < d_numPaths && d_pPaths;
  ASSERT_TEXT(inRange, "d_numPaths>idx && d_pPaths");
  if (!inRange) return nullptr;
  CPath* pP = &d_pPaths[idx];
  const std::uint32_t count = getWorldMgr()->getFrameCount();
  if (pP->stamp != 0 && pP->stamp == count) return pP;
  const bool first = pP->stamp == 0;
  // An update count of 0 is stored as 1, because a stamp of 0 means never requested and would
  // convert an unparented path again.
  pP->stamp = count == 0 ? 1 : count;
  if (pP->hasParent())
    convertParented(pP, first);
  else if (first)
    convertUnparented(pP);
  return pP;
}

const TWaypointData* CPathMgr::getWaypointData(const CPath* path, std::int32_t idx) const {
  const bool inRange = path && idx >= 0 && static_cast<std::uint32_t>(idx) < path->numWaypoints;
  ASSERT_TEXT(inRange, "(int)pPath->numPoints>idx");
  return inRange ? &path->pWaypointData[idx] : nullptr;
}

float CPathMgr::getWaypointRadius(const CPath* path, std::int32_t idx) const {
  const TWaypointData* data = getWaypointData(path, idx);
  return data ? data->radius : 0.0f;
}

void CPathMgr::addPathUser(std::int32_t idx, std::uint32_t userHandle) {
  const bool inRange = idx >= 0 && static_cast<std::uint32_t>(idx) < d_numPaths && d_pPathUserLists;
  ASSERT_TEXT(inRange, "d_numPaths>idx && d_pPathUserLists");
  // Nothing filters duplicates: an object added twice is listed twice.
  if (inRange) d_pPathUserLists[idx].push_back(userHandle);
}

bool CPathMgr::isNearUsedPath(const Vector3& point, float radius) {
  for (std::uint32_t i = 0; i < d_numPaths; ++i) {
    std::vector<std::uint32_t>& users = d_pPathUserLists[i];
    // Users that died ahead of the first live one are forgotten.
    bool live = false;
    // Only the front of the list is examined, as one live user is enough. Without an object
    // manager no handle resolves and the list is emptied.
    while (!users.empty()) {
      CResource* resource = nullptr;
      std::uint32_t handle = users.front();
      if (theObjectManager && theObjectManager->acquireResource(handle, &resource) && resource) {
        live = true;
        break;
      }
      users.erase(users.begin());
    }
    if (!live) continue;
    // Taken directly and not through getPath, so this query converts nothing and sees the
    // waypoints as the last request left them.
    const CPath* pP = &d_pPaths[i];
    for (std::uint32_t k = 1; k < pP->numWaypoints; ++k) {
      const Vector3 a = pP->pWaypoints[k - 1].position;
      const Vector3 b = pP->pWaypoints[k].position;
      const float rA = pP->pWaypointData[k - 1].radius;
      const float rB = pP->pWaypointData[k].radius;
      const float r = std::max(rA, rB);
      // With a radius of 10, a corridor of 50 is skipped (ratio 5) and one of 20 is tested (ratio
      // 2). The check for a radius of zero or less comes first to avoid dividing by it.
      if (radius < r && (radius <= 0.0f || r / radius > RADIUS_RATIO_SKIP)) continue;
      const float length = distance(b, a);
      float d = 0.0f;
      float q = r;
      // t is a distance along the segment from a, not a fraction, hence the division by length
      // further down. Coinciding waypoints give 0 and are treated as the single point a.
      const float t = length > 0.0f ? (point - a).dot(b - a) / length : 0.0f;
      if (t < 0.0f || length == 0.0f) {
        d = distance(point, a);
        // Beyond an end that waypoint's own radius applies; between the two ends the wider one
        // does.
        q = rA;
      } else if (t > length) {
        d = distance(point, b);
        q = rB;
      } else {
        d = distance(point, a + (b - a) * (t / length));
      }
      if (d < q) return true;
      // The sphere may overlap the outer fifth of the corridor without counting as near. With q 20
      // and radius 10 the limit is a distance of 26: 25 gives 0.75 and counts, 27 gives 0.85 and
      // does not. A zero q falls back to the plain radius and avoids the division.
      if (q > 0.0f ? (d - radius) / q < 0.8f : d < radius) return true;
    }
  }
  return false;
}

void CPathMgr::release() {
  d_pPaths.reset();
  d_pPathUserLists.reset();
  d_numPaths = 0;
  d_conversions = 0;
}
