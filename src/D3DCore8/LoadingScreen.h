#pragma once
// What the loading screen keeps between updates: the stack of message levels, the ring
// of history lines, and the layout worked out at its first draw.
#include <cstdint>

constexpr std::uint32_t LOADING_LEVELS = 8;
constexpr std::uint32_t LOADING_MESSAGE_SIZE = 128;  // a message has at most 127 characters
constexpr std::uint32_t LOADING_HISTORY_LINES = 8;
constexpr std::uint32_t LOADING_HISTORY_TEXT = 160;  // a line has at most 159 characters
constexpr std::uint32_t LOADING_HISTORY_KEEP = 158;  // the tail of a line that is kept
constexpr std::uint32_t LOADING_REDRAW_MS = 100;

struct LoadingScreenState {
  std::uint8_t LoadingScreenOn = 0;
  std::uint8_t FirstDraw = 0;
  std::uint32_t DispLevels = 0;
  char Messages[LOADING_LEVELS][LOADING_MESSAGE_SIZE] = {};
  // A kept line framed by a space on each side is 160 characters: room for its terminator.
  char History[LOADING_HISTORY_LINES][LOADING_HISTORY_TEXT + 1] = {};
  std::uint32_t HistoryCount = 0;
  std::int32_t HistoryIndex = -1;

  // Layout of the first draw.
  std::int32_t Scale = 1;
  std::int32_t LevelX = 0, LevelY = 0;
  std::int32_t TitleX = 0, TitleY = 0;
  std::uint32_t LastUpdate = 0;

  // The time line.
  std::int32_t TimeScale = 1;
  std::int32_t TimeX = 0, TimeY = 0;
  std::uint32_t TimeStart = 0;
  std::uint32_t ViewportHeight = 0;
};
