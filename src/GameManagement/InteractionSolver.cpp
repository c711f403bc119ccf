#include "GameManagement/InteractionSolver.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/KnockbackTrace.h"
#include "GameManagement/LastingContacts.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/PathFollower.h"
#include "ai/AnimalTypes.h"
#include "ai/Brain.h"
#include "ai/Component.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr std::uint32_t SETTLING_FRAMES = 3;
constexpr float FINISHING_DAMAGE = 10000.0f;
constexpr float MIN_SPEED = 0.1f;
constexpr float EPSILON = 0.000001f;
constexpr float REBOUND = 1.05f;
constexpr float KNOCKBACK_FACTOR = 1.085f;
constexpr float MAX_DAMAGE = 500000.0f;

bool isFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool followsOnlyItsPath(CGameObject* object) {
  CPathFollower* follower = object->d_pPathFollower;
  return follower && follower->d_pathIdx != -1 && follower->isFollowOnly();
}

// Its component tree's root handle, or its own handle when it hangs from nothing.
std::uint32_t componentIdentity(CGameObject* object) {
  auto* component = dynamic_cast<CComponent*>(object);
  if (component && component->d_pParent) return component->rootHandle();
  return object->getResourceHandle();
}

Vector3 centreOf(CGameObject* object) {
  Vector3 centre(0.0f, 0.0f, 0.0f);
  if (object->d_pCollisionObject) object->d_pCollisionObject->getCentre(&centre);
  return centre;
}

Vector3 velocityOf(CGameObject* object, float speed) {
  Vector3 direction(0.0f, 0.0f, 0.0f);
  object->GetCurrentDirection(direction);
  return direction * speed;
}

// The velocity read again for the knock-back; the assertion texts name the object's place.
Vector3 rereadVelocity(CGameObject* object, bool first, bool deadCase) {
  float speed = 0.0f;
  Vector3 direction(0.0f, 0.0f, 0.0f);
  const bool gotSpeed = object->GetCurrentSpeed(speed);
  const bool gotDirection = object->GetCurrentDirection(direction);
  if (deadCase) {
    if (first) {
      ASSERT_TEXT(gotSpeed, "pObj1->GetCurrentSpeed( speed )");
      ASSERT_TEXT(gotDirection, "pObj1->GetCurrentDirection( dir )");
    } else {
      ASSERT_TEXT(gotSpeed, "pObj2->GetCurrentSpeed( speed )");
      ASSERT_TEXT(gotDirection, "pObj2->GetCurrentDirection( dir )");
    }
  } else {
    if (first) {
      ASSERT_TEXT(gotSpeed, "pObj1->GetCurrentSpeed( currentSpeed )");
      ASSERT_TEXT(gotDirection, "pObj1->GetCurrentDirection( currentVelocity )");
    } else {
      ASSERT_TEXT(gotSpeed, "pObj2->GetCurrentSpeed( currentSpeed )");
      ASSERT_TEXT(gotDirection, "pObj2->GetCurrentDirection( currentVelocity )");
    }
  }
  return direction * speed;
}

// The way a knock-back pushes the body off the contact: the normal turned to point from the
// contact towards the body, and whether the change must be turned round to point that way. A
// body on the normal's far side is pushed off only by a change that leads away from the
// contact point; there is no way off for it otherwise, nor from a contact without a normal.
struct WayOff {
  Vector3 away;
  bool turned = false;
};

std::optional<WayOff> wayOffContact(const Vector3& position, const Vector3& point, const Vector3& normal,
                                    const Vector3& change) {
  const float normalLength = normal.length();
  if (!(normalLength > 0.0f)) return std::nullopt;
  const Vector3 unit = normal * (1.0f / normalLength);
  const Vector3 d = position - point;
  if (d.dot(normal) > 0.0f) return WayOff{unit, !(normal.dot(change) > 0.0f)};
  if (d.dot(change) > 0.0f) return WayOff{-unit, normal.dot(change) > 0.0f};
  return std::nullopt;
}

// The contact's normal turned to point from the contact towards the body's side; none for a
// contact without a normal.
std::optional<Vector3> sideOfContact(const Vector3& position, const Vector3& point, const Vector3& normal) {
  const float normalLength = normal.length();
  if (!(normalLength > 0.0f)) return std::nullopt;
  const Vector3 unit = normal * (1.0f / normalLength);
  return (position - point).dot(normal) > 0.0f ? unit : -unit;
}

// What of a velocity change a contact may give the body it pushes off: nothing that drives it
// into the contact, and no more lift than the push straight off the contact gives (none from
// a contact that faces sideways or down). The change is split into its push straight off the
// contact, its slide across the contact level with the ground and its slide across the contact
// up or down the contact's slope; the push is kept as far as it leads off the contact, the
// level slide whole, and the slope's slide when it does not lift. Clipping the lift off the
// whole change instead would leave a push from a slightly upward-facing contact pointing into it.
Vector3 pushOffContact(const Vector3& change, const Vector3& away) {
  const float off = change.dot(away);
  const Vector3 across = change - away * off;
  Vector3 allowed = away * std::max(off, 0.0f);
  Vector3 level = away.cross(Vector3(0.0f, 0.0f, 1.0f));
  const float levelLength = level.length();
  // A contact facing straight up or down: every slide across it is level.
  if (!(levelLength > EPSILON)) return allowed + across;
  level = level * (1.0f / levelLength);
  const Vector3 slope = away.cross(level);
  const float up = across.dot(slope);
  allowed += level * across.dot(level);
  if (!(up * slope.z > 0.0f)) allowed += slope * up;
  return allowed;
}

// The knock-back of one body, both its ways under one rule: the change added as a push
// off the contact, or, when the body would come out faster than its knock-back limit, its
// velocity imposed at that limit. Either way, a body already parting from the other along the
// contact (judged by the two bodies' velocities when they met, `moving` and `otherMoving`) is
// left alone: it is neither pushed off harder, step after step while the contact lasts, nor
// pulled back after a body leaving it. And either way the change it is given passes
// pushOffContact: none of it drives the body into the contact or lifts it off a side touch.
void respond(CGameObject* object, CGameObject* other, const Vector3& point, const Vector3& normal,
             const Vector3& change, const Vector3& velocity, const Vector3& moving, const Vector3& otherMoving,
             bool singleMover) {
  KnockbackSeen seen;
  seen.point = point;
  seen.normal = normal;
  seen.moving = moving;
  seen.otherMoving = otherMoving;
  object->GetCurrentPosition(seen.at);
  const std::optional<WayOff> way = wayOffContact(seen.at, point, normal, change);
  const std::optional<Vector3> away = way ? std::optional<Vector3>(way->away) : sideOfContact(seen.at, point, normal);
  if (away && (moving - otherMoving).dot(*away) > 0.0f) return;
  const Vector3 result = velocity + change;
  const float testValue = result.length();
  const float limit = object->getMaxKnockbackVelocity();
  if (!(limit < testValue)) {
    if (!way) return;
    seen.change = pushOffContact(way->turned ? -change : change, way->away);
    object->addVelocity(&seen.change.x);
    traceKnockback(seen, object, other);
    return;
  }
  // The limit holds whether or not the change has a way off the contact: the body with no
  // change of its own (the second of an equal-mass pair) is slowed to it all the same, or it
  // goes on ramming at full speed.
  Vector3 imposed(0.0f, 0.0f, 0.0f);
  const bool negligible = singleMover ? result.lengthSquared() <= EPSILON : testValue == 0.0f;
  if (!negligible) imposed = result * (limit / testValue);
  const Vector3 imposedChange = imposed - velocity;
  seen.change = away ? pushOffContact(imposedChange, *away) : imposedChange;
  const Vector3 cut = imposedChange - seen.change;
  if (cut.x != 0.0f || cut.y != 0.0f || cut.z != 0.0f) imposed = velocity + seen.change;
  object->setVelocity(&imposed.x);
  seen.imposed = true;
  traceKnockback(seen, object, other);
}

void readPosition(CGameObject* pObj, Vector3& position) {
  const bool read = pObj->GetCurrentPosition(position);
  ASSERT_TEXT(read, "pObj->GetCurrentPosition( position )");
}

// The blow an impact energy deals the object, none when it is not above the object's threshold.
std::optional<float> blowOf(CGameObject* object, float energy) {
  if (!(object->getDamageThreshold() < energy)) return std::nullopt;
  return std::clamp(energy, 0.0f, MAX_DAMAGE);
}

// The pass-through rule of a dead object against a mover heading for it.
void passDeadObject(CGameObject* dead, CGameObject* mover, bool moverMayMove, const Vector3& moverVelocity,
                    const Vector3& deadPosition, const Vector3& moverPosition) {
  if (!(moverVelocity.dot(deadPosition - moverPosition) > 0.0f)) return;
  const float deadMass = dead->getMass();
  const float moverMass = mover->getMass();
  switch (dead->getPassThru()) {
    case CGameObject::PENETRABLE_SLOWED:
      if (moverMayMove) {
        const float f = deadMass <= moverMass ? 1.0f - deadMass / moverMass : moverMass / deadMass;
        Vector3 slowed = moverVelocity * f;
        mover->setVelocity(&slowed.x);
      }
      break;
    case CGameObject::PENETRABLE_NO: {
      Vector3 stopped(0.0f, 0.0f, 0.0f);
      mover->setVelocity(&stopped.x);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void lockPathParent(CGameObject* object, CGameObject* other, bool* /*objectMayMove*/, bool* otherMayMove) {
  CPath* path = ::getProjData()->getWorldMgr()->getPathMgr()->getPath(object->d_pPathFollower->d_pathIdx);
  if (!path || !theObjectManager) return;
  std::uint32_t parentHandle = path->parentHandle;
  CResource* pResource = nullptr;
  if (!theObjectManager->acquireResource(parentHandle, &pResource)) return;
  ASSERT(pResource);
  if (!pResource) return;
  ASSERT(pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT);
  if (pResource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return;
  auto* pObj = static_cast<CGameObject*>(pResource);
  ASSERT(pObj);
  if (!CComponent::isComponent(pObj->GetType())) return;
  const std::uint32_t parentIdentity = componentIdentity(pObj);
  if (parentIdentity == other->getResourceHandle() ||
      (CComponent::isComponent(other->GetType()) && componentIdentity(other) == parentIdentity))
    *otherMayMove = false;
}

void resolveMovability(CGameObject* pObj1, CGameObject* pObj2, bool* firstMayMove, bool* secondMayMove) {
  ASSERT(pObj1 && pObj2);
  *firstMayMove = pObj1->movable;
  *secondMayMove = pObj2->movable;
  if (*firstMayMove && followsOnlyItsPath(pObj1)) {
    *firstMayMove = false;
    lockPathParent(pObj1, pObj2, firstMayMove, secondMayMove);
  }
  if (*secondMayMove && followsOnlyItsPath(pObj2)) {
    *secondMayMove = false;
    lockPathParent(pObj2, pObj1, secondMayMove, firstMayMove);
  }
}

void computeResponseBothMovable(CGameObject* pObj1, CGameObject* pObj2, const Vector3& vel1, const Vector3& vel2,
                                Vector3* change1, Vector3* change2, float* energy1, float* energy2) {
  const Vector3 zero(0.0f, 0.0f, 0.0f);
  const Vector3 v1 = vel1.length() <= EPSILON ? zero : vel1;
  const Vector3 v2 = vel2.length() <= EPSILON ? zero : vel2;
  const float m1 = pObj1->getMass();
  const float m2 = pObj2->getMass();
  *change1 = (v2 - v1) * (REBOUND * (m2 / m1));
  *change2 = (v1 - v2) * (REBOUND * (m1 / m2));
  *energy1 = pObj1->getEnergyToDamage() * change1->length();
  *energy2 = pObj2->getEnergyToDamage() * change2->length();
}

void computeResponseOneMovable(CGameObject* pObj1, CGameObject* pObj2, const Vector3& vel1, const Vector3& vel2,
                               Vector3* change1, Vector3* change2, float* energy1, float* energy2) {
  const float m1 = pObj1->getMass();
  const float m2 = pObj2->getMass();
  *change1 = vel2 - vel1;
  *change2 = vel1 - vel2;
  const float speed1 = vel1.length();
  const float speed2 = vel2.length();
  // A mover faster than its own limit takes the moving factor, a slower one the stationary factor.
  auto factor = [](CGameObject* object, float speed) {
    return speed > object->getMaxVelocity() ? object->getEnergyToDamage() : object->getEnergyToDamageStationary();
  };
  if (speed1 > 0.0f) {
    *energy1 = factor(pObj1, speed1) * change1->length() * m2 / m1;
    *energy2 = pObj2->getEnergyToDamage() * change2->length() * m1 / m2;
  } else if (speed2 > 0.0f) {
    *energy2 = factor(pObj2, speed2) * change2->length() * m1 / m2;
    *energy1 = pObj1->getEnergyToDamage() * change1->length() * m2 / m1;
  } else {
    *energy1 = change1->length();
    *energy2 = change2->length();
  }
}

void applyKnockback(CGameObject* object, const Vector3& point, const Vector3& normal, const Vector3& change) {
  Vector3 position(0.0f, 0.0f, 0.0f);
  object->GetCurrentPosition(position);
  const std::optional<WayOff> way = wayOffContact(position, point, normal, change);
  if (!way) return;
  Vector3 push = pushOffContact(way->turned ? -change : change, way->away);
  object->addVelocity(&push.x);
}

void solveObjectInteraction(CGameObject* pObj1, CGameObject* pObj2, const Vector3& point, Vector3& normal,
                            float time) {
  const std::uint32_t step = ::getProjData()->getWorldMgr()->getFrameCount();
  if (step < SETTLING_FRAMES) return;
  if (!pObj1 || !pObj2) {
    ASSERT(pObj1 && pObj2);
    return;
  }

  // Every touch keeps the pair's contact going, whether or not it comes to blows below.
  const LastingContacts::Touch touch =
      lastingContacts().meet(pObj1->getResourceHandle(), pObj2->getResourceHandle(), step);

  bool may1 = false;
  bool may2 = false;
  resolveMovability(pObj1, pObj2, &may1, &may2);
  if (!may1 && !may2) return;
  if (!may1 && may2 && !pObj2->isMovable()) return;
  if (may1 && !may2 && !pObj1->isMovable()) return;

  for (CGameObject* object : {pObj1, pObj2}) {
    auto* unit = dynamic_cast<CBrainOwner*>(object);
    const bool brainOn = unit && unit->getBrain() && unit->getBrain()->isOn();
    const bool exempt = object->GetType() == ANIMAL_DOODLEBUG && !brainOn;
    if (!exempt && followsOnlyItsPath(object)) return;
  }

  if (pObj1->d_health <= 0) {
    pObj1->takeDamage(FINISHING_DAMAGE, pObj2);
    return;
  }
  if (pObj2->d_health <= 0) {
    pObj2->takeDamage(FINISHING_DAMAGE, pObj1);
    return;
  }

  if (!std::isfinite(time) || time < 0.0f) return;

  if (!isFinite(normal)) {
    const Vector3 apart = centreOf(pObj1) - centreOf(pObj2);
    if (apart.lengthSquared() < EPSILON) {
      normal = Vector3(0.0f, 0.0f, 1.0f);
    } else {
      normal = apart;
      normal.normalise();
    }
  }

  float speed1 = 0.0f;
  float speed2 = 0.0f;
  pObj1->GetCurrentSpeed(speed1);
  pObj2->GetCurrentSpeed(speed2);
  if (!(speed1 > MIN_SPEED) && !(speed2 > MIN_SPEED)) return;
  const Vector3 vel1 = velocityOf(pObj1, speed1);
  const Vector3 vel2 = velocityOf(pObj2, speed2);

  Vector3 change1;
  Vector3 change2;
  float energy1 = 0.0f;
  float energy2 = 0.0f;
  if (may1 && may2)
    computeResponseBothMovable(pObj1, pObj2, vel1, vel2, &change1, &change2, &energy1, &energy2);
  else
    computeResponseOneMovable(pObj1, pObj2, vel1, vel2, &change1, &change2, &energy1, &energy2);
  if (!isFinite(change1)) change1 = Vector3(0.0f, 0.0f, 0.0f);
  if (!isFinite(change2)) change2 = Vector3(0.0f, 0.0f, 0.0f);

  std::optional<float> blow1 = blowOf(pObj1, energy1);
  std::optional<float> blow2 = blowOf(pObj2, energy2);
  lastingContacts().settle(touch, &blow1, pObj1->getDamageThreshold(), &blow2, pObj2->getDamageThreshold());
  if (blow1) pObj1->takeDamage(*blow1, pObj2);
  if (blow2) pObj2->takeDamage(*blow2, pObj1);

  Vector3 position1(0.0f, 0.0f, 0.0f);
  Vector3 position2(0.0f, 0.0f, 0.0f);
  readPosition(pObj1, position1);
  readPosition(pObj2, position2);

  const bool dead1 = pObj1->isDead();
  const bool dead2 = pObj2->isDead();
  if (!dead1 && !dead2) {
    change1 *= KNOCKBACK_FACTOR;
    change2 *= KNOCKBACK_FACTOR;
    if (!may1 && may2) {
      respond(pObj2, pObj1, point, normal, change2, rereadVelocity(pObj2, false, false), vel2, vel1, true);
    } else if (may1 && !may2) {
      respond(pObj1, pObj2, point, normal, change1, rereadVelocity(pObj1, true, false), vel1, vel2, true);
    } else {
      const float m1 = pObj1->getMass();
      const float m2 = pObj2->getMass();
      const float r = std::min(m1, m2) / std::max(m1, m2);
      // On equal masses the first object counts as the lighter one.
      if (m1 <= m2) {
        change1 *= r;
        change2 *= 1.0f - r;
      } else {
        change2 *= r;
        change1 *= 1.0f - r;
      }
      respond(pObj1, pObj2, point, normal, change1, rereadVelocity(pObj1, true, false), vel1, vel2, false);
      respond(pObj2, pObj1, point, normal, change2, rereadVelocity(pObj2, false, false), vel2, vel1, false);
    }
    return;
  }

  if (dead1) {
    if (may2) respond(pObj2, pObj1, point, normal, change2, rereadVelocity(pObj2, false, true), vel2, vel1, true);
    passDeadObject(pObj1, pObj2, may2, vel2, position1, position2);
  }
  if (dead2) {
    if (may1) respond(pObj1, pObj2, point, normal, change1, rereadVelocity(pObj1, true, true), vel1, vel2, true);
    passDeadObject(pObj2, pObj1, may1, vel1, position2, position1);
  }
}
