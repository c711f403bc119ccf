/*
 * Carries out a walking unit's orders by pairing body motion with animations. An order sets
 * d_state and usually starts an animation; later calls of actuate run the step for that state
 * until it falls back to ACT_NONE or a new order replaces it. Most steps first check which
 * animation is current or blending in, so an order can be pending for several updates before the
 * body reacts. Steering keeps its turning state in members between updates, and the speed steps
 * take its result to choose between gait and turn.
 */
#include "ai/InfantryActuator.h"

#include "GameObjects/GameObjectBase.h"
#include "ai/AIBase.h"
#include "ai/AIWeapon.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/Motion.h"
#include "ai/ObjAnim.h"
#include "ai/WalkingSteer.h"
#include "global/DebugText.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/Weapon.h"

#include <algorithm>

namespace {

bool isWalkingAnim(std::int32_t id) { return id == BLOKE_ANIM_WALK || id == BLOKE_ANIM_RUN || id == BLOKE_ANIM_TURN; }

bool isIdleAnim(std::int32_t id) {
  return id == BLOKE_ANIM_STAND || (id >= BLOKE_ANIM_FIDGET_FIRST && id <= BLOKE_ANIM_FIDGET_LAST);
}

// Gestures, stand, death, attacks and fidgets: animations the body stands still for.
bool isStandingAnim(std::int32_t id) { return (id >= 2 && id <= 8) || (id >= 12 && id <= 18); }

}  // namespace

CAnimInstance* CBlokeActuator::animInstance() const {
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  return motion ? motion->getAnimInst() : nullptr;
}

void CBlokeActuator::stopMotion() {
  if (CObjAnimInstance* motion = d_pBrain->getMotionController()) motion->stop();
}

bool CBlokeActuator::isAttackAnim(std::int32_t id) { return (id >= 6 && id <= 8) || (id >= 16 && id <= 18); }

// With r from 0 to 99, ten values pick a fidget: five give 12, three give 14, and 13 and 15 get
// one each. The other ninety give the stand animation.
std::int32_t CBlokeActuator::idleAnimFor(std::int32_t r) {
  if (r == 1) return 13;
  if (r == 2) return 15;
  if (r == 0 || r == 3 || r == 4) return 14;
  if (r >= 5 && r <= 9) return 12;
  return BLOKE_ANIM_STAND;
}

// The body is not halted here; idleStep does that once the chosen animation is blending in or
// current. A fidget plays once, and idleStep then returns to the stand loop.
void CBlokeActuator::stop() {
  const std::int32_t anim = idleAnimFor(crt::rand() % 100);
  if (CAnimInstance* look = animInstance()) {
    if (anim == BLOKE_ANIM_STAND) look->playLoop(anim);
    else look->playOnce(anim);
  }
  d_state = ACT_WAIT;
}

bool CBlokeActuator::isIdle() {
  if (d_state == ACT_NONE) return true;
  if (d_state != ACT_WAIT) return false;
  const CObjAnimInstance* motion = d_pBrain->getMotionController();
  const CAnimInstance* look = motion ? motion->getAnimInst() : nullptr;
  // A waiting unit that still has any speed is not idle yet, so a caller that polls this sees true
  // only after the body has come to rest.
  return look && isIdleAnim(look->d_animationParam.currentAnimId) && motion->d_physical.currentSpeed == 0.0f;
}

void CBlokeActuator::moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) {
  CLandVehicleActuator::moveTo(direction, durationMs, pace);
  // Starts the walk even for a running order, because actuate does nothing for a move until a
  // walk, run or turn animation is current; speedStep changes to the run later.
  if (CAnimInstance* look = animInstance()) look->playLoop(BLOKE_ANIM_WALK);
}

void CBlokeActuator::moveDirect(const Vector3& position, std::uint32_t run) {
  CLandVehicleActuator::moveDirect(position, run);
  if (CAnimInstance* look = animInstance()) look->playLoop(BLOKE_ANIM_WALK);
}

void CBlokeActuator::look() {
  d_run = false;
  d_state = ACT_LOOK;
  if (CAnimInstance* anim = animInstance()) anim->playOnce(BLOKE_ANIM_LOOK);
  d_gestureStarted = false;
}

void CBlokeActuator::feed() {
  d_run = false;
  d_state = ACT_FEED;
  if (CAnimInstance* anim = animInstance()) anim->playOnce(BLOKE_ANIM_FEED);
  d_gestureStarted = false;
}

void CBlokeActuator::turnToFace(const Vector3* direction) {
  CLandVehicleActuator::turnToFace(direction);
  // Without idle animations no turn loop is started, and actuate then steers at once instead of
  // waiting for it.
  if (d_useIdleAnim)
    if (CAnimInstance* look = animInstance()) look->playLoop(BLOKE_ANIM_TURN);
}

std::int32_t CBlokeActuator::drawDebug(std::int32_t x, std::int32_t y) {
  drawDebugText("Bloke Actuator", x, y);
  drawDebugText(unitActuatorStateText(d_state), x + 4, y + 10);
  return y + 20;
}

void CBlokeActuator::die() {
  if (CAnimInstance* look = animInstance()) look->playOnceNow(BLOKE_ANIM_DEATH);
  // Set before the weapon is looked up, so a unit without a death weapon or motion controller
  // still goes through its death.
  d_state = ACT_DIE;
  d_orderTime = now();
  auto* unit = dynamic_cast<CAnimal*>(body());
  Weapon* deathWeapon = unit ? unit->d_pDeathWeapon : nullptr;
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  if (!deathWeapon || !motion) return;
  Vector3 position;
  if (!unit->GetCurrentPosition(position)) {
    ASSERT_TEXT(0, "0");
    return;
  }
  // The aim point lies ahead of the body at ten times its speed, so a speed of 50 gives 500 unless
  // the minimum is larger. The minimum gives a standing body a point to aim at too.
  const float reach = std::max(10.0f * motion->d_physical.currentSpeed, LEAST_DEATH_REACH);
  const Vector3 aim = position + motion->d_physical.forward * reach;
  fireDeathVolley(unit, deathWeapon, position, aim, reach, &motion->d_physical.orientation);
}

void CBlokeActuator::actuate() {
  if (!d_pBrain->isOn()) return;
  CAnimInstance* look = animInstance();
  const CAnimationParam* p = look ? &look->d_animationParam : nullptr;
  // Nothing is carried out until the body's first animation has begun.
  if (p && p->currentAnimState != 0) {
    switch (d_state) {
      case ACT_MOVE:
        if (isWalkingAnim(p->currentAnimId)) {
          // The deadline is tested only while a walking animation is current, and the heading step
          // still runs once in the update that ends the order.
          if (now() > d_orderTime) d_state = ACT_NONE;
          headingStep();
        }
        break;
      case ACT_MOVE_DIRECT:
        if (isWalkingAnim(p->currentAnimId)) goalStep();
        break;
      case ACT_LOOK: gestureStep(BLOKE_ANIM_LOOK); break;
      case ACT_FEED: gestureStep(BLOKE_ANIM_FEED); break;
      case ACT_ATTACK: attackStep(); break;
      case ACT_WAIT:
      case ACT_STAND_FAST: idleStep(); break;
      case ACT_DIE: deathStep(); break;
      case ACT_TURN_TO_FACE:
        if (p->currentAnimId == BLOKE_ANIM_TURN || !d_useIdleAnim) {
          // Null makes it steer by d_heading, which is flattened there; only a result of exactly
          // 1.0 ends the turn.
          if (steerTowards(nullptr) == 1.0f) {
            d_state = ACT_NONE;
            stopMotion();
          }
        }
        break;
      case ACT_NONE: break;
      default:
        ASSERT_TEXT(0, "0");
        fatalStop("A walking unit's actuator is in a state it does not use");
    }
  }
  // Comes after the switch so that it has the last word: any speed a step has just set is
  // cancelled while the current animation is one the body stands still for.
  if (d_useIdleAnim && p && isStandingAnim(p->currentAnimId)) stopMotion();
}

void CBlokeActuator::gestureStep(std::int32_t gesture) {
  // The pointer needs no test in this and the other animation steps, as actuate calls them only
  // when an animation instance exists.
  const CAnimationParam& p = animInstance()->d_animationParam;
  if (p.currentAnimId != gesture && !(p.desiredAnimId == gesture && p.blending)) return;
  // The body already halts during the blend into the gesture, but the order ends only when the
  // gesture is current and holding.
  stopMotion();
  if (p.currentAnimId == gesture && p.currentAnimState == ANIM_STATE_HOLD) d_state = ACT_NONE;
}

void CBlokeActuator::idleStep() {
  // Only standing fast runs out by itself; a plain wait lasts until another order replaces it.
  if (d_state == ACT_STAND_FAST && now() > d_standFastUntil) d_state = ACT_NONE;
  CAnimInstance* look = animInstance();
  const CAnimationParam& p = look->d_animationParam;
  if (isIdleAnim(p.currentAnimId)) {
    stopMotion();
    // A fidget has played out: back to standing.
    if (p.currentAnimState == ANIM_STATE_HOLD) look->playLoop(BLOKE_ANIM_STAND);
  }
  if (p.blending && isIdleAnim(p.desiredAnimId)) stopMotion();
}

void CBlokeActuator::deathStep() {
  CGameObject* me = body();
  if (me && me->isDead()) {
    d_state = ACT_NONE;
    stopMotion();
    return;
  }
  const CAnimationParam& p = animInstance()->d_animationParam;
  if (p.currentAnimId == BLOKE_ANIM_DEATH) {
    if (p.currentAnimState == ANIM_STATE_HOLD && p.endCount > 0) d_state = ACT_NONE;
    stopMotion();
  } else if (p.desiredAnimId == BLOKE_ANIM_DEATH && p.blending) {
    stopMotion();
  }
}

std::int32_t CBlokeActuator::fireFrame() const {
  const auto* unit = dynamic_cast<CAnimal*>(body());
  // Frame 0 lets the shot go as soon as an attack animation is current.
  if (!unit || !unit->d_pDef) return 0;
  return d_weaponElement == 1 ? unit->d_pDef->aiDef.d_fire2OnAnimFrame : unit->d_pDef->aiDef.d_fire1OnAnimFrame;
}

void CBlokeActuator::attackStep() {
  d_attackAbandoned = false;
  if (d_aimPending) {
    // While aiming is unfinished the rest of the step is skipped, so neither the shot nor the end
    // of the request below can be reached.
    if (!aimForShot()) return;
    d_aimPending = false;
  }
  const CAnimationParam& p = animInstance()->d_animationParam;
  if (isAttackAnim(p.desiredAnimId) && p.blending) stopMotion();
  // The frame is compared with "at or past" because updates can step over it: with fire frame 12
  // and updates at 11.4 and 12.3, the shot goes at 12.3. d_fired then blocks a repeat while the
  // animation plays on.
  if (isAttackAnim(p.currentAnimId) && !d_fired && static_cast<float>(fireFrame()) <= p.currentFrame) {
    d_fired = true;
    stopMotion();
    // The target is looked up again at the moment of firing, since it may have gone since the
    // order; in that case the attack ends without a shot.
    CGameObject* target = d_target.getGameObject();
    if (!target) {
      loseTarget();
      d_state = ACT_NONE;
      return;
    }
    Vector3 targetPosition;
    target->GetCurrentPosition(targetPosition);
    const Vector3 from = *getMyPosition();
    d_heading = targetPosition - from;
    d_heading.normalise();
    if (d_pWeapon && d_pWeapon->d_pW)
      d_pWeapon->d_pW->fireAtObject(from, targetPosition, 0.0f, d_weaponElement, d_target.d_handle, nullptr);
  }
  // Before the shot the request ends at once and the behaviour state asks again; after it
  // the request lasts until the element is ready again.
  if (elementCanFire()) d_state = ACT_NONE;
}

float CBlokeActuator::steerTowards(const Vector3* point) {
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  if (!motion) return 1.0f;
  // Clears the previous update's turn first, so a body that needs no more turning does not keep
  // rotating.
  motion->setTurnRates(0.0f, 0.0f, 0.0f);
  Vector3 forward = motion->d_physical.forward;
  forward.normalise();
  Vector3 wanted;
  if (point) {
    wanted = *point - motion->d_physical.position;
    wanted.normalise();
  } else {
    d_heading.z = 0.0f;
    wanted = d_heading;
  }
  // For level unit vectors this is the cosine of the angle between them: 1 straight ahead, 0 at a
  // right angle, -1 directly behind.
  const float a = forward.x * wanted.x + forward.y * wanted.y;
  const TSteerTurn t =
      decideTurn(a, turnSideValue(forward, wanted), INFANTRY_STEER, &d_moving, &d_newOrder, &d_turnSide);
  if (t.side != 0) motion->setTurnRates(static_cast<float>(t.side) * d_turnSpeed, 0.0f, 0.0f);
  // Must follow the line above, as it cancels the rate just set when the turn has gone too far.
  if (t.overshoot) motion->setTurnRates(0.0f, 0.0f, 0.0f);
  return t.result;
}

void CBlokeActuator::speedStep(float f) {
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  if (!motion) return;
  CAnimInstance* look = animInstance();
  // -1 matches no animation, so a body without an animation instance is never given a forward
  // speed here.
  const std::int32_t current = look ? look->d_animationParam.currentAnimId : -1;
  // The body goes forward only once the gait's loop plays, so feet and ground agree.
  if (f >= WALK_FACTOR) {
    const std::int32_t gait = d_run ? BLOKE_ANIM_RUN : BLOKE_ANIM_WALK;
    if (look) look->playLoop(gait);
    // Until the new gait is current no new speed is set, so a change from walk to run keeps the
    // earlier speed during the blend.
    if (current == gait) motion->setMove(MOVE_FORWARD, d_run ? d_runSpeed : d_walkSpeed);
  } else if (d_useIdleAnim) {
    if (look) look->playLoop(BLOKE_ANIM_TURN);
    if (current == BLOKE_ANIM_TURN) motion->setMove(MOVE_FORWARD, 0.0f);
  } else {
    motion->setMove(MOVE_FORWARD, 0.0f);
  }
}

void CBlokeActuator::arrive() {
  // Halts at once instead of waiting for idleStep; the stop that follows leaves the unit in
  // ACT_WAIT, not ACT_NONE.
  stopMotion();
  stop();
}
