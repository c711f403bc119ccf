#pragma once
// HudScrollingBar: a text display whose line crawls from the right screen edge to the left
// in the record's duration; the message ends once its right edge has left the screen.
#include "Fenwold/hud/HudTextDisplay.h"

class HudScrollingBar : public HudTextDisplay {
 public:
  void init(HudFrame* owner) override;
  // Moves the line by the frame time of the latest render.
  void update(AnimalVadad* machine) override;
  void setMessage(const char16_t* text, const HudTextRecord& record) override;

  float getScroll() const { return scroll; }

 private:
  float crossingTime = 5000.0f;
  float scroll = 0.0f;
  std::uint32_t scrollStart = 0;
};
