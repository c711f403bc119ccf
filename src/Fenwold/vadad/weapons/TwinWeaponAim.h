#pragma once
// ===========================================================================================
// CTwinWeaponAim: the aiming object of a twin weapon, which fires from two mounts that swing
// apart while the trigger is held. The weapon set makes it when a twin weapon is chosen; this
// file gives its construction: two auto-aim trackers filled from the first weapon's AutoAim
// block and the twin timings of the mech data. Its per-frame use belongs to the weapon set.
//
//   CTwinWeaponAim aim(partner, entry, entry->autoAim, mechData, &radarBuffer);
//   float yawRate = aim.scaleIfFacing(side, dx, dy, dz, aim.expandYawRate);
// ===========================================================================================
#include "Fenwold/vadad/weapons/AutoAimTracker.h"
#include "utility/vectormath.h"

#include <cstdint>

class CMechData;
class CWorldObjectBuffer;
class WeaponDesc;
struct TAutoAim;

class CTwinWeaponAim {
 public:
  // The range both trackers are given.
  static constexpr float TRACKER_RANGE = 50000.0f;

  CTwinWeaponAim(WeaponDesc* first, WeaponDesc* second, const TAutoAim& autoAim, const CMechData& data,
                 const CWorldObjectBuffer* buffer);

  // value × factor when (x, y, z) points along direction (dot product 0 or more), else value.
  float scaleIfFacing(const Vector3& direction, float x, float y, float z, float value) const;

  WeaponDesc* firstWeapon;
  WeaponDesc* secondWeapon;
  CAutoAimTracker trackers[2];
  const CWorldObjectBuffer* buffer;
  // Swing and hold state of the two mounts, kept by the weapon set.
  std::uint8_t states[4] = {0, 0, 0, 0};
  std::int32_t counters[4] = {0, 0, 0, 0};
  float maximumYaw;
  std::int32_t holdOnPressMs;
  std::int32_t holdOnReleaseMs;
  float expandYawRate;
  float retractYawRate;
  float factor = 1.0f;
};
