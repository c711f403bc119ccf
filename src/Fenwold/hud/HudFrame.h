#pragma once
// The HUD's drawing layer: the frame record at the start of every HUD (and of the shared
// frame of the message displays), which turns fractions of the HUD's area and design sizes
// into screen pixels and carries the opacity the HUD fades with, plus the colour and text
// measures every element draws with. Everything reaches the screen through MatCore overlay
// pages.
//
//   HudFrame f;  f.originX = 320;  f.width = 320;
//   f.toPixelX(0.5f);                       // 480
//   MatCore.BeginOverlay(page);  hudDrawSprite(f, 3, x, y, 1, 1, f.applyOpacity(0xFFFFFFFF));
#include <cstddef>
#include <cstdint>

// The frame scale of a widescreen display: HUD art designed for 4:3 is narrowed by it.
constexpr float HUD_WIDESCREEN_SCALE = 0.7498031f;

struct HudFrame {
  std::int32_t originX = 0, originY = 0;
  float scale = 1.0f;
  const std::uint8_t* opacity = nullptr;  // the owning HUD's; null counts as fully opaque
  std::int32_t width = 0, height = 0;
  float widthFactor = 1.0f, heightFactor = 1.0f;

  float toPixelX(float f) const { return static_cast<float>(originX) + static_cast<float>(width) * f; }
  float toPixelY(float f) const { return static_cast<float>(originY) + static_cast<float>(height) * f; }
  float scaledWidth(float v) const { return scale * widthFactor * v; }
  float scaledHeight(float v) const { return v * heightFactor; }
  float getScale() const { return scale; }
  // Sprite or glyph n of the page: its width scaled by the frame, its height as designed.
  float glyphWidth(std::int32_t page, std::int32_t sprite) const;
  float glyphHeight(std::int32_t page, std::int32_t sprite) const;
  // Sum of the font's advance widths, scaled and truncated; 0 for a page without a font.
  std::int32_t textWidth(std::int32_t page, const char* text) const;
  std::int32_t wideTextWidth(std::int32_t page, const char16_t* text) const;
  // Alpha modulated by the opacity: truncate(opacity x alpha / 256), so 255 gives 254.
  std::uint32_t applyOpacity(std::uint32_t argb) const;
};

// The first count characters of text (fewer at its end) in the game's 8-bit code page,
// cut to fit capacity.
void hudNarrow(const char16_t* text, std::size_t count, char* out, std::size_t capacity);
// Red, green and blue moved from c1 towards c2 by t (each truncated); c1's alpha is kept.
std::uint32_t lerpColour(std::uint32_t c1, std::uint32_t c2, float t);
// Sprite n of the open page at the truncated position, its scale divided by the size factors.
void hudDrawSprite(const HudFrame& frame, std::int32_t sprite, float x, float y, float sx, float sy,
                   std::uint32_t colour);
// Where a panel's label or digits start beside its icon drawn at iconX with the frame's scale:
// the usual indent (7 units at the global scale gs), but never on the icon, whose right
// border column would take the first letter's stroke into the frame; two pixels of the
// frame's scale clear of it instead.
float hudTextBesideIcon(const HudFrame& frame, float iconX, float iconWidth, float gs);
// The text's alpha for a message between start and end at clock: it fades in over the first
// and out over the last 500 ms.
std::uint32_t hudFadeColour(std::uint32_t argb, std::uint32_t clock, std::uint32_t start, std::uint32_t end);
