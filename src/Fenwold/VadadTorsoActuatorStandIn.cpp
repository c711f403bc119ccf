// STAND-IN for the player machine's torso actuator: replaced by the real actuator of the
// player machine's brain. The parts of the stand-in that reach into the motion object: the
// jump's demands, the torso ramps and the transformation flags.
#include "Fenwold/VadadTorsoActuatorStandIn.h"

#include "Fenwold/VadadAnimLink.h"
#include "Fenwold/VadadBrainStandIn.h"
#include "Fenwold/VadadMotion.h"

#include <cmath>
#include <numbers>

namespace {
constexpr float PI = std::numbers::pi_v<float>;
constexpr float LOWER_ON_TRANSFORM = 45.0f;
}  // namespace

void CVadadTorsoActuator::TTorsoRamp::start(float a, float b, float s) {
  from = a;
  to = b;
  seconds = s;
  elapsed = 0.0f;
  finished = 0;
}

float CVadadTorsoActuator::TTorsoRamp::advance(std::uint32_t ms) {
  elapsed += static_cast<float>(ms) * 0.001f;
  // A ramp of no length (or a bad one) is at its end at once.
  if (!(seconds > 0.0f) || elapsed >= seconds) {
    finished = 1;
    return to;
  }
  return from + (to - from) * (elapsed / seconds);
}

void CVadadTorsoActuator::enterJump() {
  if (motionState != JUMP && motion) {
    forwardDemand = motion->inertiaMovement.m_forwardSpeed;
    strafeDemand = motion->inertiaMovement.m_sideSpeed;
  }
  motionState = JUMP;
}

void CVadadTorsoActuator::enterTakeOff() {
  motionState = TAKE_OFF;
  if (motion) motion->externalVelocity = Vector3{0.0f, 0.0f, 0.0f};
}

void CVadadTorsoActuator::enterTransformToWalker() {
  motionState = TRANSFORM_TO_WALKER;
  if (!motion) return;
  if (motion->brain) motion->brain->setMoveMode(CVadadMotion::MOVE_TO_WALKER);
  CBehaveBody& body = motion->inertiaMovement;
  body.setPosition(body.getPosition() - body.getUp() * LOWER_ON_TRANSFORM);
  const float seconds = motion->record.TransformationRollTime;
  rollRamp.start(std::fmod(body.getRoll(), PI), 0.0f, seconds);
  pitchRamp.start(std::fmod(body.getPitch(), PI), 0.0f, seconds);
}

void CVadadTorsoActuator::enterSelfRight() {
  motionState = SELF_RIGHT;
  if (!motion) return;
  const CBehaveBody& body = motion->inertiaMovement;
  const float seconds = motion->record.FlyingSelfRightRollTime;
  rollRamp.start(body.getRoll(), PI, seconds);
  pitchRamp.start(body.getPitch(), PI, seconds);
}

void CVadadTorsoActuator::rampTorso(std::uint32_t ms, std::int32_t axis) {
  if (!motion) return;
  CBehaveBody& body = motion->inertiaMovement;
  if (axis == RAMP_ROLL) body.setRoll(rollRamp.advance(ms));
  if (axis == RAMP_PITCH) body.setPitch(pitchRamp.advance(ms));
}

bool CVadadTorsoActuator::isUpright() const {
  return !motion || std::fabs(motion->inertiaMovement.getPitch()) < PI * 0.5f;
}

bool CVadadTorsoActuator::isPlaneTransformDone() const {
  return motion && motion->animLink && motion->animLink->flags[2] != 0;
}

bool CVadadTorsoActuator::isWalkerTransformDone() const {
  return motion && motion->animLink && motion->animLink->flags[3] != 0;
}
