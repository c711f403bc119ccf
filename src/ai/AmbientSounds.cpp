// The level's ambient sounds (see AmbientSounds.h).
#include "ai/AmbientSounds.h"
#include "ai/LevelKeys.h"

#include "Audio/AudioManager.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::int32_t AMBIENT_CATEGORY = 1;
// A restarted sample is never started inaudible: its gain is set again on the next update.
constexpr float MIN_START_GAIN = 0.01f;

CAudioManager* audio() { return getProjData()->getAudioManager(); }

}  // namespace

void CAmbientSounds::registerItems(CIniManager* pIniMgr) {
  ASSERT(pIniMgr);
  if (!pIniMgr) return;
  LevelKeys keys(pIniMgr, "AMBIENTSOUNDS");
  char key[32];
  // The key suffix is the record index, so the names run from ambientsample0 to ambientsample2.
  for (std::uint32_t i = 0; i < MAX_AMBIENT_SOUNDS; ++i) {
    std::snprintf(key, sizeof key, "ambientsample%u", i);
    keys.text(key, d_records[i].sample);
    std::snprintf(key, sizeof key, "ambientfloor%u", i);
    keys.real(key, &d_records[i].floor);
    std::snprintf(key, sizeof key, "ambientceiling%u", i);
    keys.real(key, &d_records[i].ceiling);
  }
}

void CAmbientSounds::load() {
  for (TRecord& r : d_records) {
    // Reset before the name test, so records without a sample are also marked as not playing.
    r.effect = -1;
    if (!r.sample[0]) continue;
    ASSERT_TEXT(r.floor < r.ceiling, "m_pSound[i].minHeight < m_pSound[i].maxHeight");
    if (CAudioManager* a = audio()) r.handle = a->loadSample(r.sample, AMBIENT_CATEGORY);
    r.middle = (r.floor + r.ceiling) * 0.5f;
    const float half = (r.ceiling - r.floor) * 0.5f;
    // Precomputes the parabola for gainAt(). A floor of 10 and a ceiling of 30 give middle 20,
    // half 10 and factor 0.01, so height 25 has gain 1 - 25 * 0.01 = 0.75.
    r.gainFactor = 1.0f / (half * half);
  }
}

float CAmbientSounds::gainAt(const TRecord& r, float z) {
  // Testing the negated range also returns 0 for a height that is not a number.
  if (!(r.floor < z && z < r.ceiling)) return 0.0f;
  const float d = z - r.middle;
  return 1.0f - d * d * r.gainFactor;
}

std::uint32_t CAmbientSounds::updateAmbientSounds(float z) {
  CAudioManager* a = audio();
  std::uint32_t heard = 0;
  for (TRecord& r : d_records) {
    if (!r.handle || !a) continue;
    if (r.floor < z && z < r.ceiling) {
      const float gain = gainAt(r, z);
      // Looping comes from here: a finished effect is played again on the next update inside the
      // band.
      if (r.effect == -1 || a->isEffectFinished(r.effect)) {
        r.effect = a->playEffect(r.handle, 0, false, std::max(gain, MIN_START_GAIN), 1.0f, 0.0f, 0.0f, 0.0f, -1.0f,
                                 -1.0f, -1, 0, 1);
      } else {
        a->setEffectVolume(r.effect, gain);
      }
      ++heard;
    } else if (r.effect != -1) {
      a->Stop(r.effect);
      // Forgetting the effect makes it stop once, and re-entering the band starts a new one.
      r.effect = -1;
    }
  }
  return heard;
}

void CAmbientSounds::stopAll() {
  CAudioManager* a = audio();
  for (TRecord& r : d_records)
    if (r.handle && a && r.effect != -1) a->Stop(r.effect);
}

void CAmbientSounds::release() {
  // Effects are stopped before the samples they play are released.
  stopAll();
  CAudioManager* a = audio();
  for (TRecord& r : d_records) {
    if (r.handle && a) a->releaseSample(r.handle);
    // A zero handle makes a second release() skip the record.
    r.handle = 0;
    r.effect = -1;
  }
}
