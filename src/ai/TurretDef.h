#pragma once
// CTurretDef: how a turret turns, aims and fires its animation: yaw and pitch speeds
// (degrees per second), optional arcs for each axis, the resting angles, the aim tolerance
// and the firing animation. Read from the TURRET section of a unit definition file
// (registerItems), or from a generic static object's parameter block through the turret
// controller's initFromParameters; validate reports values out of range.
#include <cstdint>

class CIniManager;

class CTurretDef {
 public:
  static constexpr std::size_t ANIM_NAME_SIZE = 512;

  void registerItems(CIniManager* pIniMgr);
  void validate() const;

  float d_yawSpeed = 60.0f;    // degrees per second
  float d_pitchSpeed = 60.0f;  // degrees per second
  std::int32_t d_constrainedYaw = 0;
  std::int32_t d_constrainedPitch = 0;
  float d_minYaw = 0.0f;  // degrees, all angles
  float d_maxYaw = 0.0f;
  float d_minPitch = 0.0f;
  float d_maxPitch = 0.0f;
  float d_defaultYaw = 0.0f;
  float d_defaultPitch = 0.0f;
  float d_aimTolerance = 0.9f;
  std::int32_t d_loopedAnim = 0;
  char d_animName[ANIM_NAME_SIZE] = {};
  float d_animDuration = 0.0f;  // ms
  std::int32_t d_holdFireOutsideConstraints = 0;
};
