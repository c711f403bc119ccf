// The weapon panes' drawing: the banner's panel, carousel, bars, selection frame and name,
// and the permanent bottom-left readout (see HudWeaponPanes.h).
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudWeaponPanes.h"
#include "MatCore8/MatCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::int32_t SPRITE_AMMO_FRAME = 12;
constexpr std::int32_t SPRITE_SELECTION_FRAME = 14;
constexpr std::int32_t SPRITE_BAR_FILL = 15;
constexpr std::int32_t SPRITE_BAR_FRAME = 16;
constexpr std::int32_t SPRITE_PANEL = 18;
constexpr std::int32_t SPRITE_INFINITE = 35;
constexpr std::uint32_t READOUT_COLOUR = 0xFF89FFFFu;

// The cast drops the fraction toward zero, so 7.9 gives 7 and -7.9 gives -7.
float truncated(float v) { return static_cast<float>(static_cast<std::int32_t>(v)); }

}  // namespace

// The readout's label and digits start clear of the panel's stacked icons.
float HudWeaponPanes::readoutTextX() const {
  return hudTextBesideIcon(*frame, bottomLeftX, frame->glyphWidth(cursorPage, SPRITE_AMMO_FRAME), hudGlobalScale());
}

// At rest slots 0 to 2 show and slot 3 waits unseen; during a slide the two end slots trade
// opacity while the middle ones keep the banner's own. With spacing 80 and scrollOffset 20, part
// is 0.25, so slot 0 falls to 191.25 and slot 3 rises to 63.75 before bannerAlpha scales them. A
// zero spacing counts as no slide, which avoids the division.
std::uint32_t HudWeaponPanes::slotColour(std::int32_t slot) const {
  const float part = spacing != 0.0f ? scrollOffset / spacing : 0.0f;
  float a = 255.0f;
  if (slot == 0) a = 255.0f - part * 255.0f;            // leaving on the left
  if (slot == RING_SIZE - 1) a = part * 255.0f;         // entering on the right
  const auto alpha = static_cast<std::uint32_t>(std::clamp(a * bannerAlpha / 255.0f, 0.0f, 255.0f));
  return (alpha << 24) | 0xFFFFFFu;
}

// The scroll state is settled before the first icon is drawn, because the icons and, in a later
// overlay, the ammunition bars must read the same ring and scrollOffset to stay lined up. While
// the banner is hidden none of that state moves.
void HudWeaponPanes::drawPanes(std::uint32_t, const PaneRecord* records, std::int32_t count) {
  const float gs = hudGlobalScale();
  const std::uint32_t bannerColour = (static_cast<std::uint32_t>(std::clamp(bannerAlpha, 0.0f, 255.0f)) << 24) | 0xFFFFFFu;
  // An empty list has no carousel and no name to show; the readout still shows.
  const bool banner = bannerVisible && count > 0;
  if (banner) {
    MatCore.BeginOverlay(cursorPage);
    hudDrawSprite(*frame, SPRITE_PANEL, panelX - frame->glyphWidth(cursorPage, SPRITE_PANEL) * 0.5f, panelY + 11.0f * gs,
                  frame->scaledWidth(1.0f), frame->scaledHeight(1.0f), frame->applyOpacity(bannerColour));
    MatCore.EndOverlay();
    MatCore.BeginOverlay(largeIconPage);
    std::int32_t sel = -1;
    // If several records are marked selected the last one wins; if none is, sel stays -1 and the
    // scroll target is left alone.
    for (std::int32_t i = 0; i < count; ++i)
      if (records[i].selected) sel = i;
    if (sel >= 0 && lastSelected != sel) {
      // The carousel only ever slides forward, wrapping round the list.
      std::int32_t delta = sel - lastSelected;
      // With 5 weapons, going from index 4 to index 1 gives -3, which becomes 2 slots forward.
      if (delta < 0) delta += count;
      lastSelected = sel;
      scrollTarget += static_cast<float>(delta);
    }
    // Only the movement since the last banner drawing is added, so scrollCurrent can keep growing
    // while scrollAccumulated holds just the part not yet turned into ring steps.
    scrollAccumulated += scrollCurrent - scrollPrevious;
    scrollPrevious = scrollCurrent;
    // The threshold lies just under 1 so that a scroll that settles a rounding error short of a
    // whole slot still completes it. At most one slot is taken per call; anything beyond that
    // stays in scrollAccumulated for the next one.
    if (scrollAccumulated >= 0.9999f) {
      scrollAccumulated -= 1.0f;
      ringCentre = ringCentre + 1 >= count ? 0 : ringCentre + 1;
      buildRing(ringCentre, records, count);
    }
    // The remainder keeps the offset within one slot even when more than one step is still owed:
    // 1.3 slots left over draws as 0.3 of the spacing.
    scrollOffset = std::fmod(scrollAccumulated, 1.0f) * spacing;
    for (std::int32_t j = 0; j < RING_SIZE; ++j) drawPaneIcon(j, records, slotColour(j));
    MatCore.EndOverlay();
  }
  MatCore.BeginOverlay(cursorPage);
  if (banner)
    for (std::int32_t j = 0; j < RING_SIZE; ++j) drawAmmoBar(j, records, slotColour(j));
  hudDrawSprite(*frame, SPRITE_AMMO_FRAME, bottomLeftX, bottomLeftY, frame->scaledWidth(1.0f), frame->scaledHeight(1.0f),
                frame->applyOpacity(0xFFFFFFFFu));
  MatCore.EndOverlay();

  MatCore.BeginOverlay(infoFontPage);
  MatCore.DrawOverlayText(infoText, truncated(readoutTextX()), truncated(bottomLeftY + 2.0f * gs), frame->getScale(), 1.0f,
                          frame->applyOpacity(READOUT_COLOUR));
  MatCore.EndOverlay();

  if (banner) {
    const float frameHeight = frame->glyphHeight(cursorPage, SPRITE_SELECTION_FRAME);
    MatCore.BeginOverlay(cursorPage);
    hudDrawSprite(*frame, SPRITE_SELECTION_FRAME,
                  panelX - (frame->glyphWidth(cursorPage, SPRITE_SELECTION_FRAME) / frame->getScale()) * 0.5f + 0.5f,
                  truncated(panelY - frameHeight * 0.5f), frame->scaledWidth(1.0f / frame->getScale()),
                  frame->scaledHeight(1.0f), frame->applyOpacity(bannerColour));
    MatCore.EndOverlay();
    MatCore.BeginOverlay(nameFontPage);
    // This repeats the truncated top edge used for the selection frame, so the name keeps a fixed
    // distance from it.
    const float y = truncated(panelY - frameHeight * 0.5f) + 4.0f * gs;
    const float x =
        panelX - (static_cast<float>(frame->textWidth(nameFontPage, weaponName)) / frame->getScale()) * 0.5f;
    MatCore.DrawOverlayText(weaponName, x, y, 1.0f, 1.0f, frame->applyOpacity(bannerColour));
    MatCore.EndOverlay();
  }
  drawCurrentAmmo(current, READOUT_COLOUR);
}

void HudWeaponPanes::drawPaneIcon(std::int32_t slot, const PaneRecord* records, std::uint32_t colour) {
  const float gs = hudGlobalScale();
  // Subtracting NumUnselectedVisible spacings puts slot 1 at the panel's centre when scrollOffset
  // is 0, with slot 0 one spacing to its left and slot 3 two to its right. As the offset nears a
  // full spacing, slot 2 reaches the centre.
  const float a = frame->scaledWidth(2.0f) + frame->glyphWidth(largeIconPage, 0) * 0.5f +
                  static_cast<float>(NumUnselectedVisible) * spacing;
  hudDrawSprite(*frame, records[ring[slot]].icon, panelX + static_cast<float>(slot) * spacing - a - scrollOffset + 0.5f,
                panelY + 17.0f * gs, frame->scaledWidth(1.0f), frame->scaledHeight(1.0f), frame->applyOpacity(colour));
}

void HudWeaponPanes::drawAmmoBar(std::int32_t slot, const PaneRecord* records, std::uint32_t colour) {
  const float gs = hudGlobalScale();
  const PaneRecord& e = records[ring[slot]];
  // A zero capacity draws a full bar instead of dividing by zero. Otherwise 30 shots of 120 fill a
  // quarter, and the clamp keeps the fill inside its frame when shots exceed the capacity.
  const float fill =
      e.capacity == 0 ? 1.0f : std::clamp(e.shots / static_cast<float>(e.capacity), 0.0f, 1.0f);
  const float b = frame->glyphWidth(largeIconPage, 0) * 0.5f + static_cast<float>(NumUnselectedVisible) * spacing +
                  2.0f * gs;
  const float h0 = frame->glyphHeight(largeIconPage, 0);
  const float x = panelX + static_cast<float>(slot) * spacing - scrollOffset - b;
  hudDrawSprite(*frame, SPRITE_BAR_FRAME, x, panelY + h0 + 17.0f * gs, frame->scaledWidth(1.0f),
                frame->scaledHeight(1.0f), frame->applyOpacity(colour));
  // The fill is drawn after its frame, so it lies on top, inset by 3 scaled units each way; only
  // its width follows the ammunition.
  hudDrawSprite(*frame, SPRITE_BAR_FILL, x + 3.0f * gs, panelY + h0 + 20.0f * gs, frame->scaledWidth(fill),
                frame->scaledHeight(1.0f), frame->applyOpacity(colour));
}

void HudWeaponPanes::drawCurrentAmmo(const PaneRecord& record, std::uint32_t colour) {
  const float gs = hudGlobalScale();
  // The infinity sprite and the digits come from different pages, so each branch opens its own
  // overlay and the single EndOverlay below closes whichever was opened.
  if (record.infinite) {
    MatCore.BeginOverlay(cursorPage);
    hudDrawSprite(*frame, SPRITE_INFINITE, readoutTextX(), bottomLeftY + 14.0f * gs,
                  frame->scaledWidth(1.0f), frame->scaledHeight(1.0f), frame->applyOpacity(colour));
  } else {
    MatCore.BeginOverlay(digitsPage);
    // Sixteen characters hold any 32-bit integer with its sign and terminator. The cast drops part
    // shots, so 7.9 shows as 7.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(record.shots));
    MatCore.DrawOverlayText(digits, truncated(readoutTextX()), bottomLeftY + 12.0f * gs, 1.0f, 1.0f,
                            frame->applyOpacity(colour));
  }
  MatCore.EndOverlay();
}
