// The shared parts of the behaviour states and the states of waiting, fleeing, keeping with
// the herd and following routes (see the header).
#include "ai/BehaviourStates.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/Events.h"
#include "ai/Actuator.h"
#include "ai/Animal.h"
#include "ai/Brain.h"
#include "ai/FleeDirection.h"
#include "ai/Herd.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/WorldState.h"
#include "global/DebugText.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"

#include <cmath>
#include <cstdio>

// ---------------------------------------------------------------------------------------
// Shared

CWorldState* CBehaviourState::world() const { return d_pBrain->getWorldState(); }

// The cast is unchecked: a brain that runs these states must have a CActuator as its actuator.
CActuator* CBehaviourState::actuator() const {
  return static_cast<CActuator*>(d_pBrain->getActuator());
}

CGameObject* CBehaviourState::body() const { return d_pBrain->getOurGameObject(); }

// May be null for a body that follows no paths; the helpers below treat that as "no" to their
// question.
CPathFollower* CBehaviourState::follower() const { return body()->getPathFollower(); }

// Without a motion controller the unit is taken to be at the origin, facing along x as forward()
// has it, so callers get usable vectors without testing.
Vector3 CBehaviourState::position() const {
  CObjAnimInstance* m = d_pBrain->getMotionController();
  return m ? m->d_physical.position : Vector3();
}

Vector3 CBehaviourState::forward() const {
  CObjAnimInstance* m = d_pBrain->getMotionController();
  return m ? m->d_physical.forward : Vector3(1.0f, 0.0f, 0.0f);
}

bool CBehaviourState::dead() const { return world()->d_amDead; }

bool CBehaviourState::followOnly() const {
  CPathFollower* f = follower();
  return f && f->isFollowOnly();
}

bool CBehaviourState::onPath() const {
  CPathFollower* f = follower();
  // A path index of -1 means that the unit has no path.
  return f && f->d_pathIdx != -1;
}

bool CBehaviourState::holding() const {
  CPathFollower* f = follower();
  return f && f->d_holding != 0;
}

bool CBehaviourState::offPath() const {
  CPathFollower* f = follower();
  return f && f->d_outside != 0;
}

// A body that is not a CAnimal can never be held.
bool CBehaviourState::held() const {
  auto* unit = dynamic_cast<CAnimal*>(body());
  return unit && unit->isHeld();
}

bool CBehaviourState::brainDefaulting() const { return d_pBrain->d_inDefault; }

std::uint32_t CBehaviourState::now() { return getProjData()->getTime(); }

void CBehaviourState::traceUnit(const char* what) const {
  if (!traceEnabled()) return;
  CGameObject* unit = body();
  const char* name = unit->getInstanceName() ? unit->getInstanceName() : unit->getTypeName();
  const Vector3 at = position();
  trace("unit %08x %s %s at %.0f %.0f", static_cast<unsigned>(unit->getResourceHandle()), name, what, at.x, at.y);
}

// Asks for a new choice without stopping the actuator, so a movement under way carries on, unlike
// in end().
bool CBehaviourState::plainEnd(CFStateData* data) {
  data->type = CFStateData::SELECT;
  return false;
}

// Returning true keeps the state in its present phase; returning false goes with a new phase in
// data->type. sharedDefault() is asked before the idle test, so a state that is no longer allowed
// goes straight to SELECT and skips its END phase.
bool CBehaviourState::during(CFStateData* data) {
  if (!sharedDefault(data)) {
    data->type = CFStateData::SELECT;
    return false;
  }
  if (actuator()->isIdle()) {
    data->type = CFStateData::END;
    return false;
  }
  return true;
}

// Stops the actuator before the next choice, so the next state does not inherit a command still
// running.
bool CBehaviourState::end(CFStateData* data) {
  actuator()->stop();
  data->type = CFStateData::SELECT;
  return false;
}

// Returns the y at which the next text can be drawn; a line takes 10 units, and the overrides keep
// to the same rule.
std::int32_t CBehaviourState::debugText(std::int32_t x, std::int32_t y) {
  drawDebugText(name(), x, y);
  return y + 10;
}

namespace {

// For formats with exactly three floating-point values; text beyond 127 characters is cut off.
void drawLine(std::int32_t x, std::int32_t y, const char* format, double a, double b, double c) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c);
  drawDebugText(line, x, y);
}

// Direction turned about the vertical axis; a positive angle turns clockwise seen from above.
Vector3 turnedClockwise(const Vector3& d, float degrees) {
  // The vector (1, 0, 0) turned by 90 degrees gives (0, -1, 0). The height component is dropped,
  // so the result lies level.
  const float a = degrees * 3.14159265f / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  return Vector3(d.x * c + d.y * s, -d.x * s + d.y * c, 0.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Killed

bool CKilledState::test(CFStateData*) { return dead(); }

// The death event is sent here because this phase is passed once per death, whereas DURING and END
// can run for many frames.
bool CKilledState::begin(CFStateData* data) {
  actuator()->die();
  if (CEvents* events = body()->getMssgHandler()) events->triggerEvent(0);
  data->type = CFStateData::DURING;
  return false;
}

bool CKilledState::during(CFStateData* data) {
  // Waits for the dying action to finish, unless the brain is switched off, in which case waiting
  // for the actuator is given up.
  if (!actuator()->isIdle() && d_pBrain->isOn()) return true;
  // The removal delay counts from this moment, when the dying is over, and not from the kill.
  d_deathTime = now();
  data->type = CFStateData::END;
  return false;
}

// Returns true on all paths and leaves data->type alone, so a dead unit stays in this phase and is
// never given another state from here.
bool CKilledState::end(CFStateData*) {
  CGameObject* me = body();
  if (me->d_queuedForDeletion) return true;  // the corpse is left once
  // With a death time of 10000 and a delay of 5000 the body stays through 14999 and goes at 15000.
  // skipRemovalDelay() removes it without that wait.
  if (!me->skipRemovalDelay() && now() - d_deathTime < me->getRemovalDelay()) return true;
  // Called before the object is queued for deletion, while the unit is still whole.
  me->onRemoval();
  if (theObjectManager) theObjectManager->queueDelete(me);
  return true;
}

// ---------------------------------------------------------------------------------------
// Wait

bool CWaitState::test(CFStateData*) {
  // A brain in default mode gets this state whatever the senses report, except for a dead unit.
  // d_defaulting keeps that true after the brain's flag drops, until end() clears it.
  if ((brainDefaulting() || d_defaulting) && !dead()) return true;
  const CWorldState* ws = world();
  return !ws->d_enemySeen && !ws->d_amDead && !ws->d_enemyHeard && ws->d_ownKindSeparation == 1 && !followOnly();
}

void CWaitState::chooseActivity() {
  const std::int32_t previous = d_activity;
  // Drawn once, before the loop: in about one case in ten the activity comes from 0 to 2,
  // otherwise from 0 and 1.
  const std::int32_t r = crt::rand() % 10;
  std::int32_t activity;
  do {
    activity = r == 1 ? crt::rand() % 3 : crt::rand() % 2;
  } while ((activity == LOOKING || activity == TURNING) && activity == previous);
  d_activity = activity;
  switch (activity) {
    case WAITING:
      // Lasts 1500 to 2999 ms; during() compares this end time with the clock.
      d_activityEnd = now() + 1500 + static_cast<std::uint32_t>(crt::rand() % 1500);
      actuator()->stop();
      break;
    case FEEDING:
      d_activityEnd = now() + 1500 + static_cast<std::uint32_t>(crt::rand() % 1500);
      actuator()->feed();
      break;
    case LOOKING:
    case TURNING: {
      // Even odds for a turn of 60 degrees to either side; the negative angle is the anticlockwise
      // one.
      const float angle = crt::rand() % 2 == 1 ? -60.0f : 60.0f;
      d_desiredDirection = turnedClockwise(forward(), angle);
      actuator()->turnToFace(&d_desiredDirection);
      d_turnStarted = true;
      break;
    }
    default:
      assertFailed("0", __FILE__, __LINE__);
      fatalStop("Wait State: an activity outside waiting, feeding, looking and turning was chosen");
  }
}

bool CWaitState::begin(CFStateData* data) {
  chooseActivity();
  data->type = CFStateData::DURING;
  // Remembers that the state was entered by default, since the brain's own flag may change while
  // the state runs.
  if (brainDefaulting()) d_defaulting = true;
  actuator()->stop();
  return false;
}

bool CWaitState::during(CFStateData* data) {
  if (!sharedDefault(data)) {
    data->type = CFStateData::SELECT;
    return false;
  }
  // Waiting and feeding end by the clock, looking and turning when the actuator falls idle.
  switch (d_activity) {
    case WAITING:
    case FEEDING:
      if (now() > d_activityEnd) {
        data->type = CFStateData::END;
        return false;
      }
      // The feeding command is given again on each call until the time is up.
      if (d_activity == FEEDING) actuator()->feed();
      return true;
    case LOOKING:
      if (!actuator()->isIdle()) return true;
      // Looking has two steps, both ending with an idle actuator. The first idle, with
      // d_turnStarted set, means the turn is done and starts the look; the second finds the flag
      // clear and ends the state.
      if (d_turnStarted) {
        actuator()->look();
        d_turnStarted = false;
        return true;
      }
      data->type = CFStateData::END;
      return false;
    case TURNING:
      if (!actuator()->isIdle()) return true;
      data->type = CFStateData::END;
      return false;
    default:
      return true;
  }
}

bool CWaitState::end(CFStateData* data) {
  actuator()->stop();
  data->type = CFStateData::SELECT;
  // Drops the remembered default, so the next test() depends on the brain's flag and the senses
  // again.
  d_defaulting = false;
  return false;
}

std::int32_t CWaitState::debugText(std::int32_t x, std::int32_t y) {
  char line[128];
  std::snprintf(line, sizeof line, "Wait State - defaulting %i", d_defaulting ? 1 : 0);
  drawDebugText(line, x, y);
  const int turn = d_turnStarted ? 1 : 0;
  switch (d_activity) {
    case WAITING: std::snprintf(line, sizeof line, "activity - waiting"); break;
    case FEEDING: std::snprintf(line, sizeof line, "activity - feeding"); break;
    case LOOKING: std::snprintf(line, sizeof line, "activity - looking - turn started %i", turn); break;
    case TURNING: std::snprintf(line, sizeof line, "activity - turning - turn started %i", turn); break;
    default: std::snprintf(line, sizeof line, "activity - buggered"); break;
  }
  drawDebugText(line, x + 4, y + 10);
  // The direction lines make sense only for activities that turn; the returned y grows by 20
  // without them and by 40 with them.
  if (d_activity != LOOKING && d_activity != TURNING) return y + 20;
  const Vector3 f = forward();
  drawLine(x + 8, y + 20, "actual %.2f, %.2f, %.2f", f.x, f.y, f.z);
  drawLine(x + 8, y + 30, "desired %.2f, %.2f, %.2f", d_desiredDirection.x, d_desiredDirection.y, d_desiredDirection.z);
  return y + 40;
}

// ---------------------------------------------------------------------------------------
// Run Away heard

bool CRunAwayHeardState::test(CFStateData*) {
  // While the time set by sharedDefault() has not passed, the state refuses even a heard enemy, so
  // another state can bring the unit back to its path.
  if (d_suppressedUntil > now()) return false;
  d_suppressedUntil = 0;
  const CWorldState* ws = world();
  return ws->d_enemyHeard && !ws->d_amDead && ws->d_ownKindSeparation != 2 && !followOnly() && !held();
}

// A false result makes the shared during() leave for a new choice. An enemy no longer heard is not
// a reason: once begun, the flight runs its course unless the unit dies, is held, reaches
// separation 2 or leaves its corridor.
bool CRunAwayHeardState::sharedDefault(CFStateData*) {
  if (onPath() && offPath()) {
    // Fleeing took the unit out of its path's corridor: let it go back before fleeing again.
    d_suppressedUntil = now() + OFF_PATH_SUPPRESSION_MS;
    return false;
  }
  const CWorldState* ws = world();
  return !ws->d_amDead && ws->d_ownKindSeparation != 2 && !held();
}

bool CRunAwayHeardState::begin(CFStateData* data) {
  const TSensedObject* enemy = world()->d_pClosestEnemy;
  ASSERT_TEXT(enemy, "d_pBrain->getWorldState()->getClosestEnemy()");
  // Flees for 3000 to 5999 ms.
  const std::uint32_t duration = 3000 + static_cast<std::uint32_t>(crt::rand() % 3000);
  // d_direction points towards the enemy, so it is reversed. With no closest enemy the unit runs
  // on the way it faces.
  const Vector3 away = enemy ? enemy->d_direction * -1.0f : forward();
  // Away from the enemy, but not off the landscape: a unit that leaves it is deleted.
  const float reach = actuator()->d_runSpeed * static_cast<float>(duration) / 1000.0f;
  actuator()->moveTo(fleeDirectionOnMap(position(), away, reach, mapSide()), duration, 0);
  traceUnit("runs away");
  data->type = CFStateData::DURING;
  return false;
}

// ---------------------------------------------------------------------------------------
// Advanced Lonely

bool CAdvancedLonelyState::test(CFStateData*) {
  // Needs others of its kind, as begin() heads for their position. Separation 1 is also accepted
  // by the waiting states, so there the choice between them is not settled by these tests.
  const CWorldState* ws = world();
  return !ws->d_enemySeen && !ws->d_amDead && !ws->d_enemyHeard && ws->d_numOwnKind > 0 && !followOnly() &&
         (ws->d_ownKindSeparation == 0 || ws->d_ownKindSeparation == 1) && !held();
}

bool CAdvancedLonelyState::begin(CFStateData* data) {
  const CWorldState* ws = world();
  ASSERT_TEXT(ws->d_numOwnKind > 0, "d_pBrain->getWorldState()->getNumOwnKind()>0");
  // A short leg of 500 to 999 ms: the heading is fixed here, and the herd's position may change
  // meanwhile.
  const std::uint32_t duration = 500 + static_cast<std::uint32_t>(crt::rand() % 500);
  Vector3 direction = ws->d_ownKindPos - position();
  direction.normalise();
  // Separation 0 moves at pace 0, separation 1 at pace 1.
  actuator()->moveTo(direction, duration, ws->d_ownKindSeparation == 0 ? 0 : 1);
  data->type = CFStateData::DURING;
  return false;
}

std::int32_t CAdvancedLonelyState::debugText(std::int32_t x, std::int32_t y) {
  drawDebugText(name(), x, y);
  const Vector3& p = world()->d_ownKindPos;
  char line[128];
  std::snprintf(line, sizeof line, "avg herd pos %i, %i, %i", static_cast<int>(p.x), static_cast<int>(p.y),
                static_cast<int>(p.z));
  drawDebugText(line, x + 4, y + 10);
  return y + 20;
}

// ---------------------------------------------------------------------------------------
// Basic Wait

bool CBasicWaitState::test(CFStateData*) {
  // Works with d_defaulting as CWaitState does, but an enemy that is seen and not heard does not
  // rule this state out.
  if ((brainDefaulting() || d_defaulting) && !dead()) return true;
  const CWorldState* ws = world();
  return !ws->d_enemyHeard && !ws->d_amDead && !followOnly() && ws->d_ownKindSeparation == 1;
}

bool CBasicWaitState::begin(CFStateData* data) {
  // Waits 500 to 999 ms.
  d_waitEnd = now() + 500 + static_cast<std::uint32_t>(crt::rand() % 500);
  data->type = CFStateData::DURING;
  actuator()->stop();
  if (brainDefaulting()) d_defaulting = true;
  return false;
}

// The clock alone ends the wait; an idle actuator is normal here, since begin() stopped it, and
// must not count as finished.
bool CBasicWaitState::during(CFStateData* data) {
  if (!sharedDefault(data)) {
    data->type = CFStateData::SELECT;
    return false;
  }
  if (now() > d_waitEnd) {
    data->type = CFStateData::END;
    return false;
  }
  return true;
}

bool CBasicWaitState::end(CFStateData* data) {
  actuator()->stop();
  data->type = CFStateData::SELECT;
  // Without this, one default entry would keep test() true for as long as the unit lives.
  d_defaulting = false;
  return false;
}

// ---------------------------------------------------------------------------------------
// herd route follower

bool CHerdRouteFollowerState::test(CFStateData*) {
  CHerd* herd = d_pBrain->getMyHerd();
  ASSERT_TEXT(herd, "d_pBrain->getMyHerd()");
  // A unit without a herd can never follow a herd route; a herd without a route is refused further
  // down.
  if (!herd) return false;
  const CWorldState* ws = world();
  const CHerdRoute* route = herd->getRoute();
  // A route stops being walked while its header's stop word is set.
  return !ws->d_enemySeen && !ws->d_amDead && !ws->d_enemyHeard && ws->d_ownKindSeparation == 1 && route &&
         route->d_numSteps > 0 && route->d_spare == 0 && !followOnly() && !held();
}

bool CHerdRouteFollowerState::begin(CFStateData* data) {
  CHerd* herd = d_pBrain->getMyHerd();
  ASSERT_TEXT(herd, "((CBrain *)d_pBrain)->getMyHerd()");
  // Starts from the unit's own position, so target has a defined value when there is no herd to
  // supply one.
  Vector3 target = position();
  if (herd) herd->getTargetPosition(target);
  Vector3 direction = target - position();
  direction.normalise();
  // A leg of 1500 ms at pace 1; the heading is worked out here, from the herd's target at this
  // moment.
  actuator()->moveTo(direction, 1500, 1);
  data->type = CFStateData::DURING;
  return false;
}

// ---------------------------------------------------------------------------------------
// path follower

bool CPathFollowerState::test(CFStateData*) { return !dead() && onPath() && !holding() && !held(); }

bool CPathFollowerState::begin(CFStateData* data) {
  CPathFollower* f = follower();
  const Vector3* target = f ? f->getTargetWaypoint(nullptr) : nullptr;
  // Without a waypoint the goal is the unit's own position, which makes the direction zero and
  // leads to the fallback below.
  const Vector3 goal = target ? *target : position();
  Vector3 direction = goal - position();
  // A vector this short has no usable direction and cannot be normalised, so the x axis stands in.
  if (std::fabs(direction.x) + std::fabs(direction.y) + std::fabs(direction.z) <= 1e-6f)
    direction = Vector3(1.0f, 0.0f, 0.0f);
  else
    direction.normalise();
  const TWaypointData* next = f ? f->getNextWaypointData() : nullptr;
  const std::uint32_t flags = next ? next->flags : 0;
  // Bit 0x08 gives pace 1 and wins over 0x04, which gives pace 0; neither gives 2. Flags of 0x0C
  // therefore mean pace 1, and missing waypoint data means pace 2.
  const std::int32_t pace = (flags & 0x08) ? 1 : (flags & 0x04) ? 0 : 2;
  actuator()->moveTo(direction, 500, pace, goal);
  data->type = CFStateData::DURING;
  return false;
}

bool CPathFollowerState::during(CFStateData* data) {
  // The shared part goes first: if it has already chosen SELECT or END, the unit must not be
  // steered any more.
  if (!CBehaviourState::during(data)) return false;
  CPathFollower* f = follower();
  const Vector3* target = f ? f->getTargetWaypoint(nullptr) : nullptr;
  if (!target) return true;
  // Outside the corridor (until the next choice hands the unit to the path error state, in
  // the kinds that have one for it), the follower's way back onto the path line.
  Vector3 direction = offPath() ? f->d_desiredDirection : *target - position();
  // Steers anew on each call, as the waypoint can change on the way. On top of the target there is
  // no direction to give, and the last heading stays.
  if (std::fabs(direction.x) + std::fabs(direction.y) + std::fabs(direction.z) > 1e-6f)
    actuator()->redirect(direction.normalise(), *target);
  return true;
}

std::int32_t CPathFollowerState::debugText(std::int32_t x, std::int32_t y) {
  drawDebugText(name(), x, y);
  CPathFollower* f = follower();
  std::int32_t index = 0;
  const Vector3* target = f ? f->getTargetWaypoint(&index) : nullptr;
  // Without a waypoint just the state's name is shown, and the returned y allows for that one
  // line.
  if (!target) return y + 10;
  Vector3 d = *target - position();
  const float distance = d.length();
  d.normalise();
  drawLine(x, y + 10, "tgt pos %.0f, %.0f, %.0f", target->x, target->y, target->z);
  drawLine(x, y + 20, "tgt dir %.2f, %.2f, %.2f", d.x, d.y, d.z);
  char line[128];
  std::snprintf(line, sizeof line, "tgt waypoint %i, distance %i", static_cast<int>(index), static_cast<int>(distance));
  drawDebugText(line, x, y + 30);
  return y + 40;
}

// ---------------------------------------------------------------------------------------
// path error

bool CPathErrorState::test(CFStateData*) {
  // Needs a path and a position outside its corridor; a dead or held unit is left to other states.
  if (dead() || !onPath() || !offPath() || held()) return false;
  // Two settings say which units this state takes: with d_acceptHolding off and d_acceptNotHolding
  // on, a unit that is holding is refused and one that is not is accepted.
  return (holding() && d_acceptHolding) || (!holding() && d_acceptNotHolding);
}

bool CPathErrorState::begin(CFStateData* data) {
  d_word = 0;
  CPathFollower* f = follower();
  const Vector3* target = f ? f->getTargetWaypoint(nullptr) : nullptr;
  const Vector3 goal = target ? *target : position();
  // The heading is the follower's way back to the path, while the goal handed over remains the
  // waypoint, so the two need not point the same way.
  const Vector3 direction = f ? f->d_desiredDirection : forward();
  actuator()->moveTo(direction, 500, 2, goal);
  data->type = CFStateData::DURING;
  return false;
}

bool CPathErrorState::during(CFStateData* data) {
  // Being back inside the corridor ends the correction at once, without waiting for the 500 ms
  // move to run out.
  if (!sharedDefault(data) || !offPath()) {
    data->type = CFStateData::SELECT;
    return false;
  }
  if (actuator()->isIdle()) {
    data->type = CFStateData::END;
    return false;
  }
  CPathFollower* f = follower();
  const Vector3* target = f ? f->getTargetWaypoint(nullptr) : nullptr;
  // The way back changes as the unit moves, so the follower's current direction is passed on at
  // each call.
  if (f && target) actuator()->redirect(f->d_desiredDirection, *target);
  return true;
}

std::int32_t CPathErrorState::debugText(std::int32_t x, std::int32_t y) {
  drawDebugText(name(), x, y);
  CPathFollower* f = follower();
  const Vector3* target = f ? f->getTargetWaypoint(nullptr) : nullptr;
  if (!target) return y + 10;
  drawLine(x, y + 10, "tgt pos %.0f, %.0f, %.0f", target->x, target->y, target->z);
  // f needs no test here: a target can only have come from an existing follower.
  const Vector3& d = f->d_desiredDirection;
  drawLine(x, y + 20, "tgt dir %.2f, %.2f, %.2f", d.x, d.y, d.z);
  return y + 30;
}
