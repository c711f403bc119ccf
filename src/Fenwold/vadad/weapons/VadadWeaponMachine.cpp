// The weapon set's machine over the player machine's brain: the one place where the weapon
// set's view of the machine is read from the brain, its motion object and its actuators.
#include "Fenwold/vadad/weapons/VadadWeaponMachine.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "GameObjects/GameObjectBase.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "ai/WorldState.h"
#include "animation/BonedAnim.h"
#include "global/ProjectData.h"
#include "utility/Log.h"
#include "weapons/WeaponDesc.h"

void CVadadBrainWeaponMachine::readDriver(TVadadWeaponPose* out) const {
  CBrain* ai = brain->pMechAIBrain;
  if (!ai) return;
  // An AI-driven machine aims and fires at what its AI has chosen to fight.
  out->aiDriven = true;
  CWorldState* world = ai->getWorldState();
  out->aiHasWorldState = world != nullptr;
  const TSensedObject* entry = world ? world->getTarget() : nullptr;
  CGameObject* target = entry ? entry->getGameObject() : nullptr;
  if (!target || !target->GetCurrentPosition(out->aiTargetPosition)) return;
  out->aiHasTarget = true;
  out->aiTargetHandle = entry->d_handle;
}

void CVadadBrainWeaponMachine::readPose(TVadadWeaponPose* out) {
  *out = TVadadWeaponPose{};
  if (!brain) return;
  const CVadadBrain& b = *brain;
  if (CGameObject* body = brain->getOurGameObject()) out->handle = body->getResourceHandle();
  out->player = b.d_playerIndex;
  out->team = b.d_playerIndex + 3;
  out->moveMode = b.moveMode;
  out->transformState = b.transformPhase;
  out->controlStyle = b.d_controlStyle;
  const std::int32_t player = b.d_playerIndex;
  out->linkControlStyle = player >= 0 && player < 4 ? feLink().PlayerControlStyle[player] : 0;
  out->input = brain->playerInputMap();
  out->controls = &b.d_controls;
  readDriver(out);
  out->radar = b.worldObjects;
  out->frameTimeMs = getProjData()->getFrameTime();
  out->tracesShots = b.tracesPlay() && traceEnabled();
  if (b.d_pTorsoActuator) out->aimPoint = b.d_pTorsoActuator->aimPoint;
  if (b.d_pActuator) out->motionState = b.d_pActuator->actuationState;
  const CVadadMotion* m = b.motion;
  out->hasModel = m != nullptr;
  if (!m) return;
  const CBehaveBody& body = m->inertiaMovement;
  out->mechData = &m->record;
  out->position = m->worldPos();
  out->offset = m->modelOffset;
  out->rotation = m->d_physical.orientation;
  out->aimRotation = m->freeAimMovement.getRotation();
  out->front = body.getFront();
  out->side = body.getSide();
  out->roll = body.getRoll();
  out->yawRate = body.m_yawRate;
  out->forwardSpeed = body.m_forwardSpeed;
  // The right gun sits at the aim point; the left hand where the walker model's hand dummy
  // stands from its aim dummy, turned with the torso. Taken from the model's rest pose, not
  // from a drawing, so that every renderer (the headless one too) fires from the same place.
  out->rightMount = out->leftMount = out->launchPoint = m->aimPointA;
  if (handFromAimKnown || findHandFromAim(*m))
    out->leftMount = m->aimPointA + m->freeAimMovement.getRotation().transformRowVector(handFromAim);
  out->groundHeight = m->groundContact.getHeight();
  out->standingOnObject = m->groundContact.getState() == 1;
}

namespace {

// Where an element stands in its model at rest: its local place carried through its parents.
Vector3 restPosition(const CModelElement* e) {
  Vector3 p = e->local.translation;
  for (const CModelElement* q = e->parent; q; q = q->parent) p = q->local.rotation.transformRowVector(p) + q->local.translation;
  return p;
}

}  // namespace

bool CVadadBrainWeaponMachine::findHandFromAim(const CVadadMotion& m) {
  auto* legs = dynamic_cast<CBonedAnimInstance*>(m.d_pAnimInstance);
  CBonedAnim* anim = legs ? legs->GetCurrentAnim() : nullptr;
  CModel* model = anim && anim->modelInst ? anim->modelInst->GetModel() : nullptr;
  CModelElement* aim = model ? model->FindElementById(AIM_DUMMY, 0) : nullptr;
  CModelElement* hand = model ? model->FindElementById(HAND_DUMMY, 0) : nullptr;
  if (!aim || !hand) return false;
  handFromAim = restPosition(hand) - restPosition(aim);
  handFromAimKnown = true;
  return true;
}

void CVadadBrainWeaponMachine::raiseAnimationEvent(std::int32_t id) {
  if (brain && brain->motion) brain->motion->requestAnim(id);
}

void CVadadBrainWeaponMachine::requestMeleeAnimation(std::int32_t state, bool hold) {
  // The blows are animation states of their own, not the link's requests (whose numbers
  // mean the walk, the changes to jet and back, the hover); between blows (hold) the torso
  // plays its last one out.
  if (!hold && brain && brain->motion) brain->motion->requestAnimState(state);
}

void CVadadBrainWeaponMachine::startSecondaryWeaponAction() {
  if (brain && brain->motion) brain->motion->openSecondaryWeapon();
}

void CVadadBrainWeaponMachine::storeRecoil(std::uint32_t value, std::int32_t flag) {
  if (!brain || !brain->motion) return;
  brain->motion->actionPlayTime = static_cast<std::int32_t>(value);
  brain->motion->actionKind = flag;
  if (flag != 0) brain->motion->requestAnim(4);
}

void CVadadBrainWeaponMachine::closeSecondaryWeaponLater() {
  if (brain && brain->motion) brain->motion->startSecondaryWeaponCloseTimer();
}

// The hand weapon the mech data names (its MeleeWeaponName); null when it names none.
const char* CVadadBrainWeaponMachine::leftHandWeaponName() {
  if (!brain || !brain->motion || brain->motion->record.MeleeWeaponName[0] == '\0') return nullptr;
  return brain->motion->record.MeleeWeaponName;
}

std::int32_t CVadadBrainWeaponMachine::playSound(std::int32_t id, const Vector3& at) {
  if (!brain || !brain->sfx || !brain->sfx->record(id).registered) return -1;
  return brain->sfx->play(id, at);
}

bool CVadadBrainWeaponMachine::soundFinished(std::int32_t handle) {
  return !brain || !brain->sfx || brain->sfx->isFinished(handle);
}

bool CVadadBrainWeaponMachine::playHint(std::int32_t id, const char* sample) {
  return brain && brain->playHint(id, sample);
}

bool CVadadBrainWeaponMachine::isPickupInRange() { return brain && brain->isPickupInRange(); }

// The brain keeps the flags, so each hint is given once per machine whoever asks.
std::uint8_t& CVadadBrainWeaponMachine::pickupHintGiven() { return brain ? brain->pickupHintGiven : pickupHint; }

std::uint8_t& CVadadBrainWeaponMachine::secondaryHintGiven() {
  return brain ? brain->secondaryHintGiven : secondaryHint;
}

void CVadadBrainWeaponMachine::setAutoAimParams(const TAutoAim& autoAim) {
  if (brain && brain->d_pTorsoActuator) brain->d_pTorsoActuator->setAutoAimParams(autoAim);
}

void CVadadBrainWeaponMachine::currentWeaponsChanged(WeaponDesc* mech, WeaponDesc* plane) {
  if (!brain) return;
  brain->currentMechWeapon = mech;
  brain->currentPlaneWeapon = plane;
}

void CVadadBrainWeaponMachine::setContactWeapons(WeaponDesc* jet, WeaponDesc* gso) {
  contactWeapons[0] = jet;
  contactWeapons[1] = gso;
}

void CVadadBrainWeaponMachine::placeWeaponMounts() {
  auto* body = brain ? dynamic_cast<AnimalVadad*>(brain->getOurGameObject()) : nullptr;
  if (!body) return;
  body->placeJetWeaponMounts();
  body->placeParticleAnchors();
}
