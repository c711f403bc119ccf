// The player machine brain's construction, set-up and the parts it owns.
#include "Fenwold/vadad/VadadBrain.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/VadadFlightStates.h"
#include "Fenwold/vadad/VadadJumpStates.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/VadadStates.h"
#include "Fenwold/vadad/VadadTransformStates.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/ObjAnim.h"
#include "ai/WalkDirectly.h"
#include "ai/WalkerActuator.h"
#include "ai/WorldMgr.h"
#include "GameObjects/GameObjectBase.h"
#include "GameObjects/PhysicsObject.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

const char* const CVadadBrain::RUMBLE_BLOCKS[NUM_RUMBLES] = {
    "MechLandRumble",         "MechShieldHitRumble",   "MechBodyHitMediumRumble", "MechBodyHitLargeRumble",
    nullptr,                  nullptr,                 "JetCollisionSmallRumble", "JetCollisionLargeRumble",
    "TransformToMechRumble",  "TransformToPlaneRumble", "JetBoostRumble",         "MechJumpRumble",
    "MechLeftFootRumble",     "MechRightFootRumble",
};

namespace {

// The block of that name at the top of the file's blocks or one level in; null when absent.
CBlock* findConfigBlock(SimpleList<CBlock*>& blocks, const char* name) {
  CBlock* block = nullptr;
  blocks.rewind();
  for (CBlock* b = nullptr; !block && blocks.getCurrentListItem(&b); blocks.advanceListCursor()) {
    if (!b) continue;
    if (b->hasName(name)) block = b;
    else if (!b->findSubBlock(name, &block)) block = nullptr;
  }
  return block;
}

}  // namespace

CVadadBrain::CVadadBrain(CGameObject* body) : CBrain(body) {
  sfx = &ownSfx;
  particles = &ownParticles;
  footstepRumble[0] = &rumbles[MECH_LEFT_FOOT];
  footstepRumble[1] = &rumbles[MECH_RIGHT_FOOT];
  jumpRumble = &rumbles[MECH_JUMP];
  landRumble = &rumbles[MECH_LAND];
  transformToPlaneRumble = &rumbles[TRANSFORM_TO_PLANE];
  transformToMechRumble = &rumbles[TRANSFORM_TO_MECH];
  aimMachine.d_pStateData = &aimStep;
}

CVadadBrain::~CVadadBrain() {
  // The active rumble list must not keep effects that go with this brain.
  for (CRumbleEffect& effect : rumbles) removeActiveRumble(&effect);
  delete pMechAIBrain;
  pMechAIBrain = nullptr;
  delete d_pRimWarden;
  d_pRimWarden = nullptr;
  if (ownsParts) {
    delete d_pActuator;
    delete d_pTorsoActuator;
    delete d_pWeaponSet;
  }
  d_pActuator = nullptr;
  d_pTorsoActuator = nullptr;
  d_pWeaponSet = nullptr;
  // CAIBase deletes the motion object it holds; a motion handed in by a caller is the caller's.
}

bool CVadadBrain::setup(std::uint32_t defIndex) {
  CWorldMgr* world = getWorldMgr();
  CAnimalMgr* animals = world ? world->d_pAnimalMgr : nullptr;
  ASSERT_TEXT(animals, "d_pAnimalMgr");
  ASSERT_TEXT(defIndex < CAnimScriptDef::MAX_DEFS, "defId<CAnimScriptDef::MAX_DEFS");
  // Indexing past the table would read another object's memory: refuse instead.
  if (!animals || defIndex >= CAnimScriptDef::MAX_DEFS) return false;
  TAnimalDefSlot& def = animals->d_def.d_animalDef[defIndex];
  ASSERT_TEXT(def.animGroups[1], "d_def.d_animalDef[defId].pAnimGroup2");
  if (!def.animGroups[0] || !def.animGroups[1]) return false;
  CAnimInstance* legs = def.animGroups[0]->createInstance();
  CAnimInstance* torso = def.animGroups[1]->createInstance();
  if (!legs || !torso) {
    if (legs) def.animGroups[0]->removeInstance(legs);
    if (torso) def.animGroups[1]->removeInstance(torso);
    return false;
  }
  CGameObject* body = getOurGameObject();
  CPhysicsParticle* particle = nullptr;
  if (body && body->d_pPhysicsObject) particle = dynamic_cast<CPhysicsParticle*>(body->d_pPhysicsObject);
  createParts(legs, torso, particle);
  motion->refreshModelOffset(0);
  legs->playLoop(0);
  // The torso stands in the same pose until the machine asks it for another: an instance
  // never asked for one cannot be animated.
  if (torso) torso->playLoop(0);
  createRimWarden();
  // The player's auto-aim setting first: the keyboard-and-mouse style then clears it.
  d_autoAimEnabled = feLink().AutoAim;
  readControlConfig();
  applyControlStyle();
  return true;
}

void CVadadBrain::createParts(CAnimInstance* legs, CAnimInstance* torso, CPhysicsParticle* particle) {
  motion = new CVadadMotion(legs, torso, particle, this);
  ASSERT_TEXT(motion, "d_pMotion");
  CAIBase::d_pMotion = motion;  // the base deletes it with the brain
  d_pActuator = new CVadadMotionActuator(this);
  ASSERT_TEXT(d_pActuator, "d_pActuator");
  d_pWeaponSet = new CVadadWeaponSet(this);
  ASSERT_TEXT(d_pWeaponSet, "d_pGunActuator");
  d_pTorsoActuator = new CVadadTorsoActuator(this);
  ASSERT_TEXT(d_pTorsoActuator, "d_pTorsoActuator");
  ownsParts = true;
  registerStates();
  setMoveMode(0);
}

void CVadadBrain::registerStates() {
  // Registration order decides which state wins when several could start.
  addState(new CVadadWalkState(this), false);
  addState(new CVadadStrafeState(this), false);
  addState(new CVadadJumpState(this), false);
  addState(new CVadadLeapAttackState(this), false);
  addState(new CVadadIdleState(this), true);
  addState(new CVadadJetPackHoverState(this), false);
  addState(new CVadadTransformToPlaneState(this), false);
  addState(new CVadadTransformToWalkerState(this), false);
  addState(new CVadadLandingState(this), false);
  addState(new CVadadRollLeftState(this), false);
  addState(new CVadadRollRightState(this), false);
  addState(new CVadadClimbState(this), false);
  addState(new CVadadDiveState(this), false);
  // A later default replaces the idle state's: nothing else accepting means flying.
  addState(new CVadadFlyingState(this), true);
  addState(new CVadadSelfRightState(this), false);
  addState(new CVadadDeathState(this), false);
  d_pStateData = &mainStep;
  aimMachine.addState(new CVadadFreeAimState(this), false);
  aimMachine.addState(new CVadadAimIdleState(this), true);
  aimMachine.d_pStateData = &aimStep;
}

void CVadadBrain::readRumbleEffects(const char* configFile) {
  SimpleList<CBlock*> blocks;
  if (!configFile || !loadBlockFile(configFile, blocks, 8)) {
    blocks.deleteAllItems();
    return;
  }
  for (std::int32_t i = 0; i < NUM_RUMBLES; ++i) {
    if (!RUMBLE_BLOCKS[i]) continue;
    const CBlock* block = findConfigBlock(blocks, RUMBLE_BLOCKS[i]);
    // A missing block leaves its effect idle.
    if (!block) continue;
    ReadRumbleEffect(&rumbles[i], block, d_playerIndex);
    addActiveRumble(&rumbles[i]);
  }
  blocks.deleteAllItems();
}


void CVadadBrain::readParticleEffects(const char* configFile) {
  SimpleList<CBlock*> blocks;
  if (configFile && loadBlockFile(configFile, blocks, 8)) {
    if (const CBlock* block = findConfigBlock(blocks, "VadadParticleEffects"))
      particles->defineFromBlock(block, configFile);
  }
  blocks.deleteAllItems();
}

Vector3 CVadadBrain::bounceDirection(const Vector3& normal, const Vector3& /*velocity*/) const {
  Vector3 n = normal;
  return n.lengthSquared() > 0.0f ? n.normalise() : Vector3{0.0f, 0.0f, 1.0f};
}

void CVadadBrain::startDirectWalk(const std::uint32_t masks[6]) {
  directWalk.brain = this;
  for (int i = 0; i < 6; ++i) directWalk.masks[i] = masks[i];
  directWalkFlag = 0;
  rimFlag = 0;
  if (d_pRimWarden) {
    d_pRimWarden->clear();
    d_pRimWarden->d_state = CWalkDirectly::IDLE;
  }
}

void CVadadBrain::startVadadParticle(std::int32_t id) {
  if (particles && !particles->isRunning(id)) particles->start(id);
}

void CVadadBrain::stopVadadParticle(std::int32_t id) {
  if (particles) particles->stop(id);
}

const CInputMap* CVadadBrain::aiInputMap() const {
  const auto* actuator = pMechAIBrain ? dynamic_cast<const CMechActuator*>(pMechAIBrain->d_pActuator) : nullptr;
  return actuator ? &actuator->d_inputMap : nullptr;
}
