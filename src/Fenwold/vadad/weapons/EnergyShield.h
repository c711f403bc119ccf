#pragma once
// ===========================================================================================
// CEnergyShield: the walker's armour energy shield, a pool of energy that takes incoming
// damage before the armour does. It refills at a steady rate once the machine has gone unhit
// for PauseReplenishTime, refills beside a re-energising structure of its team, and shows a
// particle effect. The player machine's game object sets it up from the EnergyShield block of
// its mech configuration file at spawn and at reset, updates it every logic step and routes
// damage through it.
//
//   shield.readSettings(data.MechDataConfig, position, orientation, -1.0f, -1.0f);
//   shield.updateArmourEnergy(stepMs, machineHandle, position, false);
//   const float armourDamage = shield.absorbDamage(damage, false);
//
// With QUARNEL_TRACE=1 every absorbed hit is logged as "trace: damage <amount> through <rest>".
// ===========================================================================================
#include "Fenwold/kinematics/BehaveBody.h"
#include "utility/vectormath.h"

#include <cstdint>

class CGameObject;
class CGenericStaticObject;

class CEnergyShield {
 public:
  static constexpr std::int32_t HIT_SHOWN_MS = 200;
  static constexpr std::int32_t DEFAULT_PAUSE_REPLENISH_MS = 1000;

  CEnergyShield() = default;

  // Reads the EnergyShield block and the file's UnitsPerMeter, applies the overrides (each
  // used when 0 or more), starts the meter full and makes the effect once. False (reported)
  // when the file cannot be read; the shield is then empty unless an override fills it.
  bool readSettings(const char* configFile, const Vector3& effectPosition, const Matrix3x3& effectOrientation,
                    float energyOverride, float rateOverride);
  // One logic step: true when a regenerator fed the shield. Nothing happens (false) when the
  // owner cannot be had or is not walking.
  bool updateArmourEnergy(std::int32_t elapsedMs, std::uint32_t ownerHandle, const Vector3& effectPosition,
                          bool keepEffectOn);
  // The damage that gets through.
  float absorbDamage(float damage, bool bypass);
  void turnOnEffect();
  void releaseEffect();

  float getEnergy() const { return energy.m_value; }
  float getMaxEnergy() const { return energy.m_maximum; }

  CGameObject* owner = nullptr;
  CMeter energy;
  std::int32_t clock = 0;
  float radius = 0.0f;
  CGenericStaticObject* regenerator = nullptr;
  std::uint32_t effect = 0;
  std::int32_t lastHitTime = 0;
  std::int32_t lastHitDamage = 0;
  std::uint8_t hitShown = 0;
  std::uint8_t brokenThisHit = 0;
  // Not given by a first read without the key: the shield then refills only beside a
  // regenerator.
  std::int32_t alwaysReplenish = 0;
  std::int32_t pauseReplenishTime = DEFAULT_PAUSE_REPLENISH_MS;
  std::int32_t sinceHit = 0;

 private:
  void findRegenerator();
  void showEffect(const Vector3& position, bool on);
};
