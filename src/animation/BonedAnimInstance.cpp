// A unit's boned-animation instance: requests, the per-step update through the state
// machine, and the direct operations on one animation of the group.
#include "animation/BonedAnim.h"

#include "animation/ModelAnim.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

#include <cmath>
#include <cstdio>

// The state machine works directly on this instance's d_animationParam, so the request methods
// below steer it just by changing those fields.
CBonedAnimInstance::CBonedAnimInstance(CBonedAnimGroup* group) {
  d_pMyGroup = group;
  d_animationParam.lastUpdateTime = getProjData()->getTime();
  d_stateMgr.d_pStateData = &d_animationParam;
}

// A missing group is handled like an unknown id. The program stops before position -1 could be
// used as an index.
CBonedAnim* CBonedAnimInstance::knownAnim(std::int32_t id) {
  const std::int32_t position = d_pMyGroup ? group()->findAnimation(id) : -1;
  if (position == -1) {
    char message[64];
    std::snprintf(message, sizeof message, "Animation id %i is not in the group", id);
    assertFailedMsg(message, "index!=-1", __FILE__, __LINE__);
    fatalStop(message);
  }
  return group()->anims[position];
}

// Asks for mode 2 without touching the wanted id. The change takes effect when animate next runs
// the state machine.
void CBonedAnimInstance::hold() {
  d_animationParam.desiredAnimState = 2;
  d_animationParam.finish = 1;
}

// Records a play-once request. The id is checked first, so an unknown one stops the program before
// any field changes.
void CBonedAnimInstance::playOnce(std::int32_t id) {
  CBonedAnim* wanted = knownAnim(id);
  const std::int32_t playingPosition = group()->findAnimation(d_animationParam.currentAnimId);
  CBonedAnim* playing = playingPosition == -1 ? nullptr : group()->anims[playingPosition];
  // Carries the animation binding from the current model to the wanted one, provided both models
  // exist.
  if (wanted->modelInst && playing && playing->modelInst) wanted->modelInst->CopyAnimBinding(playing->modelInst);
  d_animationParam.desiredAnimState = 4;
  d_animationParam.desiredAnimId = id;
  // A request that arrives during a transition cancels the pending switch. Leaving mode 1 and
  // going back from END to DURING makes during compare the new request and look up its tween
  // afresh.
  if (d_animationParam.currentAnimState == 1) {
    d_animationParam.currentAnimState = 4;
    if (d_animationParam.type == CFStateData::END) d_animationParam.type = CFStateData::DURING;
  }
  d_animationParam.finish = 1;
}

// Uses playOnce for the id check, the binding and the transition reset. Mode 3 must be set
// afterwards, because playOnce sets mode 4.
void CBonedAnimInstance::playLoop(std::int32_t id) {
  playOnce(id);
  d_animationParam.finish = 1;
  d_animationParam.desiredAnimState = 3;
}

void CBonedAnimInstance::animate() { d_stateMgr.update(); }

std::int32_t CBonedAnimInstance::renderInstance(const TCascadedNode* transform) {
  ASSERT(d_pMyGroup);
  return d_pMyGroup ? group()->renderInstance(this, transform) : -2;
}

// Stores the reciprocal, so a proportion of 2 gives a speed factor of 0.5; the proportion must be
// above zero.
void CBonedAnimInstance::setSpeedProportion(float proportion) {
  ASSERT(proportion>0);
  d_animationParam.speedFactor = 1.0f / proportion;
}

void CBonedAnimInstance::setMoveDistance(float distX) {
  ASSERT(distX>=0);
  d_animationParam.moveDistance = distX;
}

void CBonedAnimInstance::setTurnAngle(float angleZ) {
  ASSERT(angleZ>=0);
  d_animationParam.turnAngle = angleZ;
}

// In milliseconds, as the conversions for SetTime in this class show.
float CBonedAnimInstance::GetAnimDuration(std::int32_t id) { return knownAnim(id)->pAnimInst->Duration; }

// Picks the speed at which the whole animation lasts ms: a duration of 2000 played in 1000 gives
// speed 2. The animation object is shared, so the new speed applies to every instance of the
// group.
void CBonedAnimInstance::SetAnimPlayTime(std::int32_t id, float ms) {
  CModelAnim* anim = knownAnim(id)->pAnimInst;
  anim->speed = anim->Duration / ms;
}

void CBonedAnimInstance::SetAnimSpeed(std::int32_t id, float speed) { knownAnim(id)->pAnimInst->speed = speed; }

void CBonedAnimInstance::JumpToAnimEnd(std::int32_t id) {
  CModelAnim* anim = knownAnim(id)->pAnimInst;
  // Duration is in milliseconds and SetTime takes seconds, so 1500 becomes 1.5.
  anim->SetTime(anim->Duration / 1000.0f);
}

bool CBonedAnimInstance::IsAnimFinished(std::int32_t id) {
  CModelAnim* anim = knownAnim(id)->pAnimInst;
  // Applies just to the animation that is both current and wanted; for another id the animation's
  // own state decides.
  if (d_animationParam.currentAnimId == id && d_animationParam.desiredAnimId == id && d_animationParam.blending && d_animationParam.blendPosition < 1.0f)
    return false;  // still being blended in
  return anim->IsFinished();
}

void CBonedAnimInstance::SetAnimTimeMs(std::int32_t id, float ms) { knownAnim(id)->pAnimInst->SetTime(ms / 1000.0f); }

void CBonedAnimInstance::SetAnimDirection(std::int32_t id, std::uint32_t direction) {
  knownAnim(id)->pAnimInst->SetDirection(direction);
}

// Scales the duration by speed and position: duration 2000, speed 2 and CurrentFrame 0.5 give 500.
// Speed 0 returns 0 instead of dividing by it.
std::int32_t CBonedAnimInstance::GetAnimTimeMs(std::int32_t id) {
  CModelAnim* anim = knownAnim(id)->pAnimInst;
  if (anim->speed == 0.0f) return 0;
  const double t = std::trunc(static_cast<double>(anim->Duration) / anim->speed * anim->CurrentFrame);
  // Converting a double outside the int range is undefined, so the result is clamped first. The
  // negated comparison is also true for NaN, which therefore returns INT32_MIN.
  if (!(t > -2147483648.0) ) return INT32_MIN;
  if (!(t < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(t);
}

float CBonedAnimInstance::GetAnimPosition(std::int32_t id) { return knownAnim(id)->pAnimInst->CurrentFrame; }

CBonedAnim* CBonedAnimInstance::GetCurrentAnim() { return knownAnim(d_animationParam.currentAnimId); }
