// Walk, run, strafe and idle of the player machine's animation control: the cycles' playback
// speeds matched to the ground speed, and the torso kept in step with the legs.
#include "Fenwold/vadad/AnimAccess.h"
#include "Fenwold/vadad/VadadAnimControl.h"

#include <algorithm>
#include <cmath>

namespace {

// Units per second the cycle covers at speed 1: units per cycle over the cycle's seconds.
float unitsPerSecond(float units, float durationMs) { return durationMs > 0.0f ? units * 1000.0f / durationMs : 0.0f; }

// An animation without a duration gives ratio 0 instead of a division by zero. The sign of the
// speed is kept.
float ratioOf(float speed, float units, float durationMs) {
  const float perSecond = unitsPerSecond(units, durationMs);
  return perSecond != 0.0f ? speed / perSecond : 0.0f;
}

}  // namespace

// Both ratios use the run animation's duration. If that is 1000 ms, speed 100 gives a walk ratio
// of about 0.88 and plays animation 1 at that speed; speed 120 would need 1.05, so the run,
// animation 2, plays at about 0.40.
void CVadadAnimControl::requestWalk(float speed, bool crouchedStance) {
  crouched = crouchedStance;
  requestCode = REQUEST_RUN;
  const float d = legs()->GetAnimDuration(2);
  float ratio = ratioOf(speed, RUN_UNITS, d);
  const float walkRatio = ratioOf(speed, WALK_UNITS, d);
  std::int32_t anim = 2;
  if (std::fabs(walkRatio) < 1.0f) {
    requestCode = REQUEST_WALK;
    ratio = walkRatio;
    anim = 1;
  }
  const std::int32_t current = legs()->currentAnimId();
  if (current == 1) legs()->SetAnimSpeed(1, std::min(ratio, 1.5f));
  if (current == 25 || current == 26) legsManager.abort();
  legs()->SetAnimDirection(anim, 0);
  legs()->SetAnimSpeed(anim, ratio);
  // Done only when the request code changes, since repeating it on each call would keep moving the
  // cycle. This is why the previous code is stored last.
  if (requestCode != previousRequestCode) legs()->JumpToAnimEnd(anim);
  legs()->blend(anim);
  torsoFollowWalk(ratio);
  previousRequestCode = requestCode;
}

void CVadadAnimControl::torsoFollowWalk(float ratio) {
  if (torsoMode == 4) {
    // Called for its side effect: it frees the torso once the action nears its end, and the next
    // walk request then picks the torso up.
    actionRunning();
    return;
  }
  const std::int32_t current = torso()->currentAnimId();
  if (current == 36 || current == 37) torsoManager.abort();
  if (torsoMode == 6) return;
  torsoMode = ratio < 1.0f ? 1 : 2;
  const std::int32_t anim = crouched ? 11 : torsoMode;
  if (torsoMode != previousTorsoMode || torsoResync) {
    // Both cycles in step: the torso takes the legs' time.
    const std::int32_t legsAnim = requestCode == REQUEST_WALK ? 1 : 2;
    torso()->SetAnimTimeMs(anim, legs()->GetAnimTimeMs(legsAnim));
    torsoResync = 0;
  }
  torso()->SetAnimSpeed(anim, ratio);
  torso()->blend(anim);
  previousTorsoMode = torsoMode;
}

void CVadadAnimControl::requestStrafe(float speed, bool crouchedStance) {
  crouched = crouchedStance;
  requestCode = REQUEST_STRAFE;
  // The ratio uses the size of the speed, as direction is expressed by the choice of animation.
  // With a 1000 ms cycle, -134 plays animation 5 at 0.5.
  const float ratio = ratioOf(std::fabs(speed), STRAFE_UNITS, legs()->GetAnimDuration(5));
  const std::int32_t anim = speed > 0.0f ? 6 : 5;
  legs()->SetAnimDirection(anim, 0);
  legs()->SetAnimSpeed(anim, ratio);
  if (legs()->currentAnimId() != anim) {
    legs()->JumpToAnimEnd(anim);
    legs()->blend(anim);
    requestCode = REQUEST_WALK;
  }
  legs()->blend(anim);
  torsoFollowStrafe(anim);
  previousRequestCode = requestCode;
}

void CVadadAnimControl::torsoFollowStrafe(std::int32_t strafeAnim) {
  if (torsoMode == 4) {
    actionRunning();
    return;
  }
  if (torsoMode == 6) return;
  // Mode 3 differs from both walk modes, so the next walk that takes the torso copies the legs'
  // time again.
  torsoMode = 3;
  torso()->blend(crouched ? 11 : (strafeAnim == 6 ? 16 : 15));
  previousTorsoMode = torsoMode;
}

void CVadadAnimControl::requestIdle(float turnRate, std::int32_t stance, bool crouchedStance) {
  if (actionRunning()) return;
  if (requestCode == REQUEST_TO_PLANE || requestCode == REQUEST_HOLD) return;
  crouched = crouchedStance;
  // Turning on the spot changes only the legs and returns early, leaving the request code and
  // torso mode as they were.
  if (turnRate > 0.0f) {
    legs()->blend(13);
    return;
  }
  if (turnRate < 0.0f) {
    legs()->blend(14);
    return;
  }
  if (crouchedStance) {
    torso()->SetAnimSpeed(11, 1.0f);
    torso()->blend(11);
  } else if (stance == 1) {
    torso()->SetAnimSpeed(35, 1.0f);
    torso()->play(35);
  } else {
    torso()->SetAnimSpeed(0, 1.0f);
    torso()->blend(0);
  }
  legs()->blend(stance == 1 ? 24 : 0);
  // Clearing the previous values too makes the next walk count as a change, so its legs jump and
  // its torso resyncs. This also ends torso mode 6.
  requestCode = previousRequestCode = torsoMode = previousTorsoMode = 0;
  clearedWords[0] = clearedWords[1] = 0;
}
