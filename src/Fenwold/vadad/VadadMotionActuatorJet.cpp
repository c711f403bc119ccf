// The motion actuator's jet and hover operations: the boost and air brake over the boost
// meter, the self-right timer and the hover jets' controls.
#include "Audio/AudioManager.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "GameManagement/TreeInterface.h"
#include "global/ProjectData.h"

#include <cmath>

namespace {
// Vadad particle of the boost flame.
constexpr std::int32_t JET_BOOST_PARTICLE = 2;
// The speed step's deceleration, units per second.
constexpr float SPEED_STEP_DECELERATION = 220.0f;
// Below this an analog hover strafe or thrust counts as released.
constexpr float HOVER_BAND = 25.0f;
// The slide vector fades while the jets carry the machine.
constexpr float SLIDE_DECAY = 0.98f;
// The turn and aim thresholds of the self-right timer: the left and down sides count only
// when pushed past this, the right and up sides at any value above 0.
constexpr float FIRM_TURN = 50.0f;

// A rate of 1000 per this many seconds; a time of 0 or less gives no rate at all rather
// than an infinite one.
float perSecond(float seconds) { return seconds > 0.0f ? 1000.0f / seconds : 0.0f; }

void setInertia(CSmoothedInput& input, float rise, float fall) {
  input.m_riseTime = rise;
  input.m_fallTime = fall;
}
}  // namespace

const CInputMap* CVadadMotionActuator::playerInput() const { return brain ? brain->playerInputMap() : nullptr; }

void CVadadMotionActuator::setupFromMechData() {
  if (!motion) return;
  const CMechData& r = motion->record;
  boostMeter.m_rate = perSecond(r.FlyingBoostReplenishTime);
  selfRightTimer.set(static_cast<std::int32_t>(r.FlyingSelfRightTimeout * 1000.0f));
}

void CVadadMotionActuator::planeThrottle() {
  if (const CInputMap* map = playerInput()) updateSelfRightTimer(*map);
}

void CVadadMotionActuator::updateSelfRightTimer(const CInputMap& map) {
  const CVadadControlRecord* c = brain ? &brain->d_controls : nullptr;
  const bool input = c && (c->value(map, VC_TURN_LEFT) > FIRM_TURN || c->value(map, VC_TURN_RIGHT) != 0.0f ||
                           c->value(map, VC_AIM_DOWN) > FIRM_TURN || c->value(map, VC_AIM_UP) != 0.0f);
  selfRightTimer.update(input, static_cast<std::int32_t>(getProjData()->getFrameTime()), !isUpright());
}

void CVadadMotionActuator::planeControls() {
  if (const CInputMap* map = playerInput()) updateBoostAndBrake(*map);
}

void CVadadMotionActuator::stopBoostParticle() {
  if (brain) brain->stopVadadParticle(JET_BOOST_PARTICLE);
}

void CVadadMotionActuator::startBoostEffects() {
  CVadadSfxRegistry* sfx = brain ? brain->sfx : nullptr;
  if (sfx) {
    CAudioManager* audio = getProjData()->getAudioManager();
    if (boostSound != 0 && audio && !audio->isEffectFinished(boostSound)) {
      audio->rewindEffect(boostSound);
    } else {
      boostSound = sfx->play(CVadadSfxRegistry::SFX_JET_BOOST, motion->worldPos());
    }
  }
  if (brain) {
    // Each new boost shakes the pad from the start of its envelope.
    brain->rumbles[CVadadBrain::JET_BOOST].start();
    brain->startVadadParticle(JET_BOOST_PARTICLE);
  }
}

void CVadadMotionActuator::moveBoostSound() {
  CVadadSfxRegistry* sfx = brain ? brain->sfx : nullptr;
  if (boostSound == 0 || !sfx) return;
  if (sfx->isFinished(boostSound)) {
    boostSound = 0;
    return;
  }
  const float step = static_cast<float>(getProjData()->getFrameTime()) * 0.001f;
  const CBehaveBody& b = motion->inertiaMovement;
  const Vector3 velocity = b.getRotation().transformRowVector(b.getVelocity()) * (motion->record.WorldUnitsPerMeter * step);
  sfx->update(CVadadSfxRegistry::SFX_JET_BOOST, boostSound, motion->worldPos(), velocity, 1.0f);
}

void CVadadMotionActuator::updateBoostAndBrake(const CInputMap& map) {
  if (!motion || !brain) return;
  const CMechData& r = motion->record;
  CBehaveBody& body = motion->inertiaMovement;
  const CVadadControlRecord& c = brain->d_controls;
  const std::uint32_t now = getProjData()->getTime();

  // Energy back up to the threshold lets both start again; almost none cuts both at once.
  if (boostMeter.m_value >= r.FlyingBoostThreshold * 1000.0f) boostAllowed = brakeAllowed = 1;
  if (boostMeter.m_value < BOOST_CUT_OFF) {
    boostAllowed = brakeAllowed = 0;
    stopBoostParticle();
    boostActive = 0;
  }
  const bool boostHeld = c.held24(map);
  const bool brakeHeld = c.held25(map);
  if (!boostHeld) {
    boostAllowed = boostActive = 0;
    stopBoostParticle();
  }
  if (!brakeHeld) brakeAllowed = brakeActive = 0;

  CSmoothedInput& forward = body.m_inputs[CBehaveBody::INPUT_FORWARD];
  setInertia(forward, r.FlyingAccnInertia, r.FlyingDccnInertia);
  moveBoostSound();

  const float speed = body.m_forwardSpeed;
  if (boostHeld && boostAllowed) {
    if (!boostActive) startBoostEffects();
    const float base = motion->getReferencePoint().z;
    if (base < r.MaxCeiling || body.getPitch() >= 0.0f) {
      forward.m_riseTime = r.FlyingBoostAccnInertia;
      body.setForwardSpeed(motion->approachSpeed(speed, r.FlyingSpeedBoost, SPEED_STEP_DECELERATION));
      boostMeter.drainOverTime(perSecond(r.FlyingBoostSpeedCost), now);
    } else if (base > r.MaxCeiling) {
      // Nose up at the ceiling: the boost holds the jet back instead, for free.
      body.setForwardSpeed(motion->approachSpeed(speed, r.FlyingBrakeSpeed, SPEED_STEP_DECELERATION));
    }
    boostMeter.m_lastTime = now;
    boostActive = 1;
  } else if (brakeHeld && brakeAllowed) {
    forward.m_fallTime = r.FlyingBrakeDccnInertia;
    body.setForwardSpeed(motion->approachSpeed(speed, r.FlyingBrakeSpeed, SPEED_STEP_DECELERATION));
    boostMeter.drainOverTime(perSecond(r.FlyingBoostAirBrakeCost), now);
    boostMeter.m_lastTime = now;
    brakeActive = 1;
  } else {
    body.setForwardSpeed(motion->approachSpeed(speed, r.FlyingSpeed, SPEED_STEP_DECELERATION));
    boostMeter.replenish(now);
  }
}

void CVadadMotionActuator::hoverControl(float yawInput, float pitchInput, float thrust, float strafe) {
  hoverTurn = yawInput;
  hoverPitchTarget = pitchInput;
  hoverThrust = thrust;
  hoverStrafe = strafe;
  if (!motion) return;
  const CMechData& r = motion->record;
  CBehaveBody& body = motion->inertiaMovement;
  CBehaveBody& steering = motion->jetBody.m_body;
  CMeter& fuel = motion->jetBody.m_fuel;
  const std::uint32_t now = getProjData()->getTime();

  if (std::fabs(strafe) > HOVER_BAND) {
    body.setSideSpeed(-strafe);
    steering.driveYaw(0.0f);
    body.driveYaw(0.0f);
  } else {
    body.driveSideways(0.0f);
    if (torsoInFreeAim()) steering.setYaw(motion->freeAimMovement.getYaw());
    else steering.driveYaw(yawInput);
    body.setYaw(steering.getYaw());
    steering.setPitch(pitchInput);
  }

  if (thrust > 0.0f && fuel.m_value > fuel.m_minimum) {
    motion->jetBody.m_thrustMagnitude = thrust;
    fuel.drainOverTime(perSecond(r.HoveringJetFuelCost), now);
    fuel.m_lastTime = now;
  } else {
    motion->jetBody.m_thrustMagnitude = 0.0f;
  }
  // Easing off the jets refills them even while they still push a little.
  if (thrust < HOVER_BAND) fuel.replenish(now);

  if (CTreeInterface* tree = getProjData()->getTree()) {
    const Vector3 base = motion->getReferencePoint();
    motion->groundContact.setTerrainHeight(tree->getGroundHeight(&base, 0, nullptr));
  }
  body.m_auxiliary *= SLIDE_DECAY;
}
