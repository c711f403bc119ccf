// The brain's run time: activation by the players' distance, the per-step update, switching
// off and on, the turret and weapon steps and the debug text (see the header). The assembly
// is in BrainAssembly.cpp.
#include "ai/Brain.h"

#include "ai/GenericStaticObject.h"

#include "Fenwold/flow/GameLogic.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AIMap.h"
#include "ai/AIWeapon.h"
#include "ai/Actuator.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/BehaviourStates.h"
#include "ai/FlightMotion.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/Senses.h"
#include "ai/TurretController.h"
#include "ai/WorldMgr.h"
#include "ai/WorldState.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "weapons/Weapon.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t GENERIC_STATIC_OBJECT_TYPE = 0x04000000;

std::uint32_t brainNow() { return getProjData()->getTime(); }

const char* nameOf(CGameObject* body) {
  const char* name = body ? body->getInstanceName() : nullptr;
  return name ? name : "";
}

// QUARNEL_TRACE=1 writes each behaviour state a unit enters, for following the units from a
// headless run.
bool tracing() {
  // Read once: a state change is frequent.
  static const bool on = traceEnabled();
  return on;
}

void traceState(CGameObject* body, CFState* state) {
  auto* behaviour = dynamic_cast<CBehaviourState*>(state);
  trace("unit %08x %s state %s", body ? body->getResourceHandle() : 0u, nameOf(body),
        behaviour ? behaviour->name() : "none");
}

void setVisible(CObjAnimInstance* motion, bool visible) {
  if (motion && motion->getAnimInst()) motion->getAnimInst()->getAnimationParam().visible = visible ? 1 : 0;
}

bool bodyPermanentlyActive(CGameObject* body) {
  auto* unit = dynamic_cast<CAnimal*>(body);
  return unit && unit->d_permanentlyActive;
}

// Every POSITION_TRACE_STEPS world updates the trace also says where each unit on a route is,
// which waypoint it heads for and how high it stands above the ground (a unit lifted off it by
// a contact shows): "unit <handle> <name> at <x> <y> <z> route <path> target <i> above <height>".
constexpr std::uint32_t POSITION_TRACE_STEPS = 30;

// A flier off any route says instead how high it flies above the ground:
// "unit <handle> <name> at <x> <y> <z> above <height>".
void traceFlier(CGameObject* body) {
  auto* unit = dynamic_cast<CAnimal*>(body);
  const CAIMap* map = getWorldMgr()->getAIMap();
  Vector3 p;
  if (!unit || !map || !dynamic_cast<CFlightMotion*>(unit->motion()) || !body->GetCurrentPosition(p)) return;
  trace("unit %08x %s at %.0f %.0f %.0f above %.0f", body->getResourceHandle(), nameOf(body), p.x, p.y, p.z,
        p.z - map->getGroundHeight(p.x, p.y, nullptr));
}

// The activation test's changes: "unit <handle> <name> wakes|sleeps at <x> <y> <z> view <x> <y>
// <z> range <r>", with the nearest player's view; a unit that sleeps says where it stands
// every POSITION_TRACE_STEPS updates ("unit <handle> <name> asleep at <x> <y> <z>"), so that a
// run's trace tells whether a unit in a player's view was left asleep.
void traceActivation(CGameObject* body, const char* what, std::uint32_t rangeSq) {
  Vector3 p;
  if (!body || !body->GetCurrentPosition(p)) return;
  Vector3 view = p;
  float nearest = -1.0f;
  if (CGameLogic* logic = getProjData()->getGameLogic()) {
    for (std::uint32_t i = 0; i < logic->numPlayers && i < CGameLogic::MAX_PLAYERS; ++i) {
      const Vector3 v = logic->players[i].viewPosition();
      const float d = (v - p).lengthSquared();
      if (nearest < 0.0f || d < nearest) {
        nearest = d;
        view = v;
      }
    }
  }
  trace("unit %08x %s %s at %.0f %.0f %.0f view %.0f %.0f %.0f range %.0f", body->getResourceHandle(), nameOf(body),
        what, p.x, p.y, p.z, view.x, view.y, view.z, std::sqrt(static_cast<double>(rangeSq)));
}

void traceAsleep(CGameObject* body) {
  Vector3 p;
  if (!body || !body->GetCurrentPosition(p)) return;
  trace("unit %08x %s asleep at %.0f %.0f %.0f", body->getResourceHandle(), nameOf(body), p.x, p.y, p.z);
}

void tracePosition(CGameObject* body) {
  CPathFollower* follower = body ? body->getPathFollower() : nullptr;
  if (!follower || !follower->isPathActive()) {
    traceFlier(body);
    return;
  }
  Vector3 p;
  if (!body->GetCurrentPosition(p)) return;
  const CAIMap* map = getWorldMgr()->getAIMap();
  trace("unit %08x %s at %.0f %.0f %.0f route %d target %d above %.0f", body->getResourceHandle(), nameOf(body), p.x,
        p.y, p.z, static_cast<int>(follower->d_pathIdx), static_cast<int>(follower->d_targetWayPoint),
        map ? p.z - map->getGroundHeight(p.x, p.y, nullptr) : 0.0f);
}

}  // namespace

CBrain::CBrain(CGameObject* body) : CAIBase(body), CFStateMgr(true) {}

CBrain::~CBrain() {
  // The states may still point at the parts deleted below: drop the current one first.
  d_pCurrent = nullptr;
  d_pStateData = nullptr;
  delete d_pSenses;
  d_pSenses = nullptr;
  delete d_pWorldState;
  d_pWorldState = nullptr;
  if (d_on) {
    ASSERT_TEXT(CAnimalMgr::s_numActiveBrains > 0, "d_pAnimalMgr");
    --CAnimalMgr::s_numActiveBrains;
    d_on = false;
  }
}

CWorldState* CBrain::getWorldState() {
  ASSERT_TEXT(d_pWorldState, "d_pWorldState");
  return d_pWorldState;
}

void CBrain::reevaluate() {
  if (d_pWorldState) d_pWorldState->refreshReferences();
  if (d_pSenses) d_pSenses->evaluate();
}

bool CBrain::isInActivationRange(CGameObject* pGObj, float rangeSq) {
  ASSERT_TEXT(pGObj, "pGObj");
  if (!pGObj) return false;
  if (bodyPermanentlyActive(pGObj) || rangeSq == 0.0f) return true;
  // Before the world's first update no player has a place yet: everything thinks.
  if (getWorldMgr()->d_updateCount == 0) return true;
  Vector3 at;
  if (!pGObj->GetCurrentPosition(at)) return true;
  CGameLogic* logic = getProjData()->getGameLogic();
  if (!logic) return false;
  for (std::uint32_t i = 0; i < logic->numPlayers && i < CGameLogic::MAX_PLAYERS; ++i) {
    const Vector3 d = logic->players[i].viewPosition() - at;
    if (d.lengthSquared() < rangeSq) return true;
  }
  return false;
}

void CBrain::updateAI() {
  // A brain without a world state (a body built from a network message) has nothing to run.
  if (!d_pWorldState) return;
  if (!d_pWorldState->d_amDead) {
    CGameObject* body = d_pGameObj;
    if (!isInActivationRange(body, static_cast<float>(d_activationRangeSq)) && !d_permanentlyActive &&
        !bodyPermanentlyActive(body)) {
      debugPrintf(DEBUG_MASK, "CBrain::updateAI : object %s shutting down\n", nameOf(body));
      if (!d_on) {
        debugPrintf(DEBUG_MASK, "CBrain::updateAI : object already off\n");
        if (tracing() && getWorldMgr()->getFrameCount() % POSITION_TRACE_STEPS == 0) traceAsleep(body);
        return;
      }
      if (shutDown(false)) {
        debugPrintf(DEBUG_MASK, "CBrain::updateAI : shut down completed successfully\n");
        d_restartable = true;
        if (tracing()) traceActivation(body, "sleeps", d_activationRangeSq);
      } else {
        debugPrintf(DEBUG_MASK, "CBrain::updateAI : shut down failed\n");
      }
      return;
    }
    debugPrintf(DEBUG_MASK, "CBrain::updateAI : object %s starting up\n", nameOf(body));
    if (d_restartable) {
      debugPrintf(DEBUG_MASK, "CBrain::updateAI : attempting restart\n");
      if (restart() && tracing()) traceActivation(body, "wakes", d_activationRangeSq);
    } else {
      debugPrintf(DEBUG_MASK, "CBrain::updateAI : we didn't shut down originally so not restarting\n");
    }
    if (d_pWorldState->isUpdateDue() && d_pSenses) d_pSenses->sense();
    updateTurret();
    updateWeapon();
    d_lastUpdateTime = brainNow();
  }
  // A kind whose actuator is not built yet stands still: its states would ask nobody.
  if (!d_pActuator) return;
  CFState* before = d_pCurrent;
  CFStateMgr::update();
  if (d_pCurrent != before && tracing()) traceState(d_pGameObj, d_pCurrent);
  if (tracing() && d_on && getWorldMgr()->getFrameCount() % POSITION_TRACE_STEPS == 0) tracePosition(d_pGameObj);
}

bool CBrain::drivesWeapon() const {
  const std::uint32_t type = d_pGameObj->GetType();
  return type == ANIMAL_BLOKE_ISC || (type >= ANIMAL_BLOKE_EF && type <= ANIMAL_DOODLEBUG) ||
         type == GENERIC_STATIC_OBJECT_TYPE;
}

void CBrain::bodyTurretAndWeapon(CTurretController** turret, Weapon** weapon) const {
  *turret = nullptr;
  *weapon = nullptr;
  if (!drivesWeapon()) return;
  if (auto* unit = dynamic_cast<CAnimal*>(d_pGameObj)) {
    *turret = unit->d_pTurretController;
    CAIWeapon* w = unit->getWeaponDesc();
    *weapon = w ? w->d_pW : nullptr;
  } else if (CGenericStaticObject* scenery = CGenericStaticObject::from(d_pGameObj)) {
    *turret = scenery->d_pTurretController;
    *weapon = scenery->d_pWeapons;
  }
}

void CBrain::updateTurret() {
  CTurretController* turret = nullptr;
  Weapon* weapon = nullptr;
  bodyTurretAndWeapon(&turret, &weapon);
  if (!turret || !weapon) return;
  const TSensedObject* enemy = d_pWorldState ? d_pWorldState->d_pClosestEnemy : nullptr;
  if (enemy)
    turret->setTargetObject(enemy->d_handle);
  else
    turret->clearTarget();
}

void CBrain::updateWeapon() {
  CTurretController* turret = nullptr;
  Weapon* weapon = nullptr;
  bodyTurretAndWeapon(&turret, &weapon);
  if (weapon) weapon->update(brainNow() - d_lastWeaponUpdateTime);
  d_lastWeaponUpdateTime = brainNow();
}

void CBrain::actuate() {
  if (d_on && d_pActuator) d_pActuator->actuate();
}

bool CBrain::shutDown(bool permanent) {
  CGameObject* body = d_pGameObj;
  debugPrintf(DEBUG_MASK, "\nCBrain::shutDown : Object %s called\n", nameOf(body));
  if (permanent) {
    d_restartable = false;
    d_collisionOffByBrain = false;
    body->d_collisionFlags.d_collidable = true;
  }
  if (!d_on) {
    debugPrintf(DEBUG_MASK, "CBrain::shutDown : already off\n");
    return false;
  }
  if (d_pMotion) {
    d_pMotion->stop();
    setVisible(d_pMotion, false);
  }
  if (d_pActuator) d_pActuator->stop();
  d_on = false;
  if (d_pStateData) d_pStateData->type = CFStateData::SELECT;
  if (body->d_collisionFlags.d_collidable && !permanent) {
    debugPrintf(DEBUG_MASK, "CBrain::shutDown : collidable off\n");
    body->d_collisionFlags.d_collidable = false;
    d_collisionOffByBrain = true;
  }
  if (d_pWorldState) d_pWorldState->clearSummary();
  ASSERT_TEXT(CAnimalMgr::s_numActiveBrains > 0, "d_pAnimalMgr");
  --CAnimalMgr::s_numActiveBrains;
  debugPrintf(DEBUG_MASK, "CBrain::shutDown : Object %s shut down complete\n", nameOf(body));
  return true;
}

bool CBrain::restart() {
  CGameObject* body = d_pGameObj;
  debugPrintf(DEBUG_MASK, "\nCBrain::restart : Object %s called\n", nameOf(body));
  if (d_on) {
    debugPrintf(DEBUG_MASK, "CBrain::restart : already on\n");
    return false;
  }
  setVisible(d_pMotion, true);
  if (d_collisionOffByBrain) {
    // A vehicle body belongs to its owner's collision: it stays out of the pair tests.
    const bool vehicleBody = CAnimal::isAnimal(body->GetType()) && body->hasOwner();
    if (!vehicleBody) {
      debugPrintf(DEBUG_MASK, "CBrain::restart : collidable on\n");
      body->d_collisionFlags.d_collidable = true;
      d_collisionOffByBrain = false;
    }
  }
  d_on = true;
  const std::uint32_t t = brainNow();
  if (d_pMotion) {
    d_pMotion->d_physical.lastUpdateTime = t;
    if (d_pMotion->getAnimInst()) d_pMotion->getAnimInst()->getAnimationParam().lastUpdateTime = t;
  }
  d_lastUpdateTime = t;
  ++CAnimalMgr::s_numActiveBrains;
  if (d_pStateData) d_pStateData->type = CFStateData::SELECT;
  debugPrintf(DEBUG_MASK, "CBrain::restart : Object %s restart complete\n", nameOf(body));
  return true;
}

std::int32_t CBrain::drawDebug(std::int32_t x, std::int32_t y) {
  if (!d_pWorldState) return y;
  y = dump(x, y);
  if (auto* actuator = dynamic_cast<CActuator*>(d_pActuator)) y = actuator->drawDebug(x, y);
  y = d_pWorldState->drawDebug(x, y);
  if (d_pSenses) d_pSenses->drawDebug(x, y);
  return y;
}
