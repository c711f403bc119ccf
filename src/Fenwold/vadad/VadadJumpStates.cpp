// The walker's airborne states: jump, leap attack, jet-pack hover and landing.
#include "Fenwold/vadad/VadadJumpStates.h"

#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameObjects/PhysicsObject.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {
// Moves the walker while it is off the ground, through four states: jump, leap attack, hover and
// landing. A state steps from begin to during to end by writing the next phase to data->type and
// returning false; a step that keeps its phase returns true. Control input becomes demands on the
// motion actuator, and some steps also set speeds straight on the motion object's inertiaMovement,
// which the states share. The tests are more than queries: the jump's records key releases and
// leave requests, and the landing's records what it came from, so calling them changes state.
constexpr float VADAD_JUMP_STATES_HALF_PI = std::numbers::pi_v<float> * 0.5f;
// 2^31-1 is exact in a double. A float would round it up to 2^31 and let that value past the range
// check.
constexpr double MAX_MS = static_cast<double>(std::numeric_limits<std::int32_t>::max());

// Jump tests read the first bank only.
bool firstBank(std::uint32_t mask) { return mask && (mask & CInputMap::BANK1) == 0; }

// Timers count down by frame times: the result stays representable however long the step.
std::int32_t countDown(std::int32_t ms, std::uint32_t frameMs) {
  // Widened before subtracting, since frameMs may exceed the signed range. The result may go below
  // zero: 5 ms less a 16 ms step gives -11, and the landing relies on that sign to see its time
  // run out.
  const std::int64_t left = static_cast<std::int64_t>(ms) - static_cast<std::int64_t>(frameMs);
  return static_cast<std::int32_t>(std::max<std::int64_t>(left, std::numeric_limits<std::int32_t>::min()));
}
}  // namespace

std::int32_t vadadMillisecondsFromData(double ms, const char* what) {
  // Must come before the range check: comparisons with NaN are false, so NaN would pass it and
  // reach the cast, where converting it is undefined.
  if (std::isnan(ms)) {
    ASSERTMSG(0, concatStrings("Mech data time from ", what, " is not a number: 0 ms taken"));
    return 0;
  }
  if (ms < 0.0 || ms > MAX_MS) {
    ASSERTMSG(0, concatStrings("Mech data time from ", what, " is out of range: held to 0..2^31-1 ms"));
    // For example -5.0 gives 0 and 3e9 gives 2147483647, while 1234.9 passes the check and is cut
    // to 1234.
    return ms < 0.0 ? 0 : std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(ms);
}

std::int32_t vadadLockoutMilliseconds(double value, double divisor, double scale, const char* what) {
  if (divisor == 0.0) {
    ASSERTMSG(0, concatStrings("Mech data ", what, " is 0: no landing lock-out"));
    return 0;
  }
  // With value 30, divisor 60 and scale 2000 the ratio is 0.5 and the time 1000 ms. A ratio that
  // comes out negative, huge or NaN is caught by the conversion.
  return vadadMillisecondsFromData(value / divisor * scale, what);
}

// ---- shared ----

void CVadadAirborneState::launchSteering() {
  CVadadMotionActuator* a = actuator();
  if (!a) return;
  // Single stick leaves both turn and aim to the walker steering, so nothing below may run for it
  // as well.
  if (brain->d_controlStyle == VADAD_STYLE_SINGLE_STICK) {
    walkerSteering();
    return;
  }
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  const CMechData& r = motion()->record;
  if (!brain->d_autoAimEnabled) {
    float p = c.curvedAxis16(in) * 0.002f;
    if (brain->d_invertAim == 0 || brain->d_invertAim == 2) p = -p;
    // The yaw input is 0 because the turn goes to the actuator further down. updateFreeAim also
    // integrates the aim and holds its pitch within FreeAimPitchMax of the body's.
    motion()->updateFreeAim(0.0f, brain->mousePitchInput(p * r.TwinStickPitchSpeed, 350.0f));
  }
  const float y = brain->mouseYawInput(c.curvedAxis0(in), 350.0f);
  // The factor 0.002 brings a full deflection of 500 to 1: y = 250 with a yaw speed of 3 gives 250
  // * 3 * 0.002 = 1.5.
  float rate = y * r.TwinStickYawSpeed * 0.002f;
  if (brain->d_controlStyle == VADAD_STYLE_TWIN_STICK) {
    // The twin-stick build-up runs while the deflection is beyond 350 either way. Falling back
    // inside the band resets it, so the next hard turn starts afresh.
    if (std::fabs(y) > 350.0f) {
      rate = brain->accumulateTwinStickYaw(rate);
    } else {
      brain->resetTwinStickYaw();
    }
  }
  a->setTurnDemand(rate);
}

void CVadadAirborneState::feedDemands(bool consultBounce) {
  CVadadMotionActuator* a = actuator();
  if (!a) return;
  CVadadMotion* m = motion();
  CBehaveBody& body = m->inertiaMovement;
  if (consultBounce && m->stopFlag) {
    // Pushed back off what it ran into: straight back along the demanded move, at once.
    const Vector3 front = body.getFront();
    const Vector3 side = body.getSide();
    // With unit axes at right angles, a forward demand of 10 and no strafe gives a forward speed
    // of -8.5 and a side speed of 0. The return below keeps the ordinary demand from being fed in
    // the same step.
    const Vector3 v = (front * a->forwardDemand + side * a->strafeDemand) * -0.85f;
    body.setForwardSpeed(v.dot(front));
    body.setSideSpeed(v.dot(side));
    return;
  }
  body.driveForward(a->forwardDemand);
  body.driveSideways(a->strafeDemand);
}

void CVadadAirborneState::playSound(std::int32_t id) {
  CVadadSfxRegistry* sfx = brain->sfx;
  if (sfx && sfx->record(id).registered) sfx->play(id, motion()->inertiaMovement.getPosition());
}

void CVadadAirborneState::startRumble(CRumbleEffect* effect) {
  if (effect) effect->start();
}

bool CVadadAirborneState::nearGround() const { return motion()->isNearGround(); }

// ---- jump ----

bool CVadadJumpState::test(CFStateData*) {
  if (brain->d_dead || brain->moveMode != 0) return false;
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  // Latched here and cleared at the launch. during() calls this test at every step, so a release
  // in mid-air is noticed too.
  if (!c.pressed(in, VC_JUMP) && !c.held(in, VC_JUMP)) jumpReleased = 1;
  // A jump held again after letting go belongs to the jet pack, and so does one held on in the
  // air once its boost is spent. In the air the jump gives way at once, so that the hover
  // takes the hold there: left to play its landing first, a machine that came down meanwhile
  // stood on the ground with the key held, where no state would have it.
  if (motion()->record.EnableJetPack != 0.0f && c.held(in, VC_JUMP) &&
      (jumpReleased || (jumpInProgress && boostLeftMs <= 0 && !nearGround()))) {
    // Tells during() to end at once instead of waiting for the landing animation. On the ground,
    // or before a launch, there is no jump to leave.
    if (jumpInProgress && !nearGround()) leaveRequest = 1;
    return false;
  }
  if (c.pressed28(in)) {
    leaveRequest = 1;
    return false;
  }
  // The machine is still near the ground just after the launch, with the press perhaps already
  // over. justLaunched carries the jump through that first step; once during() has cleared it,
  // being near the ground counts as landing unless jump is pressed anew.
  if (nearGround()) return c.pressed(in, VC_JUMP) || justLaunched;
  // A machine that is merely falling cannot start a jump in the air.
  if (!jumpInProgress) return false;
  // Hand weapon out and fired in the air: give way to the leap attack.
  const CVadadWeaponSet* w = weaponSet();
  return !(w && w->handMode == CVadadWeaponSet::HAND_MELEE && c.active7(in));
}

bool CVadadJumpState::begin(CFStateData* data) {
  // begin() runs again at each step of the wind-up, and the full timer marks the first of them, so
  // the entry is traced once.
  if (windUpMs == WIND_UP_MS) traceEntry("jump");
  CVadadMotion* m = motion();
  CBehaveBody& body = m->inertiaMovement;
  CVadadMotionActuator* a = actuator();
  if (a) a->enterJump();
  m->requestAnim(5);
  walkerWeaponControls(true);
  justLaunched = 0;
  // The test may have set this while another state was running; left over, it would cut the new
  // jump short.
  leaveRequest = 0;
  landingToPlay = 1;
  // The wind-up is game time: however the steps fall, the launch comes after 300 ms.
  windUpMs = countDown(windUpMs, frameMs());
  // At 100 ms a step the timer goes 300, 200, 100, 0 and the launch falls on the third step; at 16
  // ms it reaches -4 on the nineteenth. Until then the machine keeps following its demands on the
  // ground.
  if (windUpMs > 0) {
    feedDemands(false);
    return true;
  }
  // Rearmed for the next jump, as the state object outlives this one.
  windUpMs = WIND_UP_MS;
  data->type = CFStateData::DURING;
  const CMechData& r = m->record;
  m->jumpFlag = 1;
  body.setVerticalSpeed(r.WalkingJumpSpeed);
  jumpInProgress = 1;
  jumpReleased = 0;
  // The data holds seconds: 0.75 becomes 750 ms.
  boostLeftMs = vadadMillisecondsFromData(static_cast<double>(r.WalkingJumpBoostDuration) * 1000.0,
                                          "WalkingJumpBoostDuration");
  justLaunched = 1;
  playSound(CVadadSfxRegistry::SFX_JUMP_START);
  startRumble(brain->jumpRumble);
  // Forgets the last jump's speed, which could otherwise look like a rise and trigger the
  // over-the-top animation at once.
  previousVerticalSpeed = 0.0f;
  launchSteering();
  return false;
}

bool CVadadJumpState::during(CFStateData* data) {
  CVadadMotionActuator* a = actuator();
  if (a) {
    if (brain->d_controlStyle == VADAD_STYLE_SINGLE_STICK) {
      walkerSteering();
    } else {
      a->setTurnDemand(walkerSteeringYaw(true, true));
    }
  }
  CVadadMotion* m = motion();
  CBehaveBody& body = m->inertiaMovement;
  // A failed test does not end the jump by itself. It starts the landing part, which lasts until
  // the animation link raises flags[1] (animation event 5) or a leave is requested.
  if (!test(data)) {
    // Without an animation link there is no landing animation to wait for.
    CVadadAnimLink* link = m->animLink;
    if (!link || link->flags[1] || leaveRequest) {
      // Cleared as it is used, or the next jump would take this landing's event for its own and
      // skip its animation.
      if (link) link->flags[1] = 0;
      data->type = CFStateData::END;
      return false;
    }
    if (landingToPlay) {
      const bool accepted = m->requestAnim(10);
      playSound(CVadadSfxRegistry::SFX_JUMP_LAND);
      startRumble(brain->landRumble);
      // A refused request leaves the flag set, so animation 10 is asked for again on the next
      // step; once accepted, the state just waits.
      if (accepted) landingToPlay = 0;
    }
    feedDemands(true);
    return true;
  }
  justLaunched = 0;
  const float vertical = body.m_verticalSpeed;
  // The change of sign marks the top of the arc: 0.4 on the last step and -0.1 now requests
  // animation 9 once, as the stored speed is then negative.
  if (previousVerticalSpeed > 0.0f && vertical < 0.0f) m->requestAnim(9);  // over the top
  previousVerticalSpeed = vertical;
  feedDemands(true);
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  // While the key is held and time remains, the upward speed is set afresh at each step, so
  // gravity does not wear it down.
  if (firstBank(brain->d_controls.mask[VC_JUMP]) && c.held(in, VC_JUMP) && boostLeftMs > 0)
    body.setVerticalSpeed(m->record.WalkingJumpBoostSpeed);
  // The boost time runs whether or not the key is held, so letting go does not save it for later.
  // At 0 the test may hand a held key to the jet pack.
  boostLeftMs = std::max(countDown(boostLeftMs, frameMs()), 0);
  walkerWeaponControls(true);
  return true;
}

bool CVadadJumpState::end(CFStateData* data) {
  CVadadMotion* m = motion();
  CBehaveBody& body = m->inertiaMovement;
  // Both the smoothed level and the demand are cleared, so that no vertical drive from the jump is
  // left for the next state.
  body.m_inputs[CBehaveBody::INPUT_VERTICAL].clearLevel();
  body.driveVertical(0.0f);
  jumpInProgress = 0;
  if (m->animLink) m->animLink->flags[0] = 0;
  m->jumpFlag = 0;
  m->stopFlag = 0;
  data->type = CFStateData::SELECT;
  return false;
}

// ---- leap attack ----

bool CVadadLeapAttackState::test(CFStateData*) {
  CVadadMotionActuator* a = actuator();
  if (brain->d_dead || !a || nearGround()) return false;
  // The leap comes only out of a jump. The weapon and fire conditions below mirror the last line
  // of the jump's test, so the input that makes the jump give way is the one accepted here.
  if (a->actuationState != CVadadMotionActuator::JUMP) return false;
  const CVadadWeaponSet* w = weaponSet();
  return w && w->handMode == CVadadWeaponSet::HAND_MELEE && controls().active7(input());
}

bool CVadadLeapAttackState::begin(CFStateData* data) {
  traceEntry("leap attack");
  if (CVadadMotionActuator* a = actuator()) a->enterLeapAttack();
  const CMechData& r = motion()->record;
  CBehaveBody& body = motion()->inertiaMovement;
  elapsedMs = 0;
  // Widened before the addition, so the sum is not made in 32 bits.
  totalMs = static_cast<std::int64_t>(r.MeleeJumpAttackDelay) + r.MeleeJumpAttackDuration;
  // Has to be taken before during() starts halving the value; the hold pose and end() restore from
  // this copy.
  savedGravity = body.m_axisDamping;
  CSmoothedInput& forward = body.m_inputs[CBehaveBody::INPUT_FORWARD];
  forward.m_riseTime = 1.0f;
  forward.clearLevel();
  forward.m_fallTime = 1.0f;
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadLeapAttackState::during(CFStateData* data) {
  const CMechData& r = motion()->record;
  CBehaveBody& body = motion()->inertiaMovement;
  CVadadMotionActuator* a = actuator();
  elapsedMs += frameMs();
  // Halved at every step, not by elapsed time: 1, 0.5, 0.25, 0.125 after three steps.
  body.m_axisDamping = body.m_axisDamping * 0.5f;  // the machine hangs in the air
  // With a delay of 200, a duration of 400 and a hold of 300 ms, the machine hangs up to 200,
  // lunges until just short of 600, holds the pose until just short of 900 and then ends. The
  // ground is not looked at during the delay; after it, coming near the ground ends the attack at
  // once.
  if (elapsedMs <= r.MeleeJumpAttackDelay) return true;
  const bool airborne = !nearGround();
  if (airborne && elapsedMs < totalMs) {
    if (a) a->setForwardDemand(r.MeleeJumpAttackVelocity);
    body.setForwardSpeed(r.MeleeJumpAttackVelocity);
    return true;
  }
  if (airborne && elapsedMs < totalMs + r.MeleeJumpAttackHoldPoseDuration) {
    body.m_axisDamping = savedGravity;
    if (a) a->setForwardDemand(0.0f);
    body.setForwardSpeed(0.0f);
    return true;
  }
  data->type = CFStateData::END;
  return false;
}

bool CVadadLeapAttackState::end(CFStateData* data) {
  data->type = CFStateData::SELECT;
  const CMechData& r = motion()->record;
  CBehaveBody& body = motion()->inertiaMovement;
  CSmoothedInput& forward = body.m_inputs[CBehaveBody::INPUT_FORWARD];
  forward.m_riseTime = r.WalkingStrafeAccnInertia;
  forward.m_fallTime = r.WalkingStrafeDccnInertia;
  // Needed here as well as in the hold pose: an attack cut short by the ground never reaches that
  // step and would leave the reduced value on the body.
  body.m_axisDamping = savedGravity;
  return false;
}

// ---- jet-pack hover ----

bool CVadadJetPackHoverState::jumpHeld(bool orPressed) const {
  const CVadadControlRecord& c = controls();
  const CInputMap& in = input();
  if (!firstBank(brain->d_controls.mask[VC_JUMP])) return false;
  return c.held(in, VC_JUMP) || (orPressed && c.pressed(in, VC_JUMP));
}

float CVadadJetPackHoverState::stickX(const CInputMap& map) const { return brain->mouseYawInput(map.m_x); }

bool CVadadJetPackHoverState::test(CFStateData*) {
  if (brain->d_dead || motion()->record.EnableJetPack == 0.0f || brain->moveMode != 0) return false;
  if (nearGround() || controls().pressed28(input())) return false;
  const CInputMap* map = brain->playerInputMap();
  if (map) {
    std::uint32_t pressed = 0, held = 0;
    map->getActionBits(&pressed, &held);
    if ((pressed | held) & BIT_THRUST) return true;
  }
  if (jumpHeld(true)) return true;
  // Without a thrust bit or the jump key, a firm forward push is enough to start hovering in the
  // air.
  return controls().forwardFirm(input());
}

bool CVadadJetPackHoverState::begin(CFStateData* data) {
  traceEntry("jet-pack hover");
  if (CVadadMotionActuator* a = actuator()) a->enterHover();
  turn = pitchTarget = thrust = strafe = 0.0f;
  std::uint32_t pressed = 0, held = 0;
  if (const CInputMap* map = brain->playerInputMap()) map->getActionBits(&pressed, &held);
  const CMechData& r = motion()->record;
  if ((held & BIT_THRUST) || jumpHeld(false)) thrust = r.HoveringJetAccn * r.WorldUnitsPerMeter;
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadJetPackHoverState::sharedDefault(CFStateData*) {
  return !brain->d_dead && !nearGround() && !controls().pressed28(input());
}

bool CVadadJetPackHoverState::during(CFStateData* data) {
  if (!sharedDefault(data)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  std::uint32_t pressed = 0, held = 0;
  float x = 0.0f, y = 0.0f;
  if (const CInputMap* map = brain->playerInputMap()) {
    map->getActionBits(&pressed, &held);
    x = stickX(*map);
    y = map->m_y;
  }
  turn = 0.0f;
  strafe = 0.0f;
  // A centred stick gives -pi/2, and the stick tilts about that: y = 500 with a maximum of 0.5
  // gives -0.5 - 1.571 = -2.071. While the keep-pitch bit is down, the last target stands.
  if (((held | pressed) & BIT_KEEP_PITCH) == 0) pitchTarget = -(y * 0.002f * r.HoveringJetMaxPitch) - VADAD_JUMP_STATES_HALF_PI;
  // The stick's X serves one purpose at a time: strafe with the burn bit held, turn without it.
  // This goes by the key alone, so the strafe stays when the fuel is gone.
  if (held & BIT_BURN) {
    strafe = x * -0.002f * r.HoveringStrafeAccn;
  } else {
    turn = x * r.HoveringTurnSpeed * 0.002f;
  }
  const bool burning = (held & BIT_BURN) && m->jetBody.m_fuel.m_value > 0.0f;
  m->jetBody.m_burning = burning ? 1 : 0;
  // The burn lifts only while there is fuel; the thrust bit and the held jump key lift without
  // that check.
  thrust = (burning || (held & BIT_THRUST) || jumpHeld(false)) ? r.HoveringJetAccn * r.WorldUnitsPerMeter : 0.0f;
  if (CVadadMotionActuator* a = actuator()) a->hoverControl(turn, pitchTarget, thrust, strafe);
  walkerWeaponControls(true);
  return true;
}

bool CVadadJetPackHoverState::end(CFStateData* data) {
  // Stops the turn, so the machine does not go on rotating into the next state.
  motion()->inertiaMovement.driveYaw(0.0f);
  data->type = CFStateData::SELECT;
  return false;
}

// ---- landing ----

bool CVadadLandingState::test(CFStateData*) {
  CVadadMotionActuator* a = actuator();
  if (brain->d_dead || !a) return false;
  if (a->actuationState == CVadadMotionActuator::TRANSFORM_TO_WALKER) {
    // Remembered for the whole landing: it decides which velocity times the lock-out and how the
    // forward speed is applied.
    fromHover = 0;
    return true;
  }
  if (a->actuationState == CVadadMotionActuator::HOVER) {
    fromHover = 1;
    return true;
  }
  return false;
}

float CVadadLandingState::currentFallSpeed() const {
  const TPhysicalRecord& p = motion()->d_physical;
  // The record's speed is the distance of the last step; the threshold it is held against is
  // a speed per second, so the step's distance is taken per second.
  const float seconds = stepSeconds();
  // Positive when moving down: 0.8 units straight down in a 0.016 s step gives 50 units per
  // second. A step of no length gives 0 instead of a division by zero.
  return seconds > 0.0f ? -(p.currentSpeed * p.moveDirection.z) / seconds : 0.0f;
}

float CVadadLandingState::fallDamage(const CMechData& r, float fallSpeed) {
  const float unitsPerMetre = r.WorldUnitsPerMeter;
  // Written as negated comparisons so that NaN also gives no damage. With 40 units per metre and a
  // threshold of 10, the limit is 400: a fall at exactly 400 costs nothing.
  if (!(fallSpeed > unitsPerMetre * r.CrashingFallingVelocityDamageThreshold) || !(unitsPerMetre > 0.0f)) return 0.0f;
  // With a modifier of 2 and 40 units per metre, a fall at 630 gives 2 * 630 / 40 = 31.5, cut to
  // 31.
  return std::trunc(r.CrashingFallingVelocityDamageModifier * fallSpeed / unitsPerMetre);
}

float CVadadLandingState::landingAllowance(const CMechData& r) {
  return std::max(0.0f, std::trunc(r.CrashingFallingVelocityDamageModifier * r.CrashingFallingVelocityDamageThreshold));
}

bool CVadadLandingState::begin(CFStateData* data) {
  traceEntry("landing");
  if (CVadadMotionActuator* a = actuator()) a->enterLanding();
  // After animation event 0x83 the motion object has changed mode but the brain has not. This
  // brings them together; the jump and hover tests refuse while the brain's mode is not 0.
  brain->setMoveMode(0);
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  CBehaveBody& body = m->inertiaMovement;
  m->requestAnim(8);
  m->resetBank();
  // The speed at entry is carried through the air until the touchdown chooses a new target.
  targetForwardSpeed = body.m_forwardSpeed;
  body.setYawRate(0.0f);
  CSmoothedInput& forward = body.m_inputs[CBehaveBody::INPUT_FORWARD];
  forward.m_riseTime = r.FlyingAccnInertia;
  forward.m_fallTime = r.FlyingDccnInertia;
  timerMs = START_TIMER_MS;
  touchedDown = 0;
  damageDealt = 0;
  if (twinOrMouseStyle()) {
    CSmoothedInput& pitch = m->freeAimMovement.m_inputs[CBehaveBody::INPUT_PITCH];
    pitch.m_riseTime = pitch.m_fallTime = 0.0f;
    CSmoothedInput& turnInput = body.m_inputs[CBehaveBody::INPUT_YAW];
    turnInput.m_riseTime = turnInput.m_fallTime = 0.0f;
  }
  // Taken at once, because a machine already near the ground on its first step gets no airborne
  // step to measure.
  fallSpeed = currentFallSpeed();
  data->type = CFStateData::DURING;
  return false;
}

bool CVadadLandingState::sharedDefault(CFStateData*) {
  if (brain->d_dead) return false;
  if (touchedDown) {
    // The time runs only after the touchdown, so a long descent does not use it up.
    timerMs = countDown(timerMs, frameMs());
    CVadadMotion* m = motion();
    const CMechData& r = m->record;
    // The fall hurts once per landing, however long the lock-out lasts; the machine takes the
    // pending fall damage in its own update.
    if (!damageDealt) {
      const float damage = fallDamage(r, fallSpeed);
      if (damage > 0.0f) {
        m->pendingFallDamage = damage;
        // Set only when there was damage. Damage is worked out before the timer is judged, so a
        // lock-out of 0 ms, which ends the state on this very step, still lets the fall hurt.
        damageDealt = 1;
      }
    }
  } else if (controls().pressed28(input())) {
    // The landing can be broken off by this control only while still in the air.
    return false;
  }
  return timerMs >= 0;
}

void CVadadLandingState::timeTheLockout() {
  CVadadMotion* m = motion();
  const CMechData& r = m->record;
  CBehaveBody& body = m->inertiaMovement;
  CSmoothedInput& forward = body.m_inputs[CBehaveBody::INPUT_FORWARD];
  targetForwardSpeed = 0.0f;
  if (fromHover) {
    Vector3 v{0.0f, 0.0f, 0.0f};
    if (m->physicsParticle && r.WorldUnitsPerMeter != 0.0f) v = m->physicsParticle->velocity * (1.0f / r.WorldUnitsPerMeter);
    // At the flying speed the machine is held for 2 s; slower landings recover sooner.
    timerMs = vadadLockoutMilliseconds(v.length(), r.FlyingSpeed, 2000.0, "FlyingSpeed");
    const float h = std::sqrt(v.x * v.x + v.y * v.y);
    if (h > r.LandingRunVelocityThreshold) {
      targetForwardSpeed = h;  // fast enough to run out of it
    } else {
      body.setForwardSpeed(0.0f);
      forward.clearLevel();
    }
    return;
  }
  const Vector3 v = body.getVelocity();
  const float h = std::sqrt(v.x * v.x + v.y * v.y);
  if (h > r.WorldUnitsPerMeter * r.LandingRunVelocityThreshold) {
    targetForwardSpeed = body.m_forwardSpeed;
  } else {
    body.setForwardSpeed(0.0f);
    forward.clearLevel();
  }
  // Not std::clamp: the data may give the bounds the wrong way round.
  const float speed = std::min(std::max(h, r.LandingMinLockoutSpeed), r.LandingMaxLockoutSpeed);
  timerMs = vadadLockoutMilliseconds(speed, r.LandingMaxLockoutSpeed, static_cast<double>(r.LandingMaxTimoutDuration),
                                     "LandingMaxLockoutSpeed");
}

bool CVadadLandingState::during(CFStateData* data) {
  if (!sharedDefault(data)) {
    data->type = CFStateData::END;
    return false;
  }
  CVadadMotion* m = motion();
  CBehaveBody& body = m->inertiaMovement;
  CVadadMotionActuator* a = actuator();
  body.driveSideways(0.0f);
  if (a) {
    a->rampTorso(frameMs(), CVadadMotionActuator::RAMP_ROLL);
    a->rampTorso(frameMs(), CVadadMotionActuator::RAMP_PITCH);
  }
  // Read before touchedDown may change below; the difference between the two picks out the single
  // step of the touchdown.
  const bool wasDown = touchedDown != 0;
  m->justLanded = 0;
  if (nearGround()) {
    touchedDown = 1;
    m->requestAnim(7);
  } else if (!touchedDown) {
    // Stops updating at the touchdown, so the damage is judged by the last speed in the air and
    // not by one the ground has already checked.
    fallSpeed = currentFallSpeed();
  }
  launchSteering();
  if (touchedDown && !wasDown) {
    // The step it touches down: the knocks of this frame's contacts are the landing's own,
    // up to what a fall at the threshold would cost.
    m->justLanded = 1;
    m->landingAllowance = landingAllowance(m->record);
    // Replaces the starting timer and the target speed. It comes after this step's
    // sharedDefault(), so the new time starts to count on the next step.
    timeTheLockout();
  }
  walkerWeaponControls(true);
  if (fromHover) {
    // After a hover the speed is imposed directly, whatever the bounce flag says; otherwise a
    // bounce backs the machine off at 20, and with no bounce the speed goes through the smoothed
    // input.
    body.setForwardSpeed(targetForwardSpeed);
  } else if (m->stopFlag) {
    body.setForwardSpeed(-20.0f);
  } else {
    body.driveForward(targetForwardSpeed);
  }
  return true;
}

bool CVadadLandingState::end(CFStateData* data) {
  upsideDownCorrection();
  playSound(CVadadSfxRegistry::SFX_JUMP_LAND);
  startRumble(brain->landRumble);
  motion()->stopFlag = 0;
  // Also cleared here, since the state may end on the step after the touchdown, before during()
  // gets to reset it.
  motion()->justLanded = 0;
  data->type = CFStateData::SELECT;
  return false;
}
