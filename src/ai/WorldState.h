#pragma once
// CWorldState: what an AI body knows about its surroundings. Four tables of sensed objects
// (neutral objects, enemies, own kind, friends), each with a reference entry (the nearest
// sensed), the closest entry of all, the separation class, whether the closest enemy is
// seen or heard, where the own kind is, and whether the body is dead, burning or was
// touched. The default senses (DefaultAI.h) refill it on every sensing pass; the behaviour
// states read it to decide what to do. Entries hold objects by handle only: an object that
// has gone leaves an entry whose getGameObject answers null until the next pass.
#include "ai/FState.h"
#include "utility/vectormath.h"

#include <cstdint>

class CGameObject;

// One sensed object.
struct TSensedObject {
  std::uint32_t d_distanceSq = 0;  // between the two bodies' centres, whole units
  std::uint32_t d_gapSq = 0;       // (whole distance minus both collision radii) squared; 0 when they overlap
  Vector3 d_direction;             // unit, from the body to the object
  std::uint32_t d_handle = 0;
  // Null when the object no longer exists; a handle of something that is not a game object
  // is fatal.
  CGameObject* getGameObject() const;
};
static_assert(sizeof(TSensedObject) == 24);

// Categories the unit kinds sort sensed objects into.
enum ESensedCategory : std::uint32_t { CATEGORY_ENEMY = 0, CATEGORY_FRIEND = 1, CATEGORY_OWN_KIND = 2, CATEGORY_NEUTRAL = 3 };

class CWorldStateBase {
 public:
  virtual ~CWorldStateBase() = default;
  virtual bool isUpdateDue() = 0;
  virtual void setUpdated() = 0;
  virtual std::int32_t drawDebug(std::int32_t x, std::int32_t y) = 0;
  virtual void clearSummary() = 0;
  virtual TSensedObject* getEnemy(std::uint32_t i) = 0;
  virtual TSensedObject* getObject(std::uint32_t i) = 0;
  virtual TSensedObject* getOwnKind(std::uint32_t i) = 0;
  virtual std::uint32_t compact(TSensedObject* table, std::uint32_t count) = 0;
  virtual void refreshReferences() = 0;
  virtual std::uint32_t getMaxObj() = 0;
};

class CWorldState : public CWorldStateBase {
 public:
  static constexpr std::uint32_t MAX_OBJ = 50;
  enum ESeparation : std::uint32_t { SEPARATION_NONE, SEPARATION_GOOD, SEPARATION_CLOSE, SEPARATION_COLLISION_WARNING };

  CWorldState();

  bool isUpdateDue() override;
  void setUpdated() override;
  std::int32_t drawDebug(std::int32_t x, std::int32_t y) override;
  void clearSummary() override;
  TSensedObject* getEnemy(std::uint32_t i) override;
  TSensedObject* getObject(std::uint32_t i) override;
  TSensedObject* getOwnKind(std::uint32_t i) override;
  // Keeps the entries whose objects still exist, in order, at the front; their number.
  std::uint32_t compact(TSensedObject* table, std::uint32_t count) override;
  // Drops the entries of objects that have gone and points each reference at its table's
  // first entry.
  void refreshReferences() override;
  std::uint32_t getMaxObj() override { return MAX_OBJ; }

  // The enemy recorded by the last sensing pass: its entry when the pass still holds it.
  TSensedObject* getTarget();

  CFStateData d_stateData;
  bool d_amDead = false;
  bool d_onFire = false;  // an attached effect with fire damage burns on the body
  std::uint32_t d_lastUpdateTime = 0;  // ms
  std::uint32_t d_updateInterval = 0;  // ms, 250 to 499
  std::uint32_t d_targetTime = 0;      // ms: when the current target was first recorded
  // The recorded target by handle: the table it came from is refilled by every pass.
  std::uint32_t d_targetHandle = 0;
  TSensedObject d_objects[MAX_OBJ];
  std::uint32_t d_numObjects = 0;
  TSensedObject d_enemies[MAX_OBJ];
  std::uint32_t d_numEnemies = 0;
  TSensedObject d_ownKind[MAX_OBJ];
  std::uint32_t d_numOwnKind = 0;
  TSensedObject d_friends[MAX_OBJ];
  std::uint32_t d_numFriends = 0;
  TSensedObject* d_pClosestEnemy = nullptr;
  TSensedObject* d_pClosestObject = nullptr;
  TSensedObject* d_pClosestOwnKind = nullptr;
  TSensedObject* d_pClosestFriend = nullptr;
  TSensedObject* d_pClosest = nullptr;
  std::uint32_t d_ownKindSeparation = 0;  // 0 apart, 1 within the maximum, 2 closer than the minimum
  std::uint32_t d_separation = SEPARATION_NONE;
  bool d_enemySeen = false;
  bool d_enemyHeard = false;
  Vector3 d_ownKindPos{0.0f, 0.0f, 0.0f};
  Vector3 d_ownKindDir{0.0f, 0.0f, 0.0f};
  bool d_touched = false;
};
