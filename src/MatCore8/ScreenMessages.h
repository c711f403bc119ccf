#pragma once
// The on-screen message list: the last 8 lines given to MatCore::AddScreenMessage, oldest
// first. Only the list is kept here; whoever draws the screen reads it.
#include <cstdint>

constexpr std::uint32_t SCREEN_MESSAGE_LINES = 8;
constexpr std::uint32_t SCREEN_MESSAGE_LENGTH = 160;  // characters, without the terminator

namespace ScreenMessages {
std::uint32_t Count();
// Line i (0 the oldest kept); null outside the list.
const char* Line(std::uint32_t i);
// Empties the list (test fixtures).
void Clear();
}  // namespace ScreenMessages
