// The tint that light effects give tree clumps at a point.
#include "Fenwold/lights/LightEffectPool.h"
#include "utility/Assert.h"

#include <cmath>

namespace {

// With no tinting effect each channel is 0.5 x 255 = 127.5, which channelByte rounds to 128, so
// the result is 0x808080.
constexpr float BASE_LEVEL = 0.5f;
constexpr float DIRECTIONAL_SHARE = 0.75f;

// channel x 255 rounded to nearest, within 0..255 (a NaN gives 0).
std::uint32_t channelByte(float c) {
  const float v = std::nearbyint(c * 255.0f);
  // Tested on the rounded float before the cast, because converting a negative, NaN or too large
  // float to an unsigned integer is undefined.
  if (!(v > 0.0f)) return 0;
  return v > 255.0f ? 255u : static_cast<std::uint32_t>(v);
}

}  // namespace

std::uint32_t CalcLightEffectColour(const Vector3& point) {
  float rgb[3] = {BASE_LEVEL, BASE_LEVEL, BASE_LEVEL};
  const LightEffectPool& pool = g_lightEffectPool;
  if (pool.d_pLightEffectList) {
    for (std::uint16_t h = pool.d_firstUsedLight; h != INVALID_LIGHT; h = pool.d_pLightEffectList[h].next) {
      const LightEffect& e = pool.d_pLightEffectList[h];
      const LightEffectProperties& p = e.properties;
      if (p.priority != 0 || !(p.effects & LIGHTEFFECT_TREECOLOUR)) continue;
      switch (p.type) {
        case LightEffectType::Directional:
          // Position plays no part: diffuse 0.3 plus ambient 0.1 at half fade adds 0.4 x 0.5 x
          // 0.75 = 0.15.
          for (int i = 0; i < 3; ++i) rgb[i] += (p.diffuse[i] + p.ambient[i]) * e.fadeProgress * DIRECTIONAL_SHARE;
          break;
        case LightEffectType::Point: {
          const float dx = point.x - p.position.x, dy = point.y - p.position.y, dz = point.z - p.position.z;
          const float d2 = dx * dx + dy * dy + dz * dz;
          const float R2 = p.range * p.range;
          // The strict test also keeps a zero range out of the division. At half the range the
          // weight is 1 - 0.25 = 0.75, with no square root needed.
          if (d2 < R2)
            for (int i = 0; i < 3; ++i) rgb[i] += (1.0f - d2 / R2) * e.fadeProgress * p.diffuse[i];
          break;
        }
        case LightEffectType::Spot:
          // Spot lights do not tint trees.
          break;
        default:
          assertFailedMsg("Unknown light effect type", "0", __FILE__, __LINE__);
          break;
      }
    }
  }
  return channelByte(rgb[0]) << 16 | channelByte(rgb[1]) << 8 | channelByte(rgb[2]);
}
