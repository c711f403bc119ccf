// STAND-IN for the player machine's brain: replaced by the brain of the player machine's game
// object when that is built.
#include "Fenwold/VadadBrainStandIn.h"

#include "Fenwold/VadadSfxRegistry.h"

void CVadadBrain::playImpactSound(bool plane, float speed, float maxSpeed) {
  lastImpactSound = !plane ? CVadadSfxRegistry::SFX_IMPACT_SMALL
                           : (speed > maxSpeed * 0.5f ? CVadadSfxRegistry::SFX_IMPACT_LARGE
                                                      : CVadadSfxRegistry::SFX_IMPACT_MEDIUM);
  if (sfx && sfx->record(lastImpactSound).registered) sfx->play(lastImpactSound, planeWeaponPosition);
}

Vector3 CVadadBrain::bounceDirection(const Vector3& normal, const Vector3& velocity) const {
  Vector3 r = velocity - normal * (2.0f * velocity.dot(normal));
  if (r.lengthSquared() <= 1e-12f) return normal;
  return r.normalise();
}
