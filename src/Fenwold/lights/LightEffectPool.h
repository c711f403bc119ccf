#pragma once
// The light-effect module's own state and the steps its files share.
#include "Fenwold/lights/LightEffects.h"

#include <cstdint>

struct LightEffectPool {
  LightEffect* d_pLightEffectList = nullptr;  // owned; null before CreateLightEffects
  std::uint16_t d_maxLights = 0;
  std::uint16_t d_numLights = 0;
  std::uint16_t d_firstUsedLight = INVALID_LIGHT;  // newest first
  std::uint16_t d_firstFreeLight = INVALID_LIGHT;
};

extern LightEffectPool g_lightEffectPool;

// Brings the entry's parts in line with the new properties (the entry's own may be passed);
// false when something was asked for and nothing took effect.
bool ApplyLightEffectProperties(LightEffect* pEffect, const LightEffectProperties& properties);
// The parts again from the entry's own properties, following its fadeProgress.
void RefreshLightEffect(LightEffect* pEffect);
