#include "Fenwold/flow/PictureShape.h"

#include "FEGameLink/FEGameLink.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"

namespace {
// The player's viewport's width over its height, in shares of the screen's (as
// SetPlayerViewport cuts the screen): half the width side by side, half the height one above
// the other, a quarter (as wide as high) for three or four players.
float viewportShareShape(std::uint32_t numPlayers) {
  if (numPlayers == 2) return feLink().TwoPlayerSplit ? 0.5f : 2.0f;
  return 1.0f;
}
}  // namespace

float inGameFramePictureAspect(std::uint32_t numPlayers) {
  const CGlobal* proj = getProjData();
  if (proj->aspectCode >= 0 && proj->aspectCode < AUTOMATIC_PICTURE_ASPECT)
    return GetAspectRatioValue(static_cast<std::uint32_t>(proj->aspectCode));
  // The automatic picture fills its viewport: the display's shape times the viewport's share.
  const float display = proj->displayType == 1 ? 16.0f / 9.0f : 4.0f / 3.0f;
  return display * viewportShareShape(numPlayers);
}
