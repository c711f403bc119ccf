#pragma once
// The senses of an AI body. CSensesBase is what the landscape's and the object manager's
// near queries talk to: they report every object they find through notice, whose answer
// says whether the walk goes on. CSenses adds the ranges and switches every unit's senses
// share; the default senses (sensing pass, evaluation, line tests) and the per-kind
// classification derive from it.
//
//   senses->d_sightRange = definitionSightRange;        // the brain replaces the defaults
//   objectManager->queryObjectsNear(body, float(senses->d_sightRange), senses);
//   // ... which calls senses->notice(handle, squaredDistance, &direction) per object
#include "utility/vectormath.h"

#include <cstdint>

class CBrain;
class CGameObject;
struct TSensedObject;

// What every kind's notice passes by: a fired shot, and an object whose update does not run
// (not set up, or asleep: scenery without a brain that nothing has woken, such as a mission's
// target). A unit that took a sleeping mast for an enemy flew at it and shot the mission's
// win down without the player.
bool sensesPassBy(CGameObject& object);

class CSensesBase {
 public:
  CSensesBase() = default;
  CSensesBase(const CSensesBase&) = delete;
  CSensesBase& operator=(const CSensesBase&) = delete;
  virtual ~CSensesBase() = default;

  // Classifies one sensed object (squared distance between the centres as a whole number,
  // unit direction towards it); false stops the query that reports it.
  virtual bool notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) = 0;
};

class CSenses : public CSensesBase {
 public:
  static constexpr std::uint32_t MAX_TYPE_CATEGORIES = 5;

  // The brain must not be null (reported). Sight and hearing ranges get a random part
  // each, so bodies of one kind do not all notice a newcomer at the same distance.
  explicit CSenses(CBrain* brain);

  virtual void sense() = 0;  // the sensing pass that refills the world state
  // Being hit or touched by other; the two further values are the caller's hit details.
  virtual void onHit(CGameObject* other, std::int32_t detail1, std::int32_t detail2) = 0;
  virtual std::int32_t drawDebug(std::int32_t x, std::int32_t y) = 0;
  virtual void evaluate() = 0;  // closest sensed object and separation class
  virtual bool isLineClear(const TSensedObject* entry, bool testEnemies, CGameObject** blocker) = 0;
  // Addresses the brain stores the definition's separations into.
  virtual std::uint32_t* getMinSeparationOwnKind() = 0;
  virtual std::uint32_t* getMinSeparationOwnKindSq() = 0;
  virtual std::uint32_t* getMaxSeparationOwnKindSq() = 0;
  virtual std::uint32_t* getMaxHerdSeparationSq() = 0;

  struct TTypeCategory {
    std::uint32_t typeId;
    std::uint32_t category;
  };

  std::uint32_t d_sightRange;
  std::int32_t d_viewAngle = 90;  // degrees
  float d_viewCos;
  std::uint32_t d_hearRange;
  CBrain* d_pBrain;  // not owned
  std::uint32_t d_collSeparationSq = 40000;  // 200 squared
  std::int32_t d_communicateDangerDelay = -1;  // ms
  TTypeCategory d_typeCategories[MAX_TYPE_CATEGORIES] = {};
  std::uint32_t d_numTypeCategories = 0;
  bool d_senseStatic = true;  // objects that are not units
  bool d_senseUnits = true;   // units
};
