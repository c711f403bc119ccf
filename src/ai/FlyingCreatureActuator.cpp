/*
 * Turns a flying creature's current order into flight, one step per call of actuate. The moveTo
 * calls store an order, and actuate advances the state in d_state, where a finished move falls
 * back to ACT_NONE. Only a move with a goal point goes on from moveStep to fireOnTheWay, which
 * takes the closest enemy from the brain's world state and fires the weapon of the brain's
 * actuator. die fires its volley at once and leaves the stopping to a later actuate.
 */
#include "ai/FlyingCreatureActuator.h"

#include "GameObjects/GameObjectBase.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AIBase.h"
#include "ai/AIWeapon.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/FlightMotion.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/Brain.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/Weapon.h"

namespace {

// The actuator whose weapon the creature fires: the brain's.
CActuator* brainActuator(CAIBase* brain) {
  auto* actuator = dynamic_cast<CActuator*>(brain->d_pActuator);
  ASSERT_TEXT(actuator, "d_pActuator");
  return actuator;
}

}  // namespace

void CDoodlebugActuator::moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) {
  CLandVehicleActuator::moveTo(direction, durationMs, pace);
  d_hasGoal = false;
}

void CDoodlebugActuator::moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace,
                                const Vector3& goal) {
  d_goalPos = goal;
  // The qualified call goes straight to the base class. The three-argument override of this class
  // would clear the goal flag, which is set once the order is stored.
  CLandVehicleActuator::moveTo(direction, durationMs, pace);
  d_hasGoal = true;
}

bool CDoodlebugActuator::attack(const TSensedObject*) {
  ASSERT_TEXT(0, "0");
  return true;
}

void CDoodlebugActuator::look() {
  ASSERT_TEXT(0, "0");
  // Waiting has no end of its own: actuate stops the motion at each step until another order or
  // reset changes the state.
  d_state = ACT_WAIT;
}

void CDoodlebugActuator::feed() { ASSERT_TEXT(0, "0"); }

void CDoodlebugActuator::turnToFace(const Vector3*) { ASSERT_TEXT(0, "0"); }

void CDoodlebugActuator::actuate() {
  if (!d_pBrain->isOn()) return;
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  switch (d_state) {
    case ACT_MOVE:
      // A step that falls exactly on d_orderTime still moves. The step that finds the time past
      // only drops the order and does not stop the motion.
      if (now() > d_orderTime) d_state = ACT_NONE;
      else moveStep();
      break;
    case ACT_MOVE_DIRECT:
      if (directMoveStep()) d_state = ACT_NONE;
      break;
    case ACT_LOOK:
    case ACT_FEED:
      d_state = ACT_NONE;
      break;
    case ACT_ATTACK:
      ASSERT_TEXT(0, "0");
      if (motion) motion->stop();
      break;
    case ACT_WAIT:
      if (motion) motion->stop();
      break;
    case ACT_STAND_FAST:
      if (motion) motion->stop();
      if (now() > d_standFastUntil) d_state = ACT_NONE;
      break;
    case ACT_DIE:
      d_state = ACT_NONE;
      if (motion) motion->stop();
      break;
    case ACT_NONE:
      break;
    case ACT_TURN_TO_FACE:
      steer(0.0f);
      if (isFacing(d_heading)) d_state = ACT_NONE;
      break;
    default:
      ASSERT_TEXT(0, "0");
      fatalStop("A flying creature's actuator is in a state it does not use");
  }
}

void CDoodlebugActuator::moveStep() {
  auto* flight = dynamic_cast<CFlightMotion*>(d_pBrain->getMotionController());
  const CFlightDef* definition = flight ? flight->d_pFlightDef : nullptr;
  ASSERT_TEXT(definition, "pFlightDef");
  if (!definition) return;
  const float speed = d_run ? d_runSpeed : d_walkSpeed;
  if (!d_hasGoal) {
    flight->steer(d_heading, speed);
    return;
  }
  flight->steerToPoint(d_heading, speed, d_goalPos);
  fireOnTheWay(*definition);
}

bool CDoodlebugActuator::fireOnTheWay(const CFlightDef& flight) {
  CGameObject* me = body();
  if (!me) return false;
  CPathFollower* follower = me->getPathFollower();
  // Without an active path no waypoint is asked. On one, a missing next waypoint holds fire just
  // as an unset flag does.
  if (follower && follower->isPathActive()) {
    const TWaypointData* next = follower->getNextWaypointData();
    if (!next || !(next->flags & WAYPOINT_CAN_FIRE)) return false;
  }
  CBrain* b = brain();
  CWorldState* world = b ? b->d_pWorldState : nullptr;
  TSensedObject* enemy = world ? world->d_pClosestEnemy : nullptr;
  CGameObject* target = enemy ? enemy->getGameObject() : nullptr;
  if (!target) return false;
  Vector3 targetPosition;
  target->GetCurrentPosition(targetPosition);
  const float distanceSq = static_cast<float>(enemy->d_distanceSq);
  if (!(distanceSq < flight.cruiseDistanceSq)) return false;
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  const Vector3 from = *getMyPosition();
  Vector3 towards = targetPosition - from;
  towards.normalise();
  // With a unit forward vector the dot product is the cosine of the angle off the nose, so a
  // larger fireangle means a narrower cone: 0.5 admits targets less than 60 degrees off.
  if (!(motion->d_physical.forward.dot(towards) > flight.fireangle)) return false;

  CActuator* owner = brainActuator(d_pBrain);
  CAIWeapon* weapon = owner ? owner->d_pWeapon : nullptr;
  if (!weapon || !weapon->d_pW) return false;
  std::int32_t element = chooseElement(enemy, weapon, true, me, nullptr);
  // The second choice, with the flag off, is made only when the first finds no element.
  if (element == AI_WEAPON_NO_ELEMENT) element = chooseElement(enemy, weapon, false, me, nullptr);
  if (element == AI_WEAPON_NO_ELEMENT) return false;
  float minRange = 0.0f, maxRange = 0.0f;
  // One missing limit replaces both. Without a unit definition the maximum becomes 0, and the test
  // below then lets no shot through.
  if (!weapon->d_pW->getElementMinRange(&minRange, element) || !weapon->d_pW->getElementMaxRange(&maxRange, element)) {
    // An element without limits reaches as far as the creature sees.
    auto* unit = dynamic_cast<CAnimal*>(me);
    minRange = 0.0f;
    maxRange = unit && unit->d_pDef ? static_cast<float>(static_cast<std::int32_t>(unit->d_pDef->aiDef.d_sightRange)) : 0.0f;
  }
  // With limits of 20 and 100 the squares are 400 and 10000, so an enemy at 50, squared 2500, is
  // fired at. One exactly on a limit is not.
  if (!(distanceSq > minRange * minRange && distanceSq < maxRange * maxRange)) return false;
  return weapon->d_pW->fireAtObject(from, targetPosition, motion->d_physical.currentSpeed, element, enemy->d_handle,
                                    nullptr);
}

void CDoodlebugActuator::die() {
  auto* unit = dynamic_cast<CAnimal*>(body());
  ASSERT_TEXT(unit, "pDoodlebug");
  Weapon* deathWeapon = unit ? unit->d_pDeathWeapon : nullptr;
  auto* flight = dynamic_cast<CFlightMotion*>(d_pBrain->getMotionController());
  if (deathWeapon && flight) {
    CModelInst* model = flight->d_pModelInst;
    ASSERT_TEXT(model, "pModelInst");
    if (model) {
      const Vector3 launch = model->transform.translation;
      const Vector3 aim = launch + flight->d_physical.forward * DEATH_AIM_DISTANCE;
      float speed = 0.0f;
      unit->GetCurrentSpeed(speed);
      // The shots inherit the body's speed per second; a step length of 0 gives them none.
      const std::uint32_t stepMs = getProjData()->getFrameTime();
      // A speed of 2 per step with a step of 40 ms becomes 50 per second.
      const float value = stepMs > 0 ? speed * 1000.0f / static_cast<float>(stepMs) : 0.0f;
      fireDeathVolley(unit, deathWeapon, launch, aim, value, &model->transform.rotation);
    }
  }
  // Set with or without a volley. The next actuate of a brain that is on stops the motion and
  // clears the state.
  d_state = ACT_DIE;
  d_orderTime = now();
}
