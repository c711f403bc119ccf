#pragma once
// TAttachedEffects: up to five particle effects fixed to an AI unit, described by the
// ATTACHED_EFFECTS entries of its definition: exhaust that shows only while the unit drives,
// smoke once its health falls below a share, lights that pulse at random intervals, flames
// while it burns. A running effect may hold others off (its replacement list) until it stops.
//
//   if (TAttachedEffects::hasEffects(unit)) { effects = new TAttachedEffects; effects->init(unit); }
//   every frame: effects->update(moving, 0, drawn);
//   a weapon element hits: effects->onHit(element);
//   delete effects;   // ends every running effect
#include "utility/vectormath.h"

#include <cstdint>

class CAnimal;
class CGameObject;
class CParticleSystemEffect;
struct TAttachedEffectDef;

class TAttachedEffects {
 public:
  static constexpr std::int32_t MAX_EFFECTS = 5;
  static constexpr std::int32_t MAX_TRAIL_VECS = 5;
  static constexpr std::uint32_t EFFECT_MANAGER_ID = 0x05000000;
  static constexpr float ALWAYS = 1.0f;  // activateonhealth of an entry that never waits

  struct TEntry {
    CParticleSystemEffect* d_pEffect = nullptr;
    std::uint32_t lastPulseTime = 0;  // ms
    std::uint32_t pulseInterval = 0;  // ms
    std::uint32_t numTrailPoints = 0;
    std::uint32_t numReplacements = 0;
    std::int32_t replaceList[MAX_EFFECTS] = {};
    Vector3 trail[MAX_TRAIL_VECS];       // in the unit's frame
    Vector3 worldTrail[MAX_TRAIL_VECS];  // in the world
    Vector3 offset;
    Vector3 angles;  // radians
    std::uint8_t on = 0;
    std::uint8_t keepOff = 0;
    std::uint8_t waitingForHealth = 0;
  };

  TAttachedEffects() = default;
  TAttachedEffects(const TAttachedEffects&) = delete;
  TAttachedEffects& operator=(const TAttachedEffects&) = delete;
  // Ends every running effect without restoring replaced ones.
  ~TAttachedEffects();

  // The unit's definition names at least one effect.
  static bool hasEffects(CAnimal* pAnimal);

  // Reads the entries and starts those that are always on.
  void init(CAnimal* pAnimal);
  // Once per frame: moving and drawn as the unit reports them; reserved is ignored.
  void update(bool moving, std::int32_t reserved, bool drawn);
  // A weapon element hit the unit: an incendiary one may set it on fire.
  void onHit(CGameObject* pObj);

  void startEffect(std::int32_t i);
  void stopEffect(std::int32_t i, bool restoreReplaced);
  bool attachEffect(std::uint32_t handle, std::int32_t i);
  void placeEffect(std::int32_t i);

  bool isNamed(std::int32_t i) const;

  TEntry d_effects[MAX_EFFECTS];
  const TAttachedEffectDef* d_pDefs = nullptr;
  std::uint32_t d_fireEndTime = 0;  // ms
  CAnimal* d_pAnimal = nullptr;
  Vector3 d_position;
  Matrix3x3 d_orientation;
  std::uint8_t d_onFire = 0;

 private:
  void readEntry(std::int32_t i);
  void setUnitOnFire(bool on);
};
