#pragma once
// Targeting of a weapon element definition: where its shots are aimed, the range limits the
// AI reads and, per kind, what the fired elements home on. One object per definition, owned
// by its controller, from the element pool. Here: the records with their fields and defaults
// and the aim point and range operations the firing cycle uses; the homing, lock-on and
// heat-seeking behaviour belongs to the targeting's own files.
#include "utility/vectormath.h"
#include "weapons/WeaponLimits.h"
#include "weapons/WeaponMemory.h"

#include <cstdint>

struct ElementDrawData;

class ElementTargeting {
 public:
  enum Kind : std::int32_t { Targeting_SETDIRECTION = 0, Targeting_GAMEOBJECT = 1, Targeting_HEATSEEKING = 2 };

  explicit ElementTargeting(Kind k) : kind(k) {}
  virtual ~ElementTargeting() = default;

  virtual void getTargetPosition(Vector3& out) { out = targetPosition; }
  virtual void setTargetPosition(const Vector3& v) { targetPosition = v; }
  virtual float getMaxRange() { return maxRange; }
  virtual void setMaxRange(float v) { maxRange = v; }
  virtual float getMinRange() { return minRange; }
  virtual void setMinRange(float v) { minRange = v; }
  // The list of aimed-at objects is forgotten (only lock-on targeting keeps one).
  virtual void clearAimedAtObjects() {}
  virtual float getMaxTargetSize() { return maxTargetSize; }
  // The radius shots scatter over around the aim point (0: none).
  virtual float getScatterRadius() const { return 0.0f; }

  std::int32_t kind;
  std::uint32_t switchOnTimeMax = 500;
  std::uint32_t switchOnTimeMin = 500;
  float loseRadius = 0.0f;
  float maxRange = 0.0f;
  float minRange = 0.0f;
  float maxTargetSize = 40000.0f;
  Vector3 targetPosition;
  void* targetBuffer = nullptr;
  bool followGunDirection = false;
};

class SetDirectionTargeting final : public ElementTargeting {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::SET_DIRECTION_TARGETING)
  SetDirectionTargeting() : ElementTargeting(Targeting_SETDIRECTION) {}
  float getScatterRadius() const override { return targetRadius; }

  float targetRadius = 0.0f;
};

class GameObjectTargeting final : public ElementTargeting {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::GAME_OBJECT_TARGETING)
  GameObjectTargeting() : ElementTargeting(Targeting_GAMEOBJECT) {}
  float getScatterRadius() const override { return hitDetectionRadius; }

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
};

class HeatSeekingTargeting final : public ElementTargeting {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::HEAT_SEEKING_TARGETING)
  HeatSeekingTargeting() : ElementTargeting(Targeting_HEATSEEKING) {}

  float heatSeekRadius = 0.0f;
  float bestDistance = 0.0f;
  std::uint32_t currentTarget = 0;
  float hitDetectionRadius = 0.0f;
  float moveAwayDetectionRadius = 0.0f;
  bool hitOnMoveAway = false;
};
