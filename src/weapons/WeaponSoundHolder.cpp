/*
 * Passes the calls for one sample on to the audio manager, which is fetched anew from the project
 * data each time. load sets the sample handle and the settings that play hands over later. The id
 * from play is not stored here, so move, setPitch and stop need it from the caller.
 */
#include "weapons/WeaponSoundHolder.h"

#include "Audio/AudioManager.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

namespace {
constexpr std::int32_t WEAPON_SOUND_CATEGORY = 1;
CAudioManager* audio() { return getProjData()->getAudioManager(); }
}  // namespace

bool WeaponSoundHolder::load(const WeaponSoundRecord& record) {
  CAudioManager* manager = audio();
  ElementSfxHandle = manager ? manager->loadSample3D(record.fileName, WEAPON_SOUND_CATEGORY) : 0;
  // A missing manager gives the same zero handle as a failed load, so it is reported too.
  if (ElementSfxHandle == INVALID_AUDIO_MANAGER_FILE_HANDLE)
    assertFailedMsg("Failed to load wav with audio manager", "this->ElementSfxHandle != INVALID_AUDIO_MANAGER_FILE_HANDLE",
                    __FILE__, __LINE__);
  loop = record.loop;
  volume = record.volume;
  minDistance = record.minDistance;
  playFlag = record.playFlag;
  return true;
}

bool WeaponSoundHolder::release() {
  if (ElementSfxHandle == 0) return false;
  if (CAudioManager* manager = audio()) manager->releaseSample(ElementSfxHandle);
  // Zeroed so that a second release cannot give the sample back twice.
  ElementSfxHandle = 0;
  return true;
}

std::int32_t WeaponSoundHolder::play(const Vector3& position) {
  CAudioManager* manager = audio();
  if (ElementSfxHandle == 0 || !manager) return 0;
  return manager->playEffect(ElementSfxHandle, 0, loop != 0, volume, 1.0f, position.x, position.y, position.z,
                             minDistance, -1.0f, -1, 0, playFlag);
}

// Does not look at the sample handle, so a sound can still be stopped after release.
bool WeaponSoundHolder::stop(std::int32_t effect) {
  if (CAudioManager* manager = audio()) manager->Stop(effect);
  return true;
}

void WeaponSoundHolder::move(std::int32_t effect, const Vector3& position, const Vector3& velocityPerStep) {
  CAudioManager* manager = audio();
  if (ElementSfxHandle == 0 || !manager) return;
  manager->setEffectPosition(effect, position.x, position.y, position.z);
  const std::uint32_t step = getProjData()->getFrameTime();
  // A zero step would make the velocity infinite; the audio manager then keeps the old one.
  const float perSecond = step ? 1000.0f / static_cast<float>(step) : 0.0f;
  // The frame time is in milliseconds: a step of 20 gives a factor of 50, so 2 units per step
  // become 100 per second.
  const Vector3 v = velocityPerStep * perSecond;
  manager->setEffectVelocity(effect, v.x, v.y, v.z);
}

void WeaponSoundHolder::setPitch(std::int32_t effect, float frequencyFactor) {
  CAudioManager* manager = audio();
  if (ElementSfxHandle == 0 || !manager) return;
  manager->setEffectFrequency(effect, frequencyFactor);
}
