// Path following (see the header).
#include "ai/PathFollower.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/PathMgr.h"
#include "ai/AnimalTypes.h"
#include "ai/Component.h"
#include "ai/WorldMgr.h"
#include "ai/Animal.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Turns a one-bit flag into the index the bit sets use: 0x10 gives 4. A flag of 0 would give 32,
// one past the last bit of the word.
int bitOf(std::uint32_t flag) { return std::countr_zero(flag); }

float lengthOf(const Vector3& v) { return std::sqrt(v.lengthSquared()); }

// The unit vector of v; fallback when v is (nearly) zero.
Vector3 unitOr(const Vector3& v, const Vector3& fallback) {
  // The threshold keeps the division away from zero; a caller standing on its target gets the
  // fallback instead of a huge or undefined direction.
  const float length = lengthOf(v);
  return length > 1e-6f ? v * (1.0f / length) : fallback;
}

// Truncation toward zero of a corridor margin that may lie far outside the int range.
std::int32_t truncated(float value) {
  // The comparisons are negated so that NaN also ends here, as INT_MIN. Converting a float outside
  // the int range would be undefined behaviour.
  if (!(value > static_cast<float>(INT_MIN))) return INT_MIN;
  if (!(value < static_cast<float>(INT_MAX))) return INT_MAX;
  // Fractions are dropped toward zero, so a margin of -0.9 becomes 0 and does not count as
  // outside, while -1.2 becomes -1 and does.
  return static_cast<std::int32_t>(value);
}

}  // namespace

CPathFollower::CPathFollower(CGameObject* pGameObj) : d_pGameObj(pGameObj) {
  d_overrideMask.clearAll();
  d_overrideValues.clearAll();
  d_flags.clearAll();
}

CPath* CPathFollower::currentPath() {
  // Only the index is kept, and the path is looked up again on each call. The result can be null,
  // which callers test for.
  if (d_pathIdx == -1) return nullptr;
  return getWorldMgr()->getPathMgr()->getPath(d_pathIdx);
}

bool CPathFollower::hasFlag(std::uint32_t flag) const { return d_flags.test(bitOf(flag)); }

bool CPathFollower::travellingUp() const { return hasFlag(PATH_POSITIVE_STEPS); }

Vector3 CPathFollower::flatten(Vector3 v) const {
  // With d_flat set, distances are measured on the ground plane. Both ends of a measurement have
  // to pass through here, or the height of one would remain in the difference.
  if (d_flat) v.z = 0.0f;
  return v;
}

Vector3 CPathFollower::objectPosition() const {
  // Without an object the position reads as the origin.
  Vector3 p(0.0f, 0.0f, 0.0f);
  if (d_pGameObj) d_pGameObj->GetCurrentPosition(p);
  return flatten(p);
}

void CPathFollower::setOverrides(std::uint32_t mask, std::uint32_t values) {
  // The overrides are only stored here; d_flags changes when applyFlags next runs. With mask 6 and
  // values 2, bit 1 is forced on, bit 2 is forced off and the others come from the path.
  for (int bit = 0; bit < 32; ++bit) {
    d_overrideMask.assign(bit, (mask >> bit) & 1u);
    d_overrideValues.assign(bit, (values >> bit) & 1u);
  }
}

void CPathFollower::applyFlags(const CPath* pPath) {
  ASSERT_TEXT(pPath, "pPath");
  if (!pPath) return;
  for (int bit = 0; bit < 32; ++bit) {
    // An override counts only for bits in OVERRIDABLE_FLAGS; for the others the path's own setting
    // stands even if the mask names them. A path without flags reads as all clear.
    const bool overridable = (OVERRIDABLE_FLAGS >> bit) & 1u;
    if (overridable && d_overrideMask.test(bit))
      d_flags.assign(bit, d_overrideValues.test(bit));
    else
      d_flags.assign(bit, pPath->pFlags && pPath->pFlags->test(bit));
  }
}

void CPathFollower::followPath(std::int32_t pathIdx, std::int32_t startWaypoint, std::int32_t nextPathIdx) {
  // -1 is what a look-up of an unknown name gives: no route.
  if (pathIdx == -1) return;
  CPath* pPath = getWorldMgr()->getPathMgr()->getPath(pathIdx);
  if (!pPath) return;
  // The count is cast to signed so that the comparison with a signed index stays a signed one.
  const bool startInside = startWaypoint >= 0 && startWaypoint < static_cast<std::int32_t>(pPath->numWaypoints);
  ASSERT_TEXT(startInside, "d_targetWayPoint>=0 && d_targetWayPoint<(int)pPath->numPoints");
  ASSERT_TEXT(pPath->numWaypoints > 1, "pPath->numPoints>1");
  // Following a path of one waypoint would read a segment that does not exist.
  if (!startInside || pPath->numWaypoints < 2) return;
  // Nothing is assigned before all checks have passed, so a refused request leaves the present
  // route as it was.
  d_pathIdx = pathIdx;
  d_targetWayPoint = startWaypoint;
  d_nextPathIdx = nextPathIdx;
  // Makes the next steer call findNearest, which may replace the start waypoint by one closer to
  // the object.
  d_resync = 1;
  d_holding = 0;
  applyFlags(pPath);
}

const Vector3* CPathFollower::getWaypointPosition(std::int32_t idx) {
  CPath* pPath = currentPath();
  const bool inside = pPath && idx >= 0 && idx < static_cast<std::int32_t>(pPath->numWaypoints);
  ASSERT_TEXT(inside, "(int)pPath->numPoints>idx");
  // The pointer leads into the path's own array and the position is not flattened, whatever d_flat
  // says.
  return inside ? &pPath->pWaypoints[idx].position : nullptr;
}

const Vector3* CPathFollower::getTargetWaypoint(std::int32_t* outIdx) {
  ASSERT_TEXT(d_pathIdx != -1, "d_pathIdx!=-1");
  CPath* pPath = currentPath();
  const bool inside =
      pPath && d_targetWayPoint >= 0 && d_targetWayPoint < static_cast<std::int32_t>(pPath->numWaypoints);
  ASSERT_TEXT(inside, "(int)pPath->numPoints>d_targetWayPoint && d_targetWayPoint>=0");
  if (!inside) return nullptr;
  if (outIdx) *outIdx = d_targetWayPoint;
  return &pPath->pWaypoints[d_targetWayPoint].position;
}

// Looks one step beyond the target without changing it. The outputs may be null and are written
// only on success.
bool CPathFollower::getNextWaypoint(std::int32_t* outIdx, Vector3* outPosition) {
  CPath* pPath = currentPath();
  if (!pPath) return false;
  const std::int32_t last = static_cast<std::int32_t>(pPath->numWaypoints) - 1;
  std::int32_t next = -1;
  if (d_holding) {
    // A holding object goes nowhere, so its next waypoint is the target itself.
    next = d_targetWayPoint;
  } else if (travellingUp()) {
    // With five waypoints and target 4, turning back gives 3 and wrapping gives 0. With neither
    // flag next stays -1 and the call fails. Turning back wins if both are set.
    if (d_targetWayPoint < last)
      next = d_targetWayPoint + 1;
    else if (hasFlag(PATH_TURN_BACK))
      next = last - 1;
    else if (hasFlag(PATH_WRAP))
      next = 0;
  } else {
    if (d_targetWayPoint > 0)
      next = d_targetWayPoint - 1;
    else if (hasFlag(PATH_TURN_BACK))
      next = 1;
    else if (hasFlag(PATH_WRAP))
      next = last;
  }
  // Besides the -1 of an ended path this catches a path of one waypoint, where turning back would
  // give -1 or 1.
  if (next < 0 || next > last) return false;
  if (outIdx) *outIdx = next;
  if (outPosition) *outPosition = pPath->pWaypoints[next].position;
  return true;
}

// The waypoint the object came from is derived from the direction of travel and not stored. After
// a turn at the upper end the target is n - 2 and the direction is down, so this gives n - 1, the
// waypoint just reached.
bool CPathFollower::getPreviousWaypoint(std::int32_t* outIdx) {
  CPath* pPath = currentPath();
  if (!pPath || d_holding) return false;
  const std::int32_t last = static_cast<std::int32_t>(pPath->numWaypoints) - 1;
  std::int32_t previous = -1;
  if (travellingUp())
    previous = d_targetWayPoint > 0 ? d_targetWayPoint - 1 : hasFlag(PATH_WRAP) ? last : -1;
  else
    previous = d_targetWayPoint < last ? d_targetWayPoint + 1 : hasFlag(PATH_WRAP) ? 0 : -1;
  // The last test rejects a path of one waypoint that wraps onto itself, which would make a
  // segment without length.
  if (previous < 0 || previous > last || previous == d_targetWayPoint) return false;
  if (outIdx) *outIdx = previous;
  return true;
}

// True when a circle of radius reach around centre lies wholly outside the stretch now travelled.
// Without a usable path or target the answer is false, the same as for a blocked corridor.
bool CPathFollower::corridorClearOf(const Vector3& centre, float reach) {
  CPath* pPath = currentPath();
  if (!pPath || d_targetWayPoint < 0 || d_targetWayPoint >= static_cast<std::int32_t>(pPath->numWaypoints))
    return false;
  const TWaypoint* wp = pPath->pWaypoints.get();
  const TWaypointData* data = pPath->pWaypointData.get();
  // Heights are dropped here even when d_flat is not set.
  auto ground = [](const Vector3& v) { return Vector3(v.x, v.y, 0.0f); };
  const Vector3 c = ground(centre);
  const Vector3 t = ground(wp[d_targetWayPoint].position);
  float radius = data[d_targetWayPoint].radius;
  Vector3 nearest = t;
  std::int32_t fromIdx = -1;
  if (getPreviousWaypoint(&fromIdx)) {
    const Vector3 a = ground(wp[fromIdx].position);
    // The narrower of the two ends sets the width of the whole stretch.
    radius = std::min(radius, data[fromIdx].radius);
    const Vector3 ab = t - a;
    const float lengthSq = ab.lengthSquared();
    // s is the share of the segment at which centre projects, held to 0..1 so that the nearest
    // point stays between the ends. From (0,0) to (10,0) with centre (4,7), s is 0.4 and the
    // distance 7; with radius 3 and reach 2 the corridor is clear, as 7 > 5.
    const float s = lengthSq > 0.0f ? std::clamp((c - a).dot(ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
    nearest = a + ab * s;
  }
  return lengthOf(c - nearest) > radius + reach;
}

const TWaypointData* CPathFollower::getNextWaypointData() {
  ASSERT_TEXT(d_pathIdx != -1, "d_pathIdx!=-1");
  CPath* pPath = currentPath();
  const bool inside =
      pPath && d_targetWayPoint >= 0 && d_targetWayPoint < static_cast<std::int32_t>(pPath->numWaypoints);
  ASSERT_TEXT(inside, "(int)pPath->numPoints>d_targetWayPoint && d_targetWayPoint>=0");
  if (!inside) return nullptr;
  std::int32_t next = d_targetWayPoint;
  // At the end of a path that neither turns back nor wraps, the data of the target itself is used.
  if (!getNextWaypoint(&next, nullptr)) next = d_targetWayPoint;
  return &pPath->pWaypointData[next];
}

const TWaypointData* CPathFollower::getTargetWaypointData() {
  CPath* pPath = d_pathIdx != -1 ? currentPath() : nullptr;
  if (!pPath || d_targetWayPoint < 0 || d_targetWayPoint >= static_cast<std::int32_t>(pPath->numWaypoints)) return nullptr;
  return &pPath->pWaypointData[d_targetWayPoint];
}

bool CPathFollower::isFollowOnly() {
  if (d_pathIdx == -1) return false;
  const TWaypointData* data = getNextWaypointData();
  // The flag is read from the waypoint after the target, not from the target, except where there
  // is no next one.
  return data && (data->flags & WAYPOINT_FOLLOW_ONLY) != 0;
}

bool CPathFollower::pointToSegment(const Vector3& a, const Vector3& b, const Vector3& p, bool* beforeStart,
                                   bool* beyondEnd, std::int32_t* distance) {
  *beforeStart = false;
  *beyondEnd = false;
  // Projects p onto the line through a and b. Exactly one outcome holds: before a, beyond b, or
  // alongside, and only the last writes distance.
  const Vector3 ab = b - a;
  const float length = lengthOf(ab);
  // t is a length along the segment, not a share of it. For a = (0,0), b = (10,0) and p = (4,3) it
  // is 4, the foot is (4,0) and the distance 3. If a and b coincide, t is 0 and the distance is
  // measured to a.
  const float t = length > 0.0f ? (p - a).dot(ab) / length : 0.0f;
  if (t < 0.0f) {
    *beforeStart = true;
    return false;
  }
  if (t > length) {
    *beyondEnd = true;
    return false;
  }
  const Vector3 foot = length > 0.0f ? a + ab * (t / length) : a;
  *distance = truncated(lengthOf(p - foot));
  return true;
}

// Picks the target from the object's position alone, in two passes: first the segments it stands
// alongside, then the waypoints at whose corners it stands.
void CPathFollower::findNearest() {
  CPath* pPath = currentPath();
  ASSERT_TEXT(d_pGameObj && d_pathIdx != -1, "d_pGameObj && d_pathIdx!=-1");
  if (!pPath) return;
  const std::int32_t n = static_cast<std::int32_t>(pPath->numWaypoints);
  ASSERT_TEXT(n > 1, "pPath->numPoints>1");
  if (n < 2) return;
  const Vector3 p = objectPosition();
  // Entry i belongs to the segment from waypoint i to i + 1, so there is one entry fewer than
  // waypoints.
  std::vector<std::uint8_t> before(n - 1), beyond(n - 1);
  std::int32_t lineSegDist = INT_MAX, segment = -1;
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    bool b = false, e = false;
    std::int32_t d = 0;
    if (pointToSegment(flatten(pPath->pWaypoints[i].position), flatten(pPath->pWaypoints[i + 1].position), p, &b, &e,
                       &d) &&
        d < lineSegDist) {
      lineSegDist = d;
      segment = i;
    }
    before[i] = b;
    beyond[i] = e;
  }
  std::int32_t wpDist = INT_MAX, waypoint = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    // An inner waypoint competes only if the object is past the segment leading to it and short of
    // the one leaving it, the outer side of a corner. If no segment lies alongside, some waypoint
    // always qualifies, so both searches fail only when the distances reach INT_MAX.
    const bool competes = i == 0 ? before[0] : i == n - 1 ? beyond[n - 2] : beyond[i - 1] && before[i];
    if (!competes) continue;
    const std::int32_t d = truncated(lengthOf(p - flatten(pPath->pWaypoints[i].position)));
    if (d < wpDist) {
      wpDist = d;
      waypoint = i;
    }
  }
  ASSERT_TEXT(lineSegDist < INT_MAX || wpDist < INT_MAX, "lineSegDist<MAX_INT || wpDist<MAX_INT");
  // On a tie the segment wins. The target is then the segment's end in the direction of travel:
  // with waypoints at x = 0, 10 and 20 and the object at (12,3), segment 1 is chosen, giving
  // target 2 going up and 1 going down.
  if (waypoint != -1 && wpDist < lineSegDist)
    d_targetWayPoint = waypoint;
  else if (segment != -1)
    d_targetWayPoint = travellingUp() ? segment + 1 : segment;
  else
    d_targetWayPoint = travellingUp() ? 1 : 0;
}

void CPathFollower::resetToIdle() {
  // An index of -1 is what marks the follower idle. The target, the next path and the flags keep
  // their old values, so they mean nothing until followPath sets them again.
  d_pathIdx = -1;
  d_resync = 0;
  d_holding = 0;
  d_outside = 0;
  d_desiredDirection = Vector3(1.0f, 0.0f, 0.0f);
  d_margin = 0;
}

void CPathFollower::removeObject(const CPath* pPath) {
  CGameObject* object = d_pGameObj;
  // Read from the path itself, so an override of this flag has no effect here.
  const bool fullDeath = pPath->pFlags && pPath->pFlags->test(bitOf(PATH_FULL_DEATH));
  // The follower is reset first: the object (and this record with it) may go at once.
  resetToIdle();
  if (!object) return;
  if (object->hasOwner()) {
    // A vehicle body: its owning component takes itself (and the body) away.
    CResource* pResource = nullptr;
    std::uint32_t owner = object->d_ownerHandle;
    if (!theObjectManager || !theObjectManager->acquireResource(owner, &pResource) || !pResource) {
      ASSERT_TEXT(false, "0");
      return;
    }
    // The static_cast below does no checking of its own, so the resource type has to be
    // established first.
    const bool isGameObject = pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
    ASSERT_TEXT(isGameObject, "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
    if (!isGameObject) return;
    auto* ownerObject = static_cast<CGameObject*>(pResource);
    const bool isComponent = CComponent::isComponent(ownerObject->GetType());
    ASSERT_TEXT(isComponent, "CComponent::isComponent( ((CGameObject*)pResource)->GetType() )");
    auto* component = dynamic_cast<CComponent*>(ownerObject);
    if (isComponent && component) component->destroy(false);
    return;
  }
  // Either the object dies through its own die, or it is queued with the object manager for
  // deletion.
  if (fullDeath)
    object->die(nullptr);
  else if (theObjectManager)
    theObjectManager->queueDelete(object);
}

void CPathFollower::endOfPath(const CPath* pPath) {
  // One ending is carried out at most: removal goes before stopping, and stopping before holding.
  // With none of the three flags the follower simply carries on with the target update has set.
  if (hasFlag(PATH_REMOVE)) {
    removeObject(pPath);
  } else if (hasFlag(PATH_STOP)) {
    const bool up = travellingUp();
    const std::int32_t next = d_nextPathIdx;
    resetToIdle();
    if (next != -1) {
      CPath* nextPath = getWorldMgr()->getPathMgr()->getPath(next);
      // The start is the first or last waypoint according to the direction in force at this point;
      // followPath then loads the new path's own flags. The final -1 ends the chain after that
      // path. If followPath refuses, the follower stays idle.
      if (nextPath) followPath(next, up ? 0 : static_cast<std::int32_t>(nextPath->numWaypoints) - 1, -1);
    }
  } else if (hasFlag(PATH_HOLD)) {
    // Holding keeps the path and the target. Other calls then treat the target as the next
    // waypoint, and steer keeps the object aimed at it.
    d_holding = 1;
    if (d_pGameObj && isAnimalType(d_pGameObj->GetType())) {
      // The cast gives null for an animal that is no CHoldingUnit; it holds as far as this
      // follower goes but receives no requests.
      if (auto* unit = dynamic_cast<CHoldingUnit*>(d_pGameObj)) {
        if (hasFlag(PATH_STOP_MOVING)) unit->d_stopRequested = true;
        if (hasFlag(PATH_STOP_TURNING)) unit->d_faceOnHold = true;
      }
    }
  }
}

// One step of following: test whether the target is reached, move on to the next one or end the
// path, then steer by the result.
void CPathFollower::update() {
  if (d_pathIdx == -1) return;
  CPath* pPath = currentPath();
  if (!pPath) return;
  const std::int32_t n = static_cast<std::int32_t>(pPath->numWaypoints);
  ASSERT_TEXT(n > 1, "pPath->numPoints>1");
  if (n < 2 || d_targetWayPoint < 0 || d_targetWayPoint >= n) return;

  const Vector3 t = flatten(pPath->pWaypoints[d_targetWayPoint].position);
  const Vector3 d = t - objectPosition();
  const float distance = lengthOf(d);
  float r = pPath->pWaypointData[d_targetWayPoint].radius;
  // Both results start as met, because only stop-to-spawn waypoints test them.
  d_heightReached = 1;
  d_insideSquare = 1;
  if (pPath->pWaypointData[d_targetWayPoint].flags & WAYPOINT_STOP_TO_SPAWN) {
    // The radius can only shrink here; a waypoint with a smaller radius of its own keeps it.
    r = std::min(r, STOP_TO_SPAWN_RADIUS);
    // The square is wider than the circle used for arrival: with r = 5 an offset of (4,4) is
    // inside the square, but its distance of about 5.7 does not count as reached. With d_flat set,
    // d.z is 0.
    d_insideSquare = std::fabs(d.x) < r && std::fabs(d.y) < r;
    d_heightReached = std::fabs(d.z) < STOP_TO_SPAWN_HEIGHT;
  }
  // At most one waypoint is passed per call, even if the object is already within the radius of
  // the following one.
  if (distance < r && d_heightReached) {
    const bool up = travellingUp();
    if (up && d_targetWayPoint < n - 1) {
      ++d_targetWayPoint;
    } else if (!up && d_targetWayPoint > 0) {
      --d_targetWayPoint;
    } else {
      // With five waypoints, turning at the top leaves target 3 and direction down; turning at the
      // bottom leaves target 1 and direction up. Wrapping changes the target but keeps the
      // direction.
      if (hasFlag(PATH_TURN_BACK)) {
        d_flags.assign(bitOf(PATH_POSITIVE_STEPS), !up);
        d_targetWayPoint = up ? n - 2 : 1;
      } else if (hasFlag(PATH_WRAP)) {
        d_targetWayPoint = up ? 0 : n - 1;
      }
      endOfPath(pPath);
    }
  }
  steer();
}

// Sets the desired direction, the margin left inside the corridor and the outside mark. A margin
// below zero is stored as 0 together with d_outside.
void CPathFollower::steer() {
  d_outside = 0;
  CPath* pPath = currentPath();
  if (!pPath) {
    d_desiredDirection = Vector3(1.0f, 0.0f, 0.0f);
    return;
  }
  const Vector3 p = objectPosition();
  const TWaypoint* wp = pPath->pWaypoints.get();
  const TWaypointData* data = pPath->pWaypointData.get();

  if (d_holding) {
    const Vector3 t = flatten(wp[d_targetWayPoint].position);
    // While holding there is no segment to keep to, so only the circle around the target counts.
    d_margin = truncated(data[d_targetWayPoint].radius - lengthOf(t - p));
    if (d_margin < 0) {
      d_margin = 0;
      d_outside = 1;
    }
    // An object standing on the waypoint has no direction to it and keeps its last one.
    d_desiredDirection = unitOr(t - p, d_desiredDirection);
    return;
  }

  std::int32_t nextIdx = -1;
  Vector3 next;
  // The second case is a target at the end of a path that neither turns back nor wraps: there the
  // target is chosen afresh on each call.
  if (d_resync || !getNextWaypoint(&nextIdx, &next)) {
    d_resync = 0;
    findNearest();
    const Vector3 t = flatten(wp[d_targetWayPoint].position);
    const float length = lengthOf(t - p);
    if (length > 1e-6f) {
      d_desiredDirection = (t - p) * (1.0f / length);
      d_margin = 0;
      // While finding the way back the margin is 0 in any case; d_outside alone tells whether the
      // target's circle has been entered.
      if (length > data[d_targetWayPoint].radius) d_outside = 1;
    } else {
      d_desiredDirection = Vector3(1.0f, 0.0f, 0.0f);
    }
    return;
  }

  // The corridor is the segment the object travels: from the waypoint it came from to its
  // target. Measured against the segment beyond the target, every object on its way would
  // count as outside until it stood within the target's radius.
  const Vector3 t = flatten(wp[d_targetWayPoint].position);
  const float rT = data[d_targetWayPoint].radius;
  std::int32_t fromIdx = -1;
  if (!getPreviousWaypoint(&fromIdx)) {
    // Without a waypoint behind it, as at target 0 going up without wrapping, the object is
    // measured against the target's circle only.
    d_margin = truncated(rT - lengthOf(t - p));
    d_desiredDirection = unitOr(t - p, d_desiredDirection);
  } else {
    const Vector3 a = flatten(wp[fromIdx].position);
    const float rA = data[fromIdx].radius;
    const float r = std::min(rT, rA);
    const float length = lengthOf(t - a);
    // Two waypoints in the same place give a zero vector, so s is 0 and the last branch below
    // measures the distance to that place.
    const Vector3 u = length > 0.0f ? (t - a) * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
    const float s = (p - a).dot(u);
    // Short of the segment, the circle around the waypoint left behind applies, yet the object is
    // still aimed at the target.
    if (s < 0.0f) {
      d_margin = truncated(rA - lengthOf(p - a));
      d_desiredDirection = unitOr(t - p, d_desiredDirection);
    } else if (s > length) {
      d_margin = truncated(rT - lengthOf(p - t));
      d_desiredDirection = unitOr(t - p, d_desiredDirection);
    } else {
      const Vector3 f = a + u * s;
      const float off = lengthOf(f - p);
      // With r = 10 and the object 13.5 off the line this is -3, which sends it back to the line
      // and ends as margin 0 with d_outside set. At 10.4 off it truncates to 0 and the object
      // keeps heading for the target.
      d_margin = truncated(r - off);
      // Outside: straight back onto the path line (land vehicles brake for the turn).
      d_desiredDirection = d_margin < 0 ? unitOr(f - p, d_desiredDirection) : unitOr(t - p, d_desiredDirection);
    }
  }
  // Clamped only after the direction has been chosen, because the branch above needs the sign.
  if (d_margin < 0) {
    d_margin = 0;
    d_outside = 1;
  }
}
