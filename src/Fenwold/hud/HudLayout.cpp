// The HUD's anchors (see the header).
#include "Fenwold/hud/HudLayout.h"

#include <algorithm>

// Anchors come out as fractions, mostly of the viewport's inner area. Each starts from a design
// position and is moved only if its pixels would reach into a border or safe area.
HudLayout computeHudLayout(const ViewportInfo& v, const HudLayoutInputs& in) {
  HudLayout l;
  const float gs = in.globalScale, fs = in.sharedScale, W = in.screenWidth, H = in.screenHeight;
  const float ux = static_cast<float>(v.InnerX), uy = static_cast<float>(v.InnerY);
  const float uw = static_cast<float>(v.InnerWidth), uh = static_cast<float>(v.InnerHeight);
  const float safeX = static_cast<float>(v.SafeAreaX);
  // The larger of border and safe area counts, as the two overlap rather than add up.
  const float bv = static_cast<float>(std::max(v.LetterboxSize, v.SafeAreaY));
  const float bh = static_cast<float>(std::max(v.WindowboxSize, v.SafeAreaX));
  auto px = [&](float f) { return ux + uw * f; };
  auto py = [&](float f) { return uy + uh * f; };

  l.bottomLeftHeight = 90.0f;
  l.bottomLeftX = px(0.01f) < safeX ? safeX / uw : 0.01f;
  l.bottomLeftY = 1.0f - 90.0f * gs / uh - 0.02f;
  // With uh = 480, uy = 0, gs = 1 and bv = 24, the default 0.7925 puts the bottom at 470.4, past
  // 456. The anchor becomes 361.5 / 480 = 0.753, ending 4.5 pixels above the band.
  if (py(l.bottomLeftY) + 90.0f > H - bv) l.bottomLeftY = (H - bv - 90.0f * gs - 4.5f - uy) / uh;

  l.bottomCentreX = 0.5f;
  l.bottomCentreHeight = 86.0f * gs;
  l.bottomCentreY = 1.0f - 86.0f * gs / uh - 0.02f;
  if (py(l.bottomCentreY) + 86.0f * gs > H - bv) l.bottomCentreY = (H - bv - 86.0f * gs - 4.5f - uy) / uh;

  l.bottomRightWidth = 78.0f * fs;
  l.bottomRightHeight = 86.0f;
  // This anchor marks the element's middle, hence the half sizes here and the 43 (half of 86)
  // below.
  l.bottomRightX = (W - l.bottomRightWidth / 2.0f) / W - 0.02f;
  l.bottomRightY = 1.0f - l.bottomRightHeight * 0.5f * gs / uh - 0.02f;
  if (px(l.bottomRightX) + in.frameScale * l.bottomRightWidth / 2.0f > W - bh)
    l.bottomRightX = (W - bh / fs - in.frameScale * l.bottomRightWidth / 2.0f - ux) / uw;

  // With ux = 0, uw = 640 and bh = 32, the 1% point at 6.4 lies in the border, so the anchor
  // becomes 0.05.
  l.topLeftX = px(0.01f) < bh ? (bh - ux) / uw : 0.01f;
  if (py(l.bottomRightY) + l.bottomRightHeight > H - bv) l.bottomRightY = (H - bv - 43.0f * gs - 4.5f - uy) / uh;
  l.topLeftY = py(0.01f) < bv ? (bv - uy) / uh : 0.01f;

  l.messageX = 0.5f;
  // The bar spans the screen less the used area's inset on each side. The inset is taken
  // within the viewport: the used area's screen x of a right-hand split view would leave the
  // bar no width at all, and its text would never fit.
  const float inset = ux - static_cast<float>(v.X);
  // A 640-wide screen with a 16-pixel inset leaves 640 - 11 - 32 = 597.
  l.messageWidth = static_cast<std::int32_t>(W) - 11 - static_cast<std::int32_t>(2.0f * std::max(safeX, inset));
  // A fraction of the whole screen's height, unlike the anchors above.
  l.messageY = (H - bv - 90.0f - 26.0f * gs) / H;
  return l;
}

// Centred across the given area and kept below the top border: a 640-wide screen at scale 1 gives
// a side of 160, and origin 320 with width 320 puts its left edge at 400.
HudRadarSquare computeRadarSquare(std::int32_t originX, std::int32_t originY, std::int32_t width, const ViewportInfo& v,
                                  float globalScale, float screenWidth) {
  HudRadarSquare s;
  s.side = static_cast<std::int32_t>(screenWidth * 0.25f * globalScale);
  const auto top = static_cast<std::int32_t>(std::max(v.LetterboxSize, v.SafeAreaY));
  s.y = std::max(originY, top);
  s.x = static_cast<std::int32_t>(static_cast<float>(originX) + static_cast<float>(width) * 0.5f -
                                  static_cast<float>(s.side) * 0.5f);
  return s;
}
