// The sun glare's step: how far the view looks from a sun the terrain leaves in sight, the
// glare eased towards what that angle asks for, and the base gamma tables lifted by it.
#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/lights/LensFlare.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t SUN_LINE_LENGTH = 76800;
constexpr double SUN_GLARE_DEGREES_PER_RADIAN = 57.29577791868204;
// Glare per millisecond of animation time.
constexpr double GLARE_RATE = 0.1;
// Red is lifted most and blue least, so the glare looks warm.
constexpr float RED_SCALE = 1.4f, GREEN_SCALE = 1.1f;
constexpr float GLARE_DECAY = 0.8333333f;

}  // namespace

Vector3 sunToward(const CWorldMgr& world) {
  Vector3 sun;
  world.getSunDirection(&sun);
  return (-sun).normalise();
}

float sunGlareTarget(float angleDegrees, float innerDegrees, float outerDegrees, float maximum) {
  if (angleDegrees < innerDegrees) return maximum;
  if (angleDegrees > outerDegrees) return 0.0f;
  // Equal angles leave no fall to divide by: at the edge the glare is full.
  if (outerDegrees <= innerDegrees) return maximum;
  return maximum * (1.0f - (angleDegrees - innerDegrees) / (outerDegrees - innerDegrees));
}

void fillSunGlareTable(std::uint16_t table[256], float strength) {
  // Both halves are held inside 0 to 255: a strong glare must not wrap the table around.
  for (int i = 0; i < 256; ++i) {
    const float fi = static_cast<float>(i);
    const float value = i < 128 ? fi + strength * fi / 128.0f : fi + strength * (255.0f - fi) / 127.0f;
    table[i] = static_cast<std::uint16_t>(std::clamp(static_cast<int>(value), 0, 255));
  }
}

void UpdateSunGlare() {
  CFEGameLink& link = feLink();
  if (!link.levelSunGlare) return;
  CWorldMgr* world = getProjData()->peekWorldMgr();
  if (!world) return;
  LensFlareState& state = lensFlareState();

  const Matrix4x4& V = Scene.cameraMatrix;
  const Vector3 position = GetCameraPosition();
  Vector3 forward(V(0, 0), V(1, 0), V(2, 0));
  forward.normalise();
  const Vector3 toSun = sunToward(*world);

  const double now = D3DCore.GetAnimTime();
  const float step = static_cast<float>(GLARE_RATE * std::max(0.0, now - state.lastAnimTime));
  state.lastAnimTime = now;

  float target = 0.0f;
  const CAIMap* map = world->getAIMap();
  if (map && map->intersectLineCoarse(position, toSun, SUN_LINE_LENGTH, nullptr, nullptr)) {
    state.sunVisible = false;
  } else {
    state.sunVisible = true;
    // Two nearly unit vectors can dot to a hair past 1, whose arc cosine is not a number.
    const float cosine = std::clamp(forward.dot(toSun), -1.0f, 1.0f);
    const float angle = static_cast<float>(std::acos(cosine) * SUN_GLARE_DEGREES_PER_RADIAN);
    const float outer = link.glareValues[0], inner = link.glareValues[1], maximum = link.glareValues[2];
    target = sunGlareTarget(angle, inner, outer, maximum);
  }

  if (state.glare < target)
    state.glare = std::min(target, state.glare + step);
  else
    state.glare = std::max(target, state.glare - step);

  const float red = RED_SCALE * state.glare, green = GREEN_SCALE * state.glare;
  state.glare *= GLARE_DECAY;
  const float blue = state.glare;
  fillSunGlareTable(D3DCore.GammaRamp[0], red);
  fillSunGlareTable(D3DCore.GammaRamp[1], green);
  fillSunGlareTable(D3DCore.GammaRamp[2], blue);
  link.ApplyBrightness(0);
}
