#pragma once
// CDefaultAI: the senses every unit kind builds on. A sensing pass asks the object manager
// for everything within sight range, lets the kind classify each object (notice, which
// calls registerObject), then picks the closest entries, the separation class and whether
// the closest enemy is seen or heard (evaluate). A body in a herd takes the herd's centre
// and direction as its own kind's and shares the danger it sees with the herd. It also
// answers whether a line to an entry is clear and takes hits.
//
// The kinds derive from it and define notice; the brain creates it with the world state it
// fills (not owned) and calls sense when the world state says an update is due.
#include "ai/Senses.h"
#include "ai/WorldState.h"

#include <cstdint>

class CBrain;
class CGameObject;

class CDefaultAI : public CSenses {
 public:
  CDefaultAI(CBrain* brain, CWorldState* pWorldState);

  void sense() override;
  void onHit(CGameObject* other, std::int32_t detail1, std::int32_t detail2) override;
  std::int32_t drawDebug(std::int32_t x, std::int32_t y) override;
  void evaluate() override;
  // True when nothing stands between the body and the entry's object: the other sensed
  // objects (enemies only when asked) and the ground of the AI height map.
  bool isLineClear(const TSensedObject* entry, bool testEnemies, CGameObject** blocker) override;
  std::uint32_t* getMinSeparationOwnKind() override { return &d_minSeparationOwnKind; }
  std::uint32_t* getMinSeparationOwnKindSq() override { return &d_minSeparationOwnKindSq; }
  std::uint32_t* getMaxSeparationOwnKindSq() override { return &d_maxSeparationOwnKindSq; }
  std::uint32_t* getMaxHerdSeparationSq() override { return &d_maxHerdSeparationSq; }

  // Files one object noticed by the kind into the table of its category (at most one entry).
  void registerObject(CGameObject* pGObj, std::uint32_t squaredDistance, const Vector3& direction,
                      std::uint32_t category);
  // The herd's part of a sensing pass: own-kind data from the herd, danger shared.
  void senseHerd();

  CWorldState* d_pWorldState;  // not owned
  std::uint32_t d_maxSeparationOwnKindSq = 750u * 750u;
  std::uint32_t d_minSeparationOwnKindSq = 400u * 400u;
  std::uint32_t d_minSeparationOwnKind = 400u;
  std::uint32_t d_maxHerdSeparationSq = 1500u * 1500u;

 protected:
  CGameObject* body() const;
  // The entry's data for an object at a squared distance in a direction.
  void fillEntry(TSensedObject& entry, CGameObject* object, std::uint32_t squaredDistance, const Vector3& direction);
  // Where the body stands for the separations: its motion controller's position, else its own.
  Vector3 bodyPosition() const;
  std::uint32_t ownKindSeparation(std::uint32_t maxSq) const;
};
