#include "global/DebugText.h"

namespace {
std::vector<TDebugTextLine> g_debugText;
}  // namespace

void drawDebugText(const char* text, std::int32_t x, std::int32_t y) {
  // Drawn every frame in a running game: only the latest lines are kept.
  constexpr std::size_t MAX_LINES = 256;
  if (g_debugText.size() >= MAX_LINES) g_debugText.erase(g_debugText.begin());
  g_debugText.push_back({text ? text : "", x, y});
}

const std::vector<TDebugTextLine>& drawnDebugText() { return g_debugText; }

void resetDebugText() { g_debugText.clear(); }
