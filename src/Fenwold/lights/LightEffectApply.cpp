// How a light effect's properties become a hardware light, a splat record and a tree tint.
#include "Fenwold/lights/LightEffectPool.h"
#include "R3Adudez/LightManager.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float EPSILON = 1e-8f;
constexpr float SPLAT_SIZE_PER_RANGE = 1.75f;
constexpr float POINT_ATTENUATION_RANGE = 0.15f;
constexpr float SPOT_ATTENUATION = 4.0f;
constexpr std::uint32_t POINT_LIGHTMAP = 1;
constexpr std::uint32_t SPOT_LIGHTMAP = 0;

// The hardware light part; true when it takes effect.
bool applyHardwareLight(LightEffect* pEffect, const LightEffectProperties& properties) {
  CLightManager* manager = CLightManager::GetInstance();
  // Dropping the hardware part from an entry also gives up its light, and the pointer is cleared
  // so that a later call creates a new one.
  if (!(properties.effects & LIGHTEFFECT_HARDWARE)) {
    // Whatever light the entry still holds is its own to give back.
    if (pEffect->pD3DLight) manager->DestroyLight(pEffect->pD3DLight);
    pEffect->pD3DLight = nullptr;
    return false;
  }
  // A light the entry already holds is reused, so repeated calls update it instead of creating
  // more. If none can be created, this part reports that it took no effect.
  if (!pEffect->pD3DLight) pEffect->pD3DLight = manager->CreateLight();
  if (!pEffect->pD3DLight) return false;

  CLight desc;
  switch (properties.type) {
    case LightEffectType::Directional:
      desc.Type = D3DLIGHT_DIRECTIONAL;
      break;
    case LightEffectType::Point:
      desc.Type = D3DLIGHT_POINT;
      desc.Range = properties.range;
      // The attenuation falls as the range grows: range 1000 gives 1 / 150. The range is a divisor
      // here, so it must not be zero.
      desc.Attenuation1 = 1.0f / (properties.range * POINT_ATTENUATION_RANGE);
      break;
    case LightEffectType::Spot:
      desc.Type = D3DLIGHT_SPOT;
      desc.Range = properties.range;
      desc.Falloff = 1.0f;
      // A range of 800 gives 4 / 800 = 0.005.
      desc.Attenuation1 = SPOT_ATTENUATION / properties.range;
      desc.Theta = properties.innerCone;
      desc.Phi = properties.outerCone;
      break;
    default:
      // Only the colours are given: the light manager passes over a light of no type.
      assertFailedMsg("Unknown light effect type", "0", __FILE__, __LINE__);
      break;
  }
  // Position is filled in for point and spot lights, direction for directional and spot lights;
  // the remaining fields keep the defaults of CLight.
  if (properties.type == LightEffectType::Point || properties.type == LightEffectType::Spot) {
    desc.Position[0] = properties.position.x, desc.Position[1] = properties.position.y,
    desc.Position[2] = properties.position.z;
  }
  if (properties.type == LightEffectType::Directional || properties.type == LightEffectType::Spot) {
    desc.Direction[0] = properties.direction.x, desc.Direction[1] = properties.direction.y,
    desc.Direction[2] = properties.direction.z;
  }
  for (int i = 0; i < 3; ++i) {
    // The fade scales both colours on their way into the description, while the stored properties
    // keep full strength. That is why a refresh can start from them again.
    desc.Colour[i] = properties.diffuse[i] * pEffect->fadeProgress;
    desc.AmbientColour[i] = properties.ambient[i] * pEffect->fadeProgress;
  }
  pEffect->pD3DLight->SetDesc(desc);
  pEffect->pD3DLight->priority = properties.priority != 0;
  return true;
}

// trunc(min(c x 255, 255) x fade) as a colour byte (a NaN or a negative gives 0).
std::uint32_t splatChannel(float c, float fade) {
  // The cap comes before the fade, so an overbright colour still dims at once: 2.0 at fade 0.5
  // gives 255 * 0.5, stored as 127, where capping afterwards would stay at 255.
  const float v = std::min(c * 255.0f, 255.0f) * fade;
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(v, 255.0f));
}

// The lightmap splat part; true when it takes effect.
bool applySplat(LightEffect* pEffect, const LightEffectProperties& properties) {
  const std::uint32_t R = splatChannel(properties.diffuse[0], pEffect->fadeProgress);
  const std::uint32_t G = splatChannel(properties.diffuse[1], pEffect->fadeProgress);
  const std::uint32_t B = splatChannel(properties.diffuse[2], pEffect->fadeProgress);
  const std::uint32_t A = 255;
  // A directional light has no position to place a splat at, so it never gets one, even when the
  // effect asks for it.
  if (!(properties.effects & LIGHTEFFECT_LIGHTMAP) || properties.type == LightEffectType::Directional) return false;

  LightMapSplat& splat = pEffect->lightmap;
  switch (properties.type) {
    case LightEffectType::Point:
      splat.type = LightMapType::Point;
      splat.position = properties.position;
      splat.range = properties.range;
      splat.farColour = 0xFF000000u;
      splat.maxWidth = splat.maxHeight = properties.range * SPLAT_SIZE_PER_RANGE;
      splat.Map = POINT_LIGHTMAP;
      break;
    case LightEffectType::Spot:
      // The splat fades by distance over the range.
      ASSERT_TEXT(properties.range > EPSILON, "properties.range > EPSILON");
      // Written as a negation so that a NaN range is refused too.
      if (!(properties.range > EPSILON)) return false;
      splat.type = LightMapType::Spot;
      splat.position = properties.position;
      splat.direction = properties.direction;
      splat.range = properties.range;
      splat.farColour = 0xFF000000u;
      // A quarter of the sum is half the mean cone angle, and its tangent times the range is the
      // radius of the cone at full range. Cones of 0.6 and 1.0 give tan(0.4), about 0.423, so
      // range 1000 yields a width of about 740.
      splat.maxWidth = splat.maxHeight =
          std::tan((properties.innerCone + properties.outerCone) * 0.25f) * properties.range * SPLAT_SIZE_PER_RANGE;
      splat.Map = SPOT_LIGHTMAP;
      break;
    default:
      assertFailedMsg("Unknown light effect type", "0", __FILE__, __LINE__);
      return false;
  }
  // The near colour carries the faded light colour and the far colour is opaque black, so the
  // splat darkens with distance.
  splat.nearColour = A << 24 | R << 16 | G << 8 | B;
  splat.angle = 0.0f;
  splat.minWidth = properties.splatMinWidth;
  splat.minHeight = properties.splatMinHeight;
  ASSERT_TEXT(splat.Map < LightMaps.NumLightMaps(), "pEffect->lightmap.Map < LightMaps.NumLightMaps()");
  // A custom index replaces the default map of the type. One out of range makes the part fail,
  // though the splat's other fields have been written by then.
  if (properties.customLightmap) {
    ASSERTMSG(properties.lightmapIndex < LightMaps.NumLightMaps(), "Custom lightmap index out of range");
    if (properties.lightmapIndex >= LightMaps.NumLightMaps()) return false;
    splat.Map = properties.lightmapIndex;
  }
  return splat.Map < LightMaps.NumLightMaps();
}

// The parts run in order on the entry; the effects that took effect.
std::uint16_t applyParts(LightEffect* pEffect, const LightEffectProperties& properties) {
  // Collects a bit for each part that worked, which may be fewer than were asked for. The hardware
  // part also runs when its bit is off, because it then gives back an old light.
  std::uint16_t actualEffects = 0;
  if (applyHardwareLight(pEffect, properties)) actualEffects |= LIGHTEFFECT_HARDWARE;
  if (applySplat(pEffect, properties)) actualEffects |= LIGHTEFFECT_LIGHTMAP;
  // The tree tint has nothing to set up here, so asking for it is enough.
  if (properties.effects & LIGHTEFFECT_TREECOLOUR) actualEffects |= LIGHTEFFECT_TREECOLOUR;
  return actualEffects;
}

}  // namespace

// Applies new properties to an entry and stores them if at least one requested part worked. On
// failure the stored properties stay as they were, but the light and the splat may already have
// changed.
bool ApplyLightEffectProperties(LightEffect* pEffect, const LightEffectProperties& newProperties) {
  // The entry's own properties may be passed: they are overwritten at the end.
  const LightEffectProperties properties = newProperties;
  const std::uint16_t actualEffects = applyParts(pEffect, properties);
  // Asking for no effects at all is a success: it releases the hardware light and stores an empty
  // set.
  if (properties.effects != 0 && actualEffects == 0) {
    assertFailedMsg("None of the light effect's parts took effect", "actualEffects != 0", __FILE__, __LINE__);
    return false;
  }
  pEffect->properties = properties;
  // Only the parts that worked are stored, so RefreshLightEffect does not try the failed ones
  // again.
  pEffect->properties.effects = actualEffects;
  return true;
}

// Runs the parts again from the stored properties, so that the light and splat pick up the entry's
// present fadeProgress.
void RefreshLightEffect(LightEffect* pEffect) {
  const LightEffectProperties properties = pEffect->properties;
  const std::uint16_t actualEffects = applyParts(pEffect, properties);
  // The stored set holds what worked before, so the same parts are expected to work again; the set
  // is checked here but not updated.
  ASSERT(actualEffects == pEffect->properties.effects);
}
