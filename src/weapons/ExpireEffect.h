#pragma once
// What a fired projectile does when it expires: which contacts end it, whether it halts or
// may hurt its shooter, the effects at the expiry point and, for explosions, the sphere
// that grows there (ExpireEffect.cpp runs them on the element's draw data).
#include "Fenwold/kinematics/Orientation.h"
#include "Fenwold/vadad/Rumble.h"
#include "weapons/WeaponMemory.h"
#include "weapons/WeaponParticles.h"

#include <cstdint>

struct ElementDrawData;

class ExpireEffect {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::EXPIRE_EFFECT)
  ExpireEffect() = default;
  // A configured rumble leaves the active rumbles.
  virtual ~ExpireEffect();
  ExpireEffect(const ExpireEffect&) = delete;
  ExpireEffect& operator=(const ExpireEffect&) = delete;

  // Once per step while the expiry runs: a plain expiry is over at once.
  virtual void update(std::uint32_t age, ElementDrawData* d);
  virtual float getMaxRadius() { return 0.0f; }
  // The explosion sphere's final radius and growth time; false: no explosion.
  virtual bool getExplosionParameters(float* /*maxRadius*/, std::uint32_t* /*timeToMaxRadius*/) { return false; }

  // Lights and effects at the expiry point, once when the element expires.
  void startExpireEffects(ElementDrawData* d);
  // Ages the effects and ends those past their duration; true when all have ended.
  bool updateExpireEffects(std::uint32_t age, ElementDrawData* d);
  void destroyExpireLights(ElementDrawData* d);
  // Lays the effects out on the faces of a box (centre, size) and finds or adds its model.
  void setupDynamicBox(const Vector3& centre, const Vector3& size, const char* modelName);

  CRumbleEffect rumble;
  bool hasRumble = false;
  bool ensureTeamSafety = false;
  bool expireOnContact = true;
  bool expireOnGroundContact = true;
  bool haltOnExpire = true;
  bool expireHurtsSelf = false;
  WeaponParticles effects;
  bool useDynamicParticleData = false;
  std::int32_t numEffectsPerSide = 0;
  std::uint32_t dynamicMeshType = 0;
};

class ExplodeExpireEffect final : public ExpireEffect {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::EXPLODE_EXPIRE_EFFECT)
  // The sphere grows from 0 to maxRadius over timeToMaxRadius, then shrinks to nothing.
  void update(std::uint32_t age, ElementDrawData* d) override;
  float getMaxRadius() override { return maxRadius; }
  bool getExplosionParameters(float* radius, std::uint32_t* time) override {
    *radius = maxRadius;
    *time = timeToMaxRadius;
    return true;
  }

  float maxRadius = 0.0f;
  std::uint32_t timeToMaxRadius = 0;
};
