// The HUD's drawing layer (see the header).
#include "Fenwold/hud/HudFrame.h"

#include "MatCore8/MatCore.h"
#include "TextDatabase/TextCodePage.h"
#include "utility/Assert.h"

#include <algorithm>

namespace {

// Null for an index outside the table and for a slot not in use, so an element whose page id is
// still -1 measures 0 instead of reading past the array.
const OverlayPageInfo* pageInfo(std::int32_t page) {
  if (page < 0 || page >= MAXOVERLAYPAGES || !MatCore.OverlayPage[page].Used) return nullptr;
  return &MatCore.OverlayPage[page];
}

const SpriteRect* spriteOf(std::int32_t page, std::int32_t sprite) {
  const OverlayPageInfo* info = pageInfo(page);
  if (!info || !info->SpriteRects || sprite < 0 || sprite >= info->Sprites) return nullptr;
  return &info->SpriteRects[sprite];
}

}  // namespace

// Only the frame's scale is applied here, not widthFactor; a missing page or sprite measures 0.
float HudFrame::glyphWidth(std::int32_t page, std::int32_t sprite) const {
  const SpriteRect* r = spriteOf(page, sprite);
  return r ? static_cast<float>(r->Width) * scale : 0.0f;
}

float HudFrame::glyphHeight(std::int32_t page, std::int32_t sprite) const {
  const SpriteRect* r = spriteOf(page, sprite);
  return r ? static_cast<float>(r->Height) : 0.0f;
}

std::int32_t HudFrame::textWidth(std::int32_t page, const char* text) const {
  const OverlayPageInfo* info = pageInfo(page);
  const bool font = info && info->Font && info->FontMap && info->Widths;
  ASSERTMSG(font, "OverlayPage[Page].Font");
  if (!font || !text) return 0;
  // Unscaled widths are summed and the total is truncated once, so rounding does not build up:
  // three glyphs of width 5 at scale 0.75 give 11, where truncating each one would give 9.
  std::int64_t sum = 0;
  for (const char* p = text; *p; ++p) {
    // The cast keeps bytes above 127 from becoming negative indices where char is signed.
    const std::int32_t sprite = info->FontMap[static_cast<unsigned char>(*p)];
    if (sprite < info->Sprites) sum += info->Widths[sprite];
  }
  return static_cast<std::int32_t>(static_cast<float>(sum) * scale);
}

// Measures at most the first 255 characters, which is what the local buffer holds beside its
// terminator.
std::int32_t HudFrame::wideTextWidth(std::int32_t page, const char16_t* text) const {
  char buffer[256];
  hudNarrow(text, sizeof buffer, buffer, sizeof buffer);
  return textWidth(page, buffer);
}

void hudNarrow(const char16_t* text, std::size_t count, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return;
  char16_t wide[512];
  std::size_t n = 0;
  // Each buffer keeps one place for its terminator: a count of 50 with a capacity of 51 copies up
  // to 50 characters, and no call copies more than 511. A null text is converted as an empty
  // string.
  const std::size_t limit = std::min({count, capacity - 1, sizeof wide / sizeof wide[0] - 1});
  while (text && n < limit && text[n]) {
    wide[n] = text[n];
    ++n;
  }
  wide[n] = 0;
  unicodeToAscii(wide, out, static_cast<std::uint32_t>(capacity));
}

std::uint32_t HudFrame::applyOpacity(std::uint32_t argb) const {
  const std::uint32_t o = opacity ? *opacity : 255u;
  // The alpha is shifted down before multiplying, so the product stays within 32 bits: opacity 128
  // and alpha 200 give 25600 / 256 = 100.
  const std::uint32_t alpha = (o * (argb >> 24)) / 256u;
  return (alpha << 24) | (argb & 0x00FFFFFFu);
}

// Works on one 8-bit channel per pass, blue first. t must lie within 0 to 1: a result outside 0 to
// 255 is masked, not clamped, so 310 would wrap to 54.
std::uint32_t lerpColour(std::uint32_t c1, std::uint32_t c2, float t) {
  std::uint32_t out = c1 & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float a = static_cast<float>((c1 >> shift) & 0xFF), b = static_cast<float>((c2 >> shift) & 0xFF);
    const auto v = static_cast<std::int32_t>(a + (b - a) * t);
    out |= (static_cast<std::uint32_t>(v) & 0xFFu) << shift;
  }
  return out;
}

// Dividing by the size factors cancels those in scaledWidth and scaledHeight: a caller passing
// scaledWidth(1) gets the sprite at the frame's plain scale.
void hudDrawSprite(const HudFrame& frame, std::int32_t sprite, float x, float y, float sx, float sy,
                   std::uint32_t colour) {
  MatCore.DrawSprite(sprite, static_cast<float>(static_cast<std::int32_t>(x)),
                     static_cast<float>(static_cast<std::int32_t>(y)), sx / frame.widthFactor, sy / frame.heightFactor,
                     colour);
}

// With both scales 1, an icon 4 wide puts the text 7 to its right, and one 12 wide puts it at 14.
float hudTextBesideIcon(const HudFrame& frame, float iconX, float iconWidth, float gs) {
  const float s = frame.getScale();
  return iconX + std::max(7.0f * s * gs, iconWidth + 2.0f * s);
}

std::uint32_t hudFadeColour(std::uint32_t argb, std::uint32_t clock, std::uint32_t start, std::uint32_t end) {
  const float alpha = static_cast<float>(argb >> 24);
  // Signed: a clock behind the start (a restarted message) counts as its first moment.
  const float e = static_cast<float>(static_cast<std::int64_t>(clock) - static_cast<std::int64_t>(start));
  const float d = static_cast<float>(static_cast<std::int64_t>(end) - static_cast<std::int64_t>(start));
  float a = alpha;
  if (e < 500.0f) a = 0.002f * e * alpha;
  // Tested after the fade-in, so the fade-out decides where the two overlap. For a message from
  // 1000 to 4000, clock 1250 gives half the alpha through the line above and 3750 gives half
  // through this one.
  if (e > d - 500.0f) a = (d - e) * 0.002f * alpha;
  const auto v = static_cast<std::int32_t>(a);
  // A clock before the start or past the end makes the value negative; without the clamp its bits
  // would be shifted into a large alpha.
  const std::uint32_t clamped = v < 0 ? 0u : (v > 255 ? 255u : static_cast<std::uint32_t>(v));
  return (clamped << 24) | (argb & 0x00FFFFFFu);
}
