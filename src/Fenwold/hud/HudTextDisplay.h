#pragma once
// HudTextDisplay: one timed message of up to two lines on the HUD. A message shows from
// setMessage until the display's clock reaches its end, fading in over its first and out
// over its last half second; its time is either given or worked out from its words. The
// message pool, the scrolling bar and the message bar are built on it; all three are shared
// by the HUDs and drawn in full-screen coordinates after them.
//
//   HudTextRecord r;  r.x = 0.5f;  r.y = 0.3f;
//   display.show(u"Target destroyed", &r);   // false while another message shows
#include "Fenwold/hud/HudElement.h"

#include <cstdint>

constexpr std::int32_t SMALL_FONT = 0;
constexpr std::int32_t LARGE_FONT = 1;
constexpr std::uint32_t HUDTEXT_SHOW_AT_ONCE = 1u;   // flag bit 0: over a message still showing
constexpr std::uint32_t HUDTEXT_TIMED_BY_TEXT = 4u;  // flag bit 2: the time comes from the words
constexpr std::size_t HUDTEXT_LINE_SIZE = 128;       // characters of a line with its terminator

// What a caller says about a text: reading speed, time, colour, font, flags and place.
struct HudTextRecord {
  std::int32_t wordsPerMinute = 60;
  std::int32_t duration = 2000;
  std::uint32_t colour = 0xFFFFFFFF;
  std::int32_t font_size = SMALL_FONT;
  std::uint32_t flags = HUDTEXT_TIMED_BY_TEXT;
  float x = 320.0f, y = 240.0f;  // fractions of the shared frame: the default lies off screen
  bool centred = true;
  std::int32_t wrapWidth = -1;  // 0 or less: the layout's message width
};

// Milliseconds a text is shown for at wpm words a minute; 0 for an empty text. A speed of 0
// or less cannot be read at: the given duration is used instead.
std::int32_t hudReadingTime(const char16_t* text, std::int32_t wpm, std::int32_t duration);

class HudTextDisplay : public HudElement {
 public:
  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void free() override;
  // Ends the showing message at the next draw.
  virtual void expire() { end = start; }
  // With flag bit 0, or while nothing shows, starts the message (true); else false.
  virtual bool show(const char16_t* text, const HudTextRecord* record);
  virtual bool isActive() const { return clock < end; }
  virtual void setMessage(const char16_t* text, const HudTextRecord& record);

  // Splits text into the two lines: as many whole words as fit width on line 1, the rest on
  // line 2.
  void splitLines(const char16_t* text, std::int32_t width);

  const char16_t* line1() const { return m_line1; }
  const char16_t* line2() const { return m_line2; }
  std::uint32_t getClock() const { return clock; }
  std::uint32_t getStart() const { return start; }
  std::uint32_t getEnd() const { return end; }
  float getX() const { return x; }
  float getY() const { return y; }
  const HudTextRecord& displaying() const { return DisplayingTextDescription; }
  std::int32_t smallFontPage() const { return smallFont; }
  std::int32_t largeFontPage() const { return largeFont; }
  std::int32_t cursorOverlayPage() const { return cursorPage; }
  HudFrame* getFrame() const { return frame; }

 protected:
  std::int32_t fontPage(std::int32_t fontSize) const { return fontSize == SMALL_FONT ? smallFont : largeFont; }
  // Draws a line (converted to 8-bit characters) on the open font page.
  static void drawLine(const char16_t* line, float x, float y, float sx, float sy, std::uint32_t colour);

  std::int32_t smallFont = -1, largeFont = -1, cursorPage = -1;
  float x = 0.0f, y = 0.0f;
  HudTextRecord DisplayingTextDescription;
  std::uint32_t clock = 0;
  std::uint32_t lastFrameTimes[3] = {};
  std::uint32_t start = 0, end = 0;
  char16_t m_line1[HUDTEXT_LINE_SIZE] = {};
  char16_t m_line2[HUDTEXT_LINE_SIZE] = {};
  HudTextRecord defaultRecord;
};
