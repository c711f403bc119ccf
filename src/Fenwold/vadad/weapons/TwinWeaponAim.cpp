// The twin-weapon aiming object's construction.
#include "Fenwold/vadad/weapons/TwinWeaponAim.h"

#include "Fenwold/vadad/MechData.h"
#include "weapons/WeaponDesc.h"

#include <cmath>

namespace {

// Both trackers take the first weapon's AutoAim block and start at the twin range.
void fillTracker(CAutoAimTracker& tracker, const TAutoAim& a) {
  tracker.setSettings(a, CTwinWeaponAim::TRACKER_RANGE);
  tracker.range = CTwinWeaponAim::TRACKER_RANGE;
}

// Seconds to whole milliseconds, cut towards zero.
std::int32_t toMilliseconds(float seconds) { return static_cast<std::int32_t>(seconds * 1000.0f); }

}  // namespace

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
  for (CAutoAimTracker& tracker : trackers) fillTracker(tracker, autoAim);
}

float CTwinWeaponAim::scaleIfFacing(const Vector3& direction, float x, float y, float z, float value) const {
  const float dot = x * direction.x + y * direction.y + z * direction.z;
  return dot >= 0.0f ? value * factor : value;
}
