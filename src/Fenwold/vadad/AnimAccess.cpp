/*
 * Forwards the channel operations of CAnimAccess to a boned animation instance, with each id first
 * passing through hasAnim. The current animation is read from the instance's animation parameters
 * and its running animation, and isSettled and resume build on that same lookup through
 * currentAnimId. The instance is held as a plain pointer that may be null, in which case queries
 * give 0 or false and commands do nothing.
 */
#include "Fenwold/vadad/AnimAccess.h"

#include "animation/BonedAnim.h"
#include "animation/ModelAnim.h"

// The tests run left to right, so a missing instance or group ends the check before it is
// dereferenced.
bool CBonedAnimAccess::hasAnim(std::int32_t id) {
  return instance && instance->group() && instance->group()->findAnimation(id) != -1;
}

bool CBonedAnimAccess::GetCurrentAnim(TCurrentAnim* out) {
  const std::int32_t id = instance ? instance->d_animationParam.currentAnimId : -1;
  if (!hasAnim(id)) return false;
  const CModelAnim* anim = instance->GetCurrentAnim()->pAnimInst;
  out->id = id;
  out->position = anim->CurrentFrame;
  out->direction = anim->direction;
  out->speed = anim->speed;
  return true;
}

void CBonedAnimAccess::SetAnimSpeed(std::int32_t id, float speed) {
  if (hasAnim(id)) instance->SetAnimSpeed(id, speed);
}

void CBonedAnimAccess::SetAnimTimeMs(std::int32_t id, float ms) {
  if (hasAnim(id)) instance->SetAnimTimeMs(id, ms);
}

void CBonedAnimAccess::SetAnimPlayTime(std::int32_t id, float ms) {
  // The speed is the duration divided by ms, so zero and negative times are refused here.
  if (hasAnim(id) && ms > 0.0f) instance->SetAnimPlayTime(id, ms);
}

void CBonedAnimAccess::SetAnimDirection(std::int32_t id, std::uint32_t direction) {
  if (hasAnim(id)) instance->SetAnimDirection(id, direction);
}

void CBonedAnimAccess::JumpToAnimEnd(std::int32_t id) {
  if (hasAnim(id)) instance->JumpToAnimEnd(id);
}

bool CBonedAnimAccess::IsAnimFinished(std::int32_t id) { return hasAnim(id) && instance->IsAnimFinished(id); }

float CBonedAnimAccess::GetAnimDuration(std::int32_t id) { return hasAnim(id) ? instance->GetAnimDuration(id) : 0.0f; }

float CBonedAnimAccess::GetAnimTimeMs(std::int32_t id) {
  return hasAnim(id) ? static_cast<float>(instance->GetAnimTimeMs(id)) : 0.0f;
}

float CBonedAnimAccess::GetAnimPosition(std::int32_t id) { return hasAnim(id) ? instance->GetAnimPosition(id) : 0.0f; }

void CBonedAnimAccess::play(std::int32_t id) {
  if (!hasAnim(id)) return;
  const CAnimationParam& p = instance->d_animationParam;
  // Asked every frame: only a change of animation is a new request.
  if (p.desiredAnimId == id && p.desiredAnimState == 4) return;
  instance->playOnceNow(id);
}

void CBonedAnimAccess::blend(std::int32_t id) {
  if (!hasAnim(id)) return;
  const CAnimationParam& p = instance->d_animationParam;
  if (p.desiredAnimId == id && p.desiredAnimState == 3) return;
  instance->playLoop(id);
}

bool CBonedAnimAccess::isSettled() {
  const std::int32_t id = currentAnimId();
  // An id other than -1 means GetCurrentAnim succeeded, so the instance is known to be non-null
  // here.
  return id != -1 && instance->IsAnimFinished(id);
}

void CBonedAnimAccess::resume() {
  const std::int32_t id = currentAnimId();
  if (id != -1) instance->GetCurrentAnim()->pAnimInst->Resume();
}
