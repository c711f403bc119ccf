#pragma once
// STAND-IN for the AI and world-management subsystem, which is built later.
// It holds only what the game objects use of that subsystem so far: the unit
// type ids they test, the world manager's kill accounting, frame count and
// paths, the path-follower record, and the component, brain and senses
// interfaces. Users added
// later put the further services they call here until the real subsystem
// replaces this module. Nothing here runs AI: kill reports are recorded so that
// callers can be checked. The state machine (ai/FState.h) and the event
// connections (ai/Events.h) and the animation bases (ai/ObjAnim.h) are the real ones.
#include "ai/AIMap.h"
#include "ai/FState.h"
#include "ai/VisMgr.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameObject;

// Unit and component type ids that the game objects test.
constexpr std::uint32_t ANIMAL_TYPE_FIRST = 0x02000000;
constexpr std::uint32_t ANIMAL_TYPE_LAST = 0x0200000D;
constexpr std::uint32_t ANIMAL_BLOKE_ISC = 0x02000001;
constexpr std::uint32_t ANIMAL_VADAD = 0x02000002;  // the player machine
constexpr std::uint32_t ANIMAL_BLOKE_EF = 0x02000004;
constexpr std::uint32_t ANIMAL_DOODLEBUG = 0x02000009;
constexpr std::uint32_t ANIMAL_CIVILIAN = 0x0200000A;
constexpr std::uint32_t COMPONENT_GENERIC_STATIC = 0x04000000;

// ---------------------------------------------------------------------------
// World manager: kill accounting, the frame count and the paths.

// Paths: only the record of a path that the game objects read, the handle of the
// object named by its Position_Parent key. Tests add paths with addPath.
struct CPath {
  std::uint32_t d_positionParent = 0;
};

class CPathMgr {
 public:
  // The record of path idx (asserts "d_numPaths>idx && d_pPaths"); null for an index out of range.
  CPath* getPath(std::int32_t idx);
  // Appends a path and returns its index.
  std::int32_t addPath(const CPath& path);

 private:
  std::vector<CPath> m_paths;
};

class CModel;

// Added for the tree clumps: the level file's TREES block.
struct TTreeSettings {
  char scriptfile[256] = "";
  char scriptfilehi[256] = "";
  std::int32_t normalstate = 0;
  std::int32_t trunkstate = 1;
  std::int32_t shotoncestate = 2;
  std::int32_t shottwicestate = 3;
  std::int32_t burntstate = 4;
  std::int32_t burnttrunkstate = 5;
  float collisionsizefudge = 1.0f;
  float rippleamplitude = 0.2f;
  float ripplesinfactor = 0.1f;
  float ripplecosfactor = 0.4f;
  float ripplespeedfactor = 0.001f;
  float ripplephasefactor = 0.01f;
};

// Added for the scenery clumps: the level's sun record. Direction from the fifth word,
// ambient colour in words 8 to 10, diffuse colour in words 11 to 13; tests set it.
struct TSunProperties {
  float reserved[4] = {};
  float direction[3] = {0.0f, 0.0f, -1.0f};
  float ambient[3] = {0.5f, 0.5f, 0.5f};
  float diffuse[3] = {1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(TSunProperties) == 13 * sizeof(float));

class CWorldMgr {
 public:
  void getSunProperties(TSunProperties* out) const { *out = d_sun; }
  TSunProperties d_sun;

  struct TKillReport {
    CGameObject* victim;
    CGameObject* killer;
  };
  // Kill accounting against the level's warning limits; here it only records the call.
  void reportKill(CGameObject* victim, CGameObject* killer);
  const std::vector<TKillReport>& getKillReports() const { return m_kills; }

  // World frames since the level started or restarted; the real manager counts them, tests set them.
  std::uint32_t getFrameCount() const { return m_frameCount; }
  void setFrameCount(std::uint32_t frames) { m_frameCount = frames; }
  CPathMgr* getPathMgr() { return &m_paths; }

  // The level's AI height map; null when the level has none. The world manager owns it.
  CAIMap* getAIMap() { return m_aiMap.get(); }
  void setAIMap(std::unique_ptr<CAIMap> map) { m_aiMap = std::move(map); }

  CVisMgr* d_pVisMgr = &m_visMgr;

  // The level's TREES settings; tests set them.
  TTreeSettings d_trees;
  // World damage switch: while off, weapon hits on tree clumps remove no hit points.
  bool d_damageEnabled = true;
  bool isDamageEnabled() const { return d_damageEnabled; }

 private:
  std::unique_ptr<CAIMap> m_aiMap;
  CVisMgr m_visMgr;
  std::vector<TKillReport> m_kills;
  std::uint32_t m_frameCount = 0;
  CPathMgr m_paths;
};

// The process-wide world manager (the project data's in the full game).
CWorldMgr* getWorldMgr();
void resetWorldMgr();

// ---------------------------------------------------------------------------
// Wreck manager (stand-in): the wrecks are one block, handed out as a copy by save
// and replaced by load; tests set it and read what was loaded.

class CBlock;

class CWreckMgr {
 public:
  // Created on first use.
  static CWreckMgr* Instance();
  static void reset();
  ~CWreckMgr();

  // A new block holding the wrecks (the caller names and owns it), or null when there are none.
  CBlock* save();
  // Restores the wrecks from such a block.
  void load(CBlock* block);

  // The wrecks as a block (owned; null for none) and the number of loads, for tests.
  void setWrecks(CBlock* block);
  CBlock* getWrecks() const { return m_wrecks; }
  std::uint32_t getLoads() const { return m_loads; }

 private:
  CBlock* m_wrecks = nullptr;
  std::uint32_t m_loads = 0;
};

// ---------------------------------------------------------------------------
// Path follower: a heap record that a game object owns; deleting it frees its
// three arrays, then the record.

class CPathFollower {
 public:
  // True when the current target waypoint of the followed path has its Follow_only
  // flag; false when no path is followed. The stand-in keeps the waypoint's flag itself.
  bool isFollowOnly() const { return d_pathIdx != -1 && d_targetFollowOnly; }

  std::int32_t d_pathIdx = -1;  // the followed path, -1 for none
  bool d_targetFollowOnly = false;
  // The follower's working arrays; their contents belong to the path code.
  std::vector<std::uint32_t> d_arrays[3];
};

// ---------------------------------------------------------------------------
// Components, brains and senses. In the real subsystem these are game-object
// kinds and parts of them; here they are small interfaces that test kinds mix
// into their game objects, found again with dynamic_cast.

class CComponent {
 public:
  virtual ~CComponent() = default;
  // The component type ids: the generic static object and the component.
  static bool isComponent(std::uint32_t typeId) { return typeId == 0x04000000 || typeId == 0x04000001; }
  // The handle of the root of this component's tree (parent links followed at most
  // 100 steps), or its own handle when it has no parent link.
  std::uint32_t rootHandle() const;

  CComponent* d_pParent = nullptr;  // null at a root
  std::uint32_t d_componentHandle = 0;
};

class CBrain {
 public:
  bool isOn() const { return d_on; }
  bool d_on = false;  // set by the brain's restart, cleared by its shut-down
};

// An AI unit that has a brain.
class CBrainOwner {
 public:
  virtual ~CBrainOwner() = default;
  virtual CBrain* getBrain() = 0;
};

// The senses of an AI body: the landscape's near-query reports each object it finds.
class CSenses {
 public:
  virtual ~CSenses() = default;
  // True lets the walk go on.
  virtual bool onObjectNear(std::uint32_t handle, std::int32_t squaredDistance, const Vector3* direction) = 0;
};
