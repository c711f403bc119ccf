#pragma once
// Targeting of a weapon element definition: where its shots are aimed, the range limits the
// AI reads and, per kind, what the fired elements home on. One object per definition, owned
// by its controller, from the element pool.
//
//   SETDIRECTION  straight at the aim point, optionally turning the model with the flight;
//   GAMEOBJECT    locks on to up to ten objects of the weapon's target list (or one object
//                 held in the sights for TimeToDetect) and homes on them, shot by shot;
//   HEATSEEKING   homes on the nearest warm object of another team around the element.
//
// The fired element asks through ElementSteering.h every step; the player weapon feeds the
// lock-on kind once a frame through acquireTargets.
#include "utility/vectormath.h"
#include "weapons/WeaponLimits.h"
#include "weapons/WeaponMemory.h"

#include <cstdint>

class CCollisionObject;
class TargetObjectsBuffer;
struct ElementDrawData;

class ElementTargeting {
 public:
  enum Kind : std::int32_t { Targeting_SETDIRECTION = 0, Targeting_GAMEOBJECT = 1, Targeting_HEATSEEKING = 2 };
  static constexpr std::uint32_t PLAYER_MACHINE_TYPE = 0x02000002;

  explicit ElementTargeting(Kind k) : kind(k) {}
  virtual ~ElementTargeting() = default;

  virtual void getTargetPosition(Vector3& out) { out = targetPosition; }
  virtual void setTargetPosition(const Vector3& v) { targetPosition = v; }
  virtual float getMaxRange() { return maxRange; }
  virtual void setMaxRange(float v) { maxRange = v; }
  virtual float getMinRange() { return minRange; }
  virtual void setMinRange(float v) { minRange = v; }
  // The weapon's per-frame call: the aim point, the object under the aim (0: none), the
  // phase of the element's trigger and the weapon's target list (null for AI weapons).
  virtual void acquireTargets(const Vector3& position, std::uint32_t frameTimeMs, std::uint32_t candidate,
                              std::int32_t buttonPhase, TargetObjectsBuffer* buffer);
  virtual std::uint32_t getAimedAtObject(std::int32_t i);
  // The direction a fired element wants (it may also turn the element's orientation).
  virtual void getDirectionRolled(Vector3& out, ElementDrawData* d, float roll);
  virtual void getDirection(Vector3& out, ElementDrawData* d);
  // Once per step, before the hit test.
  virtual void updateTarget(ElementDrawData*) {}
  // The list of aimed-at objects is forgotten (only lock-on targeting keeps one).
  virtual void clearAimedAtObjects() {}
  virtual float getMaxTargetSize() { return maxTargetSize; }
  // True when the element reached the object it homes on.
  virtual bool hasHitTarget(ElementDrawData*) { return false; }
  virtual std::int32_t getNumAimedAtObjects() { return 0; }
  // Drops aimed-at objects that left the enemy team.
  virtual void pruneAimedAtObjects() {}
  // The radius shots scatter over around the aim point (0: none).
  virtual float getScatterRadius() const { return 0.0f; }

  // The nearest object of the target list that a finite ray of the given length meets: false
  // without a list; else true with the distance from the ray's start (the largest float when
  // nothing was met) and the object's handle (0 then).
  bool findNearestRayHit(CCollisionObject* ray, float* outDistance, std::uint32_t* outHandle, float length);
  // The object the next launched element homes on; 0 for none.
  virtual std::uint32_t nextAimedAtObject() { return getAimedAtObject(0); }

  std::int32_t kind;
  std::uint32_t switchOnTimeMax = 500;
  std::uint32_t switchOnTimeMin = 500;
  float loseRadius = 0.0f;
  float maxRange = 0.0f;
  float minRange = 0.0f;
  float maxTargetSize = 40000.0f;
  Vector3 targetPosition;
  TargetObjectsBuffer* targetBuffer = nullptr;
  bool followGunDirection = false;

 protected:
  // With followGunDirection: the element's direction toward the aim point and its model
  // turned along it with the roll.
  void followGun(ElementDrawData* d, float roll);
  // The element's orientation turned along its direction with the roll.
  static void turnModel(ElementDrawData* d, float roll);
};

class SetDirectionTargeting final : public ElementTargeting {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::SET_DIRECTION_TARGETING)
  SetDirectionTargeting() : ElementTargeting(Targeting_SETDIRECTION) {}
  float getScatterRadius() const override { return targetRadius; }
  void getDirectionRolled(Vector3& out, ElementDrawData* d, float roll) override;
  void getDirection(Vector3& out, ElementDrawData* d) override;

  float targetRadius = 0.0f;
};

class GameObjectTargeting final : public ElementTargeting {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::GAME_OBJECT_TARGETING)
  GameObjectTargeting() : ElementTargeting(Targeting_GAMEOBJECT) {}
  float getScatterRadius() const override { return hitDetectionRadius; }
  void acquireTargets(const Vector3& position, std::uint32_t frameTimeMs, std::uint32_t candidate,
                      std::int32_t buttonPhase, TargetObjectsBuffer* buffer) override;
  std::uint32_t getAimedAtObject(std::int32_t i) override;
  void getDirectionRolled(Vector3& out, ElementDrawData* d, float) override { getDirection(out, d); }
  void getDirection(Vector3& out, ElementDrawData* d) override;
  void clearAimedAtObjects() override;
  bool hasHitTarget(ElementDrawData* d) override;
  std::int32_t getNumAimedAtObjects() override { return numAimedAt; }
  void pruneAimedAtObjects() override;
  // Round robin over the locked objects; 0 while none is locked.
  std::uint32_t nextAimedAtObject() override;
  // 1.0 falling to 0.0 while a lock builds up; 0.0 without a detection time.
  float getLockOnRemainder() const;

  float hitDetectionRadius = 0.0f;
  float moveAwayDetectionRadius = 0.0f;
  std::uint32_t timeToDetect = 0;
  std::uint32_t detectTimer = 0;
  std::int32_t numberOfTargets = 0;
  bool singleLock = false;
  std::uint32_t aimedAtObjects[MAX_AIMED_AT_OBJECTS] = {};
  std::uint32_t lockCandidate = 0;
  std::int32_t nextAimedAt = 0;
  std::int32_t numAimedAt = 0;
  bool hitOnMoveAway = false;

 private:
  void acquireMultiple(std::uint32_t frameTimeMs, std::int32_t buttonPhase);
  void acquireSingle(std::uint32_t frameTimeMs, std::uint32_t candidate, std::int32_t buttonPhase);
  void forgetAimedAtObjects();
};

class HeatSeekingTargeting final : public ElementTargeting {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::HEAT_SEEKING_TARGETING)
  HeatSeekingTargeting() : ElementTargeting(Targeting_HEATSEEKING) {}
  void getDirectionRolled(Vector3& out, ElementDrawData* d, float) override;
  void getDirection(Vector3& out, ElementDrawData* d) override;
  void updateTarget(ElementDrawData* d) override;
  bool hasHitTarget(ElementDrawData* d) override;
  // The search's test of one object: kept when it is nearer than the best so far.
  void considerCandidate(std::uint32_t handle, std::int32_t ownerTeam, const Vector3& from);

  float heatSeekRadius = 0.0f;
  float bestDistance = 0.0f;
  std::uint32_t currentTarget = 0;
  float hitDetectionRadius = 0.0f;
  float moveAwayDetectionRadius = 0.0f;
  bool hitOnMoveAway = false;
};
