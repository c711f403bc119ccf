// Model visibility types, distance fade, the visible depth band and render quality.
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "utility/Assert.h"

#include <cmath>

bool IsModelSphereVisible(const Vector3& centre, float radius, std::uint32_t visibilityType) {
  ASSERT_TEXT(visibilityType < ModelVisibility::NUM_VISIBILITY_TYPES, "visibilityType < CModel::NUM_VISIBILITY_TYPES");
  // Must run before the switch, since it writes the lastSphereDepth that the fade limits are
  // compared with. That depth is the centre's, so the radius plays no part in those limits.
  if (!SphereInFrustum(centre, radius, false)) return false;
  if (!Scene.distanceFade) return true;
  switch (visibilityType) {
    case ModelVisibility::VISIBLE_FADE_BAND:
      return Scene.lastSphereDepth < Scene.maxVisZ;
    case ModelVisibility::VISIBLE_NEAR_ONLY:
      return Scene.lastSphereDepth < Scene.minVisZ;
    default:
      return true;
  }
}

bool ApplyDistanceFade(std::uint32_t type, float fadeNear, float fadeFar, bool allowAlpha, float depth,
                       float maxAlpha) {
  ASSERT_TEXT(type < ModelVisibility::NUM_VISIBILITY_TYPES, "modelVisibilityType < CModel::NUM_VISIBILITY_TYPES");
  if (!Scene.distanceFade) {
    MatCore::EnableGlobalAlpha(false);
    return true;
  }
  std::int32_t alpha = 255;
  bool visible = true;
  if (type == ModelVisibility::VISIBLE_FADE_BAND) {
    // Testing the far limit first also protects the division: when both limits are equal, any
    // depth beyond them ends here. With limits 100 and 200, depth 150 gives 127.5, rounded to 128.
    if (depth >= Scene.maxVisZ)
      visible = false;
    else if (depth > Scene.minVisZ)
      alpha = static_cast<std::int32_t>(
          std::lround((Scene.maxVisZ - depth) / (Scene.maxVisZ - Scene.minVisZ) * 255.0f));
  } else if (type == ModelVisibility::VISIBLE_NEAR_ONLY) {
    if (depth > Scene.minVisZ) visible = false;
  } else if (type == ModelVisibility::VISIBLE_CUSTOM) {
    // Same fade with the model's own limits; equal limits never reach the division, because a
    // depth must exceed fadeNear but not fadeFar.
    if (depth > fadeFar)
      visible = false;
    else if (depth > fadeNear)
      alpha = static_cast<std::int32_t>(std::lround((fadeFar - depth) / (fadeFar - fadeNear) * 255.0f));
  }
  ASSERT((alpha >= 0) && (alpha <= 255));
  // The material system takes 0..255 only.
  if (alpha < 0) alpha = 0;
  if (alpha > 255) alpha = 255;
  // maxAlpha is on the 0 to 255 scale and caps even a model that is not fading; its fraction is
  // dropped.
  if (static_cast<float>(alpha) > maxAlpha) alpha = static_cast<std::int32_t>(maxAlpha);
  // Without allowAlpha a model in the fade band is drawn opaque until it passes the far limit.
  if (visible && alpha < 255 && allowAlpha) {
    MatCore::EnableGlobalAlpha(true);
    MatCore::SetGlobalAlpha(alpha);
  } else {
    // Global alpha stays set between models, so an opaque one has to switch it off.
    MatCore::EnableGlobalAlpha(false);
  }
  return visible;
}

void SetVisibilityDistance(float z) {
  ASSERT(z > 0.0f);
  Scene.visibilityDistance = z;
}

void ResetVisibilityDistance() { Scene.visibilityDistance = Scene.farZ; }

void SetVisibleZRange(float minVisZ, float maxVisZ) {
  ASSERT(minVisZ >= 0.0f);
  ASSERT(maxVisZ >= 0.0f);
  // Keeps the band from being inverted: 500 and 300 become 500 and 500, a hard cut with no fade.
  if (minVisZ > maxVisZ) maxVisZ = minVisZ;
  Scene.minVisZ = minVisZ;
  Scene.maxVisZ = maxVisZ;
}

void SetDistanceFade(bool on) {
  Scene.distanceFade = on;
  // Clears what the last faded model may have left switched on.
  if (!on) MatCore::EnableGlobalAlpha(false);
}

void SetRenderQuality(std::int32_t Level) {
  ASSERTMSG(Level >= 0 && Level <= 2, "Invalid render quality");
  Scene.renderQuality = Level;
}

std::int32_t GetRenderQuality() { return Scene.renderQuality; }
