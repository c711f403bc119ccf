#pragma once
// HudMessageBar: the long text bar of the HUD. A stretched bar graphic under two lines of
// small text at the layout's message anchor, through which a text of any length is paged
// two lines at a time: words are wrapped to the bar's width, a page that does not end the
// text finishes with "..." and the next one starts with it. Its clock is the game time, so
// pages stand still while the game does. The bar keeps its own copy of the text.
#include "Fenwold/hud/HudTextDisplay.h"

#include <cstdint>
#include <string>

class HudMessageBar : public HudTextDisplay {
 public:
  void init(HudFrame* owner) override;
  // Takes the clock from the game time and turns to the next page when one has ended.
  void update(AnimalVadad* machine) override;
  void render(std::uint32_t currentTime) override;
  void expire() override;
  bool isActive() const override { return clock < end || paging; }
  void setMessage(const char16_t* text, const HudTextRecord& record) override;

  // The next page from position: false when the text has nothing more.
  bool wrapPage(const char16_t* text, std::int32_t* position, std::int32_t width);
  // One line of a page from position into out; false when the text has nothing more.
  bool wrapLine(const char16_t* text, std::int32_t* position, std::int32_t width, char16_t* out, bool first);
  void startPage(const char16_t* lineA, const char16_t* lineB, const HudTextRecord& record);

  bool isPaging() const { return paging; }
  std::int32_t getPosition() const { return position; }
  const char16_t* displayLine2() const { return m_displayLine2; }

 private:
  std::u16string text;
  std::int32_t position = 0;
  char16_t wrapLineA[HUDTEXT_LINE_SIZE] = {};
  char16_t wrapLineB[HUDTEXT_LINE_SIZE] = {};
  bool paging = false;
  char16_t m_displayLine2[HUDTEXT_LINE_SIZE] = {};
};
