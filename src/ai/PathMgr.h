#pragma once
// CPathMgr: the level's named paths, polylines of waypoints that units follow, spawners
// release their units onto and the wreck manager keeps clear. They are read once per level
// from the first "class_super_path" block of the instantiation script, may hang off a parent
// game object, and are turned into world space lazily: at most once per world update for a
// parented path (so many followers can ask every step), once ever for an unparented one.
//
// Each path keeps the handles of the objects that took it; a path with a live user is one the
// wreck manager will not drop wreckage onto.
#include "utility/BitSet.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBlock;

// Path flags (CPath::pFlags).
constexpr std::uint32_t PATH_POSITIVE_STEPS = 0x02;
constexpr std::uint32_t PATH_PARAMS_0 = 0x04;  // Path_params 0 .. 4 select 0x04 .. 0x40
constexpr std::uint32_t PATH_TURN_BACK = 0x04;
constexpr std::uint32_t PATH_STOP = 0x08;
constexpr std::uint32_t PATH_REMOVE = 0x10;
constexpr std::uint32_t PATH_WRAP = 0x20;
constexpr std::uint32_t PATH_HOLD = 0x40;
constexpr std::uint32_t PATH_STOP_MOVING = 0x80;
constexpr std::uint32_t PATH_STOP_TURNING = 0x100;
constexpr std::uint32_t PATH_FULL_DEATH = 0x200;

// Waypoint flags (TWaypointData::flags).
constexpr std::uint32_t WAYPOINT_CAN_FIRE = 0x02;
constexpr std::uint32_t WAYPOINT_SPEED_0 = 0x04;  // Speed 0 .. 2 select 0x04 .. 0x10
constexpr std::uint32_t WAYPOINT_FOLLOW_ONLY = 0x20;
constexpr std::uint32_t WAYPOINT_CAN_SPAWN_AIR = 0x40;
constexpr std::uint32_t WAYPOINT_CAN_SPAWN_GROUND = 0x80;
constexpr std::uint32_t WAYPOINT_STOP_TO_SPAWN = 0x100;
constexpr std::uint32_t WAYPOINT_SLAVE_ALL_GUNS = 0x200;
constexpr std::uint32_t WAYPOINT_ALWAYS_WRECK = 0x400;

struct TWaypoint {
  Vector3 position;
  Vector3 orientation;  // as read; never converted
};

struct TWaypointData {
  std::uint32_t flags = 0;
  float radius = 0.0f;
};

struct CPath {
  static constexpr std::size_t NAME_SIZE = 32;

  char name[NAME_SIZE] = {};
  char parentName[NAME_SIZE] = {};  // empty or "SYS_NONE": no parent
  Vector3 position;                 // the path's origin
  Vector3 orientation;              // Euler angles, turned X then Y then Z
  std::uint32_t numWaypoints = 0;
  std::uint32_t parentHandle = 0;  // 0 until the parent is found
  std::uint32_t stamp = 0;         // world update count of the last conversion; 0 before the first
  bool groundRelative = false;
  // Parented paths only: the waypoints as read, relative to the parent.
  std::unique_ptr<TWaypoint[]> pLocalWaypoints;
  // World-space waypoints (unparented: as read until the first request converts them in place).
  std::unique_ptr<TWaypoint[]> pWaypoints;
  std::unique_ptr<TWaypointData[]> pWaypointData;
  std::unique_ptr<CBitSet> pFlags;

  bool hasParent() const { return pLocalWaypoints != nullptr; }
};

class CPathMgr {
 public:
  // The sphere-to-path test skips a segment whose corridor is this many times the query radius.
  static constexpr float RADIUS_RATIO_SKIP = 2.5f;
  // Ground heights are asked from this height down.
  static constexpr float GROUND_PROBE_HEIGHT = 10000.0f;

  CPathMgr() = default;
  CPathMgr(const CPathMgr&) = delete;
  CPathMgr& operator=(const CPathMgr&) = delete;

  // Reads every path of the block. A path with a missing required key or sub-block, a name of
  // 32 characters or more, or a waypoint count the block does not hold is skipped with a report
  // naming the file, the path and the key; the others are read. False when a path was skipped.
  // A later call replaces what an earlier one read.
  bool loadPaths(CBlock* pPathBlock, const char* fileName = nullptr);
  // Index of the path with that name (compared with case over 32 characters); -1 when none
  // has it, which is reported.
  std::int32_t getPathIndex(const char* name);
  // The same without the report, for readers that name their own file and key in theirs.
  std::int32_t findPathIndex(const char* name) const;
  // The path in world space for this world update; null (asserted) for an index out of range.
  CPath* getPath(std::int32_t idx);
  const TWaypointData* getWaypointData(const CPath* path, std::int32_t idx) const;
  float getWaypointRadius(const CPath* path, std::int32_t idx) const;
  void addPathUser(std::int32_t idx, std::uint32_t userHandle);
  // Whether the sphere comes near a segment of a path with a live user. Dead users ahead of
  // the first live one are dropped from the path's list.
  bool isNearUsedPath(const Vector3& point, float radius);
  void release();

  std::uint32_t getNumPaths() const { return d_numPaths; }
  const std::vector<std::uint32_t>& getPathUsers(std::int32_t idx) const { return d_pPathUserLists[idx]; }
  // World-space conversions done since the paths were loaded (each parented-path refresh and
  // each unparented path's first request count one).
  std::uint32_t getConversions() const { return d_conversions; }

 private:
  // Reads one path; the key it could not read, or null.
  const char* readPath(CBlock* pUnitBlock, CPath* pP);
  void convertParented(CPath* pP, bool first);
  void convertUnparented(CPath* pP);

  std::uint32_t d_numPaths = 0;
  std::unique_ptr<CPath[]> d_pPaths;
  std::unique_ptr<std::vector<std::uint32_t>[]> d_pPathUserLists;
  std::uint32_t d_conversions = 0;
};

// Ground height under (x, y), asked of the world's landscape from above; 0 without one.
float pathGroundHeight(float x, float y);
