// The behaviour states that deal with other objects: avoiding what is close, firing at the
// closest enemy and chasing it (see BehaviourStates.h).
#include "ai/BehaviourStates.h"

#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AIWeapon.h"
#include "ai/Actuator.h"
#include "ai/Brain.h"
#include "ai/DefaultAI.h"
#include "ai/FleeDirection.h"
#include "ai/LandVehicleActuator.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/UnitActuator.h"
#include "ai/Component.h"
#include "utility/vectormath.h"
#include "ai/WorldState.h"
#include "global/DebugText.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "weapons/Weapon.h"

#include <cmath>
#include <cstdio>

namespace {

bool centreAndRadius(CGameObject* object, Vector3* centre, float* radius) {
  CCollisionObject* c = object ? object->d_pCollisionObject : nullptr;
  return c && c->getPosition(centre) && c->getBoundingRadius(radius);
}

void drawVector(std::int32_t x, std::int32_t y, const char* format, const Vector3& v) {
  char line[128];
  std::snprintf(line, sizeof line, format, v.x, v.y, v.z);
  drawDebugText(line, x, y);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Avoiding

bool CAvoidingState::test(CFStateData*) {
  CWorldState* ws = world();
  if (ws->d_amDead || followOnly() || ws->d_separation != CWorldState::SEPARATION_CLOSE || held()) return false;
  if (!ws->d_pClosest) {
    ws->d_separation = CWorldState::SEPARATION_NONE;
    return false;
  }
  CGameObject* other = ws->d_pClosest->getGameObject();
  if (d_goesRoundOnRoute && onPath()) {
    // Out of the corridor too: the way round a body on the route leaves it.
    if (!other || !blocksTheRouteAhead(other)) return false;
  } else if (onPath() && offPath()) {
    return false;
  }
  if (onPath()) {
    // On a path only real obstacles count: a component is one only with a vehicle on it.
    if (!other) return false;
    // Nor is what the unit passes through, such as a pickup lying on the route.
    if (other->passThru == CGameObject::PENETRABLE_YES) return false;
    if (CComponent::isComponent(other->GetType())) {
      auto* component = dynamic_cast<CComponent*>(other);
      if (!component || !component->getVehicle()) return false;
    }
    // and only one that reaches into the corridor the unit travels: stepping aside from one
    // beside the route would only take the unit out of its corridor and back, over and over.
    Vector3 cB, cO;
    float rB = 0.0f, rO = 0.0f;
    CPathFollower* f = follower();
    if (f && centreAndRadius(body(), &cB, &rB) && centreAndRadius(other, &cO, &rO) && f->corridorClearOf(cO, rO + rB))
      return false;
  }
  if (!other) {
    d_pBrain->reevaluate();
    return false;
  }
  const float otherMass = other->getMass();
  const float myMass = body()->getMass();
  if (other->isMovable() && otherMass != 0.0f && myMass != 0.0f && otherMass / myMass < LIGHT_MASS_RATIO) return false;
  return true;
}

namespace {

Vector3 flat(const Vector3& v) { return Vector3(v.x, v.y, 0.0f); }

// The way along the segment the follower travels, seen from above: from the waypoint it left
// (or from `from` at the start of a route) towards its target. False when there is none.
bool routeAlong(CPathFollower* f, const Vector3& from, Vector3* start, Vector3* along) {
  if (!f || !f->isPathActive()) return false;
  std::int32_t target = -1, previous = -1;
  const Vector3* t = f->getTargetWaypoint(&target);
  if (!t) return false;
  const Vector3* a = f->getPreviousWaypoint(&previous) ? f->getWaypointPosition(previous) : nullptr;
  *start = flat(a ? *a : from);
  Vector3 u = flat(*t) - *start;
  if (!(u.lengthSquared() > 1e-6f)) u = flat(*t - from);
  if (!(u.lengthSquared() > 1e-6f)) return false;
  *along = u.normalise();
  return true;
}

}  // namespace

bool CAvoidingState::blocksTheRouteAhead(CGameObject* other) const {
  Vector3 cB, cO, start, u;
  float rB = 0.0f, rO = 0.0f;
  CPathFollower* f = follower();
  if (!f || !centreAndRadius(body(), &cB, &rB) || !centreAndRadius(other, &cO, &rO)) return false;
  if (f->corridorClearOf(cO, rO + rB) || !routeAlong(f, cB, &start, &u)) return false;
  return flat(cO - cB).dot(u) > -(rB + rO);
}

bool CAvoidingState::wayRoundOnRoute(CGameObject* other, Vector3* out) const {
  Vector3 cB, cO, start, u;
  float rB = 0.0f, rO = 0.0f;
  if (!centreAndRadius(body(), &cB, &rB) || !centreAndRadius(other, &cO, &rO) ||
      !routeAlong(follower(), cB, &start, &u))
    return false;
  auto* senses = dynamic_cast<CDefaultAI*>(d_pBrain->getSenses());
  const float m = senses ? static_cast<float>(*senses->getMinSeparationOwnKind()) : 0.0f;
  const Vector3 side(-u.y, u.x, 0.0f);
  // The side the unit is on; from right behind the body, the side away from where the body
  // stands off the route's line (the wider way round), the left when it stands on it.
  float offset = side.dot(flat(cB - cO));
  if (std::fabs(offset) < 1.0f) offset = -side.dot(flat(cO) - start);
  const float s = offset < 0.0f ? -1.0f : 1.0f;
  const float reach = rB + rO;
  const Vector3 beside = flat(cO) + side * (s * (reach + 0.5f * m)) + u * reach;
  Vector3 way = beside - flat(cB);
  if (way.dot(u) < 1.0f) way = u;  // level with the point already: on along the route
  *out = onMap(cB, way.normalise());
  return true;
}

bool CAvoidingState::avoidingDirection(CGameObject* other, Vector3* out) const {
  if (d_goesRoundOnRoute && onPath()) return wayRoundOnRoute(other, out);
  Vector3 cB, cO;
  float rB = 0.0f, rO = 0.0f;
  Vector3 d;
  if (!centreAndRadius(body(), &cB, &rB) || !centreAndRadius(other, &cO, &rO) || !body()->GetCurrentDirection(d))
    return false;
  const Vector3 toOther = cO - cB;
  // Two bodies on one spot (two soldiers let out at one point in one step) have no way round
  // each other: both would walk on the way they face, side by side for good. Each steps
  // aside its own random way instead, as from a way round that is not a number.
  if (!(toOther.lengthSquared() > 1e-6f)) {
    *out = onMap(cB, randomStepAside());
    return true;
  }
  Vector3 v = toOther;
  v.normalise();
  if (d.dot(v) <= 0.0f) {
    // Not ahead: beside or behind. Walking straight on would keep two mates side by side for
    // good, so veer away from it over the ground, halfway between ahead and straight away
    // (straight on when it is right behind).
    Vector3 away(-v.x, -v.y, 0.0f);
    Vector3 ahead(d.x, d.y, 0.0f);
    if (!(away.lengthSquared() > 1e-12f) || !(ahead.lengthSquared() > 1e-12f)) return false;
    away.normalise();
    ahead.normalise();
    Vector3 veer = ahead + away;
    if (!(veer.lengthSquared() > 1e-12f)) return false;
    veer.normalise();
    *out = onMap(cB, veer);
    return true;
  }
  const Vector3 foot = cB + d * d.dot(toOther);
  Vector3 a = foot - cO;
  a.normalise();
  auto* senses = dynamic_cast<CDefaultAI*>(d_pBrain->getSenses());
  ASSERT_TEXT(senses, "d_pSenses");
  const float m = senses ? static_cast<float>(*senses->getMinSeparationOwnKind()) : 0.0f;
  Vector3 result = cO + a * (m + rB + rO) - cB;
  result.normalise();
  if (!isValidFloat(result.x) || !isValidFloat(result.y) || !isValidFloat(result.z)) result = randomStepAside();
  *out = onMap(cB, result);
  return true;
}

Vector3 CAvoidingState::randomStepAside() {
  // x is drawn first: in one expression the two draws' order would be the compiler's.
  const float x = static_cast<float>(1 + crt::rand() % 100);
  Vector3 dir(x, static_cast<float>(1 + crt::rand() % 100), 0.0f);
  return dir.normalise();
}

Vector3 CAvoidingState::onMap(const Vector3& from, const Vector3& dir) const {
  // Not off the landscape, where a unit is deleted: a pile of soldiers let out near its edge
  // stepped aside from one another until the outermost walked over it.
  const float reach = actuator()->d_runSpeed * static_cast<float>(STEP_ASIDE_MS) / 1000.0f;
  return stepAsideOnMap(from, dir, reach, mapSide());
}

void CAvoidingState::stepAside(const Vector3& dir, std::uint32_t durationMs) {
  auto* vehicle = d_goesRoundOnRoute && onPath() ? dynamic_cast<CLandVehicleActuator*>(actuator()) : nullptr;
  if (vehicle)
    vehicle->goRound(dir, durationMs);
  else
    actuator()->moveTo(dir, durationMs, 2);
}

bool CAvoidingState::begin(CFStateData* data) {
  const TSensedObject* closest = world()->d_pClosest;
  if (!closest) {
    // Nothing left to avoid: give the state up rather than steer round a missing entry.
    data->type = CFStateData::END;
    return false;
  }
  CGameObject* other = closest->getGameObject();
  if (!other) {
    d_pBrain->reevaluate();
    data->type = CFStateData::END;
    return false;
  }
  Vector3 dir;
  if (!avoidingDirection(other, &dir)) dir = forward();
  ASSERT_TEXT(isValidFloat(dir.x) && isValidFloat(dir.y) && isValidFloat(dir.z),
              "isValidFloat(dir.x) && isValidFloat(dir.y) && isValidFloat(dir.z)");
  stepAside(dir, STEP_ASIDE_MS);
  traceUnit("steps aside");
  d_heading = dir;
  d_moveEnd = now() + STEP_ASIDE_MS;
  data->type = CFStateData::DURING;
  return false;
}

bool CAvoidingState::during(CFStateData* data) {
  if (!sharedDefault(data)) {
    data->type = CFStateData::SELECT;
    return false;
  }
  const TSensedObject* closest = world()->d_pClosest;
  CGameObject* other = closest ? closest->getGameObject() : nullptr;
  if (!other) {
    d_pBrain->reevaluate();
    data->type = CFStateData::END;
    return false;
  }
  // Done when the actuator has carried the step aside out, or its time has run out (whatever
  // the actuator makes of the order's time): the machine then chooses again.
  if (actuator()->isIdle() || now() > d_moveEnd) {
    data->type = CFStateData::END;
    return false;
  }
  // The step aside keeps the time it began with: renewed every step it would never run out
  // while the other stays close, and an order renewed every step is turned to again every
  // step, so a body that stands aligned never starts walking. It is steered anew only
  // when the way round has turned by more than a few degrees.
  Vector3 dir;
  if (!avoidingDirection(other, &dir)) return true;
  const float along = dir.x * d_heading.x + dir.y * d_heading.y + dir.z * d_heading.z;
  if (along < RESTEER_DOT) {
    stepAside(dir, d_moveEnd - now());
    d_heading = dir;
  }
  return true;
}

std::int32_t CAvoidingState::debugText(std::int32_t x, std::int32_t y) {
  drawDebugText(name(), x, y);
  Vector3 d = forward();
  body()->GetCurrentDirection(d);
  drawVector(x + 4, y + 10, "my dir %.2f, %.2f %.2f", d);
  const TSensedObject* own = world()->d_pClosestOwnKind;
  drawVector(x + 4, y + 20, "me to closest own kind dir %.2f, %.2f %.2f", own ? own->d_direction : Vector3());
  return y + 30;
}

// ---------------------------------------------------------------------------------------
// weapons fire

bool CWeaponsFireState::test(CFStateData*) {
  const CWorldState* ws = world();
  if (ws->d_amDead || followOnly()) return false;
  if (!ws->d_enemySeen && !ws->d_enemyHeard) return false;
  CPathFollower* f = follower();
  if (onPath()) {
    const TWaypointData* next = f->getNextWaypointData();
    if (!next || !(next->flags & 0x02)) return false;
  }
  if (ws->d_onFire || now() < d_nextAllowedStart) return false;
  d_nextAllowedStart = 0;
  if (d_firedStamp != 0 && now() - d_firedStamp > STAMP_AGE_MS) {
    // A volley went out a while ago: hold fire for a moment before the next one.
    d_firedStamp = 0;
    d_nextAllowedStart = now() + REFUSAL_MS;
    return false;
  }
  ASSERT_TEXT(d_pBrain, "d_pBrain");
  // Flags left from an earlier look with no enemy entry behind them: nothing to aim at, and
  // no element to choose for it.
  if (!ws->d_pClosestEnemy) return false;
  const CActuator* a = actuator();
  const std::int32_t element = chooseElement(ws->d_pClosestEnemy, a->d_pWeapon, false, body(), nullptr);
  if (element == AI_WEAPON_NO_ELEMENT) return false;
  if (onPath() && offPath() && !holding()) return false;
  // A unit at a post of its own (no route) keeps it: an enemy beyond its reach is no fight to
  // drive off for, and one behind the hill it stands on none to start. Started on either, it
  // left its post, or gave the attack up at its aim check and started again, in and out of
  // this state for good without a shot.
  if (!onPath() && !elementReaches(ws->d_pClosestEnemy, element, a->d_pWeapon)) return false;
  if (!holding() && a->d_pWeapon && a->d_pWeapon->d_pW &&
      a->d_pWeapon->d_pW->elementChecksLineOfSight(element) &&
      !d_pBrain->getSenses()->isLineClear(ws->d_pClosestEnemy, false, nullptr))
    return false;
  return true;
}

bool CWeaponsFireState::begin(CFStateData* data) {
  actuator()->stop();
  const bool attacking = actuator()->attack(world()->d_pClosestEnemy);
  data->type = attacking ? CFStateData::DURING : CFStateData::END;
  return false;
}

bool CWeaponsFireState::during(CFStateData* data) {
  if (!test(data)) {
    data->type = CFStateData::END;
    return false;
  }
  if (!actuator()->isIdle()) return true;
  auto* unit = dynamic_cast<CUnitActuator*>(actuator());
  if (!unit || !unit->d_fired)
    d_firedStamp = 0;
  else if (d_firedStamp == 0)
    d_firedStamp = now();
  data->type = CFStateData::END;
  return false;
}

// ---------------------------------------------------------------------------------------
// chase

bool CChaseState::test(CFStateData*) { return !followOnly() && !dead(); }

bool CChaseState::begin(CFStateData* data) {
  const TSensedObject* enemy = world()->d_pClosestEnemy;
  CGameObject* target = enemy ? enemy->getGameObject() : nullptr;
  Vector3 goal;
  if (target && target->GetCurrentPosition(goal)) {
    Vector3 direction = goal - position();
    direction.normalise();
    actuator()->moveTo(direction, 1, 2, goal);
  } else {
    // Nothing to chase: circle to the right, slightly downwards.
    const Vector3 f = forward();
    Vector3 direction(f.y, -f.x, -0.1f);
    direction.normalise();
    actuator()->moveTo(direction, 15, 2);
  }
  data->type = CFStateData::DURING;
  return false;
}

bool CChaseState::during(CFStateData* data) {
  if (!test(data) || actuator()->isIdle()) {
    data->type = CFStateData::END;
    return false;
  }
  return true;
}
