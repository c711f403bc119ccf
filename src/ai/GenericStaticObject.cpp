// What a generic static object does once the level runs: waking its children when an enemy
// comes within range, firing, driving its unit, damage, flashing when hit, fading in when
// revealed and dying with a wreck (see GenericStaticObject.h).
#include "ai/GenericStaticObject.h"
#include "ai/KillTrace.h"

#include "Audio/AudioManager.h"
#include "Fenwold/flow/GameLogic.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/InteractionSolver.h"
#include "GameObjects/CollisionObject.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AIWeapon.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/Brain.h"
#include "ai/Events.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/Senses.h"
#include "ai/TurretController.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "ai/WorldState.h"
#include "ai/WreckMgr.h"
#include "animation/ModelAnim.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "weapons/ElementDrawData.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElement.h"
#include "weapons/WeaponElementDef.h"
#include "utility/LList.h"
#include "utility/intersection.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// destroy runs this many weapon updates in a row itself, because the object that owns the weapon
// is queued for deletion straight afterwards.
constexpr std::uint32_t DEATH_VOLLEY_UPDATES = 5;
constexpr std::uint32_t ALWAYS_WRECK_FLAGS = 0x22;
// From this update on onContact compares tree roots. The root handle is stored once and then
// reused, so one taken before the parents are linked would stay wrong.
constexpr std::uint32_t SAME_TREE_AFTER_UPDATES = 3;
constexpr std::uint32_t SMOOTHING_AFTER_UPDATES = 4;

// The death, reveal, weapon and target timers are all set and read on this clock, so a new timer
// compared with them must use it too.
std::uint32_t genericStaticObjectNow() { return getProjData()->getGameTime(); }
std::uint32_t updateCount() { return getWorldMgr()->d_updateCount; }


// Whether any player's view is within the range (the square of the larger distance).
bool playerWithin(const Vector3& at, float fade, float draw) {
  float range = std::max(fade, draw);
  // The visibility manager may change both distances for the current view, so the larger one is
  // picked again from its results.
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr) {
    float f = fade, d = draw;
    vis->computePlayDistances(fade, draw, &f, &d);
    range = std::max(f, d);
  }
  if (range <= 0.0f) return true;  // no limit
  CGameLogic* logic = getProjData()->getGameLogic();
  // With no player to measure from, the object counts as near and goes on animating.
  if (!logic || logic->numPlayers == 0) return true;
  for (std::uint32_t i = 0; i < logic->numPlayers && i < CGameLogic::MAX_PLAYERS; ++i)
    if ((logic->players[i].viewPosition() - at).lengthSquared() < range * range) return true;
  return false;
}

}  // namespace

// --- queries --------------------------------------------------------------------------------

CAnimal* CGenericStaticObject::rootVehicle() {
  // The object's own unit comes first, then the one that drives the root of its tree. The result
  // is null for a tree that nothing drives, and each caller has its own fallback for that.
  if (d_pVehicle) return d_pVehicle;
  return root()->getVehicle();
}

// Reads the vehicle's motion once per world update and serves later calls from the cache, so a
// velocity changed within the same update shows only in the next one. Without a vehicle the
// direction is +x and the speed 0.
void CGenericStaticObject::cacheMotion() {
  const auto n = static_cast<std::int64_t>(updateCount());
  if (d_cachedUpdate == n) return;
  d_cachedUpdate = n;
  d_cachedDirection = Vector3(1.0f, 0.0f, 0.0f);
  d_cachedSpeed = 0.0f;
  CAnimal* vehicle = rootVehicle();
  if (!vehicle) return;
  if (!vehicle->GetCurrentDirection(d_cachedDirection)) ASSERTMSG(0, "can't get direction");
  if (!vehicle->GetCurrentSpeed(d_cachedSpeed)) ASSERTMSG(0, "can't get speed");
}

bool CGenericStaticObject::GetCurrentDirection(Vector3& out) {
  cacheMotion();
  out = d_cachedDirection;
  return true;
}

bool CGenericStaticObject::GetCurrentSpeed(float& out) {
  cacheMotion();
  out = d_cachedSpeed;
  return true;
}

Vector3 CGenericStaticObject::getStepMotion() {
  CAnimal* vehicle = rootVehicle();
  return vehicle ? vehicle->getStepMotion() : Vector3(0.0f, 0.0f, 0.0f);
}

float CGenericStaticObject::getMass() {
  CAnimal* vehicle = rootVehicle();
  return vehicle ? vehicle->getMass() : mass;
}

// Without a driven unit the push is dropped: standing scenery has no velocity to change.
void CGenericStaticObject::addVelocity(float* velocityChange) {
  if (CAnimal* vehicle = rootVehicle()) vehicle->addVelocity(velocityChange);
}

void CGenericStaticObject::setVelocity(float* velocity) {
  if (CAnimal* vehicle = rootVehicle()) vehicle->setVelocity(velocity);
}

// The permissions nest. With only regenTeam1 set, teams 1 and 3 are served and team 0 is not;
// regenTeam0 serves all three. Other teams get nothing, and neither does anyone once the charge is
// used up.
bool CGenericStaticObject::regeneratesTeam(std::int32_t team) const {
  if (regenerationLeft <= 0) return false;
  switch (team) {
    case 0: return regenTeam0;
    case 1: return regenTeam1 || regenTeam0;
    case 3: return regenPlayers || regenTeam1 || regenTeam0;
    default: return false;
  }
}

// --- script slots ---------------------------------------------------------------------------

void CGenericStaticObject::hide(void* data) {
  goToSleep(data);
  hideTree();
}

// Starts the fade for the whole tree: render raises each object's alpha from 0 to 255, counted
// from the time set here.
void CGenericStaticObject::reveal(void* data) {
  wakeUp(data);
  revealTree();
  // A reveal at game time 0 would read as no reveal at all.
  setRevealTimeTree(static_cast<std::int32_t>(std::max<std::uint32_t>(genericStaticObjectNow(), 1)));
}

void CGenericStaticObject::stop(void*) {
  ASSERTMSG(d_isMoving, "I can't go/stop as I can't move");
  ASSERT_TEXT(!getIsPositionLinked() && d_pVehicle, "getIsPositionLinked()==false && d_pVehicle");
  if (!d_isMoving || !d_pVehicle) return;
  d_pVehicle->stop(nullptr);
  // While this is set, animate leaves the unit's d_stopRequested alone, so its check for busy
  // spawners cannot undo a scripted stop.
  d_stopped = true;
}

void CGenericStaticObject::go(void*) {
  ASSERTMSG(d_isMoving, "I can't go/stop as I can't move");
  ASSERT_TEXT(!getIsPositionLinked() && d_pVehicle, "getIsPositionLinked()==false && d_pVehicle");
  if (!d_isMoving || !d_pVehicle) return;
  d_pVehicle->go(nullptr);
  d_stopped = false;
}

void CGenericStaticObject::onInvulnerability(void* data) {
  ASSERT_TEXT(data, "pExtraData");
  // Only the first byte of the data is read, and any value but 0 makes the object invulnerable.
  if (data) d_invulnerable = *static_cast<const std::uint8_t*>(data) != 0;
}

void CGenericStaticObject::wakeUp(void*) {
  d_keepAwake = true;
  wakeUp(true);
}

void CGenericStaticObject::goToSleep(void*) {
  // Cleared before the sleep because update wakes an object without a brain again for as long as
  // this is set.
  d_keepAwake = false;
  goToSleep(true);
}

// The argument's type picks the overload: a pointer reaches the script slot, which also sets
// d_keepAwake, and a bool comes here. The state is read again after the base call, so
// self-updating is switched on only by a real change from asleep to awake.
void CGenericStaticObject::wakeUp(bool force) {
  const bool wasAwake = d_isAwake;
  CComponent::wakeUp(force);
  if (!wasAwake && d_isAwake) selfUpdateFlag(*this) = true;
}

// --- update ---------------------------------------------------------------------------------

void CGenericStaticObject::weaponStep() {
  if (!d_pBrain || !d_pWeapons) return;
  const std::uint32_t t = genericStaticObjectNow();
  // A brain of the object's own has just brought this weapon up to now (its updateWeapon);
  // the brain of a driven unit updates the unit's weapon instead. Counted twice, the time
  // would halve every recoil and reload of the scenery's guns.
  const bool brainUpdatedIt = d_pBrain->getOurGameObject() == this;
  // A gun on a driven unit last updated at 1000 ages by 40 at 1040. A gun whose brain belongs to
  // this object gets 0 but is still updated.
  d_pWeapons->update(brainUpdatedIt ? 0 : t - d_lastWeaponUpdate);
  // The turret's target is set anew at each step from the world state, so losing the closest enemy
  // also clears the turret.
  if (d_pTurretController) {
    CWorldState* ws = d_pBrain->d_pWorldState;
    if (ws && ws->d_pClosestEnemy)
      d_pTurretController->setTargetObject(ws->d_pClosestEnemy->d_handle);
    else
      d_pTurretController->clearTarget();
  }
  d_lastWeaponUpdate = t;
}

void CGenericStaticObject::update(std::uint32_t) {
  // Must come first: the steps below use the vehicle and the brain, which may have gone with a
  // destroyed unit.
  dropDestroyedVehicle();
  const std::uint32_t n = updateCount();
  // Shots of a turret in the first updates count as its carrier's.
  if (n >= 1 && n <= CARRIER_CREDIT_UPDATES && d_pWeapons && d_pParent) d_pWeapons->setOwner(rootHandle());
  // This stands before the enabled test, so recoil and reload go on while the object is disabled.
  if (d_pBrain) {
    d_pBrain->updateWeapon();
    weaponStep();
  }
  if (!d_enabled) return;

  // Without a brain there is no enemy to react to. The children simply follow this object's own
  // waking state, which d_keepAwake can force on.
  if (!d_pBrain) {
    if (d_keepAwake) {
      selfUpdateFlag(*this) = true;
      if (!d_isAwake) wakeUp(false);
      if (!d_childrenAwake) wakeChildren(false);
    } else if (!d_isAwake) {
      selfUpdateFlag(*this) = false;
      if (d_childrenAwake) sleepChildren(false);
    } else if (!d_childrenAwake) {
      wakeChildren(false);
    }
    return;
  }
  CWorldState* ws = d_pBrain->d_pWorldState;
  if (!d_isAwake) {
    // A sleeping object forgets its closest enemy, and the next weaponStep then clears the
    // turret's target too.
    if (ws) ws->d_pClosestEnemy = nullptr;
    return;
  }
  if (!d_isMoving) d_pBrain->updateAI();
  if (!d_pBrain->isOn() || !ws) return;

  bool engage = false;
  // Remembered targets let the range check run after sight and hearing have failed, but engaging
  // still needs a closest enemy in the world state.
  if (ws->d_enemySeen || ws->d_enemyHeard || !d_rememberedTargets.empty()) {
    // Hysteresis: once engaged, the enemy is followed out to the shutdown range.
    const double range = d_engaged ? d_shutdownRange : d_activationRange;
    // With an activation range of 100 and a shutdown range of 150, an enemy at 120 does not start
    // a fight, since 14400 is over 10000. It does keep one going, being under 22500.
    engage = ws->d_pClosestEnemy && range * range > static_cast<double>(ws->d_pClosestEnemy->d_distanceSq);
  }
  if (!engage) {
    d_engaged = false;
    if (d_childrenAwake) sleepChildren(false);
  } else {
    if (!d_childrenAwake) wakeChildren(false);
    // A turret that is still turning holds its fire, yet the object counts as engaged and its
    // children are awake.
    if (d_pWeapons && (!d_pTurretController || d_pTurretController->isAimed())) fireAtClosestEnemy();
    d_engaged = true;
  }
  d_pBrain->updateWeapon();
}

void CGenericStaticObject::fireAtClosestEnemy() {
  ASSERT_TEXT(d_pWeapons, "d_pWeapons");
  CWorldState* ws = d_pBrain ? d_pBrain->d_pWorldState : nullptr;
  ASSERT_TEXT(ws && ws->d_pClosestEnemy, "d_pBrain->getWorldState()->getClosestEnemy()");
  ASSERT_TEXT(d_pBrain && d_pBrain->getSenses(), "d_pBrain->getSenses()");
  if (!d_pWeapons || !ws || !ws->d_pClosestEnemy || !d_pBrain->getSenses()) return;

  // A carrier's waypoint decides whether its guns may fire.
  CAnimal* vehicle = rootVehicle();
  if (CPathFollower* follower = vehicle ? vehicle->getPathFollower() : nullptr; follower && follower->isPathActive()) {
    if (const TWaypointData* waypoint = follower->getTargetWaypointData()) {
      // Either flag is enough for a gun carried by another object's unit. The object that owns the
      // unit needs WAYPOINT_CAN_FIRE itself.
      const std::uint32_t allowed = vehicle == d_pVehicle ? WAYPOINT_CAN_FIRE : WAYPOINT_CAN_FIRE | WAYPOINT_SLAVE_ALL_GUNS;
      if (!(waypoint->flags & allowed)) return;
    }
  }
  const TSensedObject* enemy = ws->d_pClosestEnemy;
  const std::int32_t element = chooseElement(enemy, nullptr, false, this, d_pWeapons);
  if (element < 0) return;
  CGameObject* target = enemy->getGameObject();
  // The entry can outlast its object. The brain is asked to choose again, and no shot is fired in
  // this step.
  if (!target) {
    d_pBrain->reevaluate();
    return;
  }
  Vector3 aim;
  Vector3 launch = d_boundsCentre;
  // A turret supplies both its target position and its muzzle as the launch point. Other guns fire
  // from the bounds centre at the target's collision position, or at its plain position when that
  // cannot be had.
  if (d_pTurretController) {
    if (!d_pTurretController->getTargetPosition(aim)) return;
    TCascadedNode muzzle;
    d_pTurretController->getMuzzleTransform(&muzzle);
    launch = muzzle.translation;
  } else if (!target->d_pCollisionObject || !target->d_pCollisionObject->getPosition(&aim)) {
    target->GetCurrentPosition(aim);
  }
  d_pWeapons->setElementAccuracy(1.0f, element);
  if (d_pTurretController) {
    bool canFire = false;
    // Asked before the firing animation starts, so the barrel does not play a shot that the
    // element would refuse.
    if (!d_pWeapons->canElementFire(&canFire, element) || !canFire || !d_pTurretController->isAimed()) return;
    d_pTurretController->startFiringAnim();
  }
  d_pWeapons->fireAtObject(launch, aim, 0.0f, element, enemy->d_handle, nullptr);
}

// --- animate and the position step -----------------------------------------------------------

void CGenericStaticObject::placeModel() {
  if (!d_pModelInst) return;
  d_pModelInst->transform.translation = d_transform.position;
  d_pModelInst->transform.rotation = d_transform.rotation;
  d_pModelInst->transform.scale = d_transform.scale;
}

// Brings the tree to its new place first, then the model, the animation or turret, and last the
// bounds centre, which is built from the updated node. animate calls this only for objects without
// a unit of their own.
void CGenericStaticObject::positionAndAnimationStep(std::uint32_t stepMs) {
  bool force = false;
  if (d_isMoving) {
    ASSERT_TEXT(!getIsPositionLinked() && d_pVehicle, "getIsPositionLinked()==false && d_pVehicle");
    if (d_pVehicle) {
      Vector3 at;
      d_pVehicle->GetCurrentPosition(at);
      const Matrix3x3* rotation = nullptr;
      // A moving object is not linked to a parent's position, so the unit's position serves as
      // local offset and as world position alike.
      d_localOffset = at;
      d_transform.position = at;
      // If the unit gives no orientation, the last rotation is kept.
      if (d_pVehicle->getOrientation(&rotation) && rotation) d_localRotation = d_transform.rotation = *rotation;
      force = true;
    }
  }
  updatePositionTree(force);
  placeModel();
  if (!d_pTurretController) {
    if (d_pAnimation) {
      // With 25 of 100 charge left and a length of 4000, the time set is 0.25 * 4000 * 0.001 = 1.
      // The update with 0 that follows applies the pose without advancing it.
      if (d_kind == KIND_REENERGISER && d_regenerate > 0) {
        // The animation shows how much charge is left.
        d_pAnimation->SetTime(static_cast<float>(regenerationLeft) / static_cast<float>(d_regenerate) *
                              d_pAnimation->length * 0.001f);
        d_pAnimation->Update(0);
      } else if (d_isAwake || d_alwaysAnimate) {
        d_pAnimation->Update(stepMs);
      }
    }
  } else {
    d_pTurretController->update(stepMs);
    CWorldState* ws = d_pBrain ? d_pBrain->d_pWorldState : nullptr;
    if (ws && ws->d_pClosestEnemy && ws->d_pClosestEnemy->getGameObject()) {
      const std::uint32_t handle = ws->d_pClosestEnemy->d_handle;
      // Each handle is stored once, newest in front. An enemy seen again keeps its old place in
      // the list.
      if (std::find(d_rememberedTargets.begin(), d_rememberedTargets.end(), handle) == d_rememberedTargets.end())
        d_rememberedTargets.push_front(handle);
    }
    // One timer serves the whole list, so at most one target, the one at the back, is dropped per
    // TARGET_FORGET_MS. If it is still the closest enemy, the next step adds it again in front.
    if (!d_rememberedTargets.empty() && genericStaticObjectNow() - d_lastTargetDrop >= TARGET_FORGET_MS) {
      d_rememberedTargets.pop_back();
      d_lastTargetDrop = genericStaticObjectNow();
    }
  }
  ASSERT_TEXT(d_pModelInst && getRealNode(), "d_pModelInst && getRealNode()");
  // The model's centre is given in its own space, so it is rotated by the node before it is added
  // to the position.
  d_boundsCentre = getRealNode()->position;
  if (d_pModelInst && d_pModelInst->GetModel())
    d_boundsCentre += getRealNode()->rotation.transformRowVector(d_pModelInst->GetModel()->centre);
}

// Called at each step: the first call with true starts the looping effect, and later ones only
// move it and set its velocity. Any call with false stops it.
void CGenericStaticObject::engineSound(bool playing) {
  CAudioManager* audio = getProjData()->getAudioManager();
  if (!playing) {
    if (d_enginePlaying && audio) audio->Stop(d_engineEffect);
    d_enginePlaying = false;
    return;
  }
  if (!d_engineSample || !audio) return;
  const Vector3& at = getRealNode()->position;
  if (!d_enginePlaying) {
    d_engineEffect =
        audio->playEffect(d_engineSample, 0, true, d_engineVolume, 1.0f, at.x, at.y, at.z, d_engineMinDistance, -1.0f, -1, 0, 1);
    // Only a positive id counts as playing, so an effect that could not be started is tried again
    // at the next call.
    d_enginePlaying = d_engineEffect > 0;
    return;
  }
  audio->setEffectPosition(d_engineEffect, at.x, at.y, at.z);
  Vector3 direction;
  float speed = 0.0f;
  GetCurrentDirection(direction);
  GetCurrentSpeed(speed);
  // At least 1, so a frame time of 0 cannot divide by zero. A speed of 0.5 per step at 25 ms
  // becomes 20 per second.
  const float frame = static_cast<float>(std::max<std::uint32_t>(getProjData()->getFrameTime(), 1));
  const Vector3 v = direction * (speed * 1000.0f / frame);
  audio->setEffectVelocity(d_engineEffect, v.x, v.y, v.z);
}

// Returns true only when the object was really stepped. A delayed destruction that has come due is
// carried out here, before the distance test, so it happens even with no player near.
bool CGenericStaticObject::animate(std::uint32_t stepMs) {
  if (d_deathTime && genericStaticObjectNow() >= d_deathTime) {
    d_deathTime = 0;
    destroy(true);
    return false;
  }
  if (!d_enabled || !playerWithin(getRealNode()->position, d_fadeDistance, d_drawDistance)) {
    engineSound(false);
    return false;
  }
  if (!d_pVehicle) {
    positionAndAnimationStep(stepMs);
  } else if (d_pBrain && d_pBrain->getSenses()) {
    // Copied at each step, so a change of the two shoot settings reaches the senses without a
    // further call.
    d_pBrain->getSenses()->d_senseStatic = d_shootStatic;
    d_pBrain->getSenses()->d_senseUnits = d_shootUnits;
  }
  engineSound(true);

  // Spawners under a carrier hold it at a stop while they are busy.
  if (d_pVehicle && !d_pParent && !d_stopped) {
    // Only the root that owns the unit decides this. The request is set and cleared again from the
    // waypoint and the holding flag at each step, so it lasts no longer than its cause.
    CPathFollower* follower = d_pVehicle->getPathFollower();
    const TWaypointData* waypoint = follower && follower->isPathActive() ? follower->getTargetWaypointData() : nullptr;
    const bool spawning = waypoint && (waypoint->flags & WAYPOINT_STOP_TO_SPAWN) && hasBusyControlledChild();
    const bool holding = follower && follower->d_holding;
    if (spawning || holding)
      d_pVehicle->d_stopRequested = true;
    else if (d_pVehicle->d_stopRequested)
      d_pVehicle->d_stopRequested = false;
  }
  const Vector3& at = getRealNode()->position;
  // With d_smoothing at 0.25 and a gap of 8, the drawn position moves 2 closer in this step. In
  // the first updates it jumps to the real position, so it does not slide in from its starting
  // value.
  if (updateCount() >= SMOOTHING_AFTER_UPDATES && d_pVehicle)
    d_interpolatedPosition += (at - d_interpolatedPosition) * d_smoothing;
  else
    d_interpolatedPosition = at;
  return true;
}

// --- render ---------------------------------------------------------------------------------

void CGenericStaticObject::render() {
  // The driven unit may have been destroyed by the object manager's update after this
  // object's own update in the same pass: drawn as gone, but dropped only by the next update
  // (a pass that is not drawn must leave the same world).
  const bool vehicleGone = vehicleDestroyed();
  CAnimal* vehicle = vehicleGone ? nullptr : d_pVehicle;
  CBrain* brain = vehicleGone ? nullptr : d_pBrain;
  d_highlightShown = false;
  if (!d_enabled || !d_pModelInst) return;
  if (d_kind == KIND_REENERGISER && d_pEnergyMats) {
    CGameObject* player = brain ? findPlayerInRange(brain) : nullptr;
    const bool feeding = player && regenerationLeft > 0;
    // The double constant keeps the division from being done in integers: 50 of 200 gives 63,
    // where a plain integer ratio would give 0 until the charge is full.
    const std::int32_t level =
        d_regenerate > 0 ? static_cast<std::int32_t>(255.0 * regenerationLeft / d_regenerate) : 0;
    for (std::uint32_t i = 0; i < NUM_ENERGY_MATS; ++i)
      for (std::uint32_t m = 0; m < MATS_PER_ID; ++m) {
        const std::int32_t on = feeding ? 255 : 0;
        if (d_pEnergyMats[i].onOff[m]) MatCore::SetMaterialColour(d_pEnergyMats[i].onOff[m], on, on, on, 255);
        if (d_pEnergyMats[i].variable[m])
          MatCore::SetMaterialColour(d_pEnergyMats[i].variable[m], level, level, level, 255);
      }
  }
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr; vis && d_pModelInst->GetModel())
    vis->setModelDistances(d_pModelInst->GetModel(), d_fadeDistance, d_drawDistance);
  if (d_revealTime) {
    // A reveal time of 0 means no fade, which is why it is reset once the fade is over. Halfway
    // through, alpha is 127.
    const std::uint32_t since = genericStaticObjectNow() - d_revealTime;
    if (since >= REVEAL_FADE_MS) {
      d_revealTime = 0;
      d_pModelInst->alpha = 255;
    } else {
      d_pModelInst->alpha = static_cast<std::uint8_t>(255u * since / REVEAL_FADE_MS);
    }
  }
  // A hit within two updates of the last highlight waits: it would not show.
  const auto n = static_cast<std::int64_t>(updateCount());
  // After a highlight at update 10, a hit at 12 still waits and is shown at 13. The flag stays set
  // until then, so the hit is delayed, not lost.
  if (d_hitFlag && d_lastHighlightUpdate < n - 2) {
    d_hitFlag = false;
    d_lastHighlightUpdate = n;
    d_highlightShown = true;
    ::MatCore.EnableHighlight(true);
  }
  const int drawn = d_pModelInst->Render();
  // The highlight is a global switch of the renderer. Left on, it would colour whatever is drawn
  // next.
  if (d_highlightShown) ::MatCore.EnableHighlight(false);
  if (vehicle && vehicle->motion()) vehicle->motion()->getStatus()->drawn = drawn != -2;
}

// --- collisions and damage -----------------------------------------------------------------

bool CGenericStaticObject::collisionCounts(CGameObject* other) const {
  if (!d_mechCollideOnly && !d_weaponCollideOnly) return true;
  const std::uint32_t type = other->GetType();
  return (d_mechCollideOnly && type == PLAYER_MACHINE_TYPE) || (d_weaponCollideOnly && type == WEAPON_ELEMENT_TYPE);
}

bool CGenericStaticObject::weaponHit(CGameObject* element) {
  auto* shot = dynamic_cast<WeaponElement*>(element);
  // False means that the shot may not hurt this object, and onContact then lets it fly on. An
  // invulnerable object still answers true, so it uses up the shot.
  if (shot && !shot->canDamage(getResourceHandle())) return false;
  // QUARNEL_TRACE counts the hits of each shot, apart from its explosion's: a shot is known by
  // its handle and the update it was fired in (the update less its age), since a handle comes
  // back for a later shot.
  if (traceEnabled()) {
    const bool blast = shot && shot->getDrawData() && shot->getDrawData()->expired;
    trace("shot %08x aged %u %s %08x %s at update %u", element->getResourceHandle(), shot ? shot->getAge() : 0u,
          blast ? "blasted" : "hit", getResourceHandle(), getInstanceName() ? getInstanceName() : "",
          updateCount());
  }
  if (element->d_team == 3 && d_health > 0 && d_team == 0 && showEnergyBar) d_hitFlag = true;
  if (!d_invulnerable) {
    DamageRecord damage;
    float amount = 0.0f;
    // With damage switched off the amount stays 0, yet takeDamage is still called and notes the
    // time of a player's hit.
    if (getWorldMgr()->isDamageEnabled() && element->getDamageRecord(&damage)) amount = damage.MaxDamageValue;
    takeDamage(amount, element);
  }
  return true;
}

void CGenericStaticObject::onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) {
  if (!other || other->GetType() == GAME_CAMERA_TYPE || !collisionCounts(other)) return;
  if (other->GetType() == WEAPON_ELEMENT_TYPE) {
    weaponHit(other);
  } else if (!d_invulnerable) {
    // An amount of 0 costs no health, but a touch by team 3 still sets the brain's hit time.
    takeDamage(0.0f, other);
  }
  if (d_hurtMechOnCollide && other->GetType() == PLAYER_MACHINE_TYPE)
    other->takeDamage(static_cast<float>(d_damagePerFrame), this);
}

// Handles a contact that this object found: it filters out its own tree, makes the exact swept
// test, and then either passes a shot to weaponHit or has the solver part the two bodies.
void CGenericStaticObject::onContact(CGameObject* other) {
  if (!other) return;
  if (other->GetType() == GAME_CAMERA_TYPE) {
    other->onContact(this);
    return;
  }
  if (CGenericStaticObject* peer = from(other); peer && updateCount() >= SAME_TREE_AFTER_UPDATES) {
    if (!d_storedUParentHandle) d_storedUParentHandle = rootHandle();
    if (!peer->d_storedUParentHandle) peer->d_storedUParentHandle = peer->rootHandle();
    // Parts of one tree touch all the time, such as a turret and its base, and must not be pushed
    // apart or hurt by each other.
    if (peer->d_storedUParentHandle == d_storedUParentHandle) return;
  }
  if (!d_pCollisionObject || !other->d_pCollisionObject || !collisionCounts(other)) return;
  // Each side's motion over this step: a fired element's speed is per second, and taken as
  // a step's motion its path reached hundreds of units ahead, a hit on every step of its
  // approach.
  Vector3 ownMotion = getStepMotion(), otherMotion = other->getStepMotion(), point, normal;
  LList intersections;
  float time = 0.0f;
  const bool hit = d_pCollisionObject->intersectTemporal(other->d_pCollisionObject, &ownMotion, &otherMotion, &point,
                                                         &normal, &time, &intersections);
  if (!hit) {
    // The intersection test fills this list and its nodes belong to this method, so every way out
    // after the test has to free them.
    deleteIntersectionList(&intersections);
    return;
  }
  if (other->GetType() == WEAPON_ELEMENT_TYPE) {
    deleteIntersectionList(&intersections);
    // A shot that hits learns of it as when it finds the contact itself: it is spent here
    // and does not fly on to hit again. One that may not hurt this object flies on (a
    // friendly structure beside a gun would spend its shots at the muzzle).
    if (weaponHit(other)) other->onCollision(this, point, normal, nullptr);
    return;
  }
  solveObjectInteraction(this, other, point, normal, time);
  // A machine learns of a contact only from whoever found it. Untold, the walker would walk
  // and the jet fly on through this object, hurt by the solver again at every step inside.
  if (other->GetType() == PLAYER_MACHINE_TYPE) other->onCollision(this, point, normal, &intersections);
  deleteIntersectionList(&intersections);
  if (d_hurtMechOnCollide && other->GetType() == PLAYER_MACHINE_TYPE)
    other->takeDamage(static_cast<float>(d_damagePerFrame), this);
}

void CGenericStaticObject::takeDamage(float amount, CGameObject* attacker) {
  if (amount > 0.0f) traceShotHit(this, attacker);
  // Nothing can be hurt once health is 0, so a second hit in the same update does not run the
  // death steps below again.
  if (d_health <= 0) return;
  if (attacker && attacker->d_team == 3 && d_pBrain) d_pBrain->d_playerHitTime = genericStaticObjectNow();
  // The fraction is cut off, so a damage of 0.9 costs nothing and 12.7 costs 12.
  d_health = std::max(0, d_health - static_cast<std::int32_t>(amount));
  if (d_health > 0) return;
  traceKill(this, attacker);
  engineSound(false);
  // Read before destroy sets it, so that ammunition is left only by an object that this hit has
  // destroyed.
  const bool wasDestroyed = d_isDestroyed;
  destroy(true);
  if (d_ammoOnDeath && !wasDestroyed)
    CAnimalMgr::spawnAmmoPickup(this);
  else if (attacker)
    attacker->reportKill(this);
}

// --- destruction ----------------------------------------------------------------------------

void CGenericStaticObject::destroy(bool immediate) {
  if (d_isDestroyed) return;
  if (!immediate) {
    if (!d_deathTime && d_collisionFlags.d_collidable) {
      // rand() % 500 gives 0 to 499, so at time 10000 the object dies between 10500 and 10999. A
      // second call does not restart the delay.
      d_deathTime = genericStaticObjectNow() + 500 + static_cast<std::uint32_t>(crt::rand() % 500);
      shutDownBrains();
    }
    // Without collision there is nothing to see go: it goes now.
    if (d_deathTime) return;
  }
  d_deathTime = 0;
  if (d_hasStaticWreck && d_pModelInst) {
    CWreckMgr::Instance()->spawnWreck(d_pModelInst->transform.translation, d_pModelInst->transform.rotation,
                                      d_staticWreckModel, "wrecksmoke", d_wreckFlags | WRECK_FLAGS_ADDED,
                                      d_fadeDistance, d_drawDistance, 0);
  }
  if (d_pDeathWeapon) {
    const Vector3 at = getRealNode()->position;
    Vector3 direction;
    float speed = 0.0f;
    GetCurrentDirection(direction);
    GetCurrentSpeed(speed);
    // A body at rest has no direction of travel worth using, so its shots go towards a fixed
    // diagonal offset instead of 100 units ahead.
    const Vector3 aim = speed == 0.0f ? at + Vector3(10.0f, 10.0f, 0.0f) : at + direction * 100.0f;
    std::uint32_t flags = d_wreckFlags;
    // The wish for a wreck can come from the root of the tree or from the current waypoint of this
    // object's own unit. Either one is enough.
    CGenericStaticObject* top = from(static_cast<CGameObject*>(root()));
    bool alwaysWreck = top && top->d_alwaysWreck;
    if (CPathFollower* follower = d_pVehicle ? d_pVehicle->getPathFollower() : nullptr;
        follower && follower->isPathActive())
      if (const TWaypointData* waypoint = follower->getTargetWaypointData())
        alwaysWreck = alwaysWreck || (waypoint->flags & WAYPOINT_ALWAYS_WRECK);
    if (alwaysWreck) flags |= ALWAYS_WRECK_FLAGS;
    for (std::int32_t i = 0; i < MAX_WEAPON_ELEMENTS; ++i) {
      WeaponElementDef* e = d_pDeathWeapon->getElement(i);
      if (!e) continue;
      // The wreck flags travel with the element and have to be set before it is fired.
      e->expiryCallbackValue = flags;
      Vector3 target = aim;
      d_pDeathWeapon->fireAtObject(at, target, 0.0f, i, 0, &getRealNode()->rotation);
    }
    for (std::uint32_t i = 0; i < DEATH_VOLLEY_UPDATES; ++i) d_pDeathWeapon->update(getProjData()->getFrameTime());
  }
  // Set before the event, the children and the parent are dealt with, so a call that comes back to
  // destroy returns at its first line.
  d_isDestroyed = true;
  if (d_pEvents) d_pEvents->triggerEvent(EVENT_DEATH);
  if (theObjectManager) theObjectManager->queueDelete(this);
  std::vector<CComponentNode*> children;
  // The children are moved to a local list and cut loose before they are destroyed. A child that
  // still had its parent would call removeChild on it while the loop runs.
  children.swap(d_children);
  for (CComponentNode* child : children) {
    child->d_pParent = nullptr;
    // Not immediate, so collidable children each draw their own delay and the parts go one after
    // another.
    child->destroy(false);
  }
  // The parent must drop its pointer before the link to it is cleared, or it would keep a child
  // that is about to be deleted.
  if (CComponent* parent = getParentComponent()) parent->removeChild(this);
  d_pParent = nullptr;
}
