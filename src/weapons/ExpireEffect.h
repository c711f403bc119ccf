#pragma once
// What a fired projectile does when it expires: which contacts end it, whether it halts or
// may hurt its shooter, the effects at the expiry point and, for explosions, the sphere
// that grows there. Here: the records with their fields and defaults; their running belongs
// to the expire-effect files.
#include "Fenwold/CameraManagerStandIn.h"
#include "weapons/WeaponMemory.h"
#include "weapons/WeaponParticles.h"

#include <cstdint>

class ExpireEffect {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::EXPIRE_EFFECT)
  ExpireEffect() = default;
  virtual ~ExpireEffect() = default;
  virtual float getMaxRadius() { return 0.0f; }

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
  float getMaxRadius() override { return maxRadius; }

  float maxRadius = 0.0f;
  std::uint32_t timeToMaxRadius = 0;
};
