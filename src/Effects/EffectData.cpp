/*
 * Reads the keys common to all effect definitions from a block into an EffectData. Most fields
 * keep their current value when their key is absent, but the instance limit and its two companion
 * settings are handled as one unit.
 */
#include "Effects/EffectData.h"

#include "utility/Assert.h"
#include "utility/blockFile.h"

bool LoadEffectData(CEffectManager*, const CBlock* block, EffectData* data) {
  std::int32_t value = 0;
  if (block->parseInt("MaxInstances", &value)) {
    data->MaxInstances = value;
    // Looked up only under a limit; without MaxInstances, both this key and KillFadeSpeed are
    // ignored.
    if (block->parseInt("AbortTechnique", &value)) {
      if (value >= EffectAbort::KILL_FADE_FARTHEST && value <= EffectAbort::CREATE_NOTHING) {
        data->AbortTechnique = value;
      } else {
        ASSERT(0);
      }
    }
    if (block->parseInt("KillFadeSpeed", &value)) data->KillFadeSpeed = value;
  } else {
    data->MaxInstances = 0;
    data->AbortTechnique = EffectAbort::CREATE_NOTHING;
    data->KillFadeSpeed = 0;
  }
  if (block->parseInt("FadeMode", &value)) {
    if (value >= EffectFadeMode::KILL && value <= EffectFadeMode::NONE) {
      data->FadeMode = value;
    } else {
      ASSERT(0);
    }
  }
  block->parseFloat("EffectRadius", &data->EffectRadius);
  block->parseFloat("FadeNear", &data->FadeNear);
  block->parseFloat("FadeFar", &data->FadeFar);
  // Any non-zero number turns the flag on.
  if (block->parseInt("KillIfOffScreen", &value)) data->KillIfOffScreen = value != 0;
  if (block->parseInt("RenderIfOnScreenOnly", &value)) data->RenderIfOnScreenOnly = value != 0;
  return true;
}
