// The player machine brain's logic step: input, the collision cylinder through a transform,
// the state machines, the auto-aim toggle, and the actuators after animation.
#include "Fenwold/vadad/VadadBrain.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/PathFollower.h"
#include "global/ProjectData.h"

#include <algorithm>

CVadadBrain::TCylinder CVadadBrain::stepCylinderBlend(std::uint32_t stepMs) {
  if ((transformPhase == 1 || transformPhase == 2) && previousTransformPhase == 0) transformElapsedMs = 0.0f;
  previousTransformPhase = transformPhase;
  if (transformPhase != 0) transformElapsedMs += static_cast<float>(stepMs);
  const float f = std::min(transformElapsedMs * (1.0f / TRANSFORM_BLEND_MS), 1.0f);

  TCylinder c;
  if (!motion) return c;
  const CMechData& r = motion->record;
  const float mechH = r.WalkingCollisionCylinderHeight, mechR = r.WalkingCollisionCylinderRadius;
  const float jetH = r.PlaneCollisionCylinderHeight, jetR = r.PlaneCollisionCylinderRadius;
  const Vector3 mechOffset = motion->modelOffset;
  const Vector3 jetOffset(r.PlaneCollisionCylinderOffsetX, r.PlaneCollisionCylinderOffsetY,
                          r.PlaneCollisionCylinderOffsetZ);
  const auto lerp = [f](float a, float b) { return a + (b - a) * f; };
  if (transformPhase == 2) {
    c.height = lerp(jetH, mechH);
    c.radius = lerp(jetR, mechR);
    c.offset = jetOffset + (-mechOffset - jetOffset) * f;
  } else if (transformPhase == 1) {
    c.height = lerp(mechH, jetH);
    c.radius = lerp(mechR, jetR);
    const Vector3 from = -mechOffset;
    c.offset = from + ((mechOffset + jetOffset) - from) * f;
  } else if (moveMode == CVadadMotion::MOVE_PLANE) {
    c.height = jetH;
    c.radius = jetR;
    c.offset = jetOffset;
  } else {
    c.height = mechH;
    c.radius = mechR;
    c.offset = -mechOffset;
  }
  c.height *= r.WorldUnitsPerMeter;
  c.radius *= r.WorldUnitsPerMeter;
  return c;
}

CInputMap* CVadadBrain::playerInputMap() {
  // A driven machine has no player's record to fall back on: what it read last stands.
  if (stepInputActive || aiInputMap()) return &stepInput;
  if (d_inputMap) return d_inputMap;
  CGameLogic* logic = getProjData()->getGameLogic();
  if (!logic || d_playerIndex < 0 || d_playerIndex >= static_cast<std::int32_t>(CGameLogic::MAX_PLAYERS)) return nullptr;
  return &logic->players[d_playerIndex].inputMap;
}

void CVadadBrain::updateAI() {
  CGlobal* proj = getProjData();
  const std::uint32_t stepMs = proj->getFrameTime();

  // An AI-driven machine senses and decides first; its actuator's map is its pad. The AI
  // sees the machine where it is (its own body has no motion of its own), and its actuator
  // writes this step's map here, since nothing animates the AI's body.
  if (pMechAIBrain) {
    if (motion && pMechAIBrain->d_pMotion) pMechAIBrain->d_pMotion->d_physical = motion->d_physical;
    pMechAIBrain->updateAI();
    pMechAIBrain->actuate();
    // Its route moves on as an AI unit's does, while its AI thinks.
    CGameObject* body = getOurGameObject();
    if (CPathFollower* route = body ? body->getPathFollower() : nullptr; route && pMechAIBrain->isOn()) route->update();
  }
  // The driver's map is sampled like a pad, so its stick and fire button reach the controls
  // through the same bindings as a player's, pressed on the first step and held after.
  const CInputMap* source = nullptr;
  if (const CInputMap* driver = aiInputMap()) {
    driverPad.sampleWritten(*driver, proj->getTime());
    source = &driverPad;
  } else {
    source = playerInputMap();
  }
  // The states read a copy: inverting the player's own record in place would flip it back
  // on a step that brings no fresh sample.
  stepInput = source ? *source : CInputMap();
  const bool invert = ((d_invertAim == 1 || d_invertAim == 3) && moveMode != CVadadMotion::MOVE_PLANE) ||
                      ((d_invertAim == 2 || d_invertAim == 3) && moveMode == CVadadMotion::MOVE_PLANE);
  if (invert) stepInput.m_y = -stepInput.m_y;

  if (motion) motion->groundTypes.setGroundType(0);

  cylinder = stepCylinderBlend(stepMs);
  if (CGameObject* body = getOurGameObject()) {
    if (auto* c = dynamic_cast<CCollisionCylinder*>(body->d_pCollisionObject)) {
      c->height = cylinder.height;
      c->radius = cylinder.radius;
      c->offset = cylinder.offset;
    }
  }

  if (d_pRimWarden && d_pActuator) stepRimWarden(stepInput, d_pActuator->isUpright());

  stepInputActive = true;
  d_controls.freeAimDisabled = d_controlStyle == VADAD_STYLE_TWIN_STICK ? 1 : 0;
  // The states, the torso's auto-aim and the weapons see the units around the machine.
  updateRadar();
  if (d_pStateData) update();
  if (aimMachine.d_pStateData) aimMachine.update();

  // What the machine was given this step is the logic's input too (cameras, HUD).
  if (CGameLogic* logic = proj->getGameLogic()) logic->logicInputMap = stepInput;

  autoAimToggleMs += stepMs;
  if (d_controlStyle == VADAD_STYLE_TWIN_STICK) {
    autoAimToggleAllowed = 1;
    if (moveMode != CVadadMotion::MOVE_PLANE && transformPhase != 1 && autoAimToggleMs > AUTO_AIM_TOGGLE_MS &&
        stepInput.isActionPressed(d_controls.mask[VC_AUTO_AIM_TOGGLE])) {
      autoAimToggleMs = 0;
      d_autoAimEnabled = d_autoAimEnabled ? 0 : 1;
      announceAutoAim(false);
    }
  } else {
    autoAimToggleAllowed = 0;
  }
  stepInputActive = false;
  feLink().AutoAim = d_autoAimEnabled;
}

void CVadadBrain::updateActuators() {
  // Motion first: the torso aims from where the step left the machine, the guns at the
  // torso's aim point.
  if (d_pActuator) d_pActuator->update();
  if (d_pTorsoActuator) d_pTorsoActuator->update();
  if (d_pWeaponSet) d_pWeaponSet->update();
  updateContactWeapons();
  moveParticleAnchors();
}

void CVadadBrain::moveParticleAnchors() {
  if (!motion) return;
  const Matrix3x3& r = motion->d_physical.orientation;
  const Vector3& at = motion->worldPos();
  for (std::int32_t i = 0; i < NUM_PARTICLE_ANCHORS; ++i)
    worldParticleAnchors[i] = at + r.transformRowVector(localParticleAnchors[i]);
  worldParticleAnchors[3] += motion->rotatedModelOffset();
  if (!particles) return;
  // The jet's trails: the vapour trail's two records and the second pair follow one anchor
  // each; the boost and death trail leave the first two anchors as a pair. (The damage
  // smoke's records are the damage effects' own.)
  CVadadParticles::Attachment* a = particles->attachments;
  for (std::int32_t k = 1; k <= 4; ++k) a[k].points[0] = a[k].points[1] = worldParticleAnchors[k - 1];
  a[5].points[0] = worldParticleAnchors[0];
  a[5].points[1] = worldParticleAnchors[1];
}
