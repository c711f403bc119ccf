#include "ai/HerdAnimalActuator.h"

#include "Audio/AudioManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AIBase.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/Motion.h"
#include "ai/ObjAnim.h"
#include "ai/UnitActuator.h"
#include "global/DebugText.h"
#include "global/ProjectData.h"
#include "global/ProjectMaths.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/Weapon.h"

#include <algorithm>

namespace {

[[noreturn]] void actuatorStop(const char* reason) {
  ASSERT_TEXT(0, "0");
  fatalStop(reason);
}

std::uint32_t herdAnimalActuatorNow() { return getProjData()->getTime(); }

bool isMoving(std::int32_t anim) {
  return anim == CStegActuator::WALK_ANIM || anim == CStegActuator::RUN_ANIM || anim == CStegActuator::TURN_ANIM;
}

}  // namespace

CObjAnimInstance* CStegActuator::motion() const { return d_pBrain->getMotionController(); }

CAnimInstance* CStegActuator::anim() const {
  CObjAnimInstance* m = motion();
  return m ? m->getAnimInst() : nullptr;
}

CGameObject* CStegActuator::body() const { return d_pBrain->getOurGameObject(); }

void CStegActuator::stopMotion() {
  if (CObjAnimInstance* m = motion()) m->stop();
}

void CStegActuator::stop() {
  if (CAnimInstance* a = anim()) a->playLoop(WAIT_ANIM);
  d_state = ACT_WAIT;
}

bool CStegActuator::isIdle() {
  if (d_state == ACT_NONE) return true;
  CAnimInstance* a = anim();
  return d_state == ACT_WAIT && a && a->getAnimationParam().currentAnimId == WAIT_ANIM;
}

void CStegActuator::moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) {
  d_heading = direction;
  d_state = ACT_MOVE;
  d_tracking = false;
  d_orderTime = herdAnimalActuatorNow() + durationMs;
  d_turnDone = false;
  if (CAnimInstance* a = anim()) a->playLoop(WALK_ANIM);
  d_moving = true;
  switch (pace) {
    case 0: d_run = true; break;
    case 1: d_run = false; break;
    case 2: break;
    default: actuatorStop("A herd animal was asked to move at an unknown pace");
  }
  d_newOrder = true;
}

void CStegActuator::redirect(const Vector3& direction, const Vector3&) {
  if (d_state != ACT_MOVE) return;
  d_heading = direction;
  // Still turning towards the old heading: it turns on towards the new one.
  if (!d_turnDone) return;
  CObjAnimInstance* m = motion();
  if (!m) return;
  Vector3 forward = m->d_physical.forward;
  forward.normalise();
  // Walking: a heading within the tracking band is walked on straight. Beyond it the turn
  // opens again (turning while it walks, or on the spot when far off) and closes only near
  // the heading: the wide band of a fresh order would let the body cross a path's corridor
  // at 18 degrees. Re-aligning on every redirect would take the heading step's walk away
  // each step: the body never moved.
  if (forward.x * direction.x + forward.y * direction.y > TRACK_START_DOT) return;
  d_turnDone = false;
  d_moving = true;
  d_newOrder = true;
  d_tracking = true;
}

void CStegActuator::moveDirect(const Vector3& position, std::uint32_t run) {
  d_run = run != 0;
  d_goalPos = position;
  d_state = ACT_MOVE_DIRECT;
  d_tracking = false;
  if (CAnimInstance* a = anim()) a->playLoop(WALK_ANIM);
  d_moving = true;
  d_newOrder = true;
}

void CStegActuator::standFast(std::uint32_t) { ASSERT_TEXT(0, "0"); }

void CStegActuator::look() {
  d_run = false;
  d_state = ACT_LOOK;
  if (CAnimInstance* a = anim()) a->playOnce(LOOK_ANIM);
  d_gestureStarted = false;
}

void CStegActuator::feed() {
  d_run = false;
  d_state = ACT_FEED;
  if (CAnimInstance* a = anim()) a->playOnce(FEED_ANIM);
  d_gestureStarted = false;
  auto* unit = dynamic_cast<CAnimal*>(body());
  CAudioManager* audio = getProjData()->getAudioManager();
  if (!unit || !unit->d_pDef || !audio) return;
  const AudioFileHandle sample = unit->d_pDef->aiDef.d_samples[CAnimalDefReader::SAMPLE_FEEDING];
  if (!sample) return;
  Vector3 at;
  unit->GetCurrentPosition(at);
  audio->playEffect(sample, 0, false, 1.0f, 1.0f, at.x, at.y, at.z, -1.0f, -1.0f, -1, 0, 1);
}

void CStegActuator::turnToFace(const Vector3* direction) {
  d_run = false;
  d_state = ACT_TURN_TO_FACE;
  d_tracking = false;
  ASSERT_TEXT(direction, "pDir");
  if (direction) d_heading = *direction;
  if (d_useIdleAnim) {
    if (CAnimInstance* a = anim()) a->playLoop(TURN_ANIM);
  }
  d_newOrder = true;
}

std::int32_t CStegActuator::drawDebug(std::int32_t x, std::int32_t y) {
  drawDebugText("Steg Actuator", x, y);
  // The herd animal never stands fast: that state has no name here.
  drawDebugText(d_state == ACT_STAND_FAST ? "current state=FUCKED" : unitActuatorStateText(d_state), x + 4, y + 10);
  return y + 20;
}

void CStegActuator::die() {
  if (CAnimInstance* a = anim()) a->playOnceNow(DEATH_ANIM);
  d_state = ACT_DIE;
  fireDeathVolley();
}

void CStegActuator::fireDeathVolley() {
  auto* unit = dynamic_cast<CAnimal*>(body());
  Weapon* volley = unit ? unit->d_pDeathWeapon : nullptr;
  CObjAnimInstance* m = motion();
  if (!volley || !m) return;
  Vector3 position;
  if (!unit->GetCurrentPosition(position)) ASSERT_TEXT(0, "0");
  const float reach = std::max(10.0f * m->d_physical.currentSpeed, 10.0f);
  const Vector3 aim = position + m->d_physical.forward * reach;
  for (std::int32_t i = 0; i < volley->getNumElements(); ++i) {
    Vector3 target = aim;
    volley->fireAtObject(position, target, reach, i, 0, &m->d_physical.orientation);
  }
  for (std::int32_t i = 0; i < DEATH_VOLLEY_UPDATES; ++i) volley->update(getProjData()->getFrameTime());
}

float CStegActuator::steer(const Vector3& wanted) {
  CObjAnimInstance* m = motion();
  if (!m) return 1.0f;
  m->setTurnRates(0.0f, 0.0f, 0.0f);
  Vector3 forward = m->d_physical.forward;
  forward.normalise();
  const float a = forward.x * wanted.x + forward.y * wanted.y;
  if (!d_moving) {
    if (a > START_TURN_DOT) return 1.0f;
    d_moving = true;
  } else if (a > (d_tracking ? TRACK_STOP_DOT : STOP_TURN_DOT)) {
    d_moving = false;
    return 1.0f;
  }
  // Turn towards the wanted side: c is the negated z of forward x wanted.
  const float c = forward.y * wanted.x - forward.x * wanted.y;
  const std::int32_t side = c > 0.0f ? 1 : -1;
  m->setTurnRates(static_cast<float>(side) * d_turnSpeed, 0.0f, 0.0f);
  if (d_newOrder) {
    d_turnSide = side;
    d_newOrder = false;
    return a;
  }
  if (d_turnSide == -side) {
    // Swung past the wanted direction: stop turning here.
    m->setTurnRates(0.0f, 0.0f, 0.0f);
    return 1.0f;
  }
  return a;
}

float CStegActuator::steerTowardsHeading() {
  d_heading.z = 0.0f;
  return steer(d_heading);
}

float CStegActuator::steerTowardsGoal() {
  Vector3 towards = d_goalPos - *getMyPosition();
  return steer(towards.normalise());
}

void CStegActuator::speedStep(float factor) {
  CObjAnimInstance* m = motion();
  CAnimInstance* a = anim();
  if (!m || !a) return;
  const std::int32_t current = a->getAnimationParam().currentAnimId;
  if (factor >= WALK_FACTOR) {
    const std::int32_t gait = d_run ? RUN_ANIM : WALK_ANIM;
    a->playLoop(gait);
    if (current == gait) m->setMove(MOVE_FORWARD, d_run ? d_runSpeed : d_walkSpeed);
  } else if (d_useIdleAnim) {
    a->playLoop(TURN_ANIM);
    if (current == TURN_ANIM) m->setMove(MOVE_FORWARD, 0.0f);
  } else {
    m->setMove(MOVE_FORWARD, 0.0f);
  }
}

void CStegActuator::headingStep() {
  // After the first full alignment the body walks straight along its forward vector.
  if (d_turnDone) {
    speedStep(1.0f);
    return;
  }
  const float factor = steerTowardsHeading();
  if (factor <= MIN_FACTOR) {
    speedStep(MIN_FACTOR);
  } else if (factor == 1.0f) {
    // Aligned: it walks from this step on. A state that renews its move every step (the
    // avoiding state) would otherwise hold an aligned body still for good.
    d_turnDone = true;
    speedStep(1.0f);
  } else {
    speedStep(factor);
  }
}

void CStegActuator::goalStep() {
  if (isWithinDistance(*getMyPosition(), d_goalPos, ARRIVAL_DISTANCE)) {
    stopMotion();
    stop();
    return;
  }
  speedStep(std::max(steerTowardsGoal(), MIN_FACTOR));
}

void CStegActuator::gestureStep(std::int32_t gesture) {
  const CAnimationParam& p = anim()->getAnimationParam();
  if (p.currentAnimId == gesture || (p.desiredAnimId == gesture && p.blending)) stopMotion();
  if (p.currentAnimId == gesture && p.currentAnimState == 2) d_state = ACT_NONE;
}

void CStegActuator::actuate() {
  CAnimInstance* a = anim();
  if (!a) return;
  const CAnimationParam& p = a->getAnimationParam();
  // Nothing is asked of a body whose first animation has not begun.
  if (p.currentAnimState != 0) {
    switch (d_state) {
      case ACT_MOVE:
        if (!isMoving(p.currentAnimId)) break;
        // A move that runs out leaves the body going: the behaviour states hand out their
        // moves half a second at a time, and a stop between two of them threw the walking
        // speed away each time (the body walked at half its pace). A body that gets no new
        // request is stopped by the NONE state on the next step.
        if (herdAnimalActuatorNow() > d_orderTime) d_state = ACT_NONE;
        headingStep();
        break;
      case ACT_MOVE_DIRECT:
        if (isMoving(p.currentAnimId)) goalStep();
        break;
      case ACT_LOOK:
        gestureStep(LOOK_ANIM);
        break;
      case ACT_FEED:
        gestureStep(FEED_ANIM);
        break;
      case ACT_WAIT:
        ASSERT_TEXT(p.desiredAnimId == WAIT_ANIM,
                    "d_pBrain->getMotionController()->getAnimInst()->getAnimationParam().desiredAnimId==WAIT_ANIM");
        if (p.currentAnimId == WAIT_ANIM || (p.desiredAnimId == WAIT_ANIM && p.blending)) stopMotion();
        break;
      case ACT_DIE: {
        CGameObject* me = body();
        if (me && me->isDead()) {
          d_state = ACT_NONE;
          stopMotion();
        } else if (p.currentAnimId == DEATH_ANIM) {
          if (p.currentAnimState == 2 && p.endCount > 0) d_state = ACT_NONE;
          stopMotion();
        } else if (p.desiredAnimId == DEATH_ANIM && p.blending) {
          stopMotion();
        }
        break;
      }
      case ACT_TURN_TO_FACE:
        if (p.currentAnimId == TURN_ANIM || !d_useIdleAnim) {
          if (steerTowardsHeading() == 1.0f) {
            d_state = ACT_NONE;
            stopMotion();
          }
        }
        break;
      case ACT_NONE:
        stopMotion();
        break;
      default:
        actuatorStop("A herd animal's actuator is in a state it does not use");
    }
  }
  // Gestures, death and standing keep the body where it is.
  if (p.currentAnimId >= FEED_ANIM && p.currentAnimId <= LOOK_ANIM && d_useIdleAnim) stopMotion();
}
