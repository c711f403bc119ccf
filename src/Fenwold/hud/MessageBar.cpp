// The paging message bar (see the header).
#include "Fenwold/hud/MessageBar.h"

#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "MatCore8/MatCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>

namespace {

// One element of each line buffer is kept for the terminating zero.
constexpr std::size_t LINE_LIMIT = HUDTEXT_LINE_SIZE - 1;
constexpr std::int32_t BAR_MIDDLE = 37, BAR_LEFT = 36, BAR_RIGHT = 38;

std::size_t wideLen(const char16_t* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Appends up to count characters, never past the line's limit.
void messageBarAppend(char16_t* out, const char16_t* from, std::size_t count) {
  // Appending starts at the terminator already in out, so the buffer must hold a terminated string
  // beforehand; copyLine empties it first for that reason.
  std::size_t n = wideLen(out);
  while (count-- && *from && n < LINE_LIMIT) out[n++] = *from++;
  out[n] = 0;
}

void copyLine(char16_t* out, const char16_t* from) {
  out[0] = 0;
  messageBarAppend(out, from, LINE_LIMIT);
}

}  // namespace

void HudMessageBar::init(HudFrame* owner) {
  HudTextDisplay::init(owner);
  position = 0;
  paging = false;
  text.clear();
  wrapLineA[0] = wrapLineB[0] = m_displayLine2[0] = 0;
}

// The record is stored before wrapping because wrapLine takes its font from
// DisplayingTextDescription. Wrapping leaves position at the start of the second page, which
// update picks up once the first has run its time.
void HudMessageBar::setMessage(const char16_t* newText, const HudTextRecord& record) {
  text = newText ? newText : u"";
  paging = true;
  position = 0;
  DisplayingTextDescription = record;
  wrapPage(text.c_str(), &position, hudLayout().messageWidth);
  startPage(wrapLineA, wrapLineB, record);
}

// Only the first line decides whether there is a page. The second line's result is ignored, since
// a text that ends on the first line still makes a valid page with an empty second line.
bool HudMessageBar::wrapPage(const char16_t* from, std::int32_t* pos, std::int32_t width) {
  const std::int32_t before = *pos;
  if (!wrapLine(from, pos, width, wrapLineA, true)) return false;
  wrapLine(from, pos, width, wrapLineB, false);
  // A bar too narrow for even the ellipses moves the text on by nothing: stop rather than
  // page the same place for ever.
  return *pos != before;
}

bool HudMessageBar::wrapLine(const char16_t* from, std::int32_t* pos, std::int32_t width, char16_t* out, bool first) {
  out[0] = 0;
  if (!frame) return false;
  std::int32_t ellipsis = frame->textWidth(smallFont, "...");
  // Past the start of the text, room is reserved for two ellipses, one leading and one trailing,
  // on both lines of the page. That keeps the check the same for each line, though a line carries
  // at most one of them.
  if (*pos > 0) ellipsis *= 2;
  // The end of the text is tested before the leading ellipsis is written, so an exhausted text
  // leaves the line empty.
  if (!from || from[*pos] == 0) return false;
  if (*pos > 0 && first) copyLine(out, u"...");
  const std::int32_t font = fontPage(DisplayingTextDescription.font_size);
  std::int32_t used = 0;
  if (ellipsis < width) {
    for (;;) {
      const char16_t* word = from + *pos;
      if (!*word) return true;
      std::size_t n = 0;
      while (word[n] && word[n] != u' ') ++n;
      // The following space belongs to the word: it counts in the width, and the position moves
      // past it.
      if (word[n] == u' ') ++n;
      char narrow[256];
      hudNarrow(word, n, narrow, sizeof narrow);
      const std::int32_t w = frame->textWidth(font, narrow);
      char message[320];
      std::snprintf(message, sizeof message, "Word too long %s", narrow);
      ASSERTMSG(std::strlen(narrow) < 50, message);
      ASSERTMSG(DisplayingTextDescription.font_size == SMALL_FONT, "Invalid font size for long message bar");
      std::snprintf(message, sizeof message, "Word Pixel size too large for word %s at %d pixels wide", narrow, w);
      ASSERTMSG(std::strlen(narrow) < 256 && w < 400, message);
      const std::size_t room = LINE_LIMIT - wideLen(out);
      // With width 300, ellipsis 24 and 200 already used, a word of 80 makes 304 and does not fit.
      // Its position is not advanced, so the next line starts with it.
      if (used + w + ellipsis >= width || n > room) {
        // A word that fits no line is broken, so that every page moves the text on.
        if (used == 0 && room > 0) {
          // The prefix grows one character at a time while it and the ellipses stay under the
          // width, and stops short of the whole word. Taking at least one character guarantees
          // that the position moves.
          std::size_t fit = 0;
          while (fit + 1 < n && fit + 1 <= room) {
            hudNarrow(word, fit + 1, narrow, sizeof narrow);
            if (frame->textWidth(font, narrow) + ellipsis >= width) break;
            ++fit;
          }
          if (fit == 0) fit = 1;
          messageBarAppend(out, word, fit);
          *pos += static_cast<std::int32_t>(fit);
          // No trailing space to drop: keep the broken word whole on its line.
          if (!first) messageBarAppend(out, u"...", 3);
          return true;
        }
        break;
      }
      messageBarAppend(out, word, n);
      *pos += static_cast<std::int32_t>(n);
      used += w;
      if (used + ellipsis >= width) break;
    }
  }
  // A line that stopped at a word boundary ends in that word's space, which is dropped so that the
  // ellipsis sits against the text.
  if (const std::size_t n = wideLen(out)) out[n - 1] = 0;
  if (!first) messageBarAppend(out, u"...", 3);
  return true;
}

void HudMessageBar::startPage(const char16_t* lineA, const char16_t* lineB, const HudTextRecord& record) {
  copyLine(m_line1, lineA);
  copyLine(m_displayLine2, lineB);
  DisplayingTextDescription = record;
  start = clock;
  if (frame) {
    x = frame->toPixelX(hudLayout().messageX);
    y = frame->toPixelY(hudLayout().messageY);
  }
  // Text-timed pages last 8 seconds with two lines and 4 with one. A negative duration counts as
  // 0, so the next update turns the page at once.
  if (record.flags & HUDTEXT_TIMED_BY_TEXT)
    end = start + (lineB[0] ? 8000u : 4000u);
  else
    end = start + static_cast<std::uint32_t>(record.duration < 0 ? 0 : record.duration);
}

// The clock is refreshed even when nothing turns, because render and isActive compare against this
// stored value and not against a time of their own.
void HudMessageBar::update(AnimalVadad*) {
  clock = getProjData()->getTime();
  if (clock < end || !paging) return;
  if (wrapPage(text.c_str(), &position, hudLayout().messageWidth))
    startPage(wrapLineA, wrapLineB, DisplayingTextDescription);
  else
    paging = false;
}

void HudMessageBar::expire() {
  // With end at 0 no clock value is below it, so together with the cleared paging flag isActive
  // turns false and render draws nothing.
  start = end = 0;
  text.clear();
  position = 0;
  wrapLineA[0] = 0;
  paging = false;
}

void HudMessageBar::render(std::uint32_t) {
  if (!frame) return;
  const float gs = hudGlobalScale();
  const HudLayout& layout = hudLayout();
  const float bx = frame->toPixelX(layout.messageX), by = frame->toPixelY(layout.messageY);
  if (paging && cursorPage >= 0) {
    const float middle = frame->glyphWidth(cursorPage, BAR_MIDDLE);
    // The middle sprite is stretched to the message width: a width of 400 over a 16-wide glyph
    // gives 25, and the end pieces then sit 200 either side of the anchor. A glyph without width
    // gives 0 instead of a division by zero.
    const float k = middle > 0.0f ? static_cast<float>(layout.messageWidth) / middle : 0.0f;
    const float m = middle * k;
    const float yb = by + 6.0f * gs;
    const float endHalf = frame->glyphHeight(cursorPage, BAR_LEFT) / 2.0f;
    MatCore.BeginOverlay(cursorPage);
    const std::uint32_t colour = frame->applyOpacity(0xFFFFFFFFu);
    MatCore.DrawSpriteCentred(BAR_MIDDLE, bx, yb, k * frame->getScale(), 1.0f, colour);
    MatCore.DrawSprite(BAR_LEFT, bx - m / 2.0f - frame->glyphWidth(cursorPage, BAR_LEFT), yb - endHalf,
                       frame->getScale(), 1.0f, colour);
    MatCore.DrawSprite(BAR_RIGHT, bx + m / 2.0f, yb - endHalf, frame->getScale(), 1.0f, colour);
    MatCore.EndOverlay();
  }
  if (clock < end) {
    const std::int32_t font = fontPage(DisplayingTextDescription.font_size);
    // Leaving here, before BeginOverlay, keeps the overlay calls paired.
    if (font < 0) return;
    MatCore.BeginOverlay(font);
    const std::uint32_t colour = frame->applyOpacity(hudFadeColour(DisplayingTextDescription.colour, clock, start, end));
    const float x1 = bx - static_cast<float>(layout.messageWidth / 2) + 2.0f * gs;
    const float sx = frame->scaledWidth(1.0f), sy = frame->scaledHeight(1.0f);
    drawLine(m_line1, x1, by - 15.0f * gs, sx, sy, colour);
    drawLine(m_displayLine2, x1, by, sx, sy, colour);
    MatCore.EndOverlay();
  }
}
