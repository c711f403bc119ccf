// The motion object of the player machine: construction, set-up, per-frame work, animation
// events, free aim, impulses and queries. The motion steps are in VadadMotionWalk.cpp and
// VadadMotionFly.cpp.
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include "Fenwold/kinematics/Orientation.h"
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/lights/Shadow.h"
#include "Fenwold/vadad/VadadAnimControl.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/GameObjectBase.h"
#include "GameObjects/PhysicsObject.h"
#include "MatCore8/HWBaseObject.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "ai/Component.h"
#include "animation/Animation.h"
#include "animation/BonedAnim.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {
constexpr float VADAD_MOTION_PI = std::numbers::pi_v<float>;
constexpr float VADAD_MOTION_TWO_PI = 2.0f * VADAD_MOTION_PI;
constexpr float TORSO_TWIST_LIMIT = 0.9f;
constexpr float TORSO_TWIST_RATE = 0.2f;
constexpr float LEVEL_OFF_RATE = -0.010471975f;
constexpr float LEVEL_OFF_LIMIT = -0.62831855f;
constexpr float TRANSFORM_LIFT = 45.0f;
}  // namespace

void traceMoveMode(const CVadadBrain* brain, std::int32_t mode) {
  if (!brain || brain->tracesPlay()) trace("move mode %d", static_cast<int>(mode));
}

void CVadadBrain::setMoveMode(std::int32_t mode) {
  // After event 0x83 the motion object is in the walker mode already and has said so.
  if (mode != moveMode && !(motion && motion->moveMode == mode)) traceMoveMode(this, mode);
  moveMode = mode;
  if (motion) motion->moveMode = mode;
}

CVadadMotion::CVadadMotion(CAnimInstance* legs, CAnimInstance* torso, CPhysicsParticle* particle, CVadadBrain* brain)
    : CObjAnimInstance(legs), physicsParticle(particle), brain(brain), torsoInstance(torso) {
  rewindBaseAnims();
  d_physical.scale = Vector3{1.0f, 1.0f, 1.0f};
}

CVadadMotion::~CVadadMotion() {
  if (animLink) animLink->destroy();
  delete animLink;
  animLink = nullptr;
  // The model instances belong to the object manager, which releases them with the machine.
  planeModel = handModel = nullptr;
  if (torsoInstance) {
    ASSERT_TEXT(torsoInstance->d_pMyGroup, "d_pMyGroup");
    if (torsoInstance->d_pMyGroup) torsoInstance->d_pMyGroup->removeInstance(torsoInstance);
    torsoInstance = nullptr;
  }
  delete secondaryWeaponAnim;
}

float CVadadMotion::stepSeconds() const { return static_cast<float>(getProjData()->getFrameTime()) * 0.001f; }

void CVadadMotion::setupFromMechData() {
  delete animLink;
  animLink = new CVadadAnimLink(this, torsoInstance, d_pAnimInstance, &CVadadMotion::animEventCallback);
  CMechData& r = record;
  auto inertia = [](CSmoothedInput& in, float rise, float fall) {
    in.m_riseTime = rise;
    in.m_fallTime = fall;
  };
  inertia(inertiaMovement.m_inputs[CBehaveBody::INPUT_FORWARD], r.WalkingAccnInertia, r.WalkingDccnInertia);
  inertia(inertiaMovement.m_inputs[CBehaveBody::INPUT_SIDEWAYS], r.WalkingStrafeAccnInertia, r.WalkingStrafeDccnInertia);
  inertia(inertiaMovement.m_inputs[CBehaveBody::INPUT_YAW], r.WalkingTurnAccnInertia, r.WalkingTurnDccnInertia);
  inertia(freeAimMovement.m_inputs[CBehaveBody::INPUT_FORWARD], r.WalkingAccnInertia, r.WalkingDccnInertia);
  inertia(freeAimMovement.m_inputs[CBehaveBody::INPUT_YAW], r.FreeAimYawTurnAccnInertia, r.FreeAimYawTurnDccnInertia);
  inertia(freeAimMovement.m_inputs[CBehaveBody::INPUT_PITCH], r.FreeAimPitchTurnAccnInertia,
          r.FreeAimPitchTurnDccnInertia);
  inertiaMovement.m_drift.z = r.Gravity;
  inertiaMovement.m_timeScale = r.WorldUnitsPerMeter;
  r.FreeAimYawMax *= 0.5f;
  r.FreeAimPitchMax *= 0.5f;
  r.WalkingSpeedGradiantModifier *= r.WorldUnitsPerMeter;
  levelOffRamp.init(LEVEL_OFF_RATE, LEVEL_OFF_LIMIT);
  // Ground type 1 is wreckage, 2 water; water shares the wreck's hovering and flying factors.
  groundTypes.setFactor(1, 0, r.CollisionWreckWalkingModifier);
  groundTypes.setFactor(1, 1, r.CollisionWreckHoveringModifier);
  groundTypes.setFactor(1, 2, r.CollisionWreckFlyingModifier);
  groundTypes.setFactor(2, 0, r.CollisionWaterWalkingModifier);
  groundTypes.setFactor(2, 1, r.CollisionWreckHoveringModifier);
  groundTypes.setFactor(2, 2, r.CollisionWreckFlyingModifier);
  defaultOffsetA = Vector3{110.0f, 24.0f, 57.0f};
  groundContact.setSizes(modelRadius, modelRadius);
}

bool CVadadMotion::loadSecondaryWeaponAnim(const char* fileName) {
  if (!fileName || !*fileName) {
    assertFailedMsg("Secondary Weapon Animation file missing", "*animfile!=NULL", __FILE__, __LINE__);
    return false;
  }
  delete secondaryWeaponAnim;
  secondaryWeaponAnim = new CAnimation(fileName);
  secondaryWeaponAnim->Pause();
  return secondaryWeaponAnim->IsLoaded();
}

void CVadadMotion::setupPlaneCollision(CModel* model) {
  ASSERT_TEXT(model, "PlaneModel");
  if (!model) return;
  for (std::uint32_t id = 4; id <= 8; ++id) {
    CModelElement* me = model->FindElementById(id, 0);
    if (!me) {
      assertFailedMsg("Error: Plane does not have dummy collision objects", "me!=NULL", __FILE__, __LINE__);
      continue;
    }
    collisionSet.addOffset(me->local.translation);
  }
}

void CVadadMotion::placeAt(const Vector3& position, const Vector3& angles, const Vector3& scale) {
  Vector3 p = position;
  if (CTreeInterface* tree = getProjData()->getTree()) {
    Vector3 n;
    p.z = tree->getGroundHeight(&p, 0, &n);
  }
  worldPos() = p + modelOffset;
  inertiaMovement.setYaw(angles.z);
  inertiaMovement.updateVectors();
  inertiaMovement.setPosition(worldPos());
  // Standing still, the body takes its yaw from the free aim every step: a free aim left at
  // yaw 0 would turn every machine to face +x whatever its spawn point's heading.
  freeAimMovement.setYaw(angles.z);
  freeAimMovement.updateVectors();
  // The model is drawn turned so from the first frame, before the first logic step.
  eulerZYXToMatrix(-inertiaMovement.getYaw(), -inertiaMovement.getPitch(), inertiaMovement.getRoll(),
                   d_physical.orientation);
  d_physical.scale = scale;
}

namespace {
// The root element of the model that the legs' animation `animId` draws, or null.
const CModelElement* legsRootElement(CAnimInstance* legs, std::int32_t animId) {
  auto* boned = dynamic_cast<CBonedAnimInstance*>(legs);
  CBonedAnimGroup* group = boned && boned->d_pMyGroup ? boned->group() : nullptr;
  const std::int32_t position = group ? group->findAnimation(animId) : -1;
  CBonedAnim* anim = position == -1 ? nullptr : group->anims[position];
  const CModel* model = anim && anim->modelInst ? anim->modelInst->GetModel() : nullptr;
  const CModelElement* root = model ? model->GetRootLodModel(0) : nullptr;
  ASSERT_TEXT(!model || root, "mechRoot");
  return root;
}
}  // namespace

void CVadadMotion::refreshModelOffset(std::int32_t animId) {
  if (moveMode == MOVE_PLANE) {
    if (planeModel && planeModel->model) modelRadius = planeModel->model->radius;
    modelOffset = Vector3{0.0f, 0.0f, 0.0f};
    return;
  }
  // The root element's bounds of the animation's model: the body reference point sits at their
  // centre. The element is asked directly: a boned group has no bounding sphere to give.
  if (const CModelElement* root = legsRootElement(d_pAnimInstance, animId)) {
    modelOffset = root->boundsCentre;
    modelRadius = root->boundsRadius;
  }
}

Vector3 CVadadMotion::rotatedModelOffset() const { return d_physical.orientation.transformRowVector(modelOffset); }

Vector3 CVadadMotion::getReferencePoint() const { return worldPos() - rotatedModelOffset(); }

// --- per frame ---

bool CVadadMotion::updateFrame() {
  if (animLink) animLink->update();
  inertiaMovement.m_damping = 1.0f;
  collisionSet.clearCommitted();
  if (d_pAnimInstance) d_pAnimInstance->animate();
  if (torsoInstance) torsoInstance->animate();
  updateTorsoAim();
  return true;
}

namespace {
// The model instance the legs' current animation draws, or null.
CModelInst* currentLegsModel(CAnimInstance* legs) {
  auto* boned = dynamic_cast<CBonedAnimInstance*>(legs);
  CBonedAnim* anim = boned ? boned->GetCurrentAnim() : nullptr;
  return anim ? anim->modelInst : nullptr;
}
}  // namespace

void CVadadMotion::updateTorsoAim() {
  TCascadedNode* nodes = nullptr;
  std::uint32_t count = 0;
  if (CModelInst* mi = currentLegsModel(d_pAnimInstance)) {
    ASSERT_TEXT(mi->GetModel(), "pModel");
    if (mi->GetModel()) {
      count = mi->GetModel()->GetNumAnimNodes();
      nodes = mi->animNodes;
      ASSERT_TEXT(count >= 3, "index < pModel->GetNumAnimNodes()");
      if (nodes && count >= 3) {
        // The torso node placed through its parents, as the twist is applied in that frame.
        combineTransforms(nodes[2], nodes[1], &nodes[2]);
        combineTransforms(nodes[2], nodes[0], &nodes[2]);
      }
    }
  }
  updateTorsoAim(nodes, count);
}

void CVadadMotion::bindMechElements(const TCascadedNode& transform) {
  CModelInst* mi = currentLegsModel(d_pAnimInstance);
  ASSERT_TEXT(mi, "mi");
  if (!mi || !mi->GetModel()) return;
  CModel* model = mi->GetModel();
  const std::uint32_t ids[4] = {0, 4, 7, 12};
  for (int i = 0; i < 4; ++i) {
    CModelElement* e = model->FindElementById(ids[i], 0);
    elements[i] = e ? &e->world : nullptr;
  }
  if (d_pAnimInstance->renderInstance(&transform) != -2) ++modelsDrawn;
}

void CVadadMotion::updateTorsoAim(TCascadedNode* nodes, std::uint32_t numNodes) {
  float pitch = 0.0f, yaw = 0.0f;
  const Vector3 target = brain ? brain->aimTarget : aimDummyPosition;
  computeYawPitchBetweenPoints(aimDummyPosition, target, &pitch, &yaw);
  torsoAimPitch += (-pitch - torsoAimPitch) * TORSO_TWIST_RATE;
  if (!std::isfinite(torsoAimPitch)) torsoAimPitch = 0.0f;
  float d = std::fmod(inertiaMovement.getYaw() + yaw, VADAD_MOTION_TWO_PI);
  if (d > VADAD_MOTION_PI) d -= VADAD_MOTION_TWO_PI;
  if (d < -VADAD_MOTION_PI) d += VADAD_MOTION_TWO_PI;
  // Behind the machine the torso cannot turn that far: the twist holds.
  if (d > -TORSO_TWIST_LIMIT && d < TORSO_TWIST_LIMIT) torsoAimYaw += (d - torsoAimYaw) * TORSO_TWIST_RATE;
  updateSecondaryWeaponAnim(getProjData()->getFrameTime());
  if (!nodes || numNodes < 3) return;  // a model without the torso chain is drawn untwisted
  Matrix3x3 R;
  eulerZYXToMatrix(torsoAimYaw, torsoAimPitch, 0.0f, R);
  nodes[2].rotation = nodes[2].rotation.multiply(R);
  if (brain && brain->weaponStance == 3 && numNodes > 5) nodes[5].rotation = nodes[5].rotation.multiply(R);
}

void CVadadMotion::updateSecondaryWeaponAnim(std::uint32_t frameMs) {
  if (secondaryWeaponState == FLAPS_CLOSE_COUNTDOWN) {
    secondaryWeaponTimer -= static_cast<std::int32_t>(frameMs);
    if (secondaryWeaponTimer < 1) {
      secondaryWeaponState = FLAPS_CLOSING;
      if (secondaryWeaponAnim) secondaryWeaponAnim->SetDirection(1);
    }
  } else if (secondaryWeaponState == FLAPS_CLOSING) {
    if (!secondaryWeaponAnim || secondaryWeaponAnim->IsFinished()) secondaryWeaponState = FLAPS_AT_REST;
  }
  if (secondaryWeaponAnim) secondaryWeaponAnim->Update(frameMs);
}

void CVadadMotion::openSecondaryWeapon() {
  if (secondaryWeaponState != FLAPS_AT_REST) return;
  if (secondaryWeaponAnim) {
    secondaryWeaponAnim->Resume();
    secondaryWeaponAnim->Reset();
    secondaryWeaponAnim->SetDirection(0);
  }
  secondaryWeaponState = FLAPS_OPENING;
  secondaryWeaponTimer = record.SecondaryWeaponFlapCloseDuration;
}

void CVadadMotion::closeSecondaryWeaponNow() {
  if (secondaryWeaponState == FLAPS_AT_REST) return;
  secondaryWeaponState = FLAPS_CLOSE_COUNTDOWN;
  secondaryWeaponTimer = 0;
}

void CVadadMotion::warmUpPlaneDrawing() {
  if (planeModel) {
    planeModel->transform.rotation = d_physical.orientation;
    planeModel->transform.translation = worldPos();
    planeModel->transform.scale = d_physical.scale;
    planeModel->Render();
  }
  if (PlaneShadowList)
    RenderMechShadow(PlaneShadowList, worldPos(), inertiaMovement.getYaw(), inertiaMovement.getPitch(),
                     inertiaMovement.getRoll(), 4, 80.0f);
}

void CVadadMotion::prepareRender() {
  if (brain && brain->hideModel) return;
  TCascadedNode t;
  t.rotation = d_physical.orientation;
  t.translation = getReferencePoint();
  t.scale = d_physical.scale;
  if (moveMode == MOVE_PLANE) {
    if (planeModel) {
      planeModel->transform.rotation = t.rotation;
      planeModel->transform.translation = worldPos();
      planeModel->transform.scale = t.scale;
      planeModel->Render();
      ++modelsDrawn;
    }
    if (PlaneShadowList) {
      RenderMechShadow(PlaneShadowList, worldPos(), inertiaMovement.getYaw(), inertiaMovement.getPitch(),
                       inertiaMovement.getRoll(), 4, 80.0f);
      ++shadowsDrawn;
    }
  } else {
    if (moveMode == MOVE_WALKER && currentLegsModel(d_pAnimInstance)) {
      bindMechElements(t);
    } else if (CModelInst* mi = currentLegsModel(d_pAnimInstance)) {
      // Mid-transformation the animation's own model is drawn; its element 57 is element 0.
      if (d_pAnimInstance->renderInstance(&t) != -2) ++modelsDrawn;
      CModelElement* e57 = mi->GetModel() ? mi->GetModel()->FindElementById(57, 0) : nullptr;
      elements[0] = e57 ? &e57->world : nullptr;
    }
    if (MechShadowList) {
      RenderMechShadow(MechShadowList, t.translation, inertiaMovement.getYaw(), inertiaMovement.getPitch(),
                       inertiaMovement.getRoll(), 4, 40.0f);
      ++shadowsDrawn;
    }
  }
  // Missing elements leave the dummies at identity and the origin.
  if (elements[1]) {
    aimDummyRotation = elements[1]->rotation;
    aimDummyPosition = elements[1]->translation;
  } else {
    aimDummyRotation.setIdentity();
    aimDummyPosition = Vector3{0.0f, 0.0f, 0.0f};
  }
  if (elements[2]) {
    handDummyRotation = elements[2]->rotation;
    handDummyPosition = elements[2]->translation;
  } else {
    handDummyRotation.setIdentity();
    handDummyPosition = Vector3{0.0f, 0.0f, 0.0f};
  }
  if (moveMode == MOVE_WALKER && handModel && !(brain && brain->weaponStance == 3)) {
    handModel->transform.rotation = handDummyRotation;
    handModel->transform.translation = handDummyPosition;
    handModel->transform.scale = Vector3{1.0f, 1.0f, 1.0f};
    handModel->Render();
    ++modelsDrawn;
  }
  // The guns in hand, with their waiting shots, where the logic step mounted them.
  if (brain && brain->d_pWeaponSet) brain->d_pWeaponSet->drawGuns();
}

// --- per logic step ---

void CVadadMotion::updatePhysicalParams(bool fromParticle) {
  const float dt = stepSeconds();
  const float wupm = record.WorldUnitsPerMeter;
  eulerZYXToMatrix(-inertiaMovement.getYaw(), -inertiaMovement.getPitch(), inertiaMovement.getRoll(),
                   d_physical.orientation);
  // The facing whoever reads the physical record steers by (the rim warden's direct walk).
  d_physical.forward = d_physical.orientation.getRow(0);
  d_physical.scale = Vector3{1.0f, 1.0f, 1.0f};
  if (fromParticle && physicsParticle) {
    const Vector3 v = physicsParticle->velocity;
    d_physical.currentSpeed = v.length() * dt;
    Vector3 dir = v;
    d_physical.moveDirection = d_physical.currentSpeed == 0.0f ? inertiaMovement.getFront() : dir.normalise();
  } else {
    const Vector3 v = inertiaMovement.getVelocity();
    const Vector3 worldVelocity = inertiaMovement.getRotation().transformRowVector(v);
    // Standing on a moving object, its motion is part of the machine's: both are added in
    // world space (the body's own velocity is in its own axes until turned).
    Vector3 platform;
    const bool onPlatform = platformMotion(&platform);
    const Vector3 step = worldVelocity * (wupm * dt) + platform;
    d_physical.currentSpeed = onPlatform ? step.length() : v.length() * wupm * dt;
    Vector3 world = worldVelocity;
    if (d_physical.currentSpeed == 0.0f) world = inertiaMovement.getFront();
    else if (world.length() > 1e-8f) world.normalise();
    d_physical.moveDirection = world;
    if (onPlatform) {
      // The heading of the carried walk over the ground, level.
      Vector3 d = step;
      d.z = 0.0f;
      if ((d * 0.5f).lengthSquared() > 1e-6f) d_physical.moveDirection = d.normalise();
    }
  }
  const Vector3& dir = d_physical.moveDirection;
  ASSERT_TEXT(isValidFloat(dir.x) && isValidFloat(dir.y) && isValidFloat(dir.z),
              "isValidFloat( this->d_physicalParam.direction.x ) && isValidFloat( this->d_physicalParam.direction.y ) "
              "&& isValidFloat( this->d_physicalParam.direction.z )");
}

bool CVadadMotion::platformMotion(Vector3* out) const {
  std::uint32_t handle = groundContact.getStandOn();
  CResource* r = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return false;
  auto* object = dynamic_cast<CGameObject*>(r);
  if (!object) return false;
  float speed = 0.0f;
  Vector3 direction;
  if (!object->GetCurrentSpeed(speed) || !object->GetCurrentDirection(direction)) return false;
  *out = direction * speed;
  return true;
}

void CVadadMotion::updateAimPoints() {
  const Matrix3x3& r = freeAimMovement.getRotation();
  aimPointA = worldPos() + r.transformRowVector(offsetA);
  aimPointB = worldPos() + r.transformRowVector(offsetB);
}

// --- animation ---

bool CVadadMotion::requestAnim(std::int32_t id) { return animLink ? animLink->request(id) : false; }

void CVadadMotion::requestAnimState(std::int32_t id) {
  CVadadAnimControl* control = animLink ? animLink->control() : nullptr;
  if (!control) return;
  if (id == LEGS_ANIM_STATE)
    control->playLegsAction(id);
  else
    control->playTorsoAction(id);
}

bool CVadadMotion::torsoPlays(std::int32_t id) const {
  CVadadAnimControl* control = animLink ? animLink->control() : nullptr;
  return control && control->isTorsoActionPlaying(id);
}

bool CVadadMotion::legsPlay(std::int32_t id) const {
  CVadadAnimControl* control = animLink ? animLink->control() : nullptr;
  return control && control->isPlaying(id, CVadadAnimControl::CHANNEL_LEGS);
}

void CVadadMotion::playLegsAnim(std::int32_t id) {
  if (d_pAnimInstance) d_pAnimInstance->playOnce(id);
  refreshModelOffset(id);
}

void CVadadMotion::blendLegsAnim(std::int32_t id) {
  if (d_pAnimInstance) d_pAnimInstance->playLoop(id);
  refreshModelOffset(id);
}

std::int32_t CVadadMotion::remapTorsoAnim(std::int32_t id) const {
  const std::int32_t stance = brain ? brain->weaponStance : 0;
  if (stance == 1 && id == 3) return 13;
  if (stance == 2 && (id == 0 || id == 2 || id == 3)) return 12;
  return id;
}

void CVadadMotion::playTorsoAnim(std::int32_t id, std::int32_t mode) {
  const std::int32_t stance = brain ? brain->weaponStance : 0;
  if (stance == 1 && id == 3) return;
  const std::int32_t mapped = remapTorsoAnim(id);
  if (!torsoInstance) return;
  if (mode == 0) torsoInstance->playOnce(mapped);
  else if (mode == 1) torsoInstance->playLoop(mapped);
}

void CVadadMotion::rewindBaseAnims() {
  // Animation 2 at its end: the machine starts standing.
  for (CAnimInstance* instance : {d_pAnimInstance, torsoInstance}) {
    if (auto* boned = dynamic_cast<CBonedAnimInstance*>(instance)) boned->JumpToAnimEnd(2);
  }
}

void CVadadMotion::animEventCallback(void* context, std::int32_t eventId) {
  if (context) static_cast<CVadadMotion*>(context)->onAnimEvent(eventId);
}

void CVadadMotion::onAnimEvent(std::int32_t eventId) {
  CVadadSfxRegistry* sfx = brain ? brain->sfx : nullptr;
  const Vector3 at = inertiaMovement.getPosition();
  auto play = [&](std::int32_t id) { return sfx ? sfx->play(id, at) : 0; };
  switch (eventId) {
    case 1:
    case 5:
      if (animLink) animLink->flags[eventId == 1 ? 0 : 1] = 1;
      break;
    case 8:
      if (brain) brain->weaponFlag = 1;
      // The weapon-switch animation is done: the weapon set takes the new weapon.
      if (brain && brain->d_pWeaponSet) brain->d_pWeaponSet->reselectRequest = 1;
      break;
    case 0x80:
      if (brain) brain->setMoveMode(MOVE_TO_PLANE);
      if (animLink) animLink->flags[2] = animLink->flags[3] = 0;
      play(CVadadSfxRegistry::SFX_TRANS_TO_PLANE);
      break;
    case 0x82:
      if (animLink) animLink->flags[2] = 1;
      if (brain) brain->setMoveMode(MOVE_PLANE);
      worldPos().z += TRANSFORM_LIFT;
      {
        Vector3 p = inertiaMovement.getPosition();
        p.z += TRANSFORM_LIFT;
        inertiaMovement.setPosition(p);
      }
      if (brain) brain->planeWeaponPosition = worldPos();
      stopHoverSound();
      jetSound = play(CVadadSfxRegistry::SFX_JET_BURN);
      break;
    case 0x83:
      if (animLink) animLink->flags[3] = 1;
      if (moveMode != MOVE_WALKER) traceMoveMode(brain, MOVE_WALKER);
      moveMode = MOVE_WALKER;  // the brain keeps its mode until it sets it again
      break;
    case 0x84:
      play(CVadadSfxRegistry::SFX_FOOTSTEP_ALTERNATE);
      if (brain && brain->footstepRumble[0]) brain->footstepRumble[0]->start();
      break;
    case 0x85:
      if (sfx && jetSound != -1) sfx->stop(jetSound);
      jetSound = -1;
      play(CVadadSfxRegistry::SFX_TRANS_TO_WALK);
      startHoverSound();
      break;
    case 0x86:
      play(CVadadSfxRegistry::SFX_FOOTSTEP);
      if (brain && brain->footstepRumble[1]) brain->footstepRumble[1]->start();
      break;
    default:
      break;
  }
}

// --- free aim ---

void CVadadMotion::updateFreeAim(float yawInput, float pitchInput) {
  CBehaveBody& f = freeAimMovement;
  f.driveYaw(yawInput);
  f.drivePitch(pitchInput);
  f.integrateYaw();
  f.integratePitch();
  f.integrateRoll();
  f.integratePosition();
  const float dy = f.getYaw() - inertiaMovement.getYaw();
  if (std::fabs(dy) > record.FreeAimYawMax) {
    f.setYaw(inertiaMovement.getYaw() + (dy > 0.0f ? record.FreeAimYawMax : -record.FreeAimYawMax));
    f.driveYaw(0.0f);
    f.updateVectors();
  }
  const float dp = f.getPitch() - inertiaMovement.getPitch();
  if (std::fabs(dp) > record.FreeAimPitchMax) {
    f.setPitch(inertiaMovement.getPitch() + (dp > 0.0f ? record.FreeAimPitchMax : -record.FreeAimPitchMax));
    f.drivePitch(0.0f);
    f.updateVectors();
  }
}

void CVadadMotion::holdFreeAim() {
  freeAimMovement.driveYaw(0.0f);
  freeAimMovement.drivePitch(0.0f);
  inertiaMovement.setYaw(freeAimMovement.getYaw());
}

void CVadadMotion::stopFreeAimTurn() {
  freeAimMovement.m_inputs[CBehaveBody::INPUT_YAW].clearLevel();
  freeAimMovement.m_inputs[CBehaveBody::INPUT_PITCH].clearLevel();
  inertiaMovement.driveYaw(0.0f);
}

void CVadadMotion::syncFreeAimToBody(float distance) {
  freeAimMovement.setPitch(inertiaMovement.getPitch());
  freeAimMovement.setRoll(inertiaMovement.getRoll());
  placeFreeAimPoint(distance);
}

void CVadadMotion::placeFreeAimPoint(float distance) {
  freeAimMovement.updateVectors();
  freeAimMovement.setPosition(aimPointB + freeAimMovement.getFront() * distance);
}

// --- impulses ---

void CVadadMotion::addVelocityChange(const Vector3& v) {
  liftBeforeImpulse = OISVelocity.z;
  impulseUnjudged = true;
  velocityChange = v;
  ASSERT_TEXT(isValidFloat(velocityChange.x) && isValidFloat(velocityChange.y) && isValidFloat(velocityChange.z),
              "isValidFloat( velocityChange.x) && isValidFloat( velocityChange.y) && isValidFloat( velocityChange.z)");
  // An impulse never pushes the machine down: the ground takes that part. The rest keeps its
  // own strength; given the whole impulse's, a blow from above would become a shove sideways
  // as hard as the blow, and a brush from a unit above throw the machine off its way.
  if (velocityChange.z < 0.0f) velocityChange.z = 0.0f;
  OISVelocity += velocityChange;
  ASSERT_TEXT(isValidFloat(OISVelocity.x) && isValidFloat(OISVelocity.y) && isValidFloat(OISVelocity.z),
              "isValidFloat( this->OISVelocity.x) && isValidFloat( this->OISVelocity.y) && isValidFloat( "
              "this->OISVelocity.z)");
}

void CVadadMotion::setOISVelocity(const Vector3& v) {
  liftBeforeImpulse = OISVelocity.z;
  impulseUnjudged = true;
  OISVelocity = v;
  ASSERT_TEXT(isValidFloat(OISVelocity.x) && isValidFloat(OISVelocity.y) && isValidFloat(OISVelocity.z),
              "isValidFloat( this->OISVelocity.x) && isValidFloat( this->OISVelocity.y) && isValidFloat( "
              "this->OISVelocity.z)");
}

void CVadadMotion::cancelContactImpulse(CGameObject* other) {
  if (!other || !CComponent::isComponent(other->GetType())) return;
  auto* component = dynamic_cast<CComponent*>(other);
  if (!component) return;
  // Carried only when both the component and the root of its tree (found within the root
  // walk's link limit) ride a vehicle: a part of a vehicle's load pushes like the vehicle.
  if (component->getVehicle() && component->root()->getVehicle()) return;
  OISVelocity -= velocityChange;
  velocityChange = Vector3{0.0f, 0.0f, 0.0f};
}

void CVadadMotion::keepSideImpulseLevel(const Vector3& point, float radius) {
  if (!impulseUnjudged) return;
  impulseUnjudged = false;
  const Vector3 feet = getReferencePoint();
  const float dx = point.x - feet.x, dy = point.y - feet.y;
  // Unsized (no cylinder yet), nothing is known to lie beside it.
  if (!(radius > 0.0f) || dx * dx + dy * dy <= radius * radius) return;
  // The interaction solver's knock-back is the two bodies' whole velocity difference, upward
  // part and all: the contact's normal does not enter it. A vehicle climbing against the
  // machine, or the machine falling against it while it is carried, hands the machine an
  // upward push every step, and step after step those pushes lift it up the unit's side.
  if (OISVelocity.z > 0.0f && OISVelocity.z > liftBeforeImpulse) OISVelocity.z = std::max(liftBeforeImpulse, 0.0f);
  if (velocityChange.z > 0.0f) velocityChange.z = 0.0f;
}

// --- queries ---

bool CVadadMotion::getAimDummyPosition(Vector3* out) const {
  *out = aimDummyPosition;
  return elements[1] != nullptr;
}
bool CVadadMotion::getAimDummyOrientation(Matrix3x3* out) const {
  *out = aimDummyRotation;
  return elements[1] != nullptr;
}
bool CVadadMotion::getHandDummyPosition(Vector3* out) const {
  *out = handDummyPosition;
  return elements[2] != nullptr;
}
bool CVadadMotion::getHandDummyOrientation(Matrix3x3* out) const {
  *out = handDummyRotation;
  return elements[2] != nullptr;
}
bool CVadadMotion::getElement0Position(Vector3* out) const {
  if (!elements[0]) return false;
  *out = elements[0]->translation;
  return true;
}
bool CVadadMotion::getElement12Position(Vector3* out) const {
  if (!elements[3]) return false;
  *out = elements[3]->translation;
  return true;
}

// --- sounds ---

void CVadadMotion::startHoverSound() {
  if (hoverSound != -1 || !brain || !brain->sfx) return;
  hoverSound = brain->sfx->play(CVadadSfxRegistry::SFX_MECH_ENGINE, inertiaMovement.getPosition());
}

void CVadadMotion::stopHoverSound() {
  if (hoverSound != -1 && brain && brain->sfx) brain->sfx->stop(hoverSound);
  hoverSound = -1;
}
