// The AI unit classes: initialisation, set-up, velocity reports and damage (see the header).
#include "ai/AnimalClasses.h"
#include "ai/KillTrace.h"

#include "FEGameLink/FEGameLink.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "Physics/VehiclePhysics.h"
#include "ai/AnimScriptDef.h"
#include "ai/FlightMotion.h"
#include "ai/Motion.h"
#include "ai/Senses.h"
#include "ai/WorldState.h"
#include "ai/WreckMgr.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"

#include <cmath>

namespace {

// Replaces the amount of a doodlebug hit whose source is not on the player's team.
constexpr float CRUSHING_DAMAGE = 99999.0f;
// Compared with squared lengths, so a speed of 0.001 or less counts as standing still; the
// direction test below uses the same number against a sum of absolute components.
constexpr float NO_SPEED_SQ = 1e-6f;
// The allied machines of this campaign mission start at a third of their health.
constexpr std::int32_t WEAK_ALLIES_MISSION = 9;
// The result is truncated to a whole number: 100 health becomes 33.
constexpr float WEAK_ALLIES_SHARE = 0.33f;

bool animalClassesHasDirection(const Vector3& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) > NO_SPEED_SQ; }
// A vector too short to have a direction yields the x axis, so callers get a usable unit vector in
// every case.
Vector3 unitOr(const Vector3& v) { return animalClassesHasDirection(v) ? v * (1.0f / v.length()) : Vector3(1.0f, 0.0f, 0.0f); }

}  // namespace

// ---------------------------------------------------------------------------
// Walkers

bool CAnimalWalker::initialise(std::uint32_t creator, std::va_list* args) {
  // The team is set before the base runs, because the count of enemies goes by team. classPart
  // comes last: it reads d_pDef without a check and so relies on the earlier steps having
  // succeeded.
  d_team = d_classTeam;
  if (!CAnimal::initialise(creator, args)) return false;
  if (!initialiseFromRecord(args)) return false;
  classPart();
  return true;
}

bool CAnimalWalker::readParameters(CBlock* block, std::uint32_t creator) {
  // Same order as in initialise: team first, then the base, the script's values, and the class
  // limits once the definition is known.
  d_team = d_classTeam;
  if (!CAnimal::readParameters(block, creator)) return false;
  if (!readAnimalParameters(block)) return false;
  classPart();
  return true;
}

void CAnimalWalker::classPart() {
  // The limit is a distance per logic step.
  maxVelocity = static_cast<float>(d_pDef->aiDef.d_runSpeed) * static_cast<float>(stepLengthMs()) / 1000.0f;
  maxKnockbackVelocity = 2.0f * maxVelocity;
}

void CAnimalSteg::classPart() {
  CAnimalWalker::classPart();
  // The speed limits stay those of any walker; only the energy bar is switched off.
  showEnergyBar = false;
}

bool CAnimalWalker::GetCurrentDirection(Vector3& out) {
  if (!d_pBrain || !motion()) return false;
  if (!d_knockback) {
    out = motion()->d_physical.forward;
    return true;
  }
  // A walker's knockback is held per logic step, so the motion's velocity is scaled to one step
  // before the two are added. Mixing the units would let the motion's share swamp the knockback.
  out = unitOr(motionVelocity(static_cast<float>(stepLengthMs()) / 1000.0f) + d_knockbackVelocity);
  return true;
}

bool CAnimalWalker::GetCurrentSpeed(float& out) {
  if (!d_pBrain || !motion()) return false;
  const float perStep = static_cast<float>(stepLengthMs()) / 1000.0f;
  if (!d_knockback) {
    // Reported per logic step, unlike the base class: a speed of 200 with a 50 ms step reads as
    // 10.
    out = motion()->d_physical.currentSpeed * perStep;
    return true;
  }
  const Vector3 sum = motionVelocity(perStep) + d_knockbackVelocity;
  out = sum.lengthSquared() <= NO_SPEED_SQ ? 0.0f : sum.length();
  return true;
}

bool CAnimalWalker::GetCurrentVelocity(Vector3& out) {
  out = motionVelocity(static_cast<float>(stepLengthMs()) / 1000.0f);
  // Both terms are distances per step, matching GetCurrentSpeed and maxVelocity of this class.
  if (d_knockback) out += d_knockbackVelocity;
  return true;
}

void CAnimalWalker::setVelocity(float* velocity) {
  if (!velocity) return;
  // The given velocity is taken as per step. With the motion covering (10,0,0) a step and (4,0,0)
  // requested, (-6,0,0) is stored and the sum reads back as (4,0,0).
  d_knockbackVelocity = Vector3(velocity[0], velocity[1], velocity[2]) -
                        motionVelocity(static_cast<float>(stepLengthMs()) / 1000.0f);
  if (!isDead()) d_knockback = true;
}

void CAnimalBloke::setVelocity(float* velocity) {
  if (!velocity) return;
  // The check is on the squared length, so the vector must be shorter than 1000. The null test has
  // to come first because the components are read here.
  ASSERT_TEXT(Vector3(velocity[0], velocity[1], velocity[2]).lengthSquared() < 1000.0f * 1000.0f,
              "newVelocity.SquaredLength()<(1000*1000)");
  CAnimalWalker::setVelocity(velocity);
}

void CAnimalWalker::takeDamage(float amount, CGameObject* source) {
  if (amount > 0.0f) traceShotHit(this, source);
  // Taken before anything changes, since it selects the gib threshold and keeps a body that is hit
  // again from being reported as a second kill.
  const bool wasDead = isDead();
  d_health -= static_cast<std::int32_t>(amount);
  if (d_health < 0) d_health = 0;
  if (source && d_pBrain && source->d_team == UNIT_TEAM_PLAYER) d_pBrain->d_playerHitTime = getProjData()->getTime();
  if (!d_pDef) return;
  const CAnimalDefReader& def = d_pDef->aiDef;
  if (d_health > 0) {
    if (crt::rand() % 200 == 1) playSound(CAnimalDefReader::SAMPLE_PAIN, false, def.d_minDistance, -1.0f);
    return;
  }
  if (!d_gibbed) {
    // The whole amount of this one hit is compared, not what was left over after the health ran
    // out. With a threshold of 50, a hit of 60 gibs a unit that had 10 health, while a hit of
    // exactly 50 does not.
    const float threshold = wasDead ? def.d_gibDamageDead : def.d_gibDamageAlive;
    if (amount > threshold) {
      // The body is marked as gibbed only when the definition names an effect. Without one it
      // stays ungibbed, and onRemoval can still leave a corpse.
      if (def.d_gibEffectId != -1) {
        Vector3 position;
        GetCurrentPosition(position);
        if (CWreckMgr* wrecks = CWreckMgr::Instance())
          wrecks->spawnDamageEffect(static_cast<std::uint32_t>(def.d_gibEffectId), position, nullptr, 0.0f);
        d_gibbed = 1;
      }
      playSound(CAnimalDefReader::SAMPLE_GIB, false, def.d_minDistance, -1.0f);
    } else if (crt::rand() % 200 == 1) {
      playSound(CAnimalDefReader::SAMPLE_DEATH, false, def.d_minDistance, -1.0f);
    }
  }
  if (!wasDead) traceKill(this, source);
  if (source && !wasDead) source->reportKill(this);
  // Set after the kill has been traced and reported; from here isDead answers true, and
  // addVelocity and setVelocity no longer turn knockback on.
  if (d_pBrain && d_pBrain->d_pWorldState) d_pBrain->d_pWorldState->d_amDead = true;
  d_knockback = false;
}

void CAnimalWalker::onRemoval() {
  // A gibbed body leaves nothing behind. Otherwise the corpse and the wreck are decided
  // separately, so a definition naming both gets both, placed with the body's last position,
  // orientation and scale.
  if (d_gibbed || !d_pDef || !motion()) return;
  CWreckMgr* wrecks = CWreckMgr::Instance();
  if (!wrecks) return;
  const TPhysicalRecord& p = motion()->d_physical;
  const CAnimalDefReader& def = d_pDef->aiDef;
  if (def.d_corpseWreckId != static_cast<std::uint32_t>(-1))
    wrecks->spawnCorpse(def.d_corpseWreckId, p.position, p.orientation, p.scale.x, p.d_boundsRadius);
  if (def.d_wreckId != static_cast<std::uint32_t>(-1))
    wrecks->spawnWreckCorpse(def.d_wreckId, p.position, p.orientation, p.scale.x, p.d_boundsRadius, 0x42);
}

std::int32_t CAnimalWalker::getDebugText(std::int32_t x, std::int32_t y) {
  // Without a brain nothing is drawn and y comes back unchanged, so the next text takes the same
  // line.
  return d_pBrain ? d_pBrain->drawDebug(x, y) : y;
}

void CAnimalWalker::postLoad() {
  // Returning early keeps the shape offset from being measured a second time, when the body may
  // have moved.
  if (d_postCreated) return;
  postCreateBase();
  captureShapeOffsets();
}

void CAnimalWalker::render() {
  placeShapes();
  CAnimal::render();
}

void CAnimalWalker::captureShapeOffsets() {
  CCollisionObject* shape = d_pCollisionObject;
  if (!shape) return;
  Vector3 position;
  if (shape->getType() == CCollisionObject::COLLISION_SIMPLEHIERARCHY) {
    // The hierarchy's shapes are placed by their own owner; only plain shapes are taken here.
    return;
  }
  const std::uint32_t type = shape->getType();
  if (type == CCollisionObject::COLLISION_SPHERE || type == CCollisionObject::COLLISION_CONVEXHULL ||
      type == CCollisionObject::COLLISION_CYLINDER) {
    Vector3 origin;
    GetCurrentPosition(origin);
    // The offset is the shape's place relative to the unit: a shape at (10,0,5) on a unit at
    // (10,0,0) gives (0,0,5). It stays as it was if the shape reports no position.
    if (shape->getPosition(&position)) d_childShapeOffset = position - origin;
  } else {
    ASSERTMSG(0, "Funny collision object on Steg");
  }
}

void CAnimalWalker::placeShapes() {
  if (!d_pCollisionObject || !motion()) return;
  // The unit's own sphere follows its centre through the position it is bound to.
}

// ---------------------------------------------------------------------------
// Machines

bool CAnimalMachine::initialise(std::uint32_t creator, std::va_list* args) {
  d_team = d_classTeam;
  if (!CAnimal::initialise(creator, args)) return false;
  if (!initialiseFromRecord(args)) return false;
  classPart();
  return true;
}

bool CAnimalMachine::readParameters(CBlock* block, std::uint32_t creator) {
  d_team = d_classTeam;
  if (!CAnimal::readParameters(block, creator)) return false;
  if (!readAnimalParameters(block)) return false;
  classPart();
  return true;
}

// Works on the health already taken from the definition, so it must follow that step. Each call
// shrinks the current value again, hence it belongs in classPart, which runs once per successful
// set-up.
void CAnimalMachine::applyCampaignHealth() {
  if (feLink().NextMission != WEAK_ALLIES_MISSION) return;
  d_health = static_cast<std::int32_t>(static_cast<float>(d_health) * WEAK_ALLIES_SHARE);
  // The maximum follows the reduced value, so the machine starts at full health by its own
  // measure.
  d_maxHealth = d_health;
}

void CAnimalMachine::postLoad() {
  if (d_postCreated) return;
  // Set before the definition check, so a unit that fails it is not tried again on a later call.
  d_postCreated = true;
  ASSERT_TEXT(d_pDef, "d_pDef");
  if (!d_pDef) return;
  // A definition without a model file was reported, with its file, when the level loaded it.
  createDeathWeapon(0);
  linkToWorld(nullptr);
  // The order matters from here: the brain's init provides the motion controller,
  // refuseUnbuiltBody ends the set-up if there is no body, and only then can setUpBody configure
  // the motion and placeBody put orientation, growth and collision on it.
  if (d_pBrain) d_pBrain->init();
  if (refuseUnbuiltBody()) return;
  createTurret();
  setUpBody();
  placeBody();
  createAttachedEffects();
}

void CAnimalLandVehicle::classPart() {
  // A definition without vehicle physics gives a limit of 0, and therefore no knockback allowance.
  // The top speed is used as it stands, not scaled to a logic step as for walkers.
  maxVelocity = d_pDef->aiDef.d_pVehiclePhysicsDef ? d_pDef->aiDef.d_pVehiclePhysicsDef->topspeed : 0.0f;
  maxKnockbackVelocity = 2.0f * maxVelocity;
}

void CAnimalLandVehicleISC::classPart() {
  CAnimalLandVehicle::classPart();
  // Comes after the shared limits, which do not depend on health.
  applyCampaignHealth();
}

void CAnimalLandVehicle::setUpBody() {
  auto* vehicle = dynamic_cast<CVehicleMotion*>(motion());
  // A body with another kind of motion, or with no physics, is left as it is.
  if (!vehicle || !vehicle->d_pVehiclePhysics) return;
  if (d_pDef->aiDef.d_pVehiclePhysicsDef) vehicle->d_pVehiclePhysics->setDefinition(*d_pDef->aiDef.d_pVehiclePhysicsDef);
  vehicle->d_pVehiclePhysics->reset();
  // A starting heading along the x axis; postLoad calls placeBody afterwards, which applies the
  // unit's own orientation.
  vehicle->d_pVehiclePhysics->setHeading(Vector3(1.0f, 0.0f, 0.0f));
}

void CAnimalAirVehicle::classPart() {
  maxVelocity = d_pDef->aiDef.d_pVehiclePhysicsDef ? d_pDef->aiDef.d_pVehiclePhysicsDef->topspeed : 0.0f;
  maxKnockbackVelocity = 2.0f * maxVelocity;
}

void CAnimalAirVehicleISC::classPart() {
  CAnimalAirVehicle::classPart();
  applyCampaignHealth();
}

void CAnimalAirVehicle::setUpBody() {
  auto* hover = dynamic_cast<CHoverVehicleMotion*>(motion());
  if (!hover) return;
  // Physics are optional here: the vertical limits below are passed on even when the hover motion
  // has none.
  if (hover->d_pVehiclePhysics) {
    if (d_pDef->aiDef.d_pVehiclePhysicsDef) hover->d_pVehiclePhysics->setDefinition(*d_pDef->aiDef.d_pVehiclePhysicsDef);
    hover->d_pVehiclePhysics->reset();
    hover->d_pVehiclePhysics->setHeading(Vector3(1.0f, 0.0f, 0.0f));
  }
  ASSERT_TEXT(d_pDef->aiDef.d_maxVerticalSpeed > 0.0f, "maxVerticalSpeed > 0.0f");
  ASSERT_TEXT(d_pDef->aiDef.d_maxVerticalAcceleration > 0.0f, "maxVerticalAcceleration > 0.0f");
  hover->d_maxVerticalSpeed = d_pDef->aiDef.d_maxVerticalSpeed;
  hover->d_maxVerticalAcceleration = d_pDef->aiDef.d_maxVerticalAcceleration;
}

Vector3 CAnimalAirVehicle::airVelocity() const {
  CObjAnimInstance* m = motion();
  if (!m) return Vector3();
  const TPhysicalRecord& p = m->d_physical;
  float vertical = 0.0f;
  if (auto* hover = dynamic_cast<CHoverVehicleMotion*>(m)) vertical = hover->d_verticalSpeed;
  // The climb comes from the hover motion's own vertical speed, and forward.z is ignored. Speed 10
  // along (0.6,0.8,0) while climbing at 3 gives (6,8,3); a motion that is not a hover one reports
  // no climb.
  Vector3 v(p.currentSpeed * p.forward.x, p.currentSpeed * p.forward.y, vertical);
  if (d_knockback) v += d_knockbackVelocity;
  return v;
}

bool CAnimalAirVehicle::GetCurrentDirection(Vector3& out) {
  if (!d_pBrain || !motion()) return false;
  // Includes the climb, so a machine rising on the spot points straight up, and one hanging still
  // reports the x axis.
  out = unitOr(airVelocity());
  return true;
}

bool CAnimalAirVehicle::GetCurrentSpeed(float& out) {
  if (!d_pBrain || !motion()) return false;
  const Vector3 v = airVelocity();
  // Climbing counts towards the speed: (6,8,3) reads as about 10.4, not 10.
  out = v.lengthSquared() <= NO_SPEED_SQ ? 0.0f : v.length();
  return true;
}

std::int32_t CAnimalAirVehicle::getDebugText(std::int32_t x, std::int32_t y) {
  return d_pBrain ? d_pBrain->drawDebug(x, y) : y;
}

// ---------------------------------------------------------------------------
// Doodlebugs

void CAnimalDoodlebug::classPart() {
  maxVelocity = d_pDef->aiDef.d_flightDef.maxspeed;
  maxKnockbackVelocity = 2.0f * maxVelocity;
}

void CAnimalDoodlebug::setUpBody() {
  // Set on the brain after its init, which postLoad has already run by the time it calls
  // setUpBody.
  if (d_pBrain) d_pBrain->d_permanentlyActive = true;
  if (auto* flight = dynamic_cast<CFlightMotion*>(motion())) flight->setFlightDef(d_pDef->aiDef.d_flightDef);
}

void CAnimalDoodlebug::takeVelocity(const Vector3& v) {
  CObjAnimInstance* m = motion();
  if (!m) return;
  // At rest only the speed is cleared; the old heading is kept, since a zero vector could not
  // supply a new one.
  if (v.lengthSquared() <= NO_SPEED_SQ) {
    m->d_physical.currentSpeed = 0.0f;
    return;
  }
  m->d_physical.currentSpeed = v.length();
  // A doodlebug keeps no separate knockback: the push becomes its own flight. (3,4,0) gives speed
  // 5 and forward (0.6,0.8,0).
  m->d_physical.forward = v * (1.0f / v.length());
}

void CAnimalDoodlebug::addVelocity(float* v) {
  if (!v) return;
  // Added to the present flight velocity, where setVelocity replaces it outright.
  takeVelocity(motionVelocity(1.0f) + Vector3(v[0], v[1], v[2]));
}

void CAnimalDoodlebug::setVelocity(float* v) {
  if (!v) return;
  takeVelocity(Vector3(v[0], v[1], v[2]));
}

bool CAnimalDoodlebug::playerWithinSight() {
  ASSERT_TEXT(d_pBrain, "d_pBrain");
  if (!d_pBrain) return false;
  ASSERT_TEXT(d_pBrain->getSenses(), "((CBrain*)d_pBrain)->getSenses()");
  if (!d_pBrain->getSenses()) return false;
  Vector3 position;
  if (!GetCurrentPosition(position)) {
    ASSERT(0);
    return false;
  }
  const Vector3 player = getProjData()->getGameLogic()->players[0].viewPosition();
  const float range = static_cast<float>(d_pBrain->getSenses()->d_sightRange);
  // Squares are compared to avoid a root. With a range of 100, a distance of 99 is within sight
  // and exactly 100 is not.
  return (player - position).lengthSquared() < range * range;
}

void CAnimalDoodlebug::takeDamage(float amount, CGameObject* source) {
  if (source && source->GetType() == ANIMAL_DOODLEBUG) return;
  // A hit without a source, or from a source of this type, skips both the sight test and the
  // change of amount. Any other source counts only while the player is within sight, and if it is
  // not on the player's team the hit becomes CRUSHING_DAMAGE.
  if (source && source->GetType() != 0x01000004) {
    if (!playerWithinSight()) return;
    if (source->d_team != UNIT_TEAM_PLAYER) amount = CRUSHING_DAMAGE;
  }
  if (amount > 0.0f) traceShotHit(this, source);
  const bool wasDead = isDead();
  d_health -= static_cast<std::int32_t>(amount);
  if (d_health < 0) d_health = 0;
  if (source && d_pBrain && source->d_team == UNIT_TEAM_PLAYER) d_pBrain->d_playerHitTime = getProjData()->getTime();
  const float minDistance = d_pDef ? d_pDef->aiDef.d_minDistance : 0.0f;
  if (d_health > 0) {
    // Every hit it survives asks for the pain sound; there is no one-in-200 roll as for the other
    // units.
    playSound(CAnimalDefReader::SAMPLE_PAIN, false, minDistance, -1.0f);
    return;
  }
  if (!wasDead) traceKill(this, source);
  if (source && !wasDead) source->reportKill(this);
  if (!wasDead) {
    if (d_pBrain && d_pBrain->d_pWorldState) d_pBrain->d_pWorldState->d_amDead = true;
    playSound(CAnimalDefReader::SAMPLE_DEATH, false, minDistance, -1.0f);
  }
  stopEngineSound();
  d_knockback = false;
}

bool CAnimalDoodlebug::animate(std::uint32_t stepMs) {
  const bool moved = CAnimal::animate(stepMs);
  auto* flight = dynamic_cast<CFlightMotion*>(motion());
  // Checked after the base has moved the body, so it sees this step's ground contact. Repeated
  // contact does no harm, because die returns at once when health is already 0.
  if (flight && flight->d_physical.groundContact && playerWithinSight()) die(nullptr);
  return moved;
}
