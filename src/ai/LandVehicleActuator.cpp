/*
 * Carries out a land vehicle's orders by steering its motion controller and firing its weapon. The
 * order methods only record a state, a heading and a time limit; actuate then works on that state
 * each step and sets ACT_NONE when the order is done. An attack is built from such orders: it asks
 * for a drive, a turn or a short wait until the vehicle can fire, so attack has to be called again
 * after each of them. Moves also brake for bends by comparing the physics' speed with limits from
 * the path's corridor. Death tosses the wreck through a separate death weapon.
 */
#include "ai/LandVehicleActuator.h"

#include "GameObjects/GameObjectBase.h"
#include "ai/AIMap.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AIWeapon.h"
#include "ai/Animal.h"
#include "ai/Motion.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/TurretController.h"
#include "ai/VehicleCornering.h"
#include "Physics/VehiclePhysics.h"
#include "ai/WorldMgr.h"
#include "ai/Brain.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/ElementTargeting.h"
#include "weapons/Weapon.h"

#include <algorithm>
#include <cmath>

namespace {

[[noreturn]] void landVehicleActuatorStop(const char* reason) {
  ASSERT_TEXT(0, "0");
  fatalStop(reason);
}

Vector3 unitTowards(const Vector3& from, const Vector3& to) {
  Vector3 d = to - from;
  return d.normalise();
}

}  // namespace

CBrain* CLandVehicleActuator::brain() const { return dynamic_cast<CBrain*>(d_pBrain); }

void CLandVehicleActuator::steer(float speed) {
  if (CObjAnimInstance* motion = d_pBrain->getMotionController()) motion->steer(d_heading, speed);
}

// A brain that is not a CBrain gets no call here, and the order then simply ends.
void CLandVehicleActuator::loseTarget() {
  if (CBrain* b = brain()) b->reevaluate();
}

void CLandVehicleActuator::actuate() {
  if (!d_pBrain->isOn()) return;
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  switch (d_state) {
    case ACT_MOVE:
      // The limit is a point in time set by moveTo, so a move ends after its duration whether or
      // not the vehicle got anywhere.
      if (now() > d_orderTime) {
        d_state = ACT_NONE;
      } else if (motion && !d_routeMove && slidesOnTurning() &&
                 flatAngleBetween(motion->d_physical.forward, d_heading) > CORNERING_FULL_ANGLE) {
        // Off the route's own move, a sharp turn waits until the vehicle has braked.
        motion->steer(motion->d_physical.forward, 0.0f);
      } else {
        // Braking still steers along the ordered heading and only the speed drops to 0, so the
        // move goes on by itself once corneringBrakes lets go.
        steer(corneringBrakes() ? 0.0f : d_run ? d_runSpeed : d_walkSpeed);
      }
      break;
    case ACT_MOVE_DIRECT:
      if (directMoveStep()) d_state = ACT_NONE;
      break;
    case ACT_LOOK:
    case ACT_FEED:
      // These gestures have nothing to play here, so they end on the first step.
      d_state = ACT_NONE;
      break;
    case ACT_ATTACK:
      attackStep();
      break;
    case ACT_WAIT:
      // Waiting has no end of its own; it lasts until another order replaces the state.
      if (motion) motion->stop();
      break;
    case ACT_STAND_FAST:
      if (now() > d_standFastUntil) d_state = ACT_NONE;
      if (motion) motion->stop();
      break;
    case ACT_DIE:
      // The volley was already fired in die, so this state lasts a single step.
      d_state = ACT_NONE;
      if (motion) motion->stop();
      break;
    case ACT_TURN_TO_FACE:
      // While too fast to turn, the vehicle is held on its present forward direction and braked;
      // only then is it steered to the new heading at speed 0, which turns it on the spot.
      if (motion && slidesOnTurning())
        motion->steer(motion->d_physical.forward, 0.0f);
      else
        steer(0.0f);
      if (isFacing(d_heading)) {
        d_state = ACT_NONE;
        if (motion) motion->stop();
      }
      break;
    case ACT_NONE:
      break;
    default:
      landVehicleActuatorStop("A land vehicle's actuator is in a state it does not use");
  }
}

bool CLandVehicleActuator::directMoveStep() {
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  if (!motion) return false;
  // The distance is taken in all three axes, so a difference in height counts towards it. Only the
  // stored heading is steered along; it is not aimed anew at the goal on the way.
  const Vector3 d = motion->d_physical.position - d_goalPos;
  if (d.lengthSquared() <= ARRIVAL_DISTANCE * ARRIVAL_DISTANCE) {
    motion->stop();
    stop();
    return true;
  }
  steer(d_run ? d_runSpeed : d_walkSpeed);
  return false;
}

void CLandVehicleActuator::goRound(const Vector3& direction, std::uint32_t durationMs) {
  moveTo(direction, durationMs, 2);
  // The flag is set after moveTo, which clears it. While it is set, corneringBrakes does not brake
  // this move.
  d_goingRound = true;
}

void CLandVehicleActuator::moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) {
  d_routeMove = false;
  d_goingRound = false;
  d_heading = direction;
  d_state = ACT_MOVE;
  // The limit is absolute: an order of 3000 ms given at 10000 runs until the clock passes 13000.
  d_orderTime = now() + durationMs;
  d_turnDone = false;
  d_moving = true;
  switch (pace) {
    case 0: d_run = true; break;
    case 1: d_run = false; break;
    // Pace 2 keeps the run or walk choice of the order before.
    case 2: break;
    default: landVehicleActuatorStop("A move was asked at an unknown pace");
  }
  d_newOrder = true;
}

void CLandVehicleActuator::moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace,
                                  const Vector3&) {
  moveTo(direction, durationMs, pace);
  // The shorter moveTo clears this flag, so it can only be set after that call. It marks the move
  // as the route's own, which makes corneringBrakes look ahead to the next bend.
  d_routeMove = true;
}

// Gives true when the vehicle must slow down for its route. The route's own move is held to a
// speed limit, another move is checked for sliding out of the corridor, and without an active path
// or vehicle physics nothing brakes.
bool CLandVehicleActuator::corneringBrakes() const {
  const auto* motion = dynamic_cast<const CGroundVehicleMotion*>(d_pBrain->getMotionController());
  if (!motion || !motion->d_pVehiclePhysics) return false;
  CGameObject* unit = body();
  CPathFollower* follower = unit ? unit->getPathFollower() : nullptr;
  if (!follower || !follower->isPathActive()) return false;
  const TWaypointData* targetData = follower->getTargetWaypointData();
  const Vector3* target = follower->getTargetWaypoint(nullptr);
  if (!targetData || !target) return false;
  const CVehiclePhysics& physics = *motion->d_pVehiclePhysics;
  const Vector3& position = motion->d_physical.position;
  if (d_goingRound) return false;
  if (!d_routeMove) {
    // Another move on the route (a drive to a firing position, a step aside) stops before
    // the vehicle slides out of the corridor of the leg it is on.
    std::int32_t fromIdx = -1;
    const Vector3* from = follower->getPreviousWaypoint(&fromIdx) ? follower->getWaypointPosition(fromIdx) : nullptr;
    if (!from) return false;
    // A leg is only as wide as its narrower end: radii of 300 and 200 give a corridor of 200.
    float corridor = targetData->radius;
    if (const CPath* path = getWorldMgr()->getPathMgr()->getPath(follower->d_pathIdx))
      corridor = std::min(corridor, path->pWaypointData[fromIdx].radius);
    return stopsOutsideCorridor(corneringFor(physics.getDefinition(), corridor), *from, *target, position,
                                physics.getVelocity());
  }
  std::int32_t nextIdx = -1;
  Vector3 next;
  // A follower that is holding has no bend ahead to prepare for. The next waypoint's data is read
  // below only because this call succeeded.
  const bool turnsAhead = !follower->d_holding && follower->getNextWaypoint(&nextIdx, &next);
  float corridor = targetData->radius;
  if (turnsAhead) corridor = std::min(corridor, follower->getNextWaypointData()->radius);
  const TCornering cornering = corneringFor(physics.getDefinition(), corridor);
  // The first limit is for the turn still to be made now, from the hull's forward direction to the
  // ordered heading.
  float limit = headingSpeedLimit(cornering, flatAngleBetween(motion->d_physical.forward, d_heading));
  if (turnsAhead) {
    const Vector3 toTarget = *target - position;
    const float distance = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y);
    // The second limit is for the bend at the target waypoint, given the flat distance left to it.
    // The lower one wins, so an easy heading now does not hide a sharp turn ahead.
    limit = std::min(limit, approachSpeedLimit(cornering, flatAngleBetween(toTarget, next - *target), distance));
  }
  // The absolute speed makes the limit hold in reverse too.
  return std::fabs(physics.getSpeed()) >= limit;
}

bool CLandVehicleActuator::slidesOnTurning() const {
  const auto* motion = dynamic_cast<const CGroundVehicleMotion*>(d_pBrain->getMotionController());
  if (!motion || !motion->d_pVehiclePhysics) return false;
  CGameObject* unit = body();
  CPathFollower* follower = unit ? unit->getPathFollower() : nullptr;
  if (!follower || !follower->isPathActive() || follower->d_holding) return false;
  const TWaypointData* targetData = follower->getTargetWaypointData();
  if (!targetData) return false;
  const CVehiclePhysics& physics = *motion->d_pVehiclePhysics;
  // Only the target waypoint's corridor counts here, and a speed of exactly turnSpeed still passes
  // as slow enough to turn.
  return std::fabs(physics.getSpeed()) > corneringFor(physics.getDefinition(), targetData->radius).turnSpeed;
}

void CLandVehicleActuator::standFast(std::uint32_t durationMs) {
  ASSERT_TEXT(durationMs > 0, "time>0");
  stop();
  // The state is set after stop() so that it replaces whatever state stop() leaves.
  d_state = ACT_STAND_FAST;
  d_standFastUntil = now() + durationMs;
}

void CLandVehicleActuator::turnToFace(const Vector3* direction) {
  d_run = false;
  d_state = ACT_TURN_TO_FACE;
  ASSERT_TEXT(direction, "pDir");
  if (direction) d_heading = *direction;
  d_newOrder = true;
}

// Returns the drive time in milliseconds to where the element can fire and sets the heading for
// it. The result is 0 when the target is already between the minimum and the fire range, or when
// there is no weapon or no speed to go by.
std::uint32_t CLandVehicleActuator::approachFiringPosition(const TSensedObject& target, std::int32_t element,
                                                          Vector3* heading) {
  *heading = target.d_direction;
  if (!d_pWeapon || !d_pWeapon->d_pW) return 0;
  float minRange = 0.0f;
  d_pWeapon->d_pW->getElementMinRange(&minRange, element);
  const float gap = std::sqrt(static_cast<float>(target.d_gapSq));
  const float fireRange = getFireRange(element, d_pWeapon, body());
  float drive = 0.0f;
  if (gap > fireRange) {
    drive = gap - fireRange;
  } else if (gap < minRange) {
    // Too close for the element: back off to its minimum range.
    drive = minRange - gap;
    *heading = Vector3(-heading->x, -heading->y, -heading->z);
  }
  const float speed = approachSpeed();
  if (drive <= 0.0f || speed <= 0.0f) return 0;
  // With a gap of 500, a fire range of 400 and a speed of 40 a second, the drive is 100 units and
  // takes 2500 ms.
  return static_cast<std::uint32_t>(drive / speed * 1000.0f);
}

float CLandVehicleActuator::approachSpeed() const {
  // The vehicle controllers, on the ground and in the air, move at their physics' top speed,
  // a distance per logic step, whatever speed they are asked for: timed at the run speed (a
  // distance per second), a drive of a few hundred units ran on for the whole two seconds,
  // thousands of units past the firing position and over the hills beyond.
  auto* vehicle = dynamic_cast<CVehicleMotion*>(d_pBrain->getMotionController());
  if (vehicle && vehicle->d_pVehiclePhysics) {
    const float perStep = vehicle->d_pVehiclePhysics->getDefinition().topspeed;
    const std::uint32_t stepMs = getProjData()->getFrameTime();
    // Turns a distance per step into one per second: a top speed of 2 at 50 ms a step gives 2 *
    // 1000 / 50 = 40.
    if (perStep > 0.0f && stepMs > 0) return perStep * 1000.0f / static_cast<float>(stepMs);
  }
  return d_runSpeed;
}

// Gives one order for each call, in a fixed sequence: drive into range, turn to the target, wait
// for the element, fire. True means an order was given, not that a shot was fired; false means no
// target or no usable element.
bool CLandVehicleActuator::attack(const TSensedObject* target) {
  ASSERT_TEXT(d_pBrain, "d_pBrain");
  if (!target || !target->getGameObject()) {
    loseTarget();
    return false;
  }
  d_target = *target;
  d_weaponElement = chooseElement(&d_target, d_pWeapon, true, body(), nullptr);
  if (d_weaponElement == AI_WEAPON_NO_ELEMENT) d_weaponElement = chooseElement(&d_target, d_pWeapon, false, body(), nullptr);
  if (d_weaponElement == AI_WEAPON_NO_ELEMENT) return false;

  const std::uint32_t approachMs = approachFiringPosition(d_target, d_weaponElement, &d_heading);
  // Short drives are skipped, since otherwise small changes of the gap would keep the vehicle
  // moving instead of firing. Long ones are capped, so the next attack call measures the gap
  // afresh.
  if (approachMs > NEAR_ENOUGH_MS) {
    moveTo(d_heading, std::min(approachMs, MAX_APPROACH_MS), 0);
    return true;
  }
  Vector3 targetPosition;
  d_target.getGameObject()->GetCurrentPosition(targetPosition);
  d_heading = attackHeading(targetPosition);
  if (!facesForAttack(d_heading)) {
    turnToFace(&d_heading);
    return true;
  }
  if (!isElementReady(d_weaponElement, d_pWeapon)) {
    standFast(NOT_READY_WAIT_MS);
    return true;
  }
  d_state = ACT_ATTACK;
  // Has the next attackStep check the line of fire once before the shot; clearing d_fired arms the
  // shot itself.
  d_aimPending = true;
  d_fired = false;
  d_orderTime = now();
  return true;
}

Vector3 CLandVehicleActuator::attackHeading(const Vector3& targetPosition) {
  return unitTowards(*getMyPosition(), targetPosition);
}

bool CLandVehicleActuator::facesForAttack(const Vector3& heading) { return isFacing(heading); }

// Runs at the start of an attack, as the target may have gone or something may have moved into the
// line since the order. On false the state is already ACT_NONE and the caller must not go on.
bool CLandVehicleActuator::aimCheck() {
  CGameObject* target = d_target.getGameObject();
  if (!target) {
    loseTarget();
    d_state = ACT_NONE;
    return false;
  }
  const Weapon* w = d_pWeapon ? d_pWeapon->d_pW : nullptr;
  // The line of fire matters only to elements that ask for it, and it can be tested only with the
  // brain's senses at hand.
  if (w && w->elementChecksLineOfSight(d_weaponElement)) {
    CBrain* b = brain();
    if (b && b->getSenses() && !isFireLineClear(&d_target, b->getSenses(), blockerFilter(), body())) {
      d_pWeapon->d_target = 0xFFFFFFFFu;
      d_state = ACT_NONE;
      d_attackAbandoned = true;
      return false;
    }
  }
  Vector3 targetPosition;
  target->GetCurrentPosition(targetPosition);
  d_goalPos = *getMyPosition();
  d_heading = unitTowards(d_goalPos, targetPosition);
  return true;
}

// Expects d_pWeapon and its d_pW to be set, which attackStep checks before calling.
bool CLandVehicleActuator::fireShot() {
  CGameObject* target = d_target.getGameObject();
  if (!target) {
    loseTarget();
    d_state = ACT_NONE;
    return false;
  }
  auto* unit = dynamic_cast<CAnimal*>(body());
  CTurretController* turret = unit ? unit->d_pTurretController : nullptr;
  Weapon* w = d_pWeapon->d_pW;
  if (turret && !turretAimed(turret, d_weaponElement)) {
    // Clearing the flag makes attackStep try again on the next step, so the attack lasts while the
    // turret is still swinging round.
    d_fired = false;
    return false;
  }
  if (!mayFire()) return false;
  Vector3 targetPosition;
  target->GetCurrentPosition(targetPosition);
  // Without a turret the shot starts at the vehicle's own position, with one at the muzzle, and
  // the heading is then worked out from that point.
  Vector3 launch = *getMyPosition();
  if (turret) {
    TCascadedNode muzzle;
    turret->getMuzzleTransform(&muzzle);
    launch = muzzle.translation;
    turret->startFiringAnim();
  }
  d_heading = unitTowards(launch, targetPosition);
  w->fireAtObject(launch, targetPosition, 0.0f, d_weaponElement, d_target.d_handle, nullptr);
  return true;
}

bool CLandVehicleActuator::turretAimed(CTurretController* turret, std::int32_t element) {
  const Weapon* w = d_pWeapon ? d_pWeapon->d_pW : nullptr;
  const WeaponElementDef* e = w ? w->getElement(element) : nullptr;
  const ElementTargeting* targeting = e ? e->getTargeting() : nullptr;
  const bool homing = targeting && (targeting->kind == 1 || targeting->kind == 2);
  // The turret's own tolerance is kept here and put back after the test, so the wider one holds
  // for this single question.
  const float tolerance = turret->getAimTolerance();
  // Homing shots find their own way: the turret need only point roughly at the target.
  if (homing) turret->setAimTolerance(TURRET_FIRE_TOLERANCE);
  const bool aimed = turret->isAimed();
  turret->setAimTolerance(tolerance);
  return aimed;
}

void CLandVehicleActuator::attackStep() {
  if (d_aimPending) {
    if (!aimCheck()) return;
    d_aimPending = false;
  }
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  if (motion) motion->stop();
  if (!d_fired) {
    // Set before the shot is tried, so that fireShot can clear it again when the turret is not yet
    // on target.
    d_fired = true;
    if (motion) motion->stop();
    if (!d_pWeapon || !d_pWeapon->d_pW) return;
    if (!fireShot()) return;
  }
  const Weapon* w = d_pWeapon ? d_pWeapon->d_pW : nullptr;
  // The attack ends only when the element shows it has fired, by reloading or recoiling.
  if (w && (w->isElementReloading(d_weaponElement) || w->isElementRecoiling(d_weaponElement))) d_state = ACT_NONE;
}

void CLandVehicleActuator::die() {
  // The state is set before the early returns below, so a unit without a death weapon still goes
  // through its dying step.
  d_state = ACT_DIE;
  d_orderTime = now();
  auto* unit = dynamic_cast<CAnimal*>(body());
  Weapon* deathWeapon = unit ? unit->d_pDeathWeapon : nullptr;
  if (!deathWeapon) return;
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  auto* vehicle = dynamic_cast<CVehicleMotion*>(motion);
  CModelInst* model = vehicle ? vehicle->d_pModelInst : nullptr;
  ASSERT_TEXT(model, "pModelInst");
  if (!model || !motion) return;
  Vector3 launch = model->transform.translation;
  // A body resting on its corners across a crest has its origin under the crest: a hull tossed
  // from there falls through ground it never meets and leaves no wreck. It starts just above.
  if (const CAIMap* map = getWorldMgr()->getAIMap()) {
    const float ground = map->getGroundHeight(launch.x, launch.y, nullptr);
    // With the ground at 15 and the origin at 12, the launch moves up to 16. A negative ground
    // height is not used.
    if (ground >= 0.0f && launch.z < ground + 1.0f) launch.z = ground + 1.0f;
  }
  // The aim point lies further ahead the faster the vehicle was: speed 3 gives 30, while a
  // standing one still gets 10 and so a usable direction.
  const float reach = std::max(10.0f * motion->d_physical.currentSpeed, 10.0f);
  const Vector3 aim = launch + motion->d_physical.forward * reach;
  fireDeathVolley(unit, deathWeapon, launch, aim, reach, &model->transform.rotation);
}

void CLandVehicleActuator::fireDeathVolley(CAnimal* unit, Weapon* deathWeapon, const Vector3& launch,
                                           const Vector3& aim, float value, const Matrix3x3* rotation) {
  WeaponElementDef* first = deathWeapon->getElement(0);
  // Element 0 supplies the flags for the whole volley, or 0 if it is absent. A waypoint that
  // demands a wreck adds its own bits to them.
  std::uint32_t flags = first ? first->expiryCallbackValue : 0u;
  if (CPathFollower* follower = unit->getPathFollower(); follower && follower->isPathActive()) {
    const TWaypointData* waypoint = follower->getTargetWaypointData();
    if (waypoint && (waypoint->flags & WAYPOINT_ALWAYS_WRECK)) flags |= ALWAYS_WRECK_FLAGS;
  }
  for (std::int32_t i = 0; i < MAX_WEAPON_ELEMENTS; ++i) {
    WeaponElementDef* e = deathWeapon->getElement(i);
    // Element slots can be empty, so all of them are tried and the gaps skipped.
    if (!e) continue;
    e->expiryCallbackValue = flags;
    Vector3 target = aim;
    deathWeapon->fireAtObject(launch, target, value, i, 0, rotation);
  }
  // The weapon is run through several updates within this one call, each as long as the current
  // frame, so the volley does not depend on later steps of the dying unit.
  for (std::int32_t i = 0; i < DEATH_VOLLEY_UPDATES; ++i) deathWeapon->update(getProjData()->getFrameTime());
}
