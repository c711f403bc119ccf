#pragma once
// The player machine's collision and low-health sounds with the collision rumble: which sound
// of each kind plays now, so that a knock or an alarm starts a new one only once the last has
// finished instead of piling up copies.
//
//   sounds.playCollision(sfx, rumbles, position, CVadadMachineSounds::collisionKind(mode, speed, max));
#include "utility/vectormath.h"

#include <cstdint>

class CVadadSfxRegistry;
class CRumbleEffect;

class CVadadMachineSounds {
 public:
  static constexpr std::int32_t NO_SOUND = -1;
  static constexpr std::int32_t JET_MODE = 3;

  // The collision sound: the walker's knock in the mech modes; in flight the loud crash only
  // above half the top speed, else the middle one.
  static std::int32_t collisionKind(std::int32_t moveMode, float speed, float flyingMaxVelocity);

  // Starts the alarm unless it is still sounding.
  void startLowHealthSound(CVadadSfxRegistry& sfx, const Vector3& position);
  // Restarts the rumble of the kind (small for 8 and 9, large for 10; either may be missing)
  // and plays the kind's sound unless the last one of that kind still plays.
  void playCollision(CVadadSfxRegistry& sfx, CRumbleEffect* smallRumble, CRumbleEffect* largeRumble,
                     const Vector3& position, std::int32_t kind);

  std::int32_t collisionHandles[3] = {NO_SOUND, NO_SOUND, NO_SOUND};  // kinds 8, 9, 10
  std::int32_t lowHealthHandle = NO_SOUND;
};
