#pragma once
// WeaponParticles: the particle effects, lights and sounds a weapon element shows at one
// moment (at the muzzle, on the fired element, where it touches something, where it expires).
// Effect and light records come from the element pool; a table holds at most 18 of each.
// Here: the table, its records, adding and clearing; running the effects belongs to the
// particle files.
#include "Fenwold/lights/LightEffects.h"
#include "utility/vectormath.h"
#include "weapons/WeaponLimits.h"
#include "weapons/WeaponMemory.h"
#include "weapons/WeaponSoundHolder.h"

#include <cstdint>

struct WeaponParticleEffect {
  WEAPON_POOLED_RECORD(weapon_memory::PARTICLE_EFFECT_RECORD)
  std::int32_t index = 0;
  WeaponSoundHolder sound;
  std::uint32_t effectTypeId = 0;
  Vector3 offset;
  Matrix3x3 rotation;
  std::uint32_t duration = 0;
  std::uint32_t trailPoints = 0;
  float extents[2] = {};  // filled by the expire effect's box layout
};

struct WeaponParticleLight {
  WEAPON_POOLED_RECORD(weapon_memory::PARTICLE_LIGHT_RECORD)
  std::int32_t index = 0;
  LightEffectProperties properties;
};

class WeaponParticles {
 public:
  WeaponParticles() = default;
  ~WeaponParticles() { clear(); }
  WeaponParticles(const WeaponParticles&) = delete;
  WeaponParticles& operator=(const WeaponParticles&) = delete;

  // Adds an effect (and, when the light asks for any light effect, its light under the
  // same index); false when the effect definition is unknown and cannot be added, or the
  // table is full. sound may be null (no sound).
  bool addEffect(const char* effectName, const Vector3& offset, const Vector3& orientationVector, std::uint32_t duration,
                 const LightEffectProperties& light, const WeaponSoundRecord* sound, std::uint32_t trailPoints);
  bool addLight(const LightEffectProperties& properties);
  bool getLight(std::int32_t index, LightEffectProperties* out) const;
  // Reports "Can't find requested particle id" when missing.
  WeaponParticleEffect* findEffect(std::int32_t index) const;
  // Every record, with its sound sample, back to the pools.
  void clear();

  void setUseIdentity(std::int32_t index, bool on);
  bool getUseIdentity(std::int32_t index) const;

  std::int32_t TotalLights = 0;
  WeaponParticleLight* lights[MAX_WEAPON_PARTICLES] = {};
  std::int32_t TotalEffects = 0;
  WeaponParticleEffect* effects[MAX_WEAPON_PARTICLES] = {};
  std::uint8_t useIdentity[MAX_WEAPON_PARTICLES] = {};

 protected:
  bool addLightAt(std::int32_t index, const LightEffectProperties& properties);
};

// Contact effects: each effect serves one contact surface, oriented by a normal mode.
class ContactObjectParticleEffects : public WeaponParticles {
 public:
  enum NormalMode : std::uint8_t { NORMAL_NONE = 0, NORMAL_IDENTITY = 1, NORMAL_OBJECT = 2 };
  std::uint32_t surfaceIds[MAX_WEAPON_PARTICLES] = {};
  std::uint8_t normalModes[MAX_WEAPON_PARTICLES] = {};
};
