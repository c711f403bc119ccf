// The target cursors' drawing: brackets, the main cursor, the big-target ring, the charge
// gauge and the too-high label (see HudTargetCursors.h).
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudTargetCursors.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "TextDatabase/TextDB.h"
#include "global/ProjectData.h"

#include <algorithm>
#include <cmath>

namespace {

// Each frame, render first eases the animated values by the frame time, then draws in a fixed
// order: brackets, main cursor, big-target ring, charge gauge and label. The flags and points it
// reads are taken as they stand. Positions arrive in screen pixels and are mapped into the HUD: x
// is scaled by widthFactor from the HUD's left edge, y is passed as a fraction of the screen
// height. The main cursor and the ring follow a smoothed copy of the aim point, while the gauge
// and the label sit on the aim point itself.
constexpr float PI = 3.14159265358979f;
constexpr std::int32_t FIRST_BRACKETS[4] = {31, 32, 33, 34};   // top-left, top-right, bottom-left, bottom-right
constexpr std::int32_t SECOND_BRACKETS[4] = {22, 23, 24, 25};
constexpr std::int32_t TOO_HIGH_TEXT = 159;

float screenWidth() { return static_cast<float>(GetScreenWidth()); }
float screenHeight() { return static_cast<float>(GetScreenHeight()); }

}  // namespace

// The cursor's length unit: 4% of the HUD's width times its scale, so 25.6 pixels for a 640-pixel
// HUD at scale 1.
float HudTargetCursors::unit() const { return static_cast<float>(frame->width) * 0.04f * frame->scale; }

// The step is per call, not per second. The main cursor and the ring both call this, so in a frame
// that draws both, a point 100 pixels off closes to 50 for the cursor and to 25 for the ring.
void HudTargetCursors::followAim() {
  shownX += (aimX - shownX) * 0.5f;
  shownY += (aimY - shownY) * 0.5f;
  shownDepth += (aimDepth - shownDepth) * 0.5f;
}

// The test against 1e-8 rather than zero makes a tiny floating-point remainder count as fully
// drained.
std::uint32_t HudTargetCursors::cornerColour() const {
  if (charge >= 1.0f) return COLOUR_NEUTRAL;
  if (charge >= 1e-8f) return 0xFFFF0000u;
  // Fully drained: yellow flashing to red.
  return lerpColour(0xFFFFFF00u, 0xFFFF0000u, static_cast<float>(fastPulse.value) / 255.0f);
}

void HudTargetCursors::render(std::uint32_t frameTimeMs) {
  const float s = static_cast<float>(frameTimeMs) / 1000.0f;
  spread = hudApproach(spread, spreadTarget, spreadRate, spreadEpsilon, s);
  indicator = hudApproach(indicator, indicatorTarget, indicatorRate, indicatorEpsilon, s);
  slowPulse.update(frameTimeMs);
  fastPulse.update(frameTimeMs);

  // This colour also reaches the too-high label, which is steady opaque red unless the block below
  // runs and makes it pulse.
  std::uint32_t bracketColour = 0xFFFF0000u;
  if (showMain || anyLockVisible || weaponLockVisible) {
    // Maps the pulse to the upper half of the alpha range: a value of 0 gives 128, and 255 gives
    // 254 after truncation.
    const auto alpha = static_cast<std::uint32_t>(static_cast<float>(slowPulse.value) * 0.498039f + 128.0f);
    bracketColour = (alpha << 24) | 0xFF0000u;
    drawBrackets(bracketColour);
  }
  if (showMain) {
    // drawMainCursor and the aim indicator inside it open no page of their own, so cursorPage has
    // to be open around the call.
    MatCore.BeginOverlay(cursorPage);
    drawMainCursor();
    MatCore.EndOverlay();
  }
  // The ring does not depend on showMain, and drawBigTargetRing has no depth test of its own, so a
  // point behind the camera is kept out here.
  if (!hudIsMultiplayerGame() && aimDepth < 1.0f) drawBigTargetRing();
  if (showMain && chargeAllowed) drawChargeGauge();
  if (aimTooHigh) drawTooHighLabel(bracketColour);
}

void HudTargetCursors::drawBrackets(std::uint32_t colour) {
  MatCore.BeginOverlay(secondariesPage);
  // These boxes have no opening: with both sizes 0, the four brackets meet at the object's centre.
  if (anyLockVisible) {
    for (std::int32_t i = 0; i < std::min(lockCount, MAX_AIMED_AT_OBJECTS); ++i)
      if (lockOn[i].present) drawBox(lockOn[i], 0.0f, 0.0f, colour, false);
    for (const HudCursorEntry& e : sets[0].entries)
      if (e.handle) drawBox(e, 0.0f, 0.0f, colour, false);
  }
  if (weaponLockVisible) {
    // Set 2 is drawn only in lock state 2. Its opening is twice the animated size, so the brackets
    // close in as that size shrinks: at factors of 1, a size of 50 puts them 50 pixels either side
    // of the centre.
    if (lockState == 2)
      for (const HudCursorEntry& e : sets[2].entries)
        if (e.handle)
          drawBox(e, 2.0f * frame->scale * frame->widthFactor * e.size, 2.0f * frame->heightFactor * e.size, colour,
                  true);
    for (const HudCursorEntry& e : sets[1].entries)
      if (e.handle) drawBox(e, e.targetSize, e.targetSize, colour, true);
  }
  MatCore.EndOverlay();
}

// sx and sy are the width and height of the opening, and the brackets lie outside it. With X at
// 300, sx 40 and a 16-pixel glyph, the left brackets start at 264 and the right ones at 320. The
// whole box is skipped once the object's centre leaves the screen, even if part of it would still
// show.
void HudTargetCursors::drawBox(const HudCursorEntry& e, float sx, float sy, std::uint32_t colour, bool second) {
  if (!(e.depth < 1.0f) || !(e.x > 0.0f && e.x < screenWidth() && e.y > 0.0f && e.y < screenHeight())) return;
  const std::int32_t* sprite = second ? SECOND_BRACKETS : FIRST_BRACKETS;
  const float X = frame->toPixelX(0.0f) + frame->widthFactor * e.x;
  const float Y = frame->toPixelY(e.y / screenHeight());
  // The first bracket's size places all four, so the sprites of a set need equal sizes. It is read
  // from cursorPage although secondariesPage is the open one, so both must agree on it.
  const float gw = frame->glyphWidth(cursorPage, sprite[0]), gh = frame->glyphHeight(cursorPage, sprite[0]);
  const float w = frame->scaledWidth(1.0f), h = frame->scaledHeight(1.0f);
  hudDrawSprite(*frame, sprite[0], X - sx / 2.0f - gw, Y - sy / 2.0f - gh, w, h, colour);
  hudDrawSprite(*frame, sprite[2], X - sx / 2.0f - gw, Y + sy / 2.0f, w, h, colour);
  hudDrawSprite(*frame, sprite[1], X + sx / 2.0f, Y - sy / 2.0f - gh, w, h, colour);
  hudDrawSprite(*frame, sprite[3], X + sx / 2.0f, Y + sy / 2.0f, w, h, colour);
}

void HudTargetCursors::drawMainCursor() {
  if (!(aimDepth < 1.0f)) return;
  followAim();
  const float X = frame->toPixelX(0.0f) + frame->widthFactor * shownX;
  const float Y = frame->toPixelY(shownY / screenHeight());
  // Turned about the view axis by -roll.
  const float c = std::cos(-roll), s = std::sin(-roll);
  const std::int32_t page = cursorPage;
  const float w = frame->scaledWidth(1.0f), h = frame->scaledHeight(1.0f);
  // The centre sprite is forced opaque; the side pieces below keep the alpha of targetColour,
  // which is faint for the neutral colour.
  hudDrawSprite(*frame, 0, X - frame->glyphWidth(page, 0) / 2.0f, Y - frame->glyphHeight(page, 0) / 2.0f, w, h,
                targetColour | 0xFF000000u);

  // Even with no spread the cursor stays open by 2 units; a spread of 1 makes it 4.
  const float open = (2.0f * spread + 2.0f) * unit();
  // Puts each side piece's outer edge at the distance open from the centre. A 32-pixel glyph with
  // open at 51.2 gives -35.2, so at zero roll sprite 4 lies to the left and sprite 7 to the right.
  const float side = frame->glyphWidth(page, 4) / 2.0f - open;
  MatCore.DrawSpriteRotated(4, roll, X + side * c, Y + side * s, 1.0f, 1.0f, targetColour);
  MatCore.DrawSpriteRotated(7, roll, X - side * c, Y - side * s, 1.0f, 1.0f, targetColour);

  const std::uint32_t corner = cornerColour();
  // Charge scales both corner offsets, so the corners meet at the centre when it is 0. Spread
  // widens them sideways only. On a 640-pixel HUD at scale 1, with no spread and full charge, they
  // stand about 33.8 pixels across and 19.2 down from the centre.
  const float ch = 0.66f * open * charge;
  const float cv = 0.75f * 0.04f * static_cast<float>(frame->width) * charge;
  hudDrawSprite(*frame, 3, X - frame->glyphWidth(page, 3) - ch, Y - frame->glyphHeight(page, 3) - cv, w, h, corner);
  hudDrawSprite(*frame, 6, X + ch, Y - frame->glyphHeight(page, 3) - cv, w, h, corner);
  hudDrawSprite(*frame, 5, X - frame->glyphWidth(page, 5) - ch, Y + cv, w, h, corner);
  hudDrawSprite(*frame, 8, X + ch, Y + cv, w, h, corner);

  if (indicator > 0.0f && !hudIsMultiplayerGame()) drawAimIndicator(X, Y, corner);
}

// Four bars with arrows travel in from the edges as the indicator goes from 0 to 1, stopping q
// short of the cursor. With X 320, q 40, a 640-pixel screen and b 0.5, the left edge is at 140 and
// the right at 500.
void HudTargetCursors::drawAimIndicator(float X, float Y, std::uint32_t colour) {
  const std::int32_t page = cursorPage;
  const float b = indicator, q = frame->scaledWidth(40.0f);
  const float bar = frame->glyphWidth(page, 27), arrow = frame->glyphHeight(page, 28);
  const float xl = b * (X - q);
  hudDrawSprite(*frame, 27, xl - bar, Y, 1.0f, 1.0f, colour);
  // Rotated sprites are placed by their centre, hence the half sizes here against the full bar
  // width above. The quarter turn lays the arrow's height along x.
  MatCore.DrawSpriteRotated(28, -PI / 2.0f, xl + arrow / 2.0f, Y, 1.0f, 1.0f, colour);
  const float xr = (screenWidth() - (X + q)) * (1.0f - b) + X + q;
  hudDrawSprite(*frame, 27, xr, Y, 1.0f, 1.0f, colour);
  MatCore.DrawSpriteRotated(28, PI / 2.0f, xr - arrow / 2.0f, Y, 1.0f, 1.0f, colour);
  const float yt = b * (Y - q);
  MatCore.DrawSpriteRotated(27, PI / 2.0f, X, yt - bar / 2.0f, 1.0f, 1.0f, colour);
  MatCore.DrawSpriteRotated(28, 0.0f, X, yt + arrow / 2.0f, 1.0f, 1.0f, colour);
  const float yb = (static_cast<float>(frame->height) - (Y + q)) * (1.0f - b) + Y + q;
  MatCore.DrawSpriteRotated(27, PI / 2.0f, X, yb + bar / 2.0f, 1.0f, 1.0f, colour);
  MatCore.DrawSpriteRotated(28, PI, X, yb - arrow / 2.0f, 1.0f, 1.0f, colour);
}

void HudTargetCursors::drawBigTargetRing() {
  followAim();
  const float X = frame->toPixelX(0.0f) + frame->widthFactor * shownX;
  const float Y = frame->toPixelY(shownY / screenHeight());
  MatCore.BeginOverlay(bigTargetPage);
  MatCore.DrawSpriteRotated(39, -ringAngle, X, Y, frame->scaledWidth(1.0f), frame->scaledHeight(1.0f),
                            targetColour | 0xFF000000u);
  MatCore.EndOverlay();
  // Turns the ring about half a revolution a second: a 16 ms frame adds about 0.05 radians.
  ringAngle += static_cast<float>(getProjData()->getFrameTime()) / 1000.0f * 3.14f;
}

void HudTargetCursors::drawChargeGauge() {
  if (!(aimDepth < 1.0f)) return;
  const float X = frame->toPixelX(0.0f) + frame->widthFactor * aimX;
  const float Y = frame->toPixelY(aimY / screenHeight());
  const float c = std::cos(-roll), s = std::sin(-roll);
  // The same placement as the main cursor's side pieces, with the outer edge fixed at one unit
  // whatever the spread.
  const float offset = frame->glyphWidth(cursorPage, 1) / 2.0f - unit();
  MatCore.BeginOverlay(chargePage);
  // The gauge's fill texture slides up with the charge.
  Matrix3x3 slide;
  // A fraction of 0 gives no shift; a glyph 64 high at global scale 1 and half charge gives -0.25.
  slide(2, 1) = -(frame->glyphHeight(cursorPage, 1) * chargeFraction) / (128.0f * hudGlobalScale());
  MatCore.SetOverlayTextureMatrix(1, slide);
  MatCore.DrawSpriteRotated(1, roll, X + offset * c, Y + offset * s, 1.0f, 1.0f, 0xFFFFFFFFu);
  MatCore.DrawSpriteRotated(2, roll, X - offset * c, Y - offset * s, 1.0f, 1.0f, 0xFFFFFFFFu);
  // Cleared before the overlay ends, so that the slide does not carry over into later overlay
  // drawing.
  MatCore.ClearOverlayTextureMatrix(1);
  MatCore.EndOverlay();
}

void HudTargetCursors::warmUpDraw() {
  const float x = aimX, y = aimY, depth = aimDepth;
  // A depth of 0.5 gets the gauge past its depth test. Only parts that leave the shown point and
  // the ring angle alone are called, so restoring the three aim values is enough.
  aimX = static_cast<float>(frame->width) / 2.0f;
  aimY = screenHeight() / 2.0f;
  aimDepth = 0.5f;
  drawChargeGauge();
  drawTooHighLabel(COLOUR_NEUTRAL);
  aimX = x, aimY = y, aimDepth = depth;
}

void HudTargetCursors::drawTooHighLabel(std::uint32_t colour) {
  char text[51] = {};
  const char16_t* wide = TextDB::getText("COMSTEXTID", TOO_HIGH_TEXT);
  // With no text in the database there is no label; this return comes before any page is opened.
  if (!wide) return;
  hudNarrow(wide, 50, text, sizeof text);
  const float X = frame->toPixelX(0.0f) + frame->widthFactor * aimX;
  const float Y = frame->toPixelY(aimY / screenHeight());
  MatCore.BeginOverlay(labelFontPage);
  MatCore.DrawOverlayText(text, X - static_cast<float>(frame->textWidth(labelFontPage, text)) / 2.0f,
                          Y - 5.0f * frame->heightFactor, frame->scale, frame->scale, frame->applyOpacity(colour));
  MatCore.EndOverlay();
}
