/*
 * Fills a flying creature's world state on each sensing pass and takes its hits. A pass clears the
 * lists, lets the object query feed notice with what is near, then offers it every player's
 * machine as well. Only after the last registration does keepTarget settle the closest enemy, and
 * evaluate must follow it to see that choice. onHit works apart from the pass: it changes health
 * and sets the touched and dead flags.
 */
#include "ai/FlyingCreatureAI.h"

#include "Fenwold/flow/GameLogic.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/AnimalTypes.h"
#include "ai/LandVehicleAI.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "ai/UnitSensesLookups.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/WeaponElement.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint32_t flyingCreatureAINow() { return getProjData()->getTime(); }

bool isPlayersTeam(std::int32_t team) { return team >= 3 && team <= 6; }

// A handle can outlive its object, so a failed lookup gives null. The resource type is tested
// first because static_cast itself checks nothing.
CGameObject* liveObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) return nullptr;
  return resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT ? static_cast<CGameObject*>(resource)
                                                                         : nullptr;
}

}  // namespace

bool CDoodlebugAI::notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) {
  CGameObject* object = acquireSensedObject(handle, "A flying creature");
  if (!object) return true;
  const std::uint32_t enemiesBefore = d_pWorldState->d_numEnemies;
  if (sensesPassBy(*object)) return true;
  CGameObject* me = body();
  if (!me || me->GetType() != ANIMAL_DOODLEBUG) return true;
  const Vector3 towards = direction ? *direction : Vector3();
  // Another creature counts twice: as its own kind and, by its team, as neutral.
  if (object->GetType() == ANIMAL_DOODLEBUG) registerObject(object, squaredDistance, towards, CATEGORY_OWN_KIND);
  registerObject(object, squaredDistance, towards, isPlayersTeam(object->d_team) ? CATEGORY_ENEMY : CATEGORY_NEUTRAL);

  if (d_pBrain->d_leaveMech) return true;
  // The larger of sight and hearing decides. The square is taken in float because a 32-bit product
  // would wrap from 65536 on.
  const std::uint32_t range = d_sightRange > d_hearRange ? d_sightRange : d_hearRange;
  const float rangeSq = static_cast<float>(range) * static_cast<float>(range);
  if (d_pWorldState->d_numEnemies > enemiesBefore && static_cast<float>(squaredDistance) < rangeSq) {
    // The team-0 unit of the calm definition slot keeps sensing, as every unit kind's does.
    auto* unit = dynamic_cast<CAnimal*>(me);
    return me->d_team == 0 && unit && unit->d_pDef && unit->d_pDef->index == CLandVehicleAI::CALM_DEFINITION_SLOT;
  }
  return true;
}

void CDoodlebugAI::sense() {
  CGameObject* me = body();
  // A body whose leaf index is 0xFFFF returns before the clearing below, so the lists of the last
  // pass stay as they were.
  if (!me || !d_pWorldState || me->d_leafIndex == 0xFFFF) return;
  CWorldState& ws = *d_pWorldState;
  ws.d_numObjects = ws.d_numEnemies = ws.d_numOwnKind = ws.d_numFriends = 0;
  ws.d_pClosestOwnKind = ws.d_pClosestEnemy = ws.d_pClosestObject = ws.d_pClosestFriend = nullptr;
  ws.d_ownKindDir = Vector3();
  ws.d_ownKindPos = Vector3();
  // The query reaches only as far as sight, while the machines offered in the loop below are
  // passed to notice at any distance.
  if (theObjectManager) theObjectManager->queryObjectsNear(me, static_cast<float>(d_sightRange), this);

  const Vector3 centre = bodyPosition();
  CGameLogic* logic = getProjData()->getGameLogic();
  for (std::uint32_t i = 0; logic && i < logic->numPlayers && i < CGameLogic::MAX_PLAYERS; ++i) {
    const std::uint32_t handle = logic->players[i].vadadHandle;
    CGameObject* machine = handle ? liveObject(handle) : nullptr;
    // The skip matters because notice stops the program on a handle that names nothing.
    if (!machine) continue;
    Vector3 aim;
    if (auto* vadad = dynamic_cast<AnimalVadad*>(machine)) aim = vadad->getAimPoint();
    else machine->GetCurrentPosition(aim);
    // Towards the machine, as every entry's direction points from the body to the object.
    const Vector3 d = aim - centre;
    // 4294967040 is the largest float below 2 to the 32nd, so the cast to 32 bits below stays in
    // range however far away the machine is.
    const float dSq = std::min(d.lengthSquared(), 4294967040.0f);
    const Vector3 direction = dSq > 0.0f ? d * (1.0f / std::sqrt(dSq)) : Vector3();
    notice(handle, static_cast<std::uint32_t>(dSq), &direction);
  }
  // Opposite directions can cancel to almost nothing, and normalising such a sum would divide by
  // about zero.
  if (std::fabs(ws.d_ownKindDir.x) + std::fabs(ws.d_ownKindDir.y) + std::fabs(ws.d_ownKindDir.z) > 1e-6f)
    ws.d_ownKindDir.normalise();
  if (ws.d_numOwnKind) ws.d_ownKindPos = ws.d_ownKindPos * (1.0f / static_cast<float>(ws.d_numOwnKind));
  keepTarget();
  evaluate();
  ws.setUpdated();
  if (d_pBrain->getMyHerd()) senseHerd();
}

void CDoodlebugAI::keepTarget() {
  // The target is remembered by handle: the table it was found in has just been refilled, so
  // an entry address from the last pass may name another object by now.
  CWorldState& ws = *d_pWorldState;
  const std::uint32_t t = flyingCreatureAINow();
  auto closestHandle = [&ws] { return ws.d_pClosestEnemy ? ws.d_pClosestEnemy->d_handle : 0u; };
  if (!ws.d_targetHandle) {
    ws.d_targetHandle = closestHandle();
    ws.d_targetTime = t;
  } else if (TSensedObject* kept = ws.getTarget()) {
    // A target chosen at 10000 is still made the closest enemy at 11500 though another is nearer.
    // At 12000 its 2000 ms are over, and the nearest enemy takes its place with a new start time.
    if (t - ws.d_targetTime < TARGET_KEEP_MS) {
      ws.d_pClosestEnemy = kept;
    } else {
      ws.d_targetHandle = closestHandle();
      ws.d_targetTime = t;
    }
  }
  // The handles still differ here when the old target is not in the refilled table. It is then
  // dropped without waiting, and with no enemy left the handle becomes 0.
  if (ws.d_targetHandle != closestHandle()) {
    ws.d_targetHandle = closestHandle();
    ws.d_targetTime = t;
  }
}

void CDoodlebugAI::onHit(CGameObject* other, std::int32_t, std::int32_t) {
  if (!other) {
    ASSERT_TEXT(0, "0");
    fatalStop("A flying creature was hit by nothing");
  }
  const std::uint32_t type = other->GetType();
  if (type == ANIMAL_STEG || type == ANIMAL_VADAD) return;
  if (type != CLandVehicleAI::WEAPON_ELEMENT_TYPE && type != CLandVehicleAI::MELEE_WEAPON_TYPE) {
    d_pWorldState->d_touched = true;
    return;
  }
  CGameObject* shooter = acquireWeaponOwner(other);
  // The swarm's own shots pass through its members.
  if (shooter && shooter->GetType() == ANIMAL_DOODLEBUG) return;
  CGameObject* me = body();
  if (!me) return;
  const auto* element = dynamic_cast<WeaponElement*>(other);
  const std::int32_t damage = getWorldMgr()->isDamageEnabled() && element ? element->getContactDamage() : 0;
  // Clamped at 0, so 30 health less 45 damage gives exactly the 0 that the death test below looks
  // for.
  me->d_health = std::max(me->d_health - damage, 0);
  if (me->d_health != 0 || d_pWorldState->d_amDead) return;
  d_pWorldState->d_amDead = true;
  if (shooter) shooter->reportKill(me);
}
