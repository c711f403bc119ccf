#pragma once
// STAND-IN for the player machine's aim control (CVadadAimControl): replaced by the aim
// control of the player machine's brain, which also tracks auto-aim targets. This one keeps
// its state (0 off, 1 free aim, 2 tracking) and freezes the actuator's demands on free aim.
#include "Fenwold/MechData.h"
#include "Fenwold/VadadMotionActuator.h"

#include <cmath>
#include <cstdint>

class CVadadAimControl {
 public:
  // Free aim keeps walking at the speeds the body has, unless they are too slow to matter.
  void beginFreeAim(CVadadMotionActuator& actuator, float forwardSpeed, float strafeSpeed, const CMechData& r) {
    state = 1;
    actuator.forwardDemand =
        std::fabs(forwardSpeed) < r.WalkingSpeedMps * r.FreeAimAllowWalkThreshold ? 0.0f : forwardSpeed;
    actuator.strafeDemand =
        std::fabs(strafeSpeed) < r.WalkingStrafeSpeed * r.FreeAimAllowStrafeThreshold ? 0.0f : strafeSpeed;
  }
  void setTracking() { state = 2; }
  void endFreeAim() {
    state = 0;
    hasTarget = false;
  }
  bool engaged() const { return state != 0; }

  std::int32_t state = 0;
  bool hasTarget = false;
  float aimPointDistance = 0.0f;  // of the auto-aim record
};
