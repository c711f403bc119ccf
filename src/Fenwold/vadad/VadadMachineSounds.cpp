#include "Fenwold/vadad/VadadMachineSounds.h"

#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"

#include <cmath>

namespace {

// A new sound only when none was started or the last one has finished. A machine whose file
// names no such sound stays silent rather than reporting it at every knock.
void playOnce(CVadadSfxRegistry& sfx, std::int32_t id, const Vector3& position, std::int32_t& handle) {
  if (handle != CVadadMachineSounds::NO_SOUND && !sfx.isFinished(handle)) return;
  if (!sfx.record(id).registered) return;
  handle = sfx.play(id, position);
}

}  // namespace

std::int32_t CVadadMachineSounds::collisionKind(std::int32_t moveMode, float speed, float flyingMaxVelocity) {
  if (moveMode != JET_MODE) return CVadadSfxRegistry::SFX_IMPACT_SMALL;
  return std::fabs(speed) > 0.5f * flyingMaxVelocity ? CVadadSfxRegistry::SFX_IMPACT_LARGE
                                                     : CVadadSfxRegistry::SFX_IMPACT_MEDIUM;
}

void CVadadMachineSounds::startLowHealthSound(CVadadSfxRegistry& sfx, const Vector3& position) {
  playOnce(sfx, CVadadSfxRegistry::SFX_LOW_HEALTH_ALARM, position, lowHealthHandle);
}

void CVadadMachineSounds::playCollision(CVadadSfxRegistry& sfx, CRumbleEffect* smallRumble,
                                        CRumbleEffect* largeRumble, const Vector3& position, std::int32_t kind) {
  if (kind < CVadadSfxRegistry::SFX_IMPACT_SMALL || kind > CVadadSfxRegistry::SFX_IMPACT_LARGE) return;
  CRumbleEffect* rumble = kind == CVadadSfxRegistry::SFX_IMPACT_LARGE ? largeRumble : smallRumble;
  if (rumble) rumble->start();
  playOnce(sfx, kind, position, collisionHandles[kind - CVadadSfxRegistry::SFX_IMPACT_SMALL]);
}
