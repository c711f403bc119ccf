#pragma once
// Debug text: lines drawn at pixel positions over the game picture by the game logic, the
// state machine and the free camera. The lines of the running frame are kept (the latest
// 256) so that tests and the debug overlay can read what was drawn.
#include <cstdint>
#include <string>
#include <vector>

struct TDebugTextLine {
  std::string text;
  std::int32_t x;
  std::int32_t y;
};

void drawDebugText(const char* text, std::int32_t x, std::int32_t y);
const std::vector<TDebugTextLine>& drawnDebugText();
// Test fixtures (resetProjData calls it).
void resetDebugText();
