#pragma once
// The anchors HUD elements are placed at, worked out for one HUD from its player's viewport
// record: the corners and the bottom centre as fractions of the HUD's used viewport, kept
// inside the safe margins and the letterbox bars, and the message anchor of the shared text
// displays (x and width over the whole screen, y a fraction of the screen height).
#include "D3DCore8/D3DCore.h"

#include <cstdint>

struct HudLayout {
  float bottomLeftX = 0.01f, bottomLeftY = 0.8f, bottomLeftHeight = 90.0f;
  float bottomCentreX = 0.5f, bottomCentreY = 0.8f, bottomCentreHeight = 86.0f;
  float bottomRightX = 0.9f, bottomRightY = 0.8f, bottomRightWidth = 78.0f, bottomRightHeight = 86.0f;
  float topLeftX = 0.01f, topLeftY = 0.01f;
  float messageX = 0.5f, messageY = 0.75f;
  std::int32_t messageWidth = 629;
};

struct HudLayoutInputs {
  float globalScale = 1.0f;  // 0.5 in multiplayer games
  float sharedScale = 1.0f;  // the shared frame's scale (widescreen or not)
  float frameScale = 1.0f;   // this HUD's frame scale
  float screenWidth = 640.0f, screenHeight = 480.0f;
};

// The layout for one HUD from its viewport record.
HudLayout computeHudLayout(const ViewportInfo& v, const HudLayoutInputs& in);

// The radar square of a HUD: left and top edge and side in pixels. The square is centred on
// the HUD's own area and kept below the top letterbox bar or safe margin.
struct HudRadarSquare {
  std::int32_t x = 0, y = 0, side = 0;
};
HudRadarSquare computeRadarSquare(std::int32_t originX, std::int32_t originY, std::int32_t width, const ViewportInfo& v,
                                  float globalScale, float screenWidth);
