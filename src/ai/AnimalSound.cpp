// The AI unit's sounds: one-shots (pain, death, gib ...) and the looping engine, played as
// 3D effects of the audio manager at the unit (see the header).
#include "ai/Animal.h"

#include "Audio/AudioManager.h"
#include "ai/AnimScriptDef.h"
#include "global/ProjectData.h"

namespace {

CAudioManager* audio() { return getProjData()->getAudioManager(); }

}  // namespace

bool CAnimal::playSound(std::uint32_t sample, bool interrupt, float minDistance, float volume) {
  CAudioManager* manager = audio();
  if (manager && d_lastSoundEffect && !manager->isEffectFinished(d_lastSoundEffect)) {
    // One voice per unit: a new sound waits for the last unless it may cut it off.
    if (!interrupt) return true;
    manager->Stop(d_lastSoundEffect);
  }
  d_lastSoundEffect = 0;
  d_lastSound = sample + 1;
  if (!manager || !d_pDef || sample >= CAnimalDefReader::NUM_SAMPLES) return true;
  const AudioFileHandle handle = d_pDef->aiDef.d_samples[sample];
  if (!handle) return true;
  if (volume < 0.0f) volume = d_pDef->aiDef.d_mainVolume;
  Vector3 at = d_position;
  GetCurrentPosition(at);
  const std::int32_t effect =
      manager->playEffect(handle, 0, false, volume, 1.0f, at.x, at.y, at.z, minDistance, -1.0f, -1, 0, 1);
  d_lastSoundEffect = effect > 0 ? effect : 0;
  return true;
}

void CAnimal::updateEngineSound() {
  // Most units have no engine: nothing to place each step.
  if (d_engineSoundOn && !d_engineSound) return;
  CAudioManager* manager = audio();
  Vector3 at = d_position;
  if (!d_engineSoundOn) {
    d_engineSoundOn = true;
    const AudioFileHandle handle = d_pDef ? d_pDef->aiDef.d_samples[CAnimalDefReader::SAMPLE_ENGINE] : 0;
    if (!manager || !handle) return;
    GetCurrentPosition(at);
    const std::int32_t effect = manager->playEffect(handle, 0, true, d_pDef->aiDef.d_engineVolume, 1.0f, at.x, at.y,
                                                    at.z, d_pDef->aiDef.d_minDistance, -1.0f, -1, 0, 1);
    d_engineSound = effect > 0 ? static_cast<std::uint32_t>(effect) : 0;
    return;
  }
  if (!manager) return;
  GetCurrentPosition(at);
  const auto effect = static_cast<std::int32_t>(d_engineSound);
  manager->setEffectPosition(effect, at.x, at.y, at.z);
  Vector3 direction;
  float speed = 0.0f;
  if (GetCurrentDirection(direction) && GetCurrentSpeed(speed)) {
    // Per-step motion turned into units per second for the doppler shift.
    const Vector3 v = direction * (speed * 1000.0f / static_cast<float>(stepLengthMs()));
    manager->setEffectVelocity(effect, v.x, v.y, v.z);
  }
}

void CAnimal::stopEngineSound() {
  if (d_engineSound)
    if (CAudioManager* manager = audio()) manager->Stop(static_cast<std::int32_t>(d_engineSound));
  d_engineSoundOn = false;
  d_engineSound = 0;
}
