#pragma once
// CPathFollower: moves a game object's intention along one path of the path manager. It keeps
// the waypoint the object heads for, decides when that waypoint is reached and what comes at
// the ends of the path (turn back, wrap around, stop and take the next path, hold, or remove
// the object), and each step works out a unit direction to steer by and how far inside the
// path's corridor the object is. It moves nothing itself: unit behaviours, generic static
// objects and spawners read its results, and the interaction solver asks whether the way
// ahead is follow-only.
//
// Every call takes the path from the path manager afresh, so waypoints follow moving parents.
// The owning game object deletes its follower.
#include "utility/BitSet.h"
#include "utility/vectormath.h"

#include <cstdint>

class CGameObject;
struct CPath;
struct TWaypointData;

class CPathFollower {
 public:
  // The path flags an owner may override before it hands over a path.
  static constexpr std::uint32_t OVERRIDABLE_FLAGS = 0x7E;
  // Radius cap and height tolerance of a Stop_to_spawn waypoint's arrival test.
  static constexpr float STOP_TO_SPAWN_RADIUS = 200.0f;
  static constexpr float STOP_TO_SPAWN_HEIGHT = 5.0f;

  explicit CPathFollower(CGameObject* pGameObj);
  CPathFollower(const CPathFollower&) = delete;
  CPathFollower& operator=(const CPathFollower&) = delete;

  // Takes the path from the start waypoint; nextPathIdx is followed when this path ends in
  // the stop mode (-1: none). A path with fewer than two waypoints, or a start outside it,
  // is refused and the follower stays as it was; so is path -1 (an unknown name), quietly.
  void followPath(std::int32_t pathIdx, std::int32_t startWaypoint, std::int32_t nextPathIdx);
  // The step: arrival test and advance, then steering. Nothing while no path is followed.
  void update();
  // World position of the target waypoint (and its index).
  const Vector3* getTargetWaypoint(std::int32_t* outIdx);
  // The waypoint after the target in the direction of travel; false at an end that neither
  // turns back nor wraps. While holding it is the target itself.
  bool getNextWaypoint(std::int32_t* outIdx, Vector3* outPosition);
  // The waypoint before the target in the direction of travel: the start of the segment the
  // object travels along (over the end when the path wraps); false at the start of a path.
  bool getPreviousWaypoint(std::int32_t* outIdx);
  // Whether a body of the given reach about centre keeps clear of the corridor the object
  // travels (the segment from the waypoint it left to its target, or the target's circle),
  // seen from above. False off a path.
  bool corridorClearOf(const Vector3& centre, float reach);
  // The next waypoint's record, or the target's when there is no next one.
  const TWaypointData* getNextWaypointData();
  // The target waypoint's record; null off a path.
  const TWaypointData* getTargetWaypointData();
  bool isFollowOnly();
  const Vector3* getWaypointPosition(std::int32_t idx);
  // Chooses the target from the object's position: the nearest segment's end in the direction
  // of travel, or a waypoint that is strictly nearer.
  void findNearest();
  // True with the distance (truncated) when P projects onto segment A-B; otherwise false with
  // the flag saying on which side it lies.
  static bool pointToSegment(const Vector3& a, const Vector3& b, const Vector3& p, bool* beforeStart,
                             bool* beyondEnd, std::int32_t* distance);

  bool isPathActive() const { return d_pathIdx != -1; }
  // Owners set which flags they override and to what before followPath.
  void setOverrides(std::uint32_t mask, std::uint32_t values);
  bool hasFlag(std::uint32_t flag) const;

  std::int32_t d_pathIdx = -1;
  std::int32_t d_nextPathIdx = -1;
  std::int32_t d_targetWayPoint = 0;
  CGameObject* d_pGameObj;
  std::uint8_t d_resync = 0;
  CBitSet d_overrideMask;
  CBitSet d_overrideValues;
  CBitSet d_flags;  // the path's flags with the overrides applied
  std::uint8_t d_holding = 0;
  std::uint8_t d_outside = 0;
  Vector3 d_desiredDirection{1.0f, 0.0f, 0.0f};
  std::int32_t d_margin = 0;
  std::uint8_t d_heightReached = 1;
  std::uint8_t d_insideSquare = 1;
  std::uint8_t d_flat = 0;

 private:
  CPath* currentPath();
  void applyFlags(const CPath* pPath);
  bool travellingUp() const;
  Vector3 flatten(Vector3 v) const;
  Vector3 objectPosition() const;
  void steer();
  void endOfPath(const CPath* pPath);
  void removeObject(const CPath* pPath);
  void resetToIdle();
};
