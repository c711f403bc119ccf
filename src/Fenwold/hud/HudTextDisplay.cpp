// Timed two-line HUD messages (see the header).
#include "Fenwold/hud/HudTextDisplay.h"

#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "MatCore8/MatCore.h"

#include <cstring>

namespace {

// A message is fixed when it is set: setMessage stores the record, the start and end times and the
// position, and splitLines cuts the text into two lines. After that render only moves the clock on
// and draws while the clock is before the end. The clock advances nowhere but in render, so a
// message does not age while the display is not drawn. init must come first, as fonts, position
// and wrapping depend on the frame.
constexpr std::size_t MAX_WORD = 49;  // characters of a word kept on line 1

// Appends at index at, which must be below size, and returns the index of the terminator it wrote,
// so that the next call can continue from there. Text that does not fit is cut.
std::size_t copyWide(char16_t* out, std::size_t at, const char16_t* from, std::size_t count, std::size_t size) {
  while (count-- && *from && at + 1 < size) out[at++] = *from++;
  out[at] = 0;
  return at;
}

}  // namespace

// Words are counted as spaces plus one: "Target destroyed" at 60 words a minute gives 2000 ms.
// Doubled spaces count as extra words.
std::int32_t hudReadingTime(const char16_t* text, std::int32_t wpm, std::int32_t duration) {
  if (!text || !text[0]) return 0;
  if (wpm <= 0) return duration;
  std::int64_t words = 1;
  for (const char16_t* p = text; *p; ++p)
    if (*p == u' ') ++words;
  return static_cast<std::int32_t>(60000.0 / wpm * static_cast<double>(words));
}

void HudTextDisplay::init(HudFrame* owner) {
  HudElement::init(owner);
  smallFont = loadHudPage("data\\hudii\\fonts\\reserve13.tga", "data\\hudii\\fonts\\font.mtl",
                          "data\\HUDii\\fonts\\reserve13.txt", true);
  largeFont = loadHudPage("data\\hudii\\fonts\\reserve38.tga", "data\\hudii\\fonts\\LargeFont.mtl",
                          "data\\HUDii\\fonts\\reserve38.txt", true);
  cursorPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "pips.mtl", "cursor.txt", nullptr);
  x = frame->toPixelX(0.5f);
  y = frame->toPixelY(0.3f);
  clock = start = end = 0;
  std::memset(lastFrameTimes, 0, sizeof lastFrameTimes);
  m_line1[0] = m_line2[0] = 0;
}

void HudTextDisplay::free() {
  for (std::int32_t* page : {&smallFont, &largeFont, &cursorPage}) {
    if (*page >= 0) MatCore.FreeOverlayPage(*page);
    *page = -1;
  }
}

bool HudTextDisplay::show(const char16_t* text, const HudTextRecord* record) {
  const HudTextRecord& r = record ? *record : defaultRecord;
  if (!(r.flags & HUDTEXT_SHOW_AT_ONCE) && isActive()) return false;
  setMessage(text, r);
  return true;
}

void HudTextDisplay::setMessage(const char16_t* text, const HudTextRecord& record) {
  DisplayingTextDescription = record;
  // The clock is not reset for a new message; start and end are both relative to where it stands.
  start = clock;
  if (frame) {
    x = frame->toPixelX(record.x);
    y = frame->toPixelY(record.y);
  }
  const std::int32_t time =
      (record.flags & HUDTEXT_TIMED_BY_TEXT) ? hudReadingTime(text, record.wordsPerMinute, record.duration) : record.duration;
  // A negative time would become a huge unsigned one, so it is taken as 0, and such a message is
  // never active.
  end = start + static_cast<std::uint32_t>(time < 0 ? 0 : time);
  splitLines(text, record.wrapWidth > 0 ? record.wrapWidth : hudLayout().messageWidth);
}

void HudTextDisplay::splitLines(const char16_t* text, std::int32_t width) {
  m_line1[0] = m_line2[0] = 0;
  if (!text || !frame) return;
  // The font comes from the stored record, so setMessage has to store it before it calls this.
  const std::int32_t font = fontPage(DisplayingTextDescription.font_size);
  if (frame->wideTextWidth(font, text) < width) {
    copyWide(m_line1, 0, text, HUDTEXT_LINE_SIZE, HUDTEXT_LINE_SIZE);
    return;
  }
  const char16_t* p = text;
  std::size_t length = 0;
  std::int32_t used = 0;
  while (*p) {
    std::size_t n = 0;
    while (p[n] && p[n] != u' ') ++n;
    if (p[n] == u' ') ++n;
    char word[256];
    hudNarrow(p, n, word, sizeof word);
    used += frame->textWidth(font, word);
    if (used >= width) break;
    length = copyWide(m_line1, length, p, n < MAX_WORD ? n : MAX_WORD, HUDTEXT_LINE_SIZE);
    p += n;
  }
  copyWide(m_line2, 0, p, HUDTEXT_LINE_SIZE, HUDTEXT_LINE_SIZE);
  if (length > 1) m_line1[length - 1] = 0;
}

void HudTextDisplay::drawLine(const char16_t* line, float px, float py, float sx, float sy, std::uint32_t colour) {
  char buffer[HUDTEXT_LINE_SIZE];
  hudNarrow(line, HUDTEXT_LINE_SIZE, buffer, sizeof buffer);
  MatCore.DrawOverlayText(buffer, px, py, sx, sy, colour);
}

void HudTextDisplay::render(std::uint32_t frameTimeMs) {
  // Averages the last four frame times to smooth the clock: 16, 16, 16 and 80 ms advance it by 32.
  // The history starts at zero, so a first frame of 16 ms counts as 4.
  const std::uint64_t sum =
      static_cast<std::uint64_t>(frameTimeMs) + lastFrameTimes[0] + lastFrameTimes[1] + lastFrameTimes[2];
  clock += static_cast<std::uint32_t>(sum / 4);
  lastFrameTimes[2] = lastFrameTimes[1];
  lastFrameTimes[1] = lastFrameTimes[0];
  lastFrameTimes[0] = frameTimeMs;
  if (!isActive() || !frame) return;
  const std::int32_t font = fontPage(DisplayingTextDescription.font_size);
  if (font < 0) return;
  MatCore.BeginOverlay(font);
  char narrow[HUDTEXT_LINE_SIZE];
  hudNarrow(m_line1, HUDTEXT_LINE_SIZE, narrow, sizeof narrow);
  const float x0 = DisplayingTextDescription.centred ? x - static_cast<float>(frame->textWidth(font, narrow)) * 0.5f : x;
  const std::uint32_t colour = frame->applyOpacity(hudFadeColour(DisplayingTextDescription.colour, clock, start, end));
  const float sx = frame->scaledWidth(1.0f), sy = frame->scaledHeight(1.0f);
  drawLine(m_line1, x0, y, sx, sy, colour);
  drawLine(m_line2, x0, y + 15.0f * hudGlobalScale(), sx, sy, colour);
  MatCore.EndOverlay();
}
