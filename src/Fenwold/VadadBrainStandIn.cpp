// STAND-IN for the player machine's brain: replaced by the brain of the player machine's game
// object when that is built.
#include "Fenwold/VadadBrainStandIn.h"

#include "Fenwold/VadadTorsoActuator.h"
#include "Fenwold/VadadMotion.h"
#include "Fenwold/VadadParticles.h"
#include "Fenwold/VadadSfxRegistry.h"
#include "global/ProjectData.h"

#include <algorithm>

void CVadadBrain::playImpactSound(bool plane, float speed, float maxSpeed) {
  // The comparison is strict: with maxSpeed 80, a plane at 41 gets the large sound and one at
  // exactly 40 the medium.
  lastImpactSound = !plane ? CVadadSfxRegistry::SFX_IMPACT_SMALL
                           : (speed > maxSpeed * 0.5f ? CVadadSfxRegistry::SFX_IMPACT_LARGE
                                                      : CVadadSfxRegistry::SFX_IMPACT_MEDIUM);
  // The choice above is kept in lastImpactSound even when there is no registry or the sound is
  // unregistered and nothing plays.
  if (sfx && sfx->record(lastImpactSound).registered) sfx->play(lastImpactSound, planeWeaponPosition);
}

Vector3 CVadadBrain::bounceDirection(const Vector3& normal, const Vector3& /*velocity*/) const {
  Vector3 n = normal;
  // A zero normal has no direction to normalise, so straight up stands in for it.
  return n.lengthSquared() > 0.0f ? n.normalise() : Vector3{0.0f, 0.0f, 1.0f};
}

void CVadadBrain::startDirectWalk(const std::uint32_t masks[6]) {
  directWalk.brain = this;
  for (int i = 0; i < 6; ++i) directWalk.masks[i] = masks[i];
  directWalkFlag = 0;
}

float CVadadBrain::accumulateTwinStickYaw(float rate) {
  const CMechData& r = motion->record;
  const float dt = static_cast<float>(getProjData()->getFrameTime()) * 0.001f;
  // The bias carries over between calls until resetTwinStickYaw. At an acceleration of 2, a 50 ms
  // frame adds 0.1; a zero rate leaves the bias as it is, and it still counts in the result.
  if (rate > 0.0f) twinStickYawBias += r.TwinStickYawAcceleration * dt;
  if (rate < 0.0f) twinStickYawBias -= r.TwinStickYawAcceleration * dt;
  return std::clamp(rate + twinStickYawBias, -r.TwinStickYawMaxSpeed, r.TwinStickYawMaxSpeed);
}

bool CVadadBrain::isAimIndicatorOn() const {
  if (d_controlStyle == VADAD_STYLE_TWIN_STICK || d_controlStyle == VADAD_STYLE_KEYBOARD_MOUSE) return d_aimIndicator != 0;
  return d_pTorsoActuator && d_pTorsoActuator->GetCurrentState() != CVadadTorsoActuator::NONE;
}

void CVadadBrain::startVadadParticle(std::int32_t id) {
  // The running check lets a state call this repeatedly without restarting the effect.
  if (particles && !particles->isRunning(id)) particles->start(id);
}

void CVadadBrain::stopVadadParticle(std::int32_t id) {
  if (particles) particles->stop(id);
}

