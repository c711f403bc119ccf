// The crawling text bar (see the header).
#include "Fenwold/hud/HudScrollingBar.h"

#include "Fenwold/hud/HudFrame.h"

void HudScrollingBar::init(HudFrame* owner) {
  HudTextDisplay::init(owner);
  y = frame->toPixelY(0.85f);
  x = frame->toPixelX(1.0f);
  crossingTime = 5000.0f;
  scroll = 0.0f;
  scrollStart = 0;
}

// The line needs extra time for its own width. On an 800 pixel screen a 400 pixel text with a
// duration of 5000 ms gets 2500 ms more, so it ends 7500 ms after the current clock.
void HudScrollingBar::setMessage(const char16_t* text, const HudTextRecord& record) {
  HudTextDisplay::setMessage(text, record);
  if (!frame) return;
  crossingTime = static_cast<float>(record.duration);
  const float w = static_cast<float>(frame->wideTextWidth(fontPage(record.font_size), text));
  const float screen = frame->toPixelX(1.0f);
  const float extra = screen > 0.0f ? w / screen * crossingTime : 0.0f;
  const float endTime = static_cast<float>(clock) + crossingTime + extra;
  end = endTime > 0.0f ? static_cast<std::uint32_t>(endTime) : clock;
  x = screen;
  scroll = 0.0f;
  scrollStart = clock;
}

void HudScrollingBar::update(AnimalVadad*) {
  if (!frame) return;
  char narrow[HUDTEXT_LINE_SIZE];
  hudNarrow(m_line1, HUDTEXT_LINE_SIZE, narrow, sizeof narrow);
  const float w = static_cast<float>(frame->textWidth(fontPage(DisplayingTextDescription.font_size), narrow));
  // A crossing time of 0 or less would divide by zero: the line then stands still.
  if (crossingTime > 0.0f) scroll += frame->toPixelX(1.0f) / crossingTime * static_cast<float>(lastFrameTimes[0]);
  // Half the width is added because x is the line's centre: at scroll 0 its left edge touches the
  // right screen edge, and at scroll equal to screen plus text width its right edge reaches 0.
  x = frame->toPixelX(1.0f) - scroll + w * 0.5f;
}
