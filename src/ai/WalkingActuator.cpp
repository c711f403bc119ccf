#include "ai/WalkingActuator.h"

#include "GameObjects/GameObjectBase.h"
#include "ai/AIBase.h"
#include "ai/AIWeapon.h"
#include "ai/ObjAnim.h"
#include "global/ProjectMaths.h"
#include "utility/Assert.h"
#include "weapons/Weapon.h"

#include <algorithm>

namespace {

// Attack animations by element: aiming up, level, down.
constexpr std::int32_t kElement0Attack[3] = {6, 7, 8};
constexpr std::int32_t kElement1Attack[3] = {16, 17, 18};
constexpr float kLevelAim = 0.95f;

}  // namespace

Vector3 CWalkingActuator::attackHeading(const Vector3& targetPosition) {
  Vector3 heading = targetPosition - *getMyPosition();
  heading.z = 0.0f;
  heading.normalise();
  return heading;
}

bool CWalkingActuator::facesForAttack(const Vector3& heading) {
  Vector3 forward = *getMyDirection();
  forward.z = 0.0f;
  forward.normalise();
  return forward.dot(heading) >= attackFacing();
}

bool CWalkingActuator::aimForShot() {
  if (!aimCheck()) return false;
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  CAnimInstance* look = motion ? motion->getAnimInst() : nullptr;
  if (!look) return true;
  const Vector3& forward = motion->d_physical.forward;
  const std::int32_t* anims = d_weaponElement == 1 ? kElement1Attack : kElement0Attack;
  std::int32_t aim = 2;  // down
  if (forward.dot(d_heading) > kLevelAim) aim = 1;
  else if (d_heading.z > forward.z) aim = 0;
  look->playLoop(anims[aim]);
  return true;
}

bool CWalkingActuator::elementCanFire() const {
  const Weapon* w = d_pWeapon ? d_pWeapon->d_pW : nullptr;
  bool canFire = false;
  return w && w->canElementFire(&canFire, d_weaponElement) && canFire;
}

float CWalkingActuator::headingStep() {
  if (d_turnDone) {
    speedStep(1.0f);
    return 1.0f;
  }
  const float f = steerTowards(nullptr);
  if (f <= LEAST_FACTOR) {
    speedStep(LEAST_FACTOR);
    return LEAST_FACTOR;
  }
  // Aligned once: from now on the MOVE walks straight, wherever the body is pushed. It walks
  // from this step on: a move redirected every step is aligned anew each step, and a body
  // that only ever got aligned never had a walking speed set.
  if (f == 1.0f) d_turnDone = true;
  speedStep(f);
  return f;
}

float CWalkingActuator::goalStep() {
  if (isWithinDistance(*getMyPosition(), d_goalPos, ARRIVAL_DISTANCE)) {
    arrive();
    return 0.0f;
  }
  const float f = std::max(steerTowards(&d_goalPos), LEAST_FACTOR);
  speedStep(f);
  return f;
}
