#pragma once
// One sample a weapon element plays (its charging, fully-charged, locked-on or flight sound,
// or a particle effect's sound), over the game's audio manager. Playing gives an effect id
// that the caller keeps to move, re-pitch or stop the sound. Without an audio manager, or
// with no sample loaded, every call does nothing.
#include "utility/vectormath.h"

#include <cstdint>

// What a sound block of a weapons file describes.
struct WeaponSoundRecord {
  static constexpr std::uint32_t FILE_NAME_LENGTH = 255;
  char fileName[FILE_NAME_LENGTH + 1] = {};
  std::uint8_t loop = 0;
  float volume = 1.0f;
  float minDistance = -1.0f;  // negative: the audio manager's default
  std::uint8_t playFlag = 1;
};

class WeaponSoundHolder {
 public:
  WeaponSoundHolder() = default;

  // Loads the file as a 3D sample of category 1; a failure is reported and the holder stays
  // silent. The play settings are copied either way.
  bool load(const WeaponSoundRecord& record);
  // Drops the sample; false when there was none.
  bool release();
  // The effect id, or 0 without a sample.
  std::int32_t play(const Vector3& position);
  // Stops that effect (no sample needed).
  bool stop(std::int32_t effect);
  // velocityPerStep is per logic step; the audio manager takes units per second.
  void move(std::int32_t effect, const Vector3& position, const Vector3& velocityPerStep);
  void setPitch(std::int32_t effect, float frequencyFactor);
  bool isLooping() const { return loop != 0; }
  bool isLoaded() const { return ElementSfxHandle != 0; }

  std::uint32_t ElementSfxHandle = 0;  // 0: INVALID_AUDIO_MANAGER_FILE_HANDLE
  std::uint8_t loop = 0;
  float volume = 1.0f;
  float minDistance = -1.0f;
  std::uint8_t playFlag = 1;
};
