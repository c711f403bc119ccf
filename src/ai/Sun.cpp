// The sun: its light effect and the sunlight of drawn models (see LevelEnvironment.h).
#include "ai/AIMap.h"
#include "ai/LevelEnvironment.h"
#include "ai/LevelKeys.h"

#include "utility/Assert.h"

#include <algorithm>
#include <cmath>

CSun::CSun() : d_pSunProperties(new LightEffectProperties) {
  LightEffectProperties& p = *d_pSunProperties;
  p.effects = 31;
  p.type = LightEffectType::Directional;
  p.direction.set(1.0f, 0.0f, 0.0f);
  const float ambient[3] = {0.1f, 0.1f, 0.1f};
  const float diffuse[3] = {1.0f, 0.95f, 0.9f};
  std::copy(ambient, ambient + 3, p.ambient);
  std::copy(diffuse, diffuse + 3, p.diffuse);
  cacheColours();
}

CSun::~CSun() { delete d_pSunProperties; }

// The cached colours are full sunlight: computeInstanceSunlight scales from them and
// restoreSunLight puts them back. They must be copied again after the properties' colours change,
// and before the first dimming.
void CSun::cacheColours() {
  std::copy(d_pSunProperties->diffuse, d_pSunProperties->diffuse + 3, d_cachedDiffuse);
  std::copy(d_pSunProperties->ambient, d_pSunProperties->ambient + 3, d_cachedAmbient);
}

// The keys get the addresses of the properties' own fields, so the cached colours do not follow
// until load() copies them.
void CSun::registerItems(CIniManager* pIniMgr) {
  ASSERT(pIniMgr);
  if (!pIniMgr) return;
  LevelKeys keys(pIniMgr, "SUN");
  LightEffectProperties& p = *d_pSunProperties;
  keys.real("directionx", &p.direction.x);
  keys.real("directiony", &p.direction.y);
  keys.real("directionz", &p.direction.z);
  keys.real("ambientr", &p.ambient[0]);
  keys.real("ambientg", &p.ambient[1]);
  keys.real("ambientb", &p.ambient[2]);
  keys.real("diffuser", &p.diffuse[0]);
  keys.real("diffuseg", &p.diffuse[1]);
  keys.real("diffuseb", &p.diffuse[2]);
}

void CSun::load() {
  if (!CreateLightEffect(*d_pSunProperties, &d_lightHandle)) {
    ASSERT_TEXT(0, "0");
    d_lightHandle = INVALID_LIGHT;
  }
  cacheColours();
  d_sunApplied = true;
}

void CSun::free() {
  if (IsLightEffectValid(d_lightHandle)) DestroyLightEffect(d_lightHandle, true);
  d_lightHandle = INVALID_LIGHT;
}

void CSun::enableSunLight() {
  if (IsLightEffectValid(d_lightHandle)) SetLightEffectOn(d_lightHandle, true);
}

// The step limits how far a fade may move. Unsigned subtraction keeps it right when the
// millisecond clock wraps.
void CSun::update(std::uint32_t nowMs) {
  d_stepTime = static_cast<float>(nowMs - d_lastUpdateTime);
  d_lastUpdateTime = nowMs;
}

void CSun::getSunDirection(Vector3* out) const {
  ASSERT(d_pSunProperties);
  *out = d_pSunProperties->direction;
}

void CSun::getSunProperties(LightEffectProperties* out) const {
  ASSERT(d_pSunProperties);
  *out = *d_pSunProperties;
}

// The share of an instance that stands above the shadow's top, taking its height as 2r. With top
// 10, bottom 4 and r 5, 6 of 10 units are covered and the factor is 0.4.
float sunlightFactor(bool inShadow, float top, float bottom, std::int32_t r) {
  if (!inShadow || top < bottom) return 1.0f;
  // A radius of 0 would divide 0 by 0 for an instance standing on the shadow's top.
  const float height = 2.0f * static_cast<float>(std::max(r, 1));
  return std::max(0.0f, 1.0f - std::min(1.0f, (top - bottom) / height));
}

float CSun::computeInstanceSunlight(const CAIMap* map, const Vector3& P, std::int32_t r, float previous, bool snap) {
  float factor = 1.0f;
  bool inShadow = false;
  // A negative coordinate cannot be converted to unsigned, so a place off that side of the map,
  // like a missing map, counts as fully lit.
  if (map && P.x >= 0.0f && P.y >= 0.0f) {
    const auto x = static_cast<std::uint32_t>(P.x);
    const auto y = static_cast<std::uint32_t>(P.y);
    const float S = map->getShadowDepthAtPos(x, y);
    const float H = map->getHeightAtPos(x, y);
    inShadow = S != 0.0f;
    factor = sunlightFactor(inShadow, S + H, P.z - static_cast<float>(r), r);
  }
  float value;
  if (snap) {
    value = factor;
  } else {
    // The factor moves by at most 0.001 per ms, so a full fade takes a second: from 1 towards 0.4,
    // a 33 ms step gives 0.967.
    const float target = inShadow ? factor : 1.0f;
    const float most = 0.001f * d_stepTime;
    const float gap = target - previous;
    value = std::fabs(gap) <= most ? target : previous + (gap > 0.0f ? most : -most);
  }
  // Scaling starts from the cached colour, so dimming several instances in a row does not
  // compound. The cleared flag tells restoreSunLight that the light itself must be set back.
  if (value < 0.999999f) {
    d_sunApplied = false;
    for (int i = 0; i < 3; ++i) d_pSunProperties->diffuse[i] = d_cachedDiffuse[i] * value;
    if (IsLightEffectValid(d_lightHandle)) SetLightEffectProperties(d_lightHandle, *d_pSunProperties);
  }
  return value;
}

void CSun::restoreSunLight() {
  std::copy(d_cachedDiffuse, d_cachedDiffuse + 3, d_pSunProperties->diffuse);
  std::copy(d_cachedAmbient, d_cachedAmbient + 3, d_pSunProperties->ambient);
  // The flag spares the light a needless update when nothing was dimmed since the last restore.
  if (!d_sunApplied) {
    if (IsLightEffectValid(d_lightHandle)) SetLightEffectProperties(d_lightHandle, *d_pSunProperties);
    d_sunApplied = true;
  }
}
