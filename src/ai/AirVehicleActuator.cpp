/*
 * Carries out a hovering vehicle's requests, leaving all but flight to a goal point to the land
 * vehicle's actuator. One moveTo() stores a goal and the other drops it; actuate() then steers at
 * that goal while the order time lasts. After either path it copies the path follower's arrival
 * state into the motion controller's hold flag.
 */
#include "ai/AirVehicleActuator.h"

#include "GameObjects/GameObjectBase.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AIBase.h"
#include "ai/Animal.h"
#include "ai/Motion.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/TurretController.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

namespace {

// actuate() stops the program on a state not listed here, so a new air state must be added to this
// switch.
bool isAirState(std::int32_t state) {
  switch (state) {
    case ACT_MOVE: case ACT_MOVE_DIRECT: case ACT_LOOK: case ACT_FEED: case ACT_ATTACK: case ACT_WAIT:
    case ACT_STAND_FAST: case ACT_DIE: case ACT_TURN_TO_FACE: case ACT_NONE:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CAirVehicleActuator::actuate() {
  if (!d_pBrain->isOn()) return;
  if (!isAirState(d_state)) {
    ASSERT_TEXT(0, "0");
    fatalStop("An air vehicle's actuator is in a state it does not use");
  }
  // The limit is inclusive: a step at exactly d_orderTime still flies to the goal, and later steps
  // take the land path.
  if (d_state == ACT_MOVE && d_hasGoal && now() <= d_orderTime) {
    if (CObjAnimInstance* motion = d_pBrain->getMotionController())
      motion->steerToPoint(d_heading, d_run ? d_runSpeed : d_walkSpeed, d_goalPos);
  } else {
    CLandVehicleActuator::actuate();
  }
  // Runs in every state so the hold flag is also cleared once the follower leaves the square.
  followHold();
}

void CAirVehicleActuator::followHold() {
  CGameObject* me = body();
  CPathFollower* follower = me ? me->getPathFollower() : nullptr;
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  if (!follower || !motion) return;
  // Over the landing square but not yet down to the waypoint: brake and keep sinking.
  motion->d_physical.hold = follower->d_insideSquare && !follower->d_heightReached ? 1 : 0;
}

void CAirVehicleActuator::moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) {
  const float d = direction.length();
  ASSERT_TEXT(d > 0.0f && d <= 1.1f, "d>0.0f && d<=1.1f");
  CLandVehicleActuator::moveTo(direction, durationMs, pace);
  d_hasGoal = false;
}

void CAirVehicleActuator::moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace,
                                 const Vector3& goal) {
  const float d = direction.length();
  ASSERT_TEXT(d > 0.0f && d < 10.0f, "d>0.0f && d<10.0f");
  d_goalPos = goal;
  // The qualified call bypasses this class's three-argument override, whose 1.1 length limit would
  // report longer goal vectors that are accepted here.
  CLandVehicleActuator::moveTo(direction, durationMs, pace);
  d_hasGoal = true;
}

void CAirVehicleActuator::turnToFace(const Vector3* direction) {
  ASSERT_TEXT(direction, "pDir");
  if (direction) {
    const float d = direction->length();
    ASSERT_TEXT(d > 0.0f && d < 10.0f, "d>0.0f && d<10.0f");
  }
  CLandVehicleActuator::turnToFace(direction);
}

bool CAirVehicleActuator::turretAimed(CTurretController* turret, std::int32_t) { return turret->isAimed(); }

bool CAirVehicleActuator::mayFire() {
  // A vehicle riding on a carrier holds its fire until it is released.
  CGameObject* me = body();
  if (me && me->hasOwner()) {
    // The request itself is dropped, not just the shot.
    d_state = ACT_NONE;
    return false;
  }
  return true;
}

void CAirVehicleActuator::die() {
  // State and time are set first, so a unit without a death weapon still enters ACT_DIE.
  d_state = ACT_DIE;
  d_orderTime = now();
  auto* unit = dynamic_cast<CAnimal*>(body());
  ASSERT_TEXT(unit, "pAirVehicle");
  Weapon* deathWeapon = unit ? unit->d_pDeathWeapon : nullptr;
  if (!deathWeapon) return;
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  auto* vehicle = dynamic_cast<CVehicleMotion*>(motion);
  CModelInst* model = vehicle ? vehicle->d_pModelInst : nullptr;
  ASSERT_TEXT(model, "pModelInst");
  // A model implies a motion controller, so motion can be dereferenced below.
  if (!model) return;
  const Vector3 launch = model->transform.translation;
  const Vector3 aim = launch + motion->d_physical.forward * DEATH_AIM_DISTANCE;
  float speed = 0.0f;
  unit->GetCurrentSpeed(speed);
  // The shots inherit the wreck's speed per second; a step length of 0 gives them none.
  const std::uint32_t stepMs = getProjData()->getFrameTime();
  // Speed is per step: 0.5 in a 50 ms step gives 10 per second.
  const float value = stepMs > 0 ? speed * 1000.0f / static_cast<float>(stepMs) : 0.0f;
  fireDeathVolley(unit, deathWeapon, launch, aim, value, &model->transform.rotation);
}
