// The player machine's game object: its logic step (shield, death, health warnings) and the
// queries the rest of the game reads.
#include "Fenwold/vadad/AnimalVadad.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/camera/PlayerCameraHold.h"
#include "Fenwold/vadad/VadadHints.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/ModelObjectSetUp.h"
#include "GameObjects/PhysicsObject.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "Fenwold/hud/ComsManager.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "utility/Log.h"

#include <cmath>
#include <cstdio>

namespace {

// An AI-driven machine has no player and so no camera of its own.
bool holdsControls(std::int32_t player) {
  return player >= 0 && playerCameraHoldsControl(static_cast<std::uint32_t>(player));
}

}  // namespace

AnimalVadad::AnimalVadad(std::uint32_t kind) : d_kind(kind) {
  d_typeId = TYPE_ID;
  d_team = kind == ANIMAL_ISCVADAD ? UNIT_TEAM_ISC : kind == ANIMAL_EFVADAD ? UNIT_TEAM_EF : UNIT_TEAM_PLAYER;
  d_previousHealth = d_health;
  getProjData()->d_unitsMayMove = 1;
}

AnimalVadad::~AnimalVadad() {
  if (theObjectManager && d_pGameCamera) theObjectManager->removeGameCamera(d_pGameCamera);
  if (d_pGameCamera) d_pGameCamera->m_pMyVadad = nullptr;
  if (CGameLogic* logic = getProjData()->getGameLogic(); logic && d_player >= 0 &&
                                                        d_player < static_cast<std::int32_t>(CGameLogic::MAX_PLAYERS)) {
    if (logic->players[d_player].gameCamera == d_pGameCamera) logic->players[d_player].gameCamera = nullptr;
  }
  // The camera itself stays with the object manager until the level's objects go: it may
  // be in the middle of the manager's own lists while this machine is destroyed.
  d_pGameCamera = nullptr;
  d_gameCameraHandle = 0;
  d_shield.releaseEffect();
  if (CVadadMotion* m = brain() ? brain()->motion : nullptr) m->planeModel = m->handModel = nullptr;
  releaseObjectResource(d_planeModelHandle);
  releaseObjectResource(d_handModelHandle);
  d_planeModelHandle = d_handModelHandle = 0;
  if (theObjectManager && d_pPhysicsObject) theObjectManager->releaseResource(d_pPhysicsObject->getResourceHandle());
  d_pPhysicsObject = nullptr;
  // CAnimal releases the collision cylinder, then deletes the brain (motion and states with it).
}

CVadadBrain* AnimalVadad::brain() const { return dynamic_cast<CVadadBrain*>(d_pBrain); }

std::int32_t AnimalVadad::getMoveMode() const {
  const CVadadBrain* b = brain();
  return b ? b->moveMode : 0;
}

std::int32_t AnimalVadad::getMoveMode() { return static_cast<const AnimalVadad*>(this)->getMoveMode(); }

bool AnimalVadad::isDead() {
  const CVadadBrain* b = brain();
  return b && b->isDead();
}

bool AnimalVadad::isAimLockShown() const {
  const CVadadBrain* b = brain();
  if (!b || !b->d_pTorsoActuator) return false;
  if (b->d_controlStyle == VADAD_STYLE_TWIN_STICK || b->d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE) return false;
  return b->d_pTorsoActuator->GetCurrentState() == CVadadTorsoActuator::FREE_AIM;
}

float AnimalVadad::getCameraZoom() const {
  const CVadadBrain* b = brain();
  return b && b->d_pWeaponSet ? b->d_pWeaponSet->getCameraZoom() : 0.0f;
}

void AnimalVadad::givePickupWeapon(bool isPlaneWeapon, const TPickupType& pickup) {
  if (CVadadBrain* b = brain(); b && b->d_pWeaponSet) b->d_pWeaponSet->givePickupWeapon(isPlaneWeapon, pickup);
}

bool AnimalVadad::isDeathSequenceOver() const {
  const CVadadBrain* b = brain();
  return b && b->isDeathSequenceOver();
}

bool AnimalVadad::isTrackable() {
  const CVadadBrain* b = brain();
  if (!b) return true;
  if (b->isDead()) return false;
  const std::int32_t s = b->d_pActuator ? b->d_pActuator->actuationState : 0;
  return s != CVadadMotionActuator::ROLL && s != CVadadMotionActuator::CLIMB && s != CVadadMotionActuator::DIVE;
}

bool AnimalVadad::GetCurrentDirection(Vector3& out) {
  const CObjAnimInstance* m = motion();
  if (!m) return false;
  out = m->d_physical.moveDirection;
  return true;
}

bool AnimalVadad::GetCurrentSpeed(float& out) {
  const CObjAnimInstance* m = motion();
  if (!m) return false;
  out = m->d_physical.currentSpeed;
  return true;
}

bool AnimalVadad::areWeaponsFull() const {
  const CVadadBrain* b = brain();
  return b && b->d_pWeaponSet && b->d_pWeaponSet->areWeaponsFull();
}

void AnimalVadad::addWeaponAmmo(float fraction) {
  if (CVadadBrain* b = brain(); b && b->d_pWeaponSet) b->d_pWeaponSet->addWeaponAmmo(fraction);
}

std::uint32_t AnimalVadad::getPlayerNumber() const {
  const CVadadBrain* b = brain();
  return b ? static_cast<std::uint32_t>(b->d_playerIndex) : 0;
}

float AnimalVadad::speedNormaliser() const {
  const CVadadBrain* b = brain();
  if (!b || !b->motion) return 1.0f;
  return b->motion->record.WalkingSpeedMps * b->motion->record.WorldUnitsPerMeter;
}

Vector3 AnimalVadad::getStepDisplacement() const {
  const CVadadBrain* b = brain();
  if (!b || !b->motion) return Vector3(0.0f, 0.0f, 0.0f);
  const CVadadMotion& m = *b->motion;
  const CBehaveBody& body = m.inertiaMovement;
  const Vector3 front = body.getFront(), side = body.getSide();
  const Vector3 v(body.m_forwardSpeed * front.x - body.m_sideSpeed * side.x,
                  body.m_forwardSpeed * front.y - body.m_sideSpeed * side.y, body.m_verticalSpeed);
  const float scale = m.record.WorldUnitsPerMeter * static_cast<float>(getProjData()->getFrameTime()) * 0.001f;
  return m.OISVelocity + v * scale;
}

namespace {
// QUARNEL_TRACE shows the shoves a player's machine takes from collisions that are strong
// enough to throw it ("push <x y z>" per step, "velocity set <x y z>").
constexpr float TRACED_PUSH = 30.0f;

void tracePush(const CVadadBrain* brain, const char* what, const float* v) {
  if (!traceEnabled() || !brain->tracesPlay()) return;
  if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) < TRACED_PUSH) return;
  trace("%s %.0f %.0f %.0f", what, static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
}
}  // namespace

void AnimalVadad::addVelocity(float* velocityChange) {
  if (CVadadBrain* b = brain(); b && b->motion && velocityChange) {
    tracePush(b, "push", velocityChange);
    b->motion->addVelocityChange(Vector3(velocityChange[0], velocityChange[1], velocityChange[2]));
  }
}

void AnimalVadad::setVelocity(float* velocity) {
  if (CVadadBrain* b = brain(); b && b->motion && velocity) {
    tracePush(b, "velocity set", velocity);
    b->motion->setOISVelocity(Vector3(velocity[0], velocity[1], velocity[2]));
  }
}

void AnimalVadad::applyControlConfig() {
  if (CVadadBrain* b = brain()) b->applyControlStyle();
}

void AnimalVadad::update(std::uint32_t stepMs) {
  CVadadBrain* b = brain();
  if (!d_enabled || !b) return;
  if (b->transformPhase == 1) d_shield.releaseEffect();
  // Not while the start spin holds the controls: the line would go before the pilot can see.
  if (d_announceAutoAim && b->d_controlStyle != VADAD_STYLE_SINGLE_STICK && !holdsControls(d_player)) {
    b->announceAutoAim(true);
    d_announceAutoAim = 0;
  }
  Vector3 at;
  GetCurrentPosition(at);
  // The hit sounds follow the machine while they play.
  const std::int32_t hitSounds[2] = {CVadadSfxRegistry::SFX_SHIELD_HIT, CVadadSfxRegistry::SFX_MAIN_BODY_HIT};
  std::int32_t* hitHandles[2] = {&d_shieldHitSound, &d_bodyHitSound};
  for (int i = 0; i < 2; ++i) {
    std::int32_t& sound = *hitHandles[i];
    if (sound == -1 || !b->sfx) continue;
    if (b->sfx->isFinished(sound))
      sound = -1;
    else
      b->sfx->update(hitSounds[i], sound, at, Vector3(0.0f, 0.0f, 0.0f), 1.0f);
  }

  d_damageable = feLink().Invulnerable ? 0 : 1;
  b->updateAI();
  applyFallDamage();

  if (!b->isDead()) {
    const bool full = d_health >= d_maxHealth;
    const bool fed = d_shield.updateArmourEnergy(static_cast<std::int32_t>(stepMs), getResourceHandle(), at, full);
    const float rate = b->motion ? b->motion->record.ArmourRechargeUnitsPerSecond : 0.0f;
    if (fed && rate > 0.0f) d_health += static_cast<std::int32_t>(static_cast<float>(stepMs) * 0.001f * rate);
    if (d_health > d_maxHealth) d_health = d_maxHealth;
  }
  // A maximum of 0 or less cannot be a share of anything: such a machine is dead.
  const bool dying = d_maxHealth <= 0 || d_health * 100 / d_maxHealth < 1;
  if (dying && !b->isDead()) die();
  healthWarnings();
  d_previousHealth = d_health;
  reEnergiserHint();
  if (b->d_enemyCloseInJet) showManoeuvreHint();
}

void AnimalVadad::reEnergiserHint() {
  CVadadBrain* b = brain();
  if (!b || !b->motion || d_maxHealth <= 0 || b->reEnergiserHintGiven || !b->isReEnergiserReady()) return;
  const std::int32_t p = d_health * 100 / d_maxHealth;
  if (static_cast<float>(p) >= b->motion->record.UseReEnergiserLowHealthThreshold * 100.0f) return;
  if (b->playHint(HINT_RE_ENERGISER, HINT_RE_ENERGISER_SAMPLE)) b->reEnergiserHintGiven = 1;
}

void AnimalVadad::showManoeuvreHint() {
  CVadadBrain* b = brain();
  if (!b || b->moveMode != CVadadMotion::MOVE_PLANE) return;
  if (b->sfx && (d_manoeuvreSound == -1 || b->sfx->isFinished(d_manoeuvreSound)) &&
      b->sfx->record(CVadadSfxRegistry::SFX_MISSILE_LOCK_WARNING).registered) {
    Vector3 at;
    GetCurrentPosition(at);
    d_manoeuvreSound = b->sfx->play(CVadadSfxRegistry::SFX_MISSILE_LOCK_WARNING, at);
    // QUARNEL_TRACE: the player hears the missile-lock warning start.
    if (d_manoeuvreSound != -1 && traceEnabled() && b->tracesPlay()) trace("missile lock warning sounds");
  }
  if (!b->manoeuvreHintGiven && b->playHint(HINT_MANOEUVRE, HINT_MANOEUVRE_SAMPLE)) b->manoeuvreHintGiven = 1;
}

void AnimalVadad::die() {
  CVadadBrain* b = brain();
  if (d_team == 0 || d_team == 1) {
    if (theObjectManager) theObjectManager->queueDelete(this);
  } else if (d_player >= 0) {
    getMultiplayerInfo()->RegisterDeath(static_cast<std::uint32_t>(d_player));
  }
  b->d_dead = 1;
  // The player's death holds the world still for its camera sequence; a computer-driven
  // machine's death must not, or nothing could be hurt for the rest of the level (its
  // target included).
  if (getMultiplayerInfo()->gameType == 0 && d_player >= 0) {
    if (CWorldMgr* world = getWorldMgr()) world->setDamageEnabled(false);
  }
  d_health = 0;
}

void AnimalVadad::healthWarnings() {
  CVadadBrain* b = brain();
  if (d_maxHealth <= 0) return;
  const std::int32_t p = d_health * 100 / d_maxHealth;
  const std::int32_t q = d_previousHealth * 100 / d_maxHealth;
  if (q > WARN_PERCENT && p <= WARN_PERCENT) {
    static char path[256];
    std::snprintf(path, sizeof path, "data\\coms\\samples\\%s\\warn10.wav", getProjData()->comsSampleFolder);
    ComsRequest request;
    request.type = ComsRequest::TYPE_VITAL;
    request.textId = WARN_TEXT_ID;
    request.samplePath = path;
    // The middle of the screen, three tenths down.
    request.x = 0.5f;
    request.y = 0.3f;
    RequestMessage(&request);
  }
  if (!b || !b->motion) return;
  if (static_cast<float>(p) < b->motion->record.LowHealthAlarmThreshold * 100.0f) b->startLowHealthSound();
}

Vector3 AnimalVadad::getAimPoint() {
  // The middle of the machine's body, which AI units aim at and measure their senses from.
  Vector3 centre;
  if (d_pCollisionObject && d_pCollisionObject->getCentre(&centre)) return centre;
  CObjAnimInstance* m = motion();
  return m ? m->d_physical.position : d_position;
}

bool AnimalVadad::animate(std::uint32_t /*stepMs*/) {
  CVadadBrain* b = brain();
  if (!d_enabled || !b) return false;
  b->updateActuators();
  // The motion object's frame: the animations advance and raise their events (take-off,
  // landing, the transformation's steps), which the behaviour states wait for.
  if (CObjAnimInstance* m = motion()) m->update();
  updateDamageEffects();
  return true;
}
