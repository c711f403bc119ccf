// The twin-weapon aiming object's construction.
#include "Fenwold/TwinWeaponAim.h"

#include "Fenwold/MechData.h"
#include "weapons/WeaponDesc.h"

#include <cmath>

namespace {

// The seven AutoAim values, the two thresholds kept with their sine and cosine.
void fillTracker(CAutoAimTracker& tracker, const TAutoAim& a, const CWorldObjectBuffer* buffer) {
  tracker.moveOntoTargetDelay = a.moveOntoTargetDelay;
  tracker.moveOffTargetDelay = a.moveOffTargetDelay;
  tracker.horizontalThreshold = a.horizontalThreshold;
  // The thresholds go straight into sine and cosine, so they must already be in radians.
  tracker.horizontalSine = std::sin(a.horizontalThreshold);
  tracker.horizontalCosine = std::cos(a.horizontalThreshold);
  tracker.verticalThreshold = a.verticalThreshold;
  tracker.verticalSine = std::sin(a.verticalThreshold);
  tracker.verticalCosine = std::cos(a.verticalThreshold);
  tracker.minDistance = a.minDistance;
  tracker.maxDistance = a.maxDistance;
  tracker.pitchSpeed = a.pitchSpeed;
  // Unlike the fields above, the range is a class constant and does not follow the AutoAim record.
  tracker.range = CTwinWeaponAim::TRACKER_RANGE;
  tracker.buffer = buffer;
}

// Seconds to whole milliseconds, cut towards zero.
std::int32_t toMilliseconds(float seconds) { return static_cast<std::int32_t>(seconds * 1000.0f); }

}  // namespace

// The hold times arrive in seconds and are kept in whole milliseconds, so 0.25 becomes 250 and
// anything under a millisecond becomes 0.
CTwinWeaponAim::CTwinWeaponAim(WeaponDesc* first, WeaponDesc* second, const TAutoAim& autoAim,
                               const CMechData& data, const CWorldObjectBuffer* worldObjects)
    : firstWeapon(first),
      secondWeapon(second),
      buffer(worldObjects),
      maximumYaw(data.TwinWeaponsMaximumYaw),
      holdOnPressMs(toMilliseconds(data.TwinWeaponsHoldOnPressTime)),
      holdOnReleaseMs(toMilliseconds(data.TwinWeaponsHoldOnReleaseTime)),
      expandYawRate(data.TwinWeaponsExpandYawRate),
      retractYawRate(data.TwinWeaponsRetractYawRate) {
  // Each tracker starts from the same settings and object buffer.
  for (CAutoAimTracker& tracker : trackers) fillTracker(tracker, autoAim, worldObjects);
}

// Only the sign of the dot product matters, so neither vector needs unit length. With direction
// (1, 0, 0), the vector (0, 1, 0) gives 0 and still scales, while (-1, 0, 0) returns value
// unchanged.
float CTwinWeaponAim::scaleIfFacing(const Vector3& direction, float x, float y, float z, float value) const {
  const float dot = x * direction.x + y * direction.y + z * direction.z;
  return dot >= 0.0f ? value * factor : value;
}
