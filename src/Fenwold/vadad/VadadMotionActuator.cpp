// The motion actuator's actuation states, drives, ramps and queries.
#include "Fenwold/vadad/VadadMotionActuator.h"

#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "utility/Assert.h"

#include <cmath>
#include <numbers>

namespace {
constexpr float VADAD_MOTION_ACTUATOR_PI = std::numbers::pi_v<float>;
constexpr float VADAD_MOTION_ACTUATOR_HALF_PI = VADAD_MOTION_ACTUATOR_PI * 0.5f;
// How far the jet's body drops when it folds back into the walker.
constexpr float LOWER_ON_TRANSFORM = 45.0f;

// The cast drops any fraction of a millisecond: 0.75 s gives 750.
std::int32_t secondsToMs(float seconds) { return static_cast<std::int32_t>(seconds * 1000.0f); }
}  // namespace

CVadadMotionActuator::CVadadMotionActuator(CVadadBrain* owner) : brain(owner) {
  // Copied once, so brain->motion has to be set before the actuator is built; without it the
  // drives only store their demands.
  if (brain) motion = brain->motion;
  // Full from the start: the jet may boost at once.
  boostMeter.init(0.0f, BOOST_METER_MAXIMUM, 1000.0f / 3.0f, 0);
}

CBehaveBody* CVadadMotionActuator::mainBody() const { return motion ? &motion->inertiaMovement : nullptr; }

// False without a brain or torso actuator, so the drives then pass their input on as usual.
bool CVadadMotionActuator::torsoInFreeAim() const {
  return brain && brain->d_pTorsoActuator &&
         brain->d_pTorsoActuator->GetCurrentState() == CVadadTorsoActuator::FREE_AIM;
}

void CVadadMotionActuator::enterJump() {
  // Entering again while already in the jump keeps the speeds first held instead of sampling those
  // of the flight.
  if (actuationState != JUMP) {
    if (const CBehaveBody* b = mainBody()) {
      forwardDemand = b->m_forwardSpeed;
      strafeDemand = b->m_sideSpeed;
    }
  }
  actuationState = JUMP;
}

void CVadadMotionActuator::enterLeapAttack() {
  // There is no state test here, unlike the jump: each call samples the speeds anew.
  if (const CBehaveBody* b = mainBody()) {
    forwardDemand = b->m_forwardSpeed;
    strafeDemand = b->m_sideSpeed;
  }
  actuationState = LEAP_ATTACK;
}

void CVadadMotionActuator::enterHover() {
  actuationState = HOVER;
  if (motion) motion->enterHover();
}

void CVadadMotionActuator::enterTakeOff() {
  actuationState = TAKE_OFF;
  if (motion) motion->externalVelocity = Vector3{0.0f, 0.0f, 0.0f};
}

void CVadadMotionActuator::enterTransformToWalker() {
  actuationState = TRANSFORM_TO_WALKER;
  ASSERT_TEXT(brain && brain->d_pActuator, "d_pActuator");
  if (brain) brain->setMoveMode(CVadadMotion::MOVE_TO_WALKER);
  if (CBehaveBody* b = mainBody()) {
    b->setPosition(b->getPosition() - b->getUp() * LOWER_ON_TRANSFORM);
    const std::int32_t ms = secondsToMs(motion->record.TransformationRollTime);
    // fmod keeps the sign and drops whole half turns: a roll of 3.5 starts the ramp near 0.36, and
    // -3.5 near -0.36.
    rollRamp.start(ms, std::fmod(b->getRoll(), VADAD_MOTION_ACTUATOR_PI), 0.0f);
    pitchRamp.start(ms, std::fmod(b->getPitch(), VADAD_MOTION_ACTUATOR_PI), 0.0f);
  }
  // With the flag clear, the next boost goes through startBoostEffects again.
  boostActive = 0;
}

void CVadadMotionActuator::enterLevelRoll() {
  // Shares CLIMB's number, so update keeps taking the jet step while the roll levels; the pitch
  // ramp is left alone.
  actuationState = CLIMB;
  if (CBehaveBody* b = mainBody()) {
    rollRamp.start(secondsToMs(motion->record.TransformationRollTime), std::fmod(b->getRoll(), VADAD_MOTION_ACTUATOR_PI), 0.0f);
  }
}

void CVadadMotionActuator::enterSelfRight() {
  actuationState = SELF_RIGHT;
  selfRightTimer.restart();
  if (const CBehaveBody* b = mainBody()) {
    const std::int32_t ms = secondsToMs(motion->record.FlyingSelfRightRollTime);
    // Half a turn of roll and half a turn of pitch together equal half a turn of yaw, so ending
    // both at pi leaves the body level.
    rollRamp.start(ms, b->getRoll(), VADAD_MOTION_ACTUATOR_PI);
    pitchRamp.start(ms, b->getPitch(), VADAD_MOTION_ACTUATOR_PI);
  }
}

void CVadadMotionActuator::setForwardDemand(float v) {
  forwardDemand = v;
  if (CBehaveBody* b = mainBody(); b && !torsoInFreeAim()) b->driveForward(v);
}

void CVadadMotionActuator::setTurnDemand(float v) {
  turnDemand = v;
  // Yaw is driven to 0 in free aim rather than skipped, so a turn already under way is not left
  // running; turnDemand still keeps v.
  if (CBehaveBody* b = mainBody()) b->driveYaw(torsoInFreeAim() ? 0.0f : v);
}

void CVadadMotionActuator::setStrafeDemand(float v) {
  const float speed = motion ? motion->record.WalkingStrafeSpeed : 1.0f;
  // The demand is stored as a speed, not a fraction: 0.5 at a strafe speed of 8 holds 4.
  strafeDemand = v * speed;
  if (CBehaveBody* b = mainBody()) b->driveSideways(v * speed);
}

void CVadadMotionActuator::rampTorso(std::uint32_t ms, std::int32_t which) {
  // Any value other than RAMP_PITCH selects the roll ramp, and the ramp advances even when there
  // is no body to turn.
  CLinearRamp& ramp = which == RAMP_PITCH ? pitchRamp : rollRamp;
  ramp.advance(static_cast<std::int32_t>(ms));
  CBehaveBody* b = mainBody();
  if (!b) return;
  if (which == RAMP_PITCH) b->setPitch(ramp.current);
  else b->setRoll(ramp.current);
}

bool CVadadMotionActuator::isUpright() const {
  const CBehaveBody* b = mainBody();
  // Roll has no say: a pitch of 1.5 is upright and 1.6 is not, and updateSelfRightTimer relies on
  // this answer.
  return !b || std::fabs(b->getPitch()) <= VADAD_MOTION_ACTUATOR_HALF_PI;
}

bool CVadadMotionActuator::isPlaneTransformDone() const {
  // False without a motion object or animation link, so a state waiting for the change goes on
  // waiting.
  return motion && motion->animLink && motion->animLink->flags[2] != 0;
}

bool CVadadMotionActuator::isWalkerTransformDone() const {
  return motion && motion->animLink && motion->animLink->flags[3] != 0;
}
