// Aspect ratios, display types and the viewport with its letterbox or pillarbox.
#include "R3Adudez/SceneCore.h"

#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"

#include <cmath>

namespace {
constexpr float ASPECT_RATIOS[6] = {1.3333334f, 1.66f, 1.7777778f, 1.85f, 2.0f, 2.35f};
// One past the last table entry; this index means the ratio has no fixed value.
constexpr std::uint32_t AUTO_ASPECT = 6;
}  // namespace

float GetAspectRatioValue(std::uint32_t index) {
  if (index < AUTO_ASPECT) return ASPECT_RATIOS[index];
  if (index == AUTO_ASPECT) {
    ASSERTMSG(false, "Can't convert auto aspect ratio!");
  } else {
    ASSERT(false);
  }
  return 0.0f;
}

// Multiplies the width-to-height ratio in pixels by the shape of one pixel on the display. A 640 x
// 480 screen shown at 16:9 has pixels 1.333 wide, so a full-screen viewport comes out as 1.778.
// Types other than 1 count as 4:3.
float GetViewportAspect(std::uint32_t displayType, std::uint32_t Width, std::uint32_t Height) {
  ASSERT(Width > 0);
  ASSERT(Height > 0);
  ASSERT((Width & 1) == 0);
  ASSERT((Height & 1) == 0);
  if (Width == 0 || Height == 0) return 0.0f;
  const float sw = static_cast<float>(D3DCore.GetScreenWidth());
  const float sh = static_cast<float>(D3DCore.GetScreenHeight());
  const float shape = static_cast<float>(Width) / static_cast<float>(Height);
  if (displayType == 1) return sh * 16.0f / (sw * 9.0f) * shape;
  return sh * 4.0f / (sw * 3.0f) * shape;
}

// Finds how many lines a picture of this aspect fills at full width. For type 1, aspect 2.35 and
// height 720 this is 544.7, rounded to 545, then cut to the even 544.
std::uint32_t GetUsefulHeight(std::uint32_t displayType, float aspect, std::uint32_t height) {
  const float h = static_cast<float>(height);
  std::uint32_t useful = height;
  if (displayType == 0) {
    useful = static_cast<std::uint32_t>(std::floor(h * 4.0f / (aspect * 3.0f) + 0.5f));
  } else if (displayType == 1) {
    useful = static_cast<std::uint32_t>(std::floor(h * 16.0f / (aspect * 9.0f) + 0.5f));
  } else {
    ASSERT(false);
  }
  return useful & ~1u;
}

void SetViewport(TViewportSetup s) {
  const float F = GetViewportAspect(s.displayType, s.width, s.height);
  const float A = s.useViewportAspect ? F : s.aspectRatio;
  const float projWidth = s.nearPlaneHeight * A;
  std::uint32_t UsefulWidth = s.width;
  std::uint32_t UsefulHeight = s.height;
  // The viewport is wider than the picture, so bars go at the sides. With F 1.778, A 1.333 and
  // width 640 the half width is 240 and the result 480. Rounding the half and then doubling keeps
  // it even.
  if (F > A) {
    UsefulWidth = 2 * static_cast<std::uint32_t>(std::floor(static_cast<float>(s.width) * A / (2.0f * F) + 0.5f));
    ASSERT((UsefulWidth & 1) == 0);
    ASSERT(UsefulWidth != 0);
    ASSERT_TEXT(UsefulWidth <= s.width, "UsefulWidth <= VP.Width");
  } else {
    // The viewport is narrower or equal, so the height shrinks: F 1.333, A 1.778 and height 480
    // give 360. When F equals A an even height comes back unchanged.
    UsefulHeight =
        2 * static_cast<std::uint32_t>(std::floor(static_cast<float>(s.height) * F / (2.0f * A) + 0.5f));
    ASSERT((UsefulHeight & 1) == 0);
    ASSERT(UsefulHeight != 0);
    ASSERT_TEXT(UsefulHeight <= s.height, "UsefulHeight <= VP.Height");
  }
  if (s.useViewportAspect) {
    ASSERT_TEXT(UsefulWidth == s.width, "UsefulWidth == VP.Width");
    ASSERT_TEXT(UsefulHeight == s.height, "UsefulHeight == VP.Height");
  }
  // Only the bars go away: projWidth still follows A, so the picture is stretched over the whole
  // viewport.
  if (s.noLetterbox) {
    UsefulWidth = s.width;
    UsefulHeight = s.height;
  }
  D3DCore.SetViewport(s.x, s.y, s.width, s.height, UsefulWidth, UsefulHeight);
  if (s.orthographic)
    SetOrthographicProjection(s.nearZ, s.farZ, projWidth, s.nearPlaneHeight);
  else
    SetProjection(s.nearZ, s.farZ, projWidth, s.nearPlaneHeight);
}

void SetViewportAndProjection(std::uint32_t displayType, float aspect, std::uint32_t x, std::uint32_t y,
                              std::uint32_t width, std::uint32_t height, float projWidth, float projHeight,
                              float nearZ, float farZ, bool orthographic) {
  // The type and aspect are recorded in Scene on this path; SetViewport leaves both as they were.
  Scene.displayType = displayType;
  Scene.aspectRatio = aspect;
  D3DCore.SetLetterboxViewport(x, y, width, height, GetUsefulHeight(displayType, aspect, height));
  if (orthographic)
    SetOrthographicProjectionForAspect(nearZ, farZ, projWidth, projHeight, aspect);
  else
    SetProjectionForAspect(nearZ, farZ, projWidth, projHeight, aspect);
}
