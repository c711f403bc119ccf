/*
 * Fills a world state with what one body senses around it, and answers line and hit questions from
 * the same data. A pass in sense clears the tables, has the objects noticed and filed by
 * registerObject, fixes the target, replaces the enemy in a few special cases, and runs evaluate
 * before senseHerd. The order matters, because later steps read or override what earlier ones
 * wrote. The closest pointers point into the world state's own tables, so the next pass resets
 * them together with the counts. isLineClear tests the entries already filed there.
 */
#include "ai/DefaultAI.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AIMap.h"
#include "ai/Herd.h"
#include "ai/ObjAnim.h"
#include "ai/AnimalTypes.h"
#include "ai/Brain.h"
#include "ai/Component.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/DebugText.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/WeaponElementDef.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr std::uint32_t WRECK_TYPE = 0x01000009;
constexpr std::uint32_t GAME_CAMERA_TYPE = 0x06000006;
constexpr std::uint32_t BULLET_TYPE = 0x01000000;
constexpr std::uint32_t LASER_TYPE = 0x01000001;
constexpr std::uint32_t TEAM_CIVILIAN = 7;
constexpr std::uint32_t RETURN_FIRE_MS = 5000;

// The ray isLineClear casts; shared by every body's senses (main thread, never re-entered).
Vector3 s_rayStart, s_rayDirection;
// It is built on the addresses of the two vectors above, so isLineClear aims it by writing them
// and sets only the length on the ray itself.
CCollisionRay s_ray(&s_rayStart, &s_rayDirection, 0.0f);

std::uint32_t now() { return getProjData()->getTime(); }

// Does not return, so registerObject can go on to use the position and direction it asked for
// without another branch.
[[noreturn]] void sensesStop(const char* reason) {
  ASSERT_TEXT(0, "0");
  fatalStop(reason);
}

float collisionRadius(CGameObject* object) {
  float r = 0.0f;
  if (object && object->d_pCollisionObject) object->d_pCollisionObject->getBoundingRadius(&r);
  return r;
}

// Falls back to the object's own position when it has no collision object or that object gives no
// position.
bool collisionCentre(CGameObject* object, Vector3* out) {
  if (object && object->d_pCollisionObject && object->d_pCollisionObject->getPosition(out)) return true;
  return object && object->GetCurrentPosition(*out);
}

// Distance between the two surfaces, squared again: a squared distance of 10000 with radii 20 and
// 30 gives 100 - 50 = 50, so 2500. Overlapping bodies give 0, and a square too large for 32 bits
// is held at the maximum instead of overflowing the cast.
std::uint32_t gapSquared(CGameObject* a, CGameObject* b, std::uint32_t squaredDistance) {
  const float gap = std::floor(std::sqrt(static_cast<float>(squaredDistance))) - collisionRadius(a) - collisionRadius(b);
  if (gap <= 0.0f) return 0;
  const float sq = gap * gap;
  return sq >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sq);
}

CGameObject* acquireGameObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) return nullptr;
  // The type is tested before the cast because a handle may belong to a resource that is not a
  // game object.
  return resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT ? static_cast<CGameObject*>(resource)
                                                                         : nullptr;
}

}  // namespace

CDefaultAI::CDefaultAI(CBrain* brain, CWorldState* pWorldState) : CSenses(brain), d_pWorldState(pWorldState) {
  ASSERT_TEXT(d_pWorldState, "pWorldState");
}

CGameObject* CDefaultAI::body() const { return d_pBrain ? d_pBrain->getOurGameObject() : nullptr; }

Vector3 CDefaultAI::bodyPosition() const {
  Vector3 p;
  if (CObjAnimInstance* motion = d_pBrain ? d_pBrain->getMotionController() : nullptr) return motion->d_physical.position;
  if (CGameObject* b = body()) b->GetCurrentPosition(p);
  return p;
}

// The squared distance runs from centre to centre, while the gap also takes off both radii.
// registerObject ranks by the first, evaluate by the second.
void CDefaultAI::fillEntry(TSensedObject& entry, CGameObject* object, std::uint32_t squaredDistance,
                           const Vector3& direction) {
  ASSERT_TEXT(object, "pGObj");
  entry.d_handle = object ? object->getResourceHandle() : 0;
  entry.d_distanceSq = squaredDistance;
  entry.d_direction = direction;
  entry.d_gapSq = gapSquared(body(), object, squaredDistance);
}

// Filters the object, settles its category, then files it in that category's table and updates the
// closest entry there. Filters come first, so a rejected object leaves counts and sums untouched.
void CDefaultAI::registerObject(CGameObject* pGObj, std::uint32_t squaredDistance, const Vector3& direction,
                                std::uint32_t category) {
  if (!pGObj || !d_pWorldState) return;
  CWorldState& ws = *d_pWorldState;
  if (!pGObj->getCollisionFlags()->d_collidable) return;
  const std::uint32_t type = pGObj->GetType();
  if (type == WRECK_TYPE || type == GAME_CAMERA_TYPE) return;
  auto* component = CComponent::isComponent(type) ? dynamic_cast<CComponent*>(pGObj) : nullptr;
  // Equal flags mean no filtering by kind. With only units sensed, components whose root has no
  // vehicle are dropped; with only statics sensed, components whose root has one are dropped, and
  // animals too.
  if (d_senseUnits != d_senseStatic) {
    const bool rootHasVehicle = component && component->root()->getVehicle() != nullptr;
    if (d_senseUnits && component && !rootHasVehicle) return;
    if (d_senseStatic && ((component && rootHasVehicle) || isAnimalType(type))) return;
  }
  CGameObject* me = body();
  if (me && me->hasOwner()) {
    // The vehicle body of a static object senses neither its owner nor the owner's parts.
    if (pGObj->getResourceHandle() == me->d_ownerHandle) return;
    if (component && component->rootHandle() == me->d_ownerHandle) return;
  }
  if (pGObj->hasOwner()) return;
  // An entry for this exact type overrides the category the caller passed; the first match wins.
  for (std::uint32_t i = 0; i < d_numTypeCategories && i < MAX_TYPE_CATEGORIES; ++i) {
    if (d_typeCategories[i].typeId == type) {
      category = d_typeCategories[i].category;
      break;
    }
  }
  // Tested last, so a neutral component goes to the neutral table whatever the caller or the type
  // list said.
  if (component && component->isNeutral()) category = CATEGORY_NEUTRAL;

  TSensedObject* table = nullptr;
  std::uint32_t* count = nullptr;
  TSensedObject** reference = nullptr;
  switch (category) {
    case CATEGORY_ENEMY: table = ws.d_enemies, count = &ws.d_numEnemies, reference = &ws.d_pClosestEnemy; break;
    case CATEGORY_FRIEND: table = ws.d_friends, count = &ws.d_numFriends, reference = &ws.d_pClosestFriend; break;
    case CATEGORY_OWN_KIND: table = ws.d_ownKind, count = &ws.d_numOwnKind, reference = &ws.d_pClosestOwnKind; break;
    case CATEGORY_NEUTRAL: table = ws.d_objects, count = &ws.d_numObjects, reference = &ws.d_pClosestObject; break;
    default: ASSERT_TEXT(0, "0"); return;
  }
  TSensedObject* entry = nullptr;
  if (*count < CWorldState::MAX_OBJ) {
    entry = &table[*count];
    // Strictly nearer, so of two objects at the same distance the one filed first stays closest.
    // The old distance has to be read here, before fillEntry writes the new entry.
    if (*count == 0 || !*reference || squaredDistance < (*reference)->d_distanceSq) *reference = entry;
    ++*count;
  } else if (*reference && squaredDistance < (*reference)->d_distanceSq) {
    entry = *reference;  // a full table keeps the nearer object in its reference entry
  } else {
    return;
  }
  // Only sums are kept here; sense turns them into a unit direction and a mean position once all
  // objects are in.
  if (category == CATEGORY_OWN_KIND) {
    Vector3 dir, pos;
    if (!pGObj->GetCurrentDirection(dir) || !pGObj->GetCurrentPosition(pos))
      sensesStop("An own-kind object cannot tell its position or direction");
    ws.d_ownKindDir += dir;
    ws.d_ownKindPos += pos;
  }
  fillEntry(*entry, pGObj, squaredDistance, direction);
}

void CDefaultAI::sense() {
  CGameObject* me = body();
  // Leaves before the reset, so a body with this leaf index keeps the results of its last pass. A
  // body also implies a brain, which the code below relies on when it uses d_pBrain unchecked.
  if (!me || !d_pWorldState || me->d_leafIndex == 0xFFFF) return;
  CWorldState& ws = *d_pWorldState;
  ws.d_numObjects = ws.d_numEnemies = ws.d_numOwnKind = ws.d_numFriends = 0;
  ws.d_pClosestOwnKind = ws.d_pClosestEnemy = ws.d_pClosestObject = ws.d_pClosestFriend = nullptr;
  ws.d_ownKindDir = Vector3();
  ws.d_ownKindPos = Vector3();
  CGlobal& proj = *getProjData();
  if (d_senseStatic || d_senseUnits) {
    if (theObjectManager) theObjectManager->queryObjectsNear(me, static_cast<float>(d_sightRange), this);
  } else {
    // With neither flag set, only the players' machines are offered to notice, and no sight range
    // is applied to them.
    Vector3 centre;
    collisionCentre(me, &centre);
    CGameLogic& logic = *proj.getGameLogic();
    for (std::uint32_t i = 0; i < logic.numPlayers && i < CGameLogic::MAX_PLAYERS; ++i) {
      const std::uint32_t handle = logic.players[i].vadadHandle;
      CGameObject* machine = handle ? acquireGameObject(handle) : nullptr;
      if (!machine) continue;
      Vector3 p;
      machine->GetCurrentPosition(p);
      const Vector3 d = p - centre;
      // Held at 2^31 so that the cast to 32 bits stays in range. The direction is scaled by the
      // clamped value, and a zero distance gives a zero direction instead of a division by zero.
      const float dSq = std::min(d.lengthSquared(), 2147483648.0f);
      const Vector3 direction = dSq > 0.0f ? d * (1.0f / std::sqrt(dSq)) : Vector3();
      notice(handle, static_cast<std::uint32_t>(dSq), &direction);
    }
  }
  // Opposed directions can cancel out; a sum this close to zero is left alone, as scaling it would
  // divide by almost nothing.
  if (std::fabs(ws.d_ownKindDir.x) + std::fabs(ws.d_ownKindDir.y) + std::fabs(ws.d_ownKindDir.z) > 1e-6f)
    ws.d_ownKindDir = ws.d_ownKindDir * (1.0f / std::sqrt(ws.d_ownKindDir.lengthSquared()));
  if (ws.d_numOwnKind) ws.d_ownKindPos = ws.d_ownKindPos * (1.0f / static_cast<float>(ws.d_numOwnKind));

  // The target is remembered by handle, with the time it first became the target.
  const std::uint32_t targetHandle = ws.d_pClosestEnemy ? ws.d_pClosestEnemy->d_handle : 0;
  // Runs before the replacements below, so a civilian or a returned shot never becomes the
  // remembered target or restarts its time. senseHerd measures how long the target was held from
  // this time.
  if (targetHandle != ws.d_targetHandle) ws.d_targetTime = now();
  ws.d_targetHandle = targetHandle;

  if (me->d_team == 0 && !targetHandle) {
    // The enemy side turns on civilians when it has no one else to fight.
    for (std::uint32_t i = 0; i < ws.d_numObjects; ++i) {
      CGameObject* object = ws.d_objects[i].getGameObject();
      if (object && object->d_team == static_cast<std::int32_t>(TEAM_CIVILIAN)) {
        // Takes the first civilian in table order, not the nearest. The entry is copied because
        // the closest enemy has to point into the enemy table.
        ws.d_enemies[0] = ws.d_objects[i];
        ws.d_numEnemies = 1;
        ws.d_pClosestEnemy = &ws.d_enemies[0];
        break;
      }
    }
  }
  if (d_pBrain->d_leaveMech && ws.d_numEnemies > 1 && ws.d_pClosestEnemy) {
    CGameObject* closest = ws.d_pClosestEnemy->getGameObject();
    if (closest && closest->d_team == 3) ws.d_pClosestEnemy = &ws.d_enemies[1];
  }
  if (g_enemyReturnFire == 1 && d_pBrain->d_playerHitTime && me->d_team != 1) {
    // A hit at 12000 still counts at 17000, when exactly 5000 ms have passed; at 17001 the time
    // goes back to 0, which means no hit is pending. Within the window the first player's machine
    // replaces the whole enemy list.
    if (now() - d_pBrain->d_playerHitTime <= RETURN_FIRE_MS) {
      const std::uint32_t handle = proj.getGameLogic()->players[0].vadadHandle;
      CGameObject* machine = acquireGameObject(handle);
      ASSERT_TEXT(machine, "pVadadResource");
      if (machine) {
        Vector3 centre, p;
        collisionCentre(me, &centre);
        machine->GetCurrentPosition(p);
        const Vector3 d = p - centre;
        // 4294967040 is the largest float below 2^32, so the cast cannot overflow.
        const float dSq = std::min(d.lengthSquared(), 4294967040.0f);
        fillEntry(ws.d_enemies[0], machine, static_cast<std::uint32_t>(dSq),
                  dSq > 0.0f ? d * (1.0f / std::sqrt(dSq)) : Vector3());
        ws.d_numEnemies = 1;
        ws.d_pClosestEnemy = &ws.d_enemies[0];
      }
    } else {
      d_pBrain->d_playerHitTime = 0;
    }
  }
  // evaluate needs the final closest enemy, and senseHerd has to follow it because it overwrites
  // the separation and the seen and heard flags set there.
  evaluate();
  ws.setUpdated();
  if (d_pBrain->getMyHerd()) senseHerd();
}

// Gives 0 without own kind or when their centre is farther than the limit, 1 within it, and 2 when
// the closest one is too near, whatever the centre's distance. With the default limits a centre
// 600 away gives 360000 <= 562500, so 1; a closest gap of 300 gives 90000 < 160000, so 2.
std::uint32_t CDefaultAI::ownKindSeparation(std::uint32_t maxSq) const {
  const CWorldState& ws = *d_pWorldState;
  if (!ws.d_numOwnKind) return 0;
  const float dSq = (bodyPosition() - ws.d_ownKindPos).lengthSquared();
  std::uint32_t separation = dSq <= static_cast<float>(maxSq) ? 1 : 0;
  if (ws.d_pClosestOwnKind && ws.d_pClosestOwnKind->d_gapSq < d_minSeparationOwnKindSq) separation = 2;
  return separation;
}

void CDefaultAI::evaluate() {
  if (!d_pWorldState) return;
  CWorldState& ws = *d_pWorldState;
  ws.d_pClosest = nullptr;
  // A candidate must have a smaller gap than this to count. On equal gaps the earlier in the list
  // wins: own kind, enemy, friend, then object.
  std::uint32_t best = 0x7FFFFFFF;
  for (TSensedObject* candidate : {ws.d_pClosestOwnKind, ws.d_pClosestEnemy, ws.d_pClosestFriend, ws.d_pClosestObject}) {
    if (candidate && candidate->d_gapSq < best) {
      ws.d_pClosest = candidate;
      best = candidate->d_gapSq;
    }
  }
  ws.d_separation = best < d_minSeparationOwnKindSq ? CWorldState::SEPARATION_CLOSE : CWorldState::SEPARATION_NONE;
  ws.d_ownKindSeparation = ownKindSeparation(d_maxSeparationOwnKindSq);
  if (!ws.d_numEnemies || !ws.d_pClosestEnemy) {
    ws.d_enemySeen = ws.d_enemyHeard = false;
    return;
  }
  const TSensedObject& enemy = *ws.d_pClosestEnemy;
  Vector3 facing(1.0f, 0.0f, 0.0f);
  if (CGameObject* me = body()) me->GetCurrentDirection(facing);
  // Doubles keep the squares exact beyond 32 bits: a range of 70000 squares to 4900000000.
  const double sight = d_sightRange, hear = d_hearRange;
  // The enemy must be in range and inside the view cone. With a d_viewCos of 0.5, unit vectors up
  // to just under 60 degrees apart pass. Hearing has no cone.
  ws.d_enemySeen = enemy.d_gapSq < sight * sight && facing.dot(enemy.d_direction) > d_viewCos;
  ws.d_enemyHeard = enemy.d_gapSq < hear * hear;
}

void CDefaultAI::senseHerd() {
  CHerd* herd = d_pBrain->getMyHerd();
  ASSERT_TEXT(herd, "d_pBrain->getMyHerd()");
  if (!herd || !d_pWorldState) return;
  CWorldState& ws = *d_pWorldState;
  CGameObject* me = body();
  ws.d_ownKindDir = herd->d_direction;
  ws.d_ownKindPos = herd->d_centre;
  // This is now the herd's head count and no longer the number of entries in the own-kind table,
  // so loops over that table need the MAX_OBJ bound as well.
  ws.d_numOwnKind = herd->getNumAnimals();
  ws.d_ownKindSeparation = ownKindSeparation(d_maxHerdSeparationSq);
  // A delay of -1 turns reporting off. With a delay of 2000 and a target held since 10000, the
  // danger is reported from 12001 on; before that, or once dead or without a target, this body's
  // report is withdrawn.
  if (d_communicateDangerDelay != -1) {
    const bool heldLongEnough =
        ws.d_targetHandle && now() - ws.d_targetTime > static_cast<std::uint32_t>(d_communicateDangerDelay);
    if (heldLongEnough && !ws.d_amDead)
      herd->reportDanger(ws.d_targetHandle, me);
    else
      herd->clearDanger(me);
  }
  // An animal that sees no enemy takes over the herd's danger. d_targetHandle stays as it was, so
  // a danger known only from the herd is not reported back as this animal's own sighting.
  if (!ws.d_pClosestEnemy && herd->d_dangerHandle) {
    CResource* resource = nullptr;
    std::uint32_t handle = herd->d_dangerHandle;
    const bool acquired = theObjectManager && theObjectManager->acquireResource(handle, &resource) && resource;
    if (!acquired) return;  // the danger has gone
    ASSERT_TEXT(resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT,
                "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
    if (resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return;
    auto* danger = static_cast<CGameObject*>(resource);
    Vector3 p;
    danger->GetCurrentPosition(p);
    const Vector3 d = p - bodyPosition();
    const float dSq = std::min(d.lengthSquared(), 4294967040.0f);
    fillEntry(ws.d_enemies[0], danger, static_cast<std::uint32_t>(dSq),
              dSq > 0.0f ? d * (1.0f / std::sqrt(dSq)) : Vector3());
    ws.d_numEnemies = 1;
    // Set directly, because evaluate has already run and cleared both when it found no enemy.
    ws.d_enemySeen = ws.d_enemyHeard = true;
    ws.d_pClosestEnemy = &ws.d_enemies[0];
  }
}

bool CDefaultAI::isLineClear(const TSensedObject* entry, bool testEnemies, CGameObject** blocker) {
  CGameObject* me = body();
  if (!entry || !me || !d_pWorldState) return true;
  collisionCentre(me, &s_rayStart);
  // The ray starts at the body's centre but is shortened by the body's radius: 500 away with
  // radius 40 gives a length of 460. A body reaching as far as the entry's centre counts as a
  // clear line.
  const float length = std::sqrt(static_cast<float>(entry->d_distanceSq)) - collisionRadius(me);
  if (length <= 0.0f) return true;
  s_rayDirection = entry->d_direction;
  s_ray.length = length;
  CWorldState& ws = *d_pWorldState;
  auto blocks = [&](TSensedObject* table, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && i < CWorldState::MAX_OBJ; ++i) {
      // The target itself must not count as blocking the line to it.
      if (table[i].d_handle == entry->d_handle) continue;
      CGameObject* object = table[i].getGameObject();
      if (!object || !object->d_pCollisionObject) continue;
      Vector3 point, normal;
      if (s_ray.intersect(object->d_pCollisionObject, &point, &normal, nullptr)) {
        if (blocker) *blocker = object;
        return true;
      }
    }
    return false;
  };
  if (testEnemies && blocks(ws.d_enemies, ws.d_numEnemies)) return false;
  if (blocks(ws.d_ownKind, ws.d_numOwnKind) || blocks(ws.d_friends, ws.d_numFriends) ||
      blocks(ws.d_objects, ws.d_numObjects))
    return false;
  // Without a height map the ground is not in the way.
  if (CAIMap* map = getWorldMgr()->getAIMap()) {
    Vector3 hit;
    std::int32_t distance = 0;
    if (map->intersectLineCoarse(s_rayStart, s_rayDirection, static_cast<std::int32_t>(length), &hit, &distance)) {
      // A null blocker tells the caller that the ground is in the way and not an object. When the
      // line is clear, blocker is not written at all.
      if (blocker) *blocker = nullptr;
      return false;
    }
  }
  return true;
}

void CDefaultAI::onHit(CGameObject* other, std::int32_t, std::int32_t) {
  if (!other || !d_pWorldState) return;
  const std::uint32_t type = other->GetType();
  if (type == BULLET_TYPE || type == LASER_TYPE) {
    CGameObject* me = body();
    if (!me || !getWorldMgr()->isDamageEnabled()) return;
    DamageRecord damage;
    if (other->getDamageRecord(&damage)) me->d_health -= static_cast<std::int32_t>(damage.MaxDamageValue);
    // Health stops at 0: 30 left and a hit of 50 gives -20, then 0, and the body is marked dead,
    // which also ends its danger reports to the herd.
    if (me->d_health < 0) me->d_health = 0;
    if (me->d_health == 0) d_pWorldState->d_amDead = true;
  } else {
    d_pWorldState->d_touched = true;
  }
}

std::int32_t CDefaultAI::drawDebug(std::int32_t x, std::int32_t y) {
  if (!d_pWorldState) return y;
  // Returns the y for the next line of text, 10 further down; without a world state nothing is
  // drawn and y stays unchanged.
  drawDebugText("Sensing", x, y);
  return y + 10;
}
