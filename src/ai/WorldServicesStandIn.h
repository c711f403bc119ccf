#pragma once
// STAND-IN for the AI and world-management subsystem, which is built later.
// It holds only what the game objects use of that subsystem so far: the unit
// type ids they test, the world manager's kill accounting, frame count, landscape and
// paths (ai/PathMgr.h), the component, brain, senses and held-unit interfaces, and the
// level state the script objects drive (first-step start event, level end, damage
// switch, bonus flags, brain limit, living enemies). Users added
// later put the further services they call here until the real subsystem
// replaces this module. Nothing here runs AI: kill reports are recorded so that
// callers can be checked. The state machine (ai/FState.h) and the event
// connections (ai/Events.h) and the animation bases (ai/ObjAnim.h) are the real ones.
#include "ai/AIMap.h"
#include "ai/PathMgr.h"
#include "ai/FState.h"
#include "ai/VisMgr.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameObject;
class CTreeInterface;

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
// World manager: kill accounting, the frame count, the landscape and the paths.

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
  // The level's landscape tree (the project data's until the world manager keeps its own).
  CTreeInterface* getTree();

  // The level's AI height map; null when the level has none. The world manager owns it.
  CAIMap* getAIMap() { return m_aiMap.get(); }
  void setAIMap(std::unique_ptr<CAIMap> map) { m_aiMap = std::move(map); }

  CVisMgr* d_pVisMgr = &m_visMgr;

  // The level's TREES settings; tests set them.
  TTreeSettings d_trees;
  // World damage switch: while off, weapon hits on tree clumps remove no hit points.
  bool d_damageEnabled = true;
  bool isDamageEnabled() const { return d_damageEnabled; }

  // Added for the level-logic script objects.
  static constexpr std::uint32_t MAX_BONUSES = 5;
  // One world step: on the level's first step (counter 1) event 7 goes out through the
  // entry of every object of the first-step list; the step counter then goes up by one.
  void update();
  // Queues an object for the first-step start event (its handle is kept, not the object).
  void addFirstFrameObject(CGameObject* object);
  // Ends the level as won or lost: the game flow reads both flags.
  void requestLevelEnd(bool lost) {
    d_levelOver = true;
    d_lost = lost;
  }
  void setDamageEnabled(bool on) { d_damageEnabled = on; }
  // Added for the weapon elements: the resource cost of the elements in flight.
  std::int32_t d_resourceUse = 0;
  // A bonus flag; an id of MAX_BONUSES or more is reported and refused.
  bool setBonus(std::uint32_t bonusId, bool won);
  bool getBonus(std::uint32_t bonusId) const { return bonusId < MAX_BONUSES && d_bonuses[bonusId]; }
  // The level's "brainlimit": AI brains allowed to run at once, 0 = no limit.
  void setBrainLimit(std::int32_t limit) { d_brainLimit = limit; }
  std::int32_t getBrainLimit() const { return d_brainLimit; }
  // Living enemy units; the animals keep this count in the full game, tests set it.
  std::int32_t getNumEnemies() const { return d_numEnemies; }
  void setNumEnemies(std::int32_t count) { d_numEnemies = count; }
  // Level restart: step counter 0, bonuses cleared, damage on, first-step list emptied
  // (the rebuilt objects queue themselves again).
  void restartLevel();

  bool d_levelOver = false;
  bool d_lost = false;
  bool d_bonuses[MAX_BONUSES] = {};
  std::int32_t d_brainLimit = 0;
  std::int32_t d_numEnemies = 0;
  std::vector<std::uint32_t> d_firstFrameObjects;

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

  // Takes the component (and what hangs from it) out of the level; the path follower's
  // removal mode asks it of a vehicle body's owner. Test kinds record it.
  virtual void destroy(std::int32_t /*flag*/) {}

  CComponent* d_pParent = nullptr;  // null at a root
  std::uint32_t d_componentHandle = 0;
  // Added for the weapon elements' contact surfaces: a vehicle is mounted on the component.
  bool d_hasVehicle = false;
};

// Added for the weapon elements' contact surfaces: the player machine's energy-shield meter
// (full at 1.0) and its move mode. Test kinds of the player machine mix it in.
class CShieldedBody {
 public:
  virtual ~CShieldedBody() = default;
  virtual float getEnergyShieldMeter() = 0;
  virtual std::int32_t getMoveMode() = 0;
};

// The two switches of an AI unit that the path follower's hold mode sets (a unit's stop
// request and its facing on hold). Unit kinds mix it in; the follower finds it with dynamic_cast.
class CHoldingUnit {
 public:
  virtual ~CHoldingUnit() = default;
  static bool isAnimal(std::uint32_t typeId) { return typeId >= ANIMAL_TYPE_FIRST && typeId <= ANIMAL_TYPE_LAST; }
  bool d_stopRequested = false;
  bool d_faceOnHold = false;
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

// ---------------------------------------------------------------------------
// Added for the pickups: the animal manager's ammunition drop.

class CAnimalMgr {
 public:
  static constexpr std::uint32_t PICKUP_TYPE_ID = 0x0100000b;
  // A destroyed object that carries one leaves an ammo pickup where it stands: made with the
  // owner's handle as its first value, an identity orientation and the owner's team, and
  // named "sp-ammo pickup". False when there is no owner or the pickup cannot be made.
  static bool spawnAmmoPickup(CGameObject* owner);
};
