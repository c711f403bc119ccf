// STAND-IN for the player machine's motion actuator: replaced by the real actuator of the
// player machine's brain. The parts of the stand-in that reach into the motion object: the
// transformations' ramps and flags and the take-off.
#include "Fenwold/VadadMotionActuatorStandIn.h"

#include "Fenwold/VadadAnimLink.h"
#include "Fenwold/VadadBrain.h"
#include "Fenwold/VadadMotion.h"

#include <cmath>
#include <numbers>

namespace {
constexpr float PI = std::numbers::pi_v<float>;
constexpr float LOWER_ON_TRANSFORM = 45.0f;
}  // namespace

void CVadadMotionActuator::startRamp(TTorsoRamp& ramp, float from, float to, float seconds) {
  ramp.value = from;
  ramp.target = to;
  // A ramp of no length (or a bad one) ends on its first step.
  ramp.ratePerMs = seconds > 0.0f ? std::fabs(to - from) / (seconds * 1000.0f) : INFINITY;
  ramp.finished = 0;
}

void CVadadMotionActuator::enterTakeOff() {
  motionState = TAKE_OFF;
  if (motion) motion->externalVelocity = Vector3{0.0f, 0.0f, 0.0f};
}

void CVadadMotionActuator::enterTransformToWalker() {
  motionState = TRANSFORM_TO_WALKER;
  if (!motion) return;
  if (motion->brain) motion->brain->setMoveMode(CVadadMotion::MOVE_TO_WALKER);
  CBehaveBody& b = motion->inertiaMovement;
  b.setPosition(b.getPosition() - b.getUp() * LOWER_ON_TRANSFORM);
  const float seconds = motion->record.TransformationRollTime;
  startRamp(rollRamp, std::fmod(b.getRoll(), PI), 0.0f, seconds);
  startRamp(pitchRamp, std::fmod(b.getPitch(), PI), 0.0f, seconds);
}

void CVadadMotionActuator::enterSelfRight() {
  motionState = SELF_RIGHT;
  if (!motion) return;
  const CBehaveBody& b = motion->inertiaMovement;
  const float seconds = motion->record.FlyingSelfRightRollTime;
  startRamp(rollRamp, b.getRoll(), PI, seconds);
  startRamp(pitchRamp, b.getPitch(), PI, seconds);
}

bool CVadadMotionActuator::isPlaneTransformDone() const {
  return motion && motion->animLink && motion->animLink->flags[2] != 0;
}

bool CVadadMotionActuator::isWalkerTransformDone() const {
  return motion && motion->animLink && motion->animLink->flags[3] != 0;
}
